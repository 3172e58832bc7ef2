/*
 * Turns the issued documents of one kind into rows of display text and copies such rows into a
 * sheet. ListIssuedDocumentsOfType walks the archive on a handle of its own, by the date key for a
 * usable period and by the number key otherwise, and makes each accepted record into a row during
 * the walk. Name and city are filled in after each run of it. The walk by number gives the final
 * order; the one by date is sorted at the end. The sheet copy reads the amounts back from the
 * rows' text, so the masks used here and the parsing there belong together.
 */
#include "documents/ELDOCList.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "common/Currency.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "common/StayAlive.h"
#include "common/VbFunctions.h"
#include "documents/DocumentKinds.h"
#include "documents/DocumentPosting.h"
#include "documents/DocumentWalk.h"
#include "platform/SheetControl.h"

#include <algorithm>

namespace eldoc_list {
namespace {

const QString kEldocAmountMask = QStringLiteral("###,###,##0.00");

// The number as the list shows it: leading zeros drop; a text that is no
// number stays as it is.
QString ShownNumber(const std::string& slot, bool lastFive)
{
    // With lastFive only the end of the slot counts: "2400012" is cut to "00012" and shown as
    // "12". Blanks around the digits do not matter for the parsing, but a text that fails it is
    // returned untrimmed, after the cut.
    QString text = QString::fromStdString(slot);
    if (lastFive) text = text.right(5);
    bool ok = false;
    const long long n = text.trimmed().toLongLong(&ok);
    return ok ? Format(n, QStringLiteral("#####")) : text;
}

bool AllDigits(const std::string& text)
{
    // An empty text passes as well, since all_of holds over nothing.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

QString ShippingDate(const std::string& stored)
{
    const QString raw = QString::fromStdString(stored);
    // A blank text and eight underscores both mean that no date was entered. The second test
    // catches the forms an empty date takes after the conversion, so the cell stays empty instead
    // of showing bare separators.
    if (raw.trimmed().isEmpty() || raw == QLatin1String("________")) return QString();
    const QString date = ConvertKeyToDate(raw);
    if (date == QLatin1String("//") || date == QLatin1String("__/__/____")) return QString();
    return date;
}

}  // namespace
}  // namespace eldoc_list

const std::vector<IssuedDocumentKind>& IssuedDocumentKinds()
{
    // The slot picks the number and date of a record and is also the key the walk runs on, so it
    // must agree with the archive and not with the position here: "Option5" is the fourth entry
    // and has slot 7.
    static const std::vector<IssuedDocumentKind> kinds{
        {"Option1", "Offerta (prevent.)", "of", 1, false},
        {"Option2", "Conferma ordine", "co", 2, false},
        {"Option4", "DDT (bolla vend.)", "bv", 4, false},
        {"Option5", "Bolla reso", "br", 7, false},
        {"Option8", "Fattura vendita", "fv", 6, true},
        {"Option9", "Nota credito", "nc", 9, true},
        {"Option10", "Ordine fornitore", "or", 10, false},
        {"Option11", "Bolla carico", "bc", 11, false},
        {"Option12", "Corrispettivo", "rr", 12, true},
    };
    return kinds;
}

const QStringList& IssuedDocumentHeadings()
{
    static const QStringList headings{
        QStringLiteral("N."),           QStringLiteral("Data"),         QStringLiteral("Ragione sociale"),
        QStringLiteral("Città"),        QStringLiteral("Tot. merce"),   QStringLiteral("Tot. fattura"),
        QStringLiteral("Data spediz."), QStringLiteral("Vettore"),      QStringLiteral("N. colli"),
        QStringLiteral("Peso lordo")};
    return headings;
}

IssuedDocumentRow IssuedDocumentRowOf(const IssuedDocumentKind& kind, const DocumentRecord& r,
                                      const QString& accountName, const QString& accountCity)
{
    IssuedDocumentRow row;
    row[0] = eldoc_list::ShownNumber(NumberSlot(r, kind.slot), kind.lastFive);
    row[1] = ConvertKeyToDate(QString::fromStdString(DateSlot(r, kind.slot)));
    row[2] = accountName;
    row[3] = accountCity;
    row[4] = Format(Currency::FromDouble(r.GoodsAmountTotal), eldoc_list::kEldocAmountMask);
    // With SingleVatFlag 1 the VAT amounts stay out. Taxable 100 and 50 with VAT 22 and 5 give
    // 177, and 150 when the flag is set.
    Currency total;
    // The empty slots (most of them) add nothing.
    for (int s = 0; s < DocumentRecord::kVatSlotCount; ++s) {
        if (r.VatSummaryTaxable[s] != 0) total += Currency::FromDouble(r.VatSummaryTaxable[s]);
        if (r.SingleVatFlag != 1 && r.VatSummaryVat[s] != 0) total += Currency::FromDouble(r.VatSummaryVat[s]);
    }
    row[5] = Format(total, eldoc_list::kEldocAmountMask);
    row[6] = eldoc_list::ShippingDate(r.ShipStartDate);
    row[7] = QString::fromStdString(r.ShipCarrierName);
    // No packages and no weight give an empty text instead of a zero, and
    // WriteIssuedDocumentsSheet then writes no number for them.
    row[8] = r.ShipPackageCount == 0 ? QString() : Format(static_cast<long long>(r.ShipPackageCount), QStringLiteral("###"));
    row[9] = r.ShipGrossWeight == 0 ? QString() : Format(r.ShipGrossWeight, QStringLiteral("####0.0"));
    return row;
}

std::vector<IssuedDocumentRow> ListIssuedDocumentsOfType(const IssuedDocumentKind& kind, bool all,
                                                         const QString& fromKey, const QString& toKey,
                                                         const std::function<void()>& betweenRecords)
{
    std::vector<IssuedDocumentRow> rows;
    DocumentsOwnHandle xx;
    // An archive that cannot be opened gives an empty list, which the caller cannot tell from a
    // period without documents.
    if (!xx.ok()) return rows;
    const std::string from = fromKey.toStdString(), to = toKey.toStdString();
    // Each document is decoded only in the fields of a row (read whole with
    // its row: the row's totals and shipping lie after the lines), and each
    // account is read once.
    static const DocumentFieldSet kRowFields = DocumentFieldSet{&DocumentRecord::AccountCode, &DocumentRecord::SingleVatFlag, &DocumentRecord::GoodsAmountTotal, &DocumentRecord::VatSummaryTaxable, &DocumentRecord::VatSummaryVat, &DocumentRecord::ShipCarrierName, &DocumentRecord::ShipPackageCount, &DocumentRecord::ShipGrossWeight, &DocumentRecord::ShipStartDate}
            .AddRange(&DocumentRecord::NumberSlot1, &DocumentRecord::DateSlot12);
    ListAccounts accounts;
    // Decides whether a record belongs in the list. The walk by date passes inPeriod as true
    // because it has bounded the date itself. Otherwise the dates are compared as text, which
    // works for yyyymmdd: "20240131" comes before "20240201".
    auto listed = [&](const DocumentRecord& r, bool inPeriod) {
        const std::string& number = NumberSlot(r, kind.slot);
        if (number.empty()) return false;
        if (kind.slot == 6 && number == "riep.") return false;
        const std::string& date = DateSlot(r, kind.slot);
        return inPeriod || all || (date <= to && date >= from);
    };
    // The rows of a run of the walk, made there with the account's code in
    // place of its name and city; the accounts are read after the run.
    struct Found {
        std::string order;  // of the number, then the id
        std::string id;
        std::string account;
        IssuedDocumentRow row;
    };
    std::vector<Found> found;
    auto found_ = [&](const DocumentRecord& r, const std::string& id, bool ordered) {
        found.push_back({ordered ? VmxSortKey(NumberSlot(r, kind.slot)) : std::string(), ordered ? id : std::string(),
                         r.AccountCode, IssuedDocumentRowOf(kind, r, QString(), QString())});
    };
    // Completes only the rows added by the last run, from `first` on. A document whose account is
    // not found stays in the list with empty name and city.
    auto named = [&](std::size_t first) {
        for (std::size_t n = first; n < found.size(); ++n) {
            const ArchiveRead<AccountRecord>& account = accounts.Of(found[n].account);
            if (!account.found()) continue;
            found[n].row[2] = QString::fromStdString(account.record->AccountName);
            found[n].row[3] = QString::fromStdString(account.record->City);
        }
    };

    // A period whose bounds are all digits, on an archive that keys the
    // kind's date: from the first day through that key, up to the last day
    // (digits order alike by the bytes and by the key's rule), then put back
    // into the order of the number key.
    const int dateKey = DocumentDateKey(kind.slot);
    // The VmxBOF call tests whether the archive has this date key. When it does not, or a bound
    // holds another character, the walk by number below does the same selection through listed().
    if (!all && eldoc_list::AllDigits(from) && eldoc_list::AllDigits(to) && VmxBOF(xx.handle(), dateKey) == VmxStat::Ok) {
        DocumentScan scan(xx.handle(), dateKey, from, VmxWalkRead::Whole);
        bool more = true;
        while (more) {
            const std::size_t first = found.size();
            more = scan.Next(kListRun, kRowFields, [&](const std::string& id, const DocumentRecord& r, VmxRecordBytes&) {
                // The records come in date order, so the first one past the last day ends the
                // walk. With `to` 20240131 a document of that day is kept and one of 20240201
                // stops it.
                if (DateSlot(r, kind.slot) > to) return false;
                if (listed(r, true)) found_(r, id, true);
                return true;
            });
            named(first);
            // Runs once for each run of the walk, not for each record.
            if (betweenRecords) betweenRecords();
        }
        // Compares the numbers by VmxSortKey and not as raw text, to give the order the number key
        // has; the id settles equal numbers.
        std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
            return a.order != b.order ? a.order < b.order : a.id < b.id;
        });
        rows.reserve(found.size());
        for (Found& f : found) rows.push_back(std::move(f.row));
        return rows;
    }

    // Otherwise through the key of the kind's number from its first number
    // (the documents without one are never read).
    DocumentScan scan(xx.handle(), kind.slot, FirstNonEmptyKey(), VmxWalkRead::Whole);
    bool more = true;
    while (more) {
        const std::size_t first = found.size();
        more = scan.Next(kListRun, kRowFields, [&](const std::string& id, const DocumentRecord& r, VmxRecordBytes&) {
            if (listed(r, false)) found_(r, id, false);
            return true;
        });
        named(first);
        if (betweenRecords) betweenRecords();
    }
    rows.reserve(found.size());
    for (Found& f : found) rows.push_back(std::move(f.row));
    return rows;
}

