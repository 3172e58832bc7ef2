#pragma once
// The check of a FatturaPA file against the official 1.2.3 schema (with the
// XML Signature schema it imports), both compiled into the program: offline,
// whatever folder the program runs from.
#include <QByteArray>
#include <QString>

// Empty when `bytes` are a well-formed XML document valid against the
// FatturaPA 1.2.3 schema; otherwise the first fault, in Italian, naming the
// window's field that holds the value (e.g. "Riga 2, descrizione"), the
// element and the line of the file; or why the file could not be checked
// (the XML library missing, the schema unreadable).
QString ValidateFatturaPaSchema(const QByteArray& bytes);
