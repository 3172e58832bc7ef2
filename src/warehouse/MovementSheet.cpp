/*
 * Collects the stock movements that pass a filter and writes them as rows of a sheet.
 * CollectSheetMovements walks the movements by date, joins each one kept with its account and
 * article and returns finished rows; WriteMovementSheet puts them below the headings and formats
 * the result. The option table gives the filter form its types and account kinds, and
 * AccountCodeOfName turns a typed name into the code that the walk compares.
 */
#include "warehouse/MovementSheet.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "common/StayAlive.h"
#include "common/VbFunctions.h"
#include "platform/SheetControl.h"
#include "warehouse/StockMovementList.h"

#include <algorithm>

// Callers index this table by the number of the option button, so the order of the entries is part
// of the contract. Kind "ag" is accepted where suppliers are, but the completion does not offer
// it. The table is built once and the reference stays valid.
const std::vector<MovementSheetOption>& MovementSheetOptions()
{
    static const std::vector<MovementSheetOption> options = {
        {"Tutti", "", "Cliente/Forn.:", 7, {"c", "f", "ag"}, {"c", "f"}},
        {"Carico", "ca", "Fornitore:", 3, {"f", "ag"}, {"f"}},
        {"Scarico", "sc", "Cliente:", 2, {"c"}, {"c"}},
        {"Reso clienti", "rc", "Cliente:", 2, {"c"}, {"c"}},
        {"Reso fornitori", "rf", "Fornitore:", 3, {"f", "ag"}, {"f"}},
        {"Scarico generico", "sg", "Cliente/Forn.:", 7, {"c", "f", "ag"}, {"c", "f"}},
    };
    return options;
}

std::string AccountCodeOfName(const QString& name, const QStringList& kinds)
{
    // The read goes through the shared HandlePc, which must already be open.
    const ArchiveRead<AccountRecord> read = AccountByName(HandlePc, name);
    if (!read.found() || !kinds.contains(QString::fromStdString(read.record->AccountKind))) return {};
    return read.key;
}

namespace {

bool MshSameUpper(const QString& filter, const std::string& value)
{
    return filter.isEmpty() || filter.toUpper() == QString::fromStdString(value).toUpper();
}

}  // namespace

std::vector<MovementSheetRow> CollectSheetMovements(const MovementSheetFilter& filter)
{
    std::vector<MovementSheetRow> rows;
    OpenMm();
    // ArchiveStatus is shared and the next open overwrites it, so each result is saved at once.
    const bool mmOpen = ArchiveStatus == 0;
    OpenMa();
    const bool maOpen = ArchiveStatus == 0;

    // A plain return skips this movement and the walk goes on. The tests on the movement's own
    // fields come first, which spares the account and article reads for movements that are dropped
    // anyway.
    auto take = [&](const StockMovementRecord& m) {
        StayAlive();
        if (!filter.type.empty() && m.MovementType != filter.type) return;
        // The keys are "yyyymmdd", so comparing them as text follows the order of the dates; both
        // ends of the range are included.
        if (m.MovementDate < filter.firstKey || m.MovementDate > filter.lastKey) return;
        if (!filter.articleCode.isEmpty()
            && filter.articleCode.toUpper() != QString::fromStdString(m.ArticleCode).toUpper())
            return;
        if (filter.byAccount && m.AccountCode != filter.accountCode) return;
        QString accountName;
        if (const ArchiveRead<AccountRecord> account = AccountByCode(HandlePc, QString::fromStdString(m.AccountCode));
            account.found())
            accountName = QString::fromStdString(account.record->AccountName);
        // A movement whose article is gone keeps its own code and empty
        // article cells.
        const ArticleRecord article =
            ArticleByKey(HandleMa, ArticleKey::Code, QString::fromStdString(m.ArticleCode)).record.value_or(ArticleRecord{});
        if (article.Category == "**********") return;
        // An article that is gone has an empty category and free fields here, so its movements are
        // kept only while these three filters are empty; a category filter of "A" drops them.
        if (!MshSameUpper(filter.category, article.Category) || !MshSameUpper(filter.freeField1, article.FreeField1)
            || !MshSameUpper(filter.freeField2, article.FreeField2))
            return;
        MovementSheetRow row;
        row.type = QString::fromStdString(m.MovementType);
        row.date = ConvertKeyToDate(QString::fromStdString(m.MovementDate));
        // Val reads the leading number only: "12/A" becomes 12.
        row.documentNumber = Val(QString::fromStdString(m.DocumentNumber));
        row.accountName = accountName;
        row.articleCode = QString::fromStdString(m.ArticleCode);
        row.description = QString::fromStdString(article.Description);
        row.quantity = m.Quantity;
        row.value = m.Value;
        row.category = QString::fromStdString(article.Category);
        row.freeField1 = QString::fromStdString(article.FreeField1);
        row.freeField2 = QString::fromStdString(article.FreeField2);
        rows.push_back(std::move(row));
    };

    if (mmOpen) WalkStockMovementsByDate(filter.firstKey, filter.lastKey, take);
    if (mmOpen) CloseMm();
    if (maOpen) CloseMa();
    return rows;
}