void WriteIssuedDocumentsSheet(SheetControl& sheet, const std::vector<IssuedDocumentRow>& rows, std::size_t count)
{
    const QStringList& headings = IssuedDocumentHeadings();
    for (int c = 0; c < kIssuedDocumentColumns; ++c) sheet.SetCellText(1, c + 1, headings[c]);
    int sheetRow = 1;
    // The default count is the largest size_t, so this brings it down to all the rows.
    count = std::min(count, rows.size());
    for (std::size_t n = 0; n < count && sheetRow < SheetData::MaxRows; ++n) {
        const IssuedDocumentRow& row = rows[n];
        ++sheetRow;
        // `row` refers into the caller's vector across this call, so whatever runs in StayAlive
        // must leave that vector unchanged.
        StayAlive();
        for (int c = 0; c < kIssuedDocumentColumns; ++c) {
            if (c == 4 || c == 5 || c == 8 || c == 9) {
                Currency value;
                // A text that is empty or cannot be parsed leaves its cell unwritten, so no zero
                // appears in place of a missing value.
                if (!row[c].trimmed().isEmpty() && ParseItalianAmount(row[c].trimmed(), value))
                    sheet.SetCellNumber(sheetRow, c + 1, value.ToDouble());
            } else {
                sheet.SetCellText(sheetRow, c + 1, row[c]);
            }
        }
    }
    // Each format applies to the selection made just before it. Columns count from 1 here, so 5
    // and 6 are the row's entries 4 and 5. Without rows sheetRow is still 1 and only the headings
    // are covered.
    sheet.SetSelection(1, 5, sheetRow, 6);
    sheet.SetSelectionNumberFormat(QStringLiteral("#.##0,00"));
    sheet.SetSelection(1, 9, sheetRow, 9);
    sheet.SetSelectionNumberFormat(QStringLiteral("#.##0"));
    sheet.SetSelection(1, 10, sheetRow, 10);
    sheet.SetSelectionNumberFormat(QStringLiteral("#.##0,0"));
    sheet.AutoFitColumns(1, 1, sheetRow, 13, true, [] { StayAlive(); });
    sheet.SetActiveCell(1, 1);
    sheet.SetSelection(1, 1, 1, 1);
}
