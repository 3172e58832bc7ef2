#pragma once
// The pending documents of the business chains: offers and order
// confirmations that no delivery note or invoice followed, delivery notes
// no invoice took up, supplier orders no goods receipt followed; and the
// mark that takes chosen documents off these lists for good. No window:
// DOCSOSP shows the lines and the total.
#include "archive/DocumentRecord.h"
#include "common/Currency.h"

#include <QString>
#include <QStringList>
#include <vector>

// The four lists, by the index of their option in the window.
enum class PendingList { Offers = 1, OrderConfirmations = 2, DeliveryNotes = 4, SupplierOrders = 6 };

struct PendingListInfo {
    PendingList list;
    const char* caption;     // "Offerta (prevent.)" ...
    int slot;                // the number slot shown and walked
    bool supplier;           // the heading reads "Fornitore"
    bool convertedAmount;    // goods total × rate when the currency mark is 1
};
const std::vector<PendingListInfo>& PendingLists();
const PendingListInfo& PendingListOf(PendingList list);

// The column headings above the list, with "Cliente" or "Fornitore".
QString PendingDocumentsHeading(bool supplier);

// True when `record` waits in `list`: its slot is set, the later slots of
// its chain are empty and it was not taken off the lists.
bool IsPendingIn(PendingList list, const DocumentRecord& record);

// The amount a list shows of the record.
double PendingAmountOf(PendingList list, const DocumentRecord& record);

// One line of the list: number (5, right-aligned), date, name (30), amount
// (14, right-aligned, blank when 0), four blanks and the document's id, which
// is always the last 8 characters.
QString PendingDocumentLine(const std::string& numberSlot, const std::string& dateKey, const QString& name,
                            double amount, const QString& id);
// The id at the end of a line ("" for a line too short to hold one).
QString PendingDocumentIdOfLine(const QString& line);

struct PendingDocuments {
    QStringList lines;   // in ascending order of the number
    Currency total;      // of all listed amounts
};
// Walks `xx` by the list's number slot; an account that `pc` does not hold
// leaves the name blank. An archive that cannot be opened gives an empty list.
PendingDocuments ListPendingDocuments(PendingList list);

// The total as the window shows it: "###,###,##0.00", "0,00" when empty.
QString PendingTotalText(Currency total);

// Takes the documents `ids` off the pending lists: each is read again and
// rewritten with only the mark changed, all in one group. An id no longer
// in the archive is left alone. 0, or the engine status of the failure
// (reported as "registrazione dati" of "documenti" at position 2599; then
// no document is marked).
int HidePendingDocuments(const QStringList& ids);
