#include "vat/SettlementRun.h"

#include "archive/VatRegisterPosting.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/ErrorReport.h"
#include "archive/LoadedRecordRewrite.h"
#include "common/RunState.h"
#include "print/PrintJobTitles.h"
#include "vat/VatBalanceStore.h"

#include <algorithm>
#include <functional>
#include <string_view>

namespace {

// Positions of the reads of the VAT table, slot by slot.
int SettlementCodePosition(int slot)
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

// Walks a register from its first row; rows with a VAT code whose month
// `wanted` accepts become settlement rows. A register that cannot be opened
// (reported by its open routine) gives no row.
std::vector<SettlementRow> WalkSettlementRegister(VmxHandle& handle, void (*open)(), void (*close)(), int month,
                                        int taxable, int code, int vat,
                                        const std::function<bool(const QString&)>& wanted)
{
    std::vector<SettlementRow> rows;
    open();
    if (ArchiveStatus != 0 || handle == 0) {
        handle = 0;
        return rows;
    }
    const std::vector<VmxField>* layout = VmxLayoutOf(handle);
    if (!layout) {
        close();
        handle = 0;
        return rows;
    }
    // Only four fields of each row are read, where they lie in the stored
    // bytes (the walks read whole registers month after month).
    VmxStoredFields fields(*layout);
    const int last = std::max({month, taxable, code, vat});
    // Only sums are built, so the rows are taken in the order they are
    // stored. The period test runs once per distinct month text.
    std::array<int, 13> accepted{};  // 0 unknown, 1 yes, 2 no; [0] for texts outside "01".."12"
    bool damaged = false;
    ArchiveStatus = VmxScan(handle, [&](std::string_view encoded) {
        if (!fields.Locate(encoded, last)) {
            damaged = true;
            return false;
        }
        const std::string_view m = fields.Text(month), c = fields.Text(code);
        const double t = fields.Number(taxable), v = fields.Number(vat);
        if (c.empty()) return true;
        int slot = 0;
        if (m.size() == 2 && m[0] >= '0' && m[0] <= '1' && m[1] >= '0' && m[1] <= '9') {
            slot = (m[0] - '0') * 10 + (m[1] - '0');
            if (slot > 12) slot = 0;
        }
        const auto monthText = [&m] { return QString::fromUtf8(m.data(), qsizetype(m.size())); };
        bool take;
        if (slot > 0) {
            if (accepted[slot] == 0) accepted[slot] = wanted(monthText()) ? 1 : 2;
            take = accepted[slot] == 1;
        } else {
            take = wanted(monthText());
        }
        if (take) rows.push_back(SettlementRow{monthText(), t, QString::fromUtf8(c.data(), qsizetype(c.size())), v});
        return true;
    });
    if (damaged) ArchiveStatus = VmxStat::LayoutMismatch;
    close();
    handle = 0;
    return rows;
}

QString SettlementText(const std::string& s) { return QString::fromStdString(s); }

std::function<void()>& SettlementStoreHook()
{
    static std::function<void()> hook;
    return hook;
}

// The counter every registration that posts a VAT register row holds for
// the whole registration.
const QString kRegistrationsCounter = QStringLiteral("iv");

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
        const ArchiveRead<VatCodeRecord> read = VatCodeBySlot(h, k);
        ArchiveStatus = read.status;
        ReportArchiveError(ArchiveOp::Read, VatCodeRecord::kArchiveNumber,
                           yearly ? 1001 + k : SettlementCodePosition(k));
        if (!read.found() || read.record->Code.empty()) continue;
        const VatCodeRecord& record = *read.record;
        table[k].code = SettlementText(record.Code);
        table[k].rate = record.Rate;
        table[k].nonDeductible = record.NonDeductible;
        table[k].description = SettlementText(record.Description);
    }
    if (own) VmxClose(own);
    return table;
}

std::vector<SettlementRow> ReadPurchaseSettlementRows(const std::function<bool(const QString&)>& wanted)
{
    return WalkSettlementRegister(HandleIa, &OpenIa, &CloseIa, 1, 6, 7, 9, wanted);
}

