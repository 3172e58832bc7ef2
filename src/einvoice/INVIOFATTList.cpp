/*
 * Walks the document archive twice over one handle, on slot 6 for invoices and then on slot 9 for
 * credit notes, which fixes the order of the list. Each record that passes the filter becomes a
 * row, completed with the name and address of the account its code points to. A month outside 1 to
 * 12, or an archive that does not open, gives an empty list.
 */
#include "einvoice/INVIOFATTList.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "documents/DocumentKinds.h"
#include "documents/DocumentPosting.h"

namespace inviofatt_list {
namespace {

// Blanks and leading zeros drop out, so "0012" gives 12; text that is not a number gives 0.
int NumberValue(const std::string& text)
{
    bool ok = false;
    const int v = QString::fromStdString(text).trimmed().toInt(&ok);
    return ok ? v : 0;
}

// Characters 5 and 6 of the key hold the month: "20240315" gives 3. A shorter key gives 0, which
// equals no month the filter can carry.
int MonthOf(const std::string& dateKey)
{
    return dateKey.size() >= 6 ? QString::fromStdString(dateKey.substr(4, 2)).toInt() : 0;
}

InvoiceMailRow RowOf(const DocumentRecord& r, const std::string& key, int slot)
{
    InvoiceMailRow row;
    row.number = QString::number(NumberValue(NumberSlot(r, slot)));
    row.date = ConvertKeyToDate(QString::fromStdString(DateSlot(r, slot)));
    const ArchiveRead<AccountRecord> account = AccountByCode(HandlePc, QString::fromStdString(r.AccountCode));
    if (account.found()) {
        row.name = QString::fromStdString(account.record->AccountName);
        row.email = QString::fromStdString(account.record->Email);
    }
    row.creditNote = slot == 9;
    row.kind = slot == 9 ? QStringLiteral("nc") : (r.InvoiceKind == 1 ? QStringLiteral("fa") : QStringLiteral("fv"));
    row.documentKey = QString::fromStdString(key);
    row.ticked = !row.email.isEmpty();
    return row;
}

void Walk(VmxHandle xx, int slot, const InvoiceMailFilter& filter, std::vector<InvoiceMailRow>& rows)
{
    VmxBOF(xx, slot);
    DocumentRecord r;
    std::string key, key2, pk;
    while (VmxGet(xx, slot, VmxOp::Next, key, key2, pk, r) == VmxStat::Ok) {
        const std::string& number = NumberSlot(r, slot);
        if (number.empty() || (slot == 6 && number == "riep.")) continue;
        if (filter.month) {
            // A month, when set, decides alone and the number range is ignored.
            if (MonthOf(DateSlot(r, slot)) != *filter.month) continue;
        } else {
            const int n = NumberValue(number);
            // Both ends count; with `from` above `to` nothing is listed.
            if (n < filter.from || n > filter.to) continue;
        }
        rows.push_back(RowOf(r, pk, slot));
    }
}

}  // namespace
}  // namespace inviofatt_list

std::vector<InvoiceMailRow> ListInvoicesForMail(const InvoiceMailFilter& filter)
{
    std::vector<InvoiceMailRow> rows;
    if (filter.month && (*filter.month < 1 || *filter.month > 12)) return rows;
    SharedHandleScope xx(HandleXx, &OpenXx, &CloseXx);
    if (!xx.ok()) return rows;
    inviofatt_list::Walk(xx.handle(), 6, filter, rows);
    inviofatt_list::Walk(xx.handle(), 9, filter, rows);
    return rows;
}

QString InvoicePdfFileName(const InvoiceMailRow& row)
{
    return TempFolder() + (row.creditNote ? QStringLiteral("Nota di credito  ") : QStringLiteral("Fattura  ")) +
           row.number + QStringLiteral(".pdf");
}
