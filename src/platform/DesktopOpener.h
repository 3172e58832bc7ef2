#pragma once
// What the desktop opens files and links with. The desktop's opener
// (xdg-open, QDesktopServices) starts in the background and its failure never
// comes back: with no program for a kind of file it "succeeds" and nothing
// appears. So the program first asks the desktop (xdg-mime, on the PATH)
// whether it names a program for the kind, and tells the operator when not.
#include <QString>

// Whether the desktop names a default program for a MIME type or a link
// scheme ("application/pdf", "x-scheme-handler/mailto"). False when xdg-mime
// cannot be started or names none; a desktop that does not answer within a
// few seconds is given the benefit of the doubt.
bool DesktopHasProgramFor(const QString& mimeType);

// The MIME type of a file by its name ("...spreadsheetml.sheet" for ".xlsx").
QString DesktopMimeTypeOf(const QString& path);

// Opens a file with the desktop's program for its kind. False, and nothing
// started, when the desktop names no program for it or the opener does not
// start.
bool OpenFileWithDesktop(const QString& path);
