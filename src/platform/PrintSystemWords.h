#pragma once
// The print system's states and keywords in the operator's words. The print
// system (CUPS) speaks in IPP keywords ("media-jam-error",
// "job-canceled-at-device"); the program tells them in Italian, the
// system's own message kept after them. A keyword it does not know is kept
// as the system wrote it.
#include <QString>
#include <QStringList>

// An IPP job-state (3 pending … 9 completed): "in coda", "trattenuto dalla
// stampante", "in stampa", "fermato", "annullato", "interrotto dalla
// stampante", "stampato".
QString PrintJobStateWords(int state);

// One job or printer reason keyword; a printer's severity suffix ("-error",
// "-warning", "-report") is left out of the words. Empty for "none".
QString PrintReasonWords(const QString& keyword);

// "<lead>: <reasons in words>; <messages>", leaving out what is empty and
// a message that repeats another.
QString PrintReasonText(const QString& lead, const QStringList& keywords, const QStringList& messages);

// The severity a printer reason keyword carries, as IPP orders them
// (report < warning < error); `Unmarked` for one without a suffix (which
// IPP reads as an error, while CUPS also names states of the work so).
enum class PrintReasonSeverity { Report, Warning, Error, Unmarked };
PrintReasonSeverity PrintReasonSeverityOf(const QString& keyword);
