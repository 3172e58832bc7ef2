#pragma once
// What the search lists of the chart of accounts show: the names of `pc`
// from a typed text onward, in name order, of the kinds a list takes (see
// SearchLists.h for the windows and their protocol).
#include <QString>
#include <QStringList>

// What a list shows.
struct SearchListSpec {
    const char* windowName;  // objectName of the window
    QStringList kinds;       // AccountKind values listed; empty: every kind
    bool fixedReads;         // true: N + 1 forward reads whatever their kind (ricerca1)
};

// The four lists of this folder.
enum class AccountSearch { All, Customers, Suppliers, Accounts };
const SearchListSpec& SearchListSpecOf(AccountSearch which);

// The length of the lists (the parameter "Numero massimo descrizioni nelle
// finestre di ricerca:"), never below 0.
int SearchListRows();

// The names a list shows for `start` with length `rows`, in order. Positions
// `pc` at the start of its name index first (a failure is reported as
// "lettura dati", archive 1, position 1105, and the list is built all the
// same); misses and the end of the index are expected and not reported.
QStringList ReadSearchList(const SearchListSpec& spec, const QString& start, int rows);

// Two more lists (AccountPickers.h): ledgers and ordinary accounts (ricerca9),
// customers and suppliers (ricerca7).
const SearchListSpec& LedgerAccountPickerSpec();
const SearchListSpec& CustomerSupplierPickerSpec();
