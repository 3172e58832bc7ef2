#pragma once
// The field codes of graphic (type-2) layouts: the text a box or a body cell
// shows for a catalogue entry ("[045]" followed by its caption; only the
// three digits count). The text is never filled to a width: the box or cell
// and its wrapping govern the look. Numbers follow their picture with
// Italian separators and no width limit; most print empty when zero.
// Line fields read document line `line` of the sources (the body row being
// filled, or the last line of the previous page in a head box). An entry
// the printer does not know gives empty text.
#include "print/DocumentPrint.h"

#include <QString>

QString EvaluateGraphicField(const QString& catalogueEntry, const DocumentFieldSources& sources);

// The same by code number.
QString EvaluateGraphicCode(int code, const DocumentFieldSources& sources);

// True for the codes the graphic printer knows.
bool IsGraphicFieldCode(int code);
