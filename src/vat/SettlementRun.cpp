#include "vat/SettlementRun.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "print/ANTEP.h"
#include "print/PrintSettings.h"
#include "vat/VatBalanceStore.h"

#include <QApplication>

namespace {

// Positions of the reads of the VAT table, slot by slot.
int PeriodicCodePosition(int slot)
{
    if (slot <= 6) return 971 + slot;
    if (slot <= 8) return 978;
    if (slot <= 10) return 979;
    return 969 + slot;  // "11" 980 .. "24" 993
}

constexpr int kSettlementBalanceRead = 994;
constexpr int kSettlementBalanceWrite = 1000;
constexpr int kYearlyBalanceRead = 1027;
constexpr int kYearlyVentilationLookup = 1026;

QString SlotKey(int slot) { return slot == 0 ? QStringLiteral("0") : QStringLiteral("%1").arg(slot, 2, 10, QChar('0')); }

template <class R, class Convert>
std::vector<SettlementRow> WalkRegister(VmxHandle& handle, void (*open)(), void (*close)(), bool bof,
                                        Convert convert)
{
    std::vector<SettlementRow> rows;
    open();
    if (ArchiveStatus != 0 || handle == 0) {
        handle = 0;
        return rows;
    }
    if (bof) VmxBOF(handle, 0);
    ArchiveStatus = 0;
    R record;
    std::string key, key2, pk;
    while (ArchiveStatus == 0) {
        ArchiveStatus = VmxGet(handle, 0, VmxOp::Next, key, key2, pk, record);
        if (ArchiveStatus != 0) break;
        if (record.VatCode.empty()) continue;
        rows.push_back(convert(record));
    }
    close();
    handle = 0;
    return rows;
}

QString FromStd(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

SettlementCodeTable ReadSettlementCodeTable(bool yearly)
{
    SettlementCodeTable table;
    VmxHandle own = 0;
    VmxHandle h = HandleCiva;
    if (h == 0) {
        const VmxStatus s =
            VmxOpen(EngineName(ArchiveFileName(QStringLiteral("civa"))), 0, 3, own, ArchivePassword);
        if (s == VmxStat::Ok) h = own;
    }
    for (int k = 0; k < 25; ++k) {
        std::string key = SlotKey(k).toStdString(), key2, pk;
        VatCodeRecord record;
        ArchiveStatus = h ? VmxGet(h, 0, VmxOp::Find, key, key2, pk, record) : VmxStat::BadHandle;
        ReportArchiveError(ArchiveOp::Read, VatCodeRecord::kArchiveNumber,
                           yearly ? 1001 + k : PeriodicCodePosition(k));
        if (ArchiveStatus != 0 || record.Code.empty()) continue;
        table[k].code = FromStd(record.Code);
        table[k].rate = record.Rate;
        table[k].nonDeductible = record.NonDeductible;
        table[k].description = FromStd(record.Description);
    }
    if (own) VmxClose(own);
    return table;
}

std::vector<SettlementRow> ReadPurchaseSettlementRows()
{
    return WalkRegister<PurchaseVatRecord>(HandleIa, &OpenIa, &CloseIa, true, [](const PurchaseVatRecord& r) {
        return SettlementRow{FromStd(r.Month), r.Taxable, FromStd(r.VatCode), r.VatAmount};
    });
}

std::vector<SettlementRow> ReadSalesSettlementRows()
{
    return WalkRegister<SalesVatRecord>(HandleIv, &OpenIv, &CloseIv, true, [](const SalesVatRecord& r) {
        return SettlementRow{FromStd(r.Month), r.Taxable, FromStd(r.VatCode), r.VatAmount};
    });
}

std::vector<SettlementRow> ReadTakingsSettlementRows()
{
    return WalkRegister<TakingsVatRecord>(HandleIc, &OpenIc, &CloseIc, false, [](const TakingsVatRecord& r) {
        return SettlementRow{FromStd(r.Month), r.Taxable, FromStd(r.VatCode), r.VatAmount};
    });
}

SettlementResult ComputeSettlementFromArchives(SettlementOptions options)
{
    const bool yearly = options.kind == SettlementPeriodKind::Year;
    options.companyLines = QStringList{FromStd(ReadBufferDataz.Name), FromStd(ReadBufferDataz.Address),
                                       FromStd(ReadBufferDataz.City), FromStd(ReadBufferDataz.VatNumber)};
    options.minimumDebt = ReadBufferParam.MinimumVatPayable;
    if (options.workingYear.isEmpty()) options.workingYear = WorkingYear;

    const SettlementCodeTable table = ReadSettlementCodeTable(yearly);
    std::optional<SettlementBalances> balances;
    if (!yearly) balances = ReadVatBalances(kSettlementBalanceRead);
    const std::vector<SettlementRow> purchases = ReadPurchaseSettlementRows();
    const std::vector<SettlementRow> sales = ReadSalesSettlementRows();
    std::vector<SettlementRow> takings;
    if (!options.ventilation) takings = ReadTakingsSettlementRows();
    if (yearly) balances = ReadVatBalances(kYearlyBalanceRead);
    return ComputeSettlement(table, purchases, sales, takings, balances, options);
}

SettlementRunOutcome RunVatSettlement(SettlementOptions options, bool preview)
{
    SettlementRunOutcome outcome;
    if (SettlementNeedsTakingsAmount(options)) {
        ShowMessage(QString::fromUtf8(kNoTakingsAmountMessage), 48, QStringLiteral("Errore"));
        outcome.refused = true;
        return outcome;
    }
    const bool yearly = options.kind == SettlementPeriodKind::Year;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    outcome.result = ComputeSettlementFromArchives(options);
    const SettlementResult& r = outcome.result;

    // Each purchase whose code the table lacks is reported as the failed
    // lookup it is.
    const int lookupPosition = yearly ? kYearlyVentilationLookup
                               : options.kind == SettlementPeriodKind::Monthly ? 995
                                                                               : 995 + options.quarter;
    for (int i = 0; i < r.unknownVentilationCodes.size(); ++i) {
        ArchiveStatus = VmxStat::NotFound;
        ReportArchiveError(ArchiveOp::Read, VatCodeRecord::kArchiveNumber, lookupPosition);
    }
    ArchiveStatus = 0;
    if (r.ventilationBaseInvalid) ShowMessage(VentilationBaseMessage(), 48, QStringLiteral("Errore"));

    PrintSurface& surface = ANTEP::Surface();
    StartRunDocument(surface, true, preview);
    for (const QString& line : r.lines) surface.AppendLine(line);
    surface.DocumentAction(PrintSurface::EndDocument);

    if (r.storeSlot)
        outcome.stored = StoreVatBalanceSlot(*r.storeSlot, r.storeAmount, kSettlementBalanceRead,
                                             kSettlementBalanceWrite);

    QApplication::restoreOverrideCursor();
    if (preview)
        ANTEP::Instance()->ShowModal();
    else
        surface.SetPreview(false);
    return outcome;
}