// The order must match the column numbers used in WriteMovementSheet: heading 0 stands over column
// 1, heading 10 over column 11.
const QStringList& MovementSheetHeadings()
{
    static const QStringList headings = {
        QStringLiteral("Tipo mov."), QStringLiteral("Data"),        QStringLiteral("N. doc."),
        QStringLiteral("Cliente/Fornitore"), QStringLiteral("Codice"), QStringLiteral("Descrizione"),
        QStringLiteral("Quantità"),  QStringLiteral("Valore"),      QStringLiteral("Categoria"),
        QStringLiteral("Campo 1"),   QStringLiteral("Campo 2")};
    return headings;
}

void WriteMovementSheet(SheetControl& sheet, const std::vector<MovementSheetRow>& rows, std::size_t count)
{
    const QStringList& headings = MovementSheetHeadings();
    for (int c = 0; c < headings.size(); ++c) sheet.SetCellText(2, c + 1, headings[c]);
    int row = 2;
    // The default count is the largest size_t, so this also turns "all rows" into the real number.
    count = std::min(count, rows.size());
    // row is raised before it is used, so the first movement lands on row 3 and the last possible
    // one on row MaxRows itself. With 16,384 rows the sheet takes 16,382 movements.
    for (std::size_t n = 0; n < count && row < SheetData::MaxRows; ++n) {
        const MovementSheetRow& r = rows[n];
        ++row;
        StayAlive();
        sheet.SetCellText(row, 1, r.type);
        sheet.SetCellText(row, 2, r.date);
        sheet.SetCellNumber(row, 3, r.documentNumber);
        sheet.SetCellText(row, 4, r.accountName);
        sheet.SetCellText(row, 5, r.articleCode);
        sheet.SetCellText(row, 6, r.description);
        sheet.SetCellNumber(row, 7, r.quantity);
        sheet.SetCellNumber(row, 8, r.value);
        sheet.SetCellText(row, 9, r.category);
        sheet.SetCellText(row, 10, r.freeField1);
        sheet.SetCellText(row, 11, r.freeField2);
    }
    sheet.SetSelection(2, 1, 2, 12);
    SheetFont font;
    font.name = QStringLiteral("ARIAL");
    font.size = 10;
    font.bold = true;
    font.color = Qt::black;
    sheet.SetSelectionFont(font);
    // The range starts at column 4, which keeps the document numbers of column 3 out of the
    // two-decimal format. It reaches one row below the last written, capped at MaxRows for a full
    // sheet.
    sheet.SetSelection(1, 4, std::min(row + 1, SheetData::MaxRows), 12);
    sheet.SetSelectionNumberFormat(QStringLiteral("#.##0,00"));
    // Done after the font and the number format, since both change how wide the cells are.
    sheet.AutoFitColumns(1, 1, row, 12, false, [] { StayAlive(); });
    sheet.SetActiveCell(1, 1);
    sheet.SetSelection(1, 1, 1, 1);
}
