#pragma once
// The list of the issued documents of one kind (all of them, or those of a
// period) with their totals and transport data, and its copy into a sheet.
// No window: ELDOC shows the rows in its grid.
#include "archive/DocumentRecord.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

class SheetControl;

// The kinds the list offers, in the order of the window's options.
struct IssuedDocumentKind {
    const char* option;   // objectName of the option: "Option1" ...
    const char* caption;  // "Offerta (prevent.)" ...
    const char* code;     // "of", "co", "bv", "br", "fv", "nc", "or", "bc", "rr"
    int slot;             // number slot and key field of `xx`; the date is slot + 12
    bool lastFive;        // the number shown is the slot's last five characters
};
const std::vector<IssuedDocumentKind>& IssuedDocumentKinds();

inline constexpr int kIssuedDocumentColumns = 10;
using IssuedDocumentRow = std::array<QString, kIssuedDocumentColumns>;

// "N.", "Data", "Ragione sociale", "Città", "Tot. merce", "Tot. fattura",
// "Data spediz.", "Vettore", "N. colli", "Peso lordo".
const QStringList& IssuedDocumentHeadings();

// The row of one record: number, date, name and city of `account` (empty
// strings when not found), goods total, document total (taxable plus VAT
// unless the record says the VAT is not part of it), shipping date, carrier,
// packages, gross weight.
IssuedDocumentRow IssuedDocumentRowOf(const IssuedDocumentKind& kind, const DocumentRecord& record,
                                      const QString& accountName, const QString& accountCity);

// The documents of `kind` in ascending order of their number: all of them
// (`all`) or those dated from `fromKey` to `toKey` (yyyymmdd, both included).
// The invoice kind leaves out the delivery notes a summary invoice took up.
// The walk runs on a handle of `xx` of its own (HandleXx is left as it was);
// `betweenRecords` is called after each record read (a window kept alive:
// StayAlive, common/StayAlive.h).
std::vector<IssuedDocumentRow> ListIssuedDocumentsOfType(const IssuedDocumentKind& kind, bool all,
                                                         const QString& fromKey, const QString& toKey,
                                                         const std::function<void()>& betweenRecords = {});

// Writes the headings (row 1) and the first `count` rows (as many as the
// sheet holds from row 2 at most) into the sheet: the amounts, packages and
// weights as numbers, with their formats on every row written, the rest as
// text; fits the column widths and makes cell (1, 1) the active cell. The
// windows kept alive between the rows (StayAlive).
void WriteIssuedDocumentsSheet(SheetControl& sheet, const std::vector<IssuedDocumentRow>& rows,
                               std::size_t count = std::size_t(-1));
