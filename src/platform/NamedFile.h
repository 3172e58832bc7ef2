#pragma once
// A file the operator names in a file dialog (a spreadsheet to open): it
// may be anywhere, and anything may stand under its name.
#include <QString>

// Opens the file `path` for reading. A symbolic link is resolved once and
// what it names must itself be a plain file (a link to a link is refused);
// a FIFO, a device, a socket or a folder is refused without waiting on it;
// a file past `maxBytes` is refused before a byte of it is read. Answers
// the descriptor (blocking from then on; the caller closes it) and the
// file's size, or -1 with the reason in Italian, naming the file.
int OpenNamedPlainFile(const QString& path, qint64 maxBytes, qint64& size, QString& reason);
