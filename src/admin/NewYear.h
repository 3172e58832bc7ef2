#pragma once
// New year: opens the year after the working year for the current company.
// It creates the year's archives and carries into them the chart of
// accounts, the articles (closing stock as opening stock) and the bank
// accounts (balances 0), and writes the year's counters.
//
// The new year's `ct`, whose existence marks a year as opened, comes last,
// once every other archive has been created and filled (the records of the
// new year are written as one atomic group): it is made with its record "1"
// in a work folder and only then renamed into place. A run that fails or is
// killed at any point leaves the year unopened, and can simply be repeated;
// one that fails also removes the archives of the year it made where none
// stood before.

#include <QString>
#include <vector>

struct ArticleRecord;
struct BankAccountRecord;

// The year after `workingYear`: its whole number plus one, cut to the last
// four characters ("2017" gives "2018").
QString YearAfter(const QString& workingYear);

// The counters of a new year's `pr`, in the order they are written (70
// names); all start at 0 except "conto" and "ba", carried from the working
// year.
const std::vector<const char*>& NewYearCounterNames();

// The value of the new year's initial stock (field 41) from the closing
// year's article: the weighted average cost, (initial value + load value) /
// (initial quantity + loads), each term and the quotient rounded to four
// decimals with ties to even (0 when the quantity is 0), times the closing
// stock quantity, not rounded.
double OpeningStockValue(const ArticleRecord& closing);

// The article as the new year starts it: closing stock as initial quantity,
// the year's loads, unloads and returns 0, field 41 the opening stock value,
// fields 39, 40 and 42 and price-list element 0 empty, the rest copied.
ArticleRecord CarriedArticle(const ArticleRecord& closing);

// The bank account with both balances (fields 11 and 12) at 0.
BankAccountRecord CarriedBankAccount(const BankAccountRecord& closing);

enum class NewYearResult {
    Opened,         // the year exists now, complete
    AlreadyOpened,  // its `ct` existed: nothing was touched
    Failed,         // reported; the year is not marked as opened
};

// Opens `newYear` for CompanyCode from the working year (its `pr` and `pc`
// open on HandlePr and HandlePc; `ma` and `cc` are opened and closed here).
// The first failure stops the run: the archives of the new year it made
// where none stood are removed again, the failure is written to the
// operations log (when the log can take it) and kept for NewYearRefusal;
// nothing is shown here (the working year's `ma` and `cc`, opened on their
// shared handles, report their own failures as every open of them does).
NewYearResult OpenNewYear(const QString& newYear);
// Why the last OpenNewYear failed, in the operator's words, naming what
// failed: an archive the engine could not make, open, read or write ("Spazio
// su disco insufficiente per l'archivio /dati/2018ABpc (creazione
// archivi)."), or a file or folder of the data folder refused (a link under
// the work folder's name); "" when nothing was kept.
QString NewYearRefusal();