std::vector<SettlementRow> ReadSalesSettlementRows(const std::function<bool(const QString&)>& wanted)
{
    return WalkSettlementRegister(HandleIv, &OpenIv, &CloseIv, 1, 5, 6, 8, wanted);
}

std::vector<SettlementRow> ReadTakingsSettlementRows(const std::function<bool(const QString&)>& wanted)
{
    return WalkSettlementRegister(HandleIc, &OpenIc, &CloseIc, 1, 4, 5, 7, wanted);
}

SettlementResult ComputeSettlementFromArchives(SettlementOptions options)
{
    const bool yearly = options.kind == SettlementPeriodKind::Year;
    options.companyLines = QStringList{SettlementText(ReadBufferDataz.Name), SettlementText(ReadBufferDataz.Address),
                                       SettlementText(ReadBufferDataz.City), SettlementText(ReadBufferDataz.VatNumber)};
    options.MinimumVatDebt = ReadBufferParam.MinimumVatDebt;
    if (options.workingYear.isEmpty()) options.workingYear = WorkingYear;

    const SettlementCodeTable table = ReadSettlementCodeTable(yearly);
    std::optional<SettlementBalances> balances;
    if (!yearly) balances = ReadVatBalances(kSettlementBalanceRead);
    // Only the rows the settlement counts are kept: the period's, and for
    // the ventilation the purchases from January on.
    const auto inPeriod = [&options](const QString& m) { return InSettlementPeriod(options, m); };
    const auto inPurchases = [&options](const QString& m) {
        return InSettlementPeriod(options, m) || (options.ventilation && InVentilationPeriod(options, m));
    };
    const std::vector<SettlementRow> purchases = ReadPurchaseSettlementRows(inPurchases);
    const std::vector<SettlementRow> sales = ReadSalesSettlementRows(inPeriod);
    std::vector<SettlementRow> takings;
    if (!options.ventilation) takings = ReadTakingsSettlementRows(inPeriod);
    if (yearly) balances = ReadVatBalances(kYearlyBalanceRead);
    return ComputeSettlement(table, purchases, sales, takings, balances, options);
}

SettlementRunOutcome RunVatSettlement(SettlementOptions options)
{
    SettlementRunOutcome outcome;
    if (SettlementNeedsTakingsAmount(options)) {
        outcome.refused = true;
        outcome.messages << QString::fromUtf8(kNoTakingsAmountMessage);
        return outcome;
    }
    const bool yearly = options.kind == SettlementPeriodKind::Year;
    const bool final = IsFinalSettlement(options);
    LockSet locks;
    if (final) {
        // Waited for while another workstation registers; the wait is shown
        // by the engine's wait hook and may be given up there.
        if (LockCounter(locks, kRegistrationsCounter, kSettlementBalanceRead) != VmxStat::Ok) {
            outcome.notLocked = true;
            return outcome;
        }
        locks.markLongStep(true);  // the registers read whole: a long step
    }
    outcome.result = ComputeSettlementFromArchives(options);
    locks.release();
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
    // Register rows whose code the table lacks are in no sum: told, and a
    // final run, whose balance would carry the gap on, is not made.
    QStringList missing = r.codesNotInTable;
    // The ventilation's purchases were reported as failed lookups above; a
    // final run is not made with them either.
    if (final)
        for (const QString& code : r.unknownVentilationCodes) {
            const QString entry = QStringLiteral("«%1» (registro IVA acquisti)").arg(code.trimmed());
            if (!missing.contains(entry)) missing << entry;
        }
    if (!missing.isEmpty()) {
        outcome.messages << CodesNotInTableMessage(missing, final);
        if (final) {
            outcome.refused = true;
            return outcome;
        }
    }
    if (r.ventilationBaseInvalid) outcome.messages << VentilationBaseMessage();
    return outcome;
}

bool IsFinalSettlement(const SettlementOptions& options)
{
    return options.definitive && options.kind != SettlementPeriodKind::Year;
}

