#pragma once
// A pending final print's entry as a file of the data folder,
// DataFolder + WorkingYear + CompanyCode + "SD-" + its token + ".DAT": its
// fields, its shape as the program writes and reads it, the listing of the
// company and year's entries, and the file of the marks settled. What an
// entry is for, and how it is settled, is told in print/PendingFinalPrints.h.
#include "print/PrintHooks.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct DoorRefusal;

struct PendingFinalPrint {
    QString kind;    // whose print ("regiv1": the sales register)
    HandedJob job;   // its id 0 while being sent
    QString what;    // what recording it records: "la stampa definitiva di dicembre"
    QString data;    // what the caller needs to record it, in its own words
    QString workstation;  // the workstation that sent it (ThisWorkstationName)
    bool sending = false;  // sent, the server's answer not had
    QString token;   // names its file: made once, on its first keeping
    QString user;    // the user that sent it (ThisUserName)
    QString installation;  // the installation that sent it (ThisInstallationIdentity)
    QString computer;      // the computer that sent it (SenderIdentity::computer)
    qint64 seen = 0;  // when its sender last met it (its own clock, seconds since 1970)
};

// The name of this workstation, as the operator knows it (the machine's).
QString ThisWorkstationName();
// The system user this program runs as (the print jobs' owner).
QString ThisUserName();
// A new mark for a final print's job: no other print has it.
QString NewFinalPrintMark();
// Whether `mark` is of the shape NewFinalPrintMark makes ("Z8-" and 16
// capital hexadecimal digits).
bool IsFinalPrintMark(const QString& mark);

// The identity of this installation of the program on this computer
// (print/SenderIdentity.h): empty where none can be kept, and the sender is
// known by its computer, host and user.
QString ThisInstallationIdentity();

// An entry's file as the program reads it, `token` the one its name
// carries: every field of the shape and range this program writes (the
// mark, the job's id, the times, the names shown to the operator without a
// line end, a control or a direction mark). Nothing when any field is out
// of shape: such an entry is never acted on.
std::optional<PendingFinalPrint> ParsePendingFinalPrint(const QByteArray& bytes, const QString& token);
// The settled marks' file as the program reads it: the marks it holds,
// every line out of the mark's shape skipped.
QStringList ParseSettledMarks(const QByteArray& bytes);

// The file of one entry: DataFolder + WorkingYear + CompanyCode + "SD-" +
// its token + ".DAT". The token is made of letters, digits, '-' and '_'.
QString PendingFinalPrintPath(const PendingFinalPrint& print);
// The entries of `kind` of the company and year in use, each read whole
// and of its shape (one that is not is passed over).
std::vector<PendingFinalPrint> PendingFinalPrints(const QString& kind);

// The print folder's own steps on the entries' files (their keeping and
// their settlement, print/PendingPrintClaims.h and
// print/PendingPrintSettlement.h).

// "<year><company>SD-": the start of the names of the company and year's
// entries.
QString PendingPrintFilePrefix();
// Whether `token` may name an entry's file: plain characters only.
bool IsPendingPrintToken(const QString& token);
// The entries' files of the company and year in use, by full path, in
// name order.
QStringList PendingPrintFiles();
// The entry of the file `path`, read through the door: nothing when its
// name, its kind of file or any of its fields is out of shape.
std::optional<PendingFinalPrint> ReadPendingPrintFile(const QString& path);
// The marks of the final prints settled in the company and year, one a
// line: a copy of a settled entry that turns up later (a restored backup, a
// copied data folder) is dropped as settled.
QString SettledMarksPath();
// The settled marks, read through the door: none when the file is not
// there; nothing at all when it cannot be read (then no copy can be told
// from a print still pending, and nothing is settled).
std::optional<QStringList> SettledMarks(DoorRefusal* why);
