#pragma once
// copiapc "Copia archivi": copies the chart of accounts (ledgers and
// accounts, with or without customers and suppliers) and the articles of the
// current company and year into the existing archives of another company and
// year. Agents are never copied. Articles arrive with their stock figures,
// minimum stock, last purchase price and initial value at 0.
//
// The chart can be copied only while the target's counter "conto" is at most
// 50 (no account numbered there yet); the target then takes the current
// year's "conto". Everything written into the target (`pc`, `pr`, `ma`) is
// one atomic group: a failure leaves the target as it was.

#include <QString>
#include <QStringList>
#include <string>

struct ArticleRecord;

struct ChartCopyChoice {
    bool chart = true;       // Check4 "Piano dei conti"
    bool customers = true;   // Check1 "Clienti" (only with the chart)
    bool suppliers = true;   // Check2 "Fornitori" (only with the chart)
    bool articles = true;    // Check5 "Magazzino"
};

// True when an account of that kind is copied with that choice.
bool AccountKindCopied(const std::string& kind, const ChartCopyChoice& choice);

// The article as the target receives it.
ArticleRecord CopiedArticle(const ArticleRecord& source);

enum class ChartCopyResult {
    Copied,
    ArchivesMissing,   // "Archivi non presenti": nothing opened
    AccountsEntered,   // "Operazione non effettuabile sono stati già inseriti nuovi conti."
    Failed,            // reported; the target is unchanged
    InUse,             // another workstation is in the target (or runs an
                       // operation on it): nothing opened, the reason in `refusal`
};

// Copies into year `year` of the company named `companyName`. The target
// year is taken alone for the copy (archive/CompanyUse.h); the current
// company and year are read as they stand at one moment (an engine snapshot
// of `pr`, `pc` and `ma`), while other workstations may go on working in them.
ChartCopyResult CopyChart(const QString& companyName, const QString& year, const ChartCopyChoice& choice,
                          QString* refusal = nullptr);