FinalSettlementRecord RecordFinalSettlement(const SettlementOptions& options, const SettlementResult& printed)
{
    if (!IsFinalSettlement(options)) return FinalSettlementRecord::NothingStored;
    LockSet locks;
    if (LockCounter(locks, kRegistrationsCounter, kSettlementBalanceRead) != VmxStat::Ok)
        return FinalSettlementRecord::NotRecorded;
    locks.markLongStep(true);  // the registers read again whole: a long step
    // What the paper shows is what the archives give now: the same lines
    // (every sum, the balance carried in and the result) and the same store.
    const SettlementResult now = ComputeSettlementFromArchives(options);
    const bool unchanged = now.lines == printed.lines && now.storeSlot == printed.storeSlot &&
                           (!now.storeSlot || now.storeAmount == printed.storeAmount);
    FinalSettlementRecord record = FinalSettlementRecord::Changed;
    // The settled months' counter's failure, told once "iv" is let go.
    LoadedRecordNotice told;
    if (unchanged) {
        if (SettlementStoreHook()) SettlementStoreHook()();
        if (!now.storeSlot) record = FinalSettlementRecord::NothingStored;
        else record = StoreVatSettlement(now) ? FinalSettlementRecord::Stored : FinalSettlementRecord::NotRecorded;
        // The months it covers, for the registrations that land in them
        // afterwards to tell their operator.
        if (record != FinalSettlementRecord::NotRecorded) {
            const int lastMonth = options.kind == SettlementPeriodKind::Quarterly ? 3 * options.quarter : options.month;
            RecordSettledMonth(lastMonth, kSettlementBalanceRead, kSettlementBalanceWrite, &told);
        }
    }
    const int status = ArchiveStatus;
    locks.release();
    told.tell();
    ArchiveStatus = status;
    return record;
}

namespace {

// "del mese di Marzo", "del 1° trimestre".
QString SettlementPeriodText(const SettlementOptions& options)
{
    return options.kind == SettlementPeriodKind::Quarterly ? QStringLiteral("del %1° trimestre").arg(options.quarter)
                                                           : QStringLiteral("del mese di ") + MonthName(options.month);
}

}  // namespace

QString FinalSettlementRecordedWhat(const SettlementOptions& options)
{
    return QStringLiteral("la liquidazione definitiva ") + SettlementPeriodText(options);
}

QString FinalSettlementUnprintedQuestion(const SettlementOptions& options)
{
    return QStringLiteral("La liquidazione non risulta stampata né salvata in PDF.\nRegistrare comunque la "
                          "liquidazione definitiva ") +
           SettlementPeriodText(options) + QStringLiteral("?");
}

QString SettlementJobTitle(const SettlementOptions& options)
{
    const QString year = options.workingYear.isEmpty() ? WorkingYear : options.workingYear.trimmed();
    switch (options.kind) {
    case SettlementPeriodKind::Quarterly:
        return QStringLiteral("Liquidazione IVA %1° trimestre %2").arg(options.quarter).arg(year);
    case SettlementPeriodKind::Year:
        return QStringLiteral("Liquidazione IVA annuale ") + year;
    case SettlementPeriodKind::Monthly:
        break;
    }
    return QStringLiteral("Liquidazione IVA ") + JobMonthOfYear(options.month, year);
}

QString FinalSettlementChangedMessage(const SettlementOptions& options)
{
    const QString period = SettlementPeriodText(options);
    return QStringLiteral("Durante la stampa sono state registrate, variate o annullate registrazioni ") + period +
           QStringLiteral(".\nLa liquidazione definitiva non è stata registrata: ripetere la liquidazione.");
}

void SetSettlementStoreHook(std::function<void()> hook) { SettlementStoreHook() = std::move(hook); }

bool StoreVatSettlement(const SettlementResult& result)
{
    if (!result.storeSlot) return false;
    return StoreVatBalanceSlot(*result.storeSlot, result.storeAmount, kSettlementBalanceRead,
                               kSettlementBalanceWrite);
}
