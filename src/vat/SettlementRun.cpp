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

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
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

// Walks a register of rows R from its first row; rows with a VAT code whose
// month `wanted` accepts become settlement rows. A register that cannot be
// opened (reported by its open routine) gives no row. `whole` is left
// false when the register was not read to its end (not opened, another
// layout, a damaged row, a read that failed or a wait given up): the rows
// read until then are no sum of the register.
template <class R>
std::vector<SettlementRow> WalkSettlementRegister(VmxHandle& handle, void (*open)(), void (*close)(),
                                                  const std::function<bool(const QString&)>& wanted, bool* whole)
{
    std::vector<SettlementRow> rows;
    if (whole) *whole = false;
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
    // bytes (the walks read whole registers month after month); they are
    // named by the row's members, their numbers found once.
    const int month = VmxFieldNumber(&R::Month);
    const int taxable = VmxFieldNumber(&R::Taxable);
    const int code = VmxFieldNumber(&R::VatCode);
    const int vat = VmxFieldNumber(&R::VatAmount);
    VmxStoredFields fields(*layout);
    const int last = std::max({month, taxable, code, vat});
    // Only sums are built, so the rows are taken in the order they are
    // stored. The period test runs once per distinct month text.
    std::array<int, 13> accepted{};  // 0 unknown, 1 yes, 2 no; [0] for texts outside "01".."12"
    // A register of another layout is read as a damaged one: no row taken.
    bool damaged = !VmxLayoutHolds<R>(*layout);
    if (!damaged) ArchiveStatus = VmxScan(handle, [&](std::string_view encoded) {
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
    if (whole) *whole = ArchiveStatus == VmxStat::Ok;
    close();
    handle = 0;
    if (whole && !*whole) rows.clear();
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

std::vector<SettlementRow> ReadPurchaseSettlementRows(const std::function<bool(const QString&)>& wanted, bool* whole)
{
    return WalkSettlementRegister<PurchaseVatRecord>(HandleIa, &OpenIa, &CloseIa, wanted, whole);
}

std::vector<SettlementRow> ReadSalesSettlementRows(const std::function<bool(const QString&)>& wanted, bool* whole)
{
    return WalkSettlementRegister<SalesVatRecord>(HandleIv, &OpenIv, &CloseIv, wanted, whole);
}

std::vector<SettlementRow> ReadTakingsSettlementRows(const std::function<bool(const QString&)>& wanted, bool* whole)
{
    return WalkSettlementRegister<TakingsVatRecord>(HandleIc, &OpenIc, &CloseIc, wanted, whole);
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
    bool purchasesWhole = false, salesWhole = false, takingsWhole = true;
    const std::vector<SettlementRow> purchases = ReadPurchaseSettlementRows(inPurchases, &purchasesWhole);
    const std::vector<SettlementRow> sales = ReadSalesSettlementRows(inPeriod, &salesWhole);
    std::vector<SettlementRow> takings;
    if (!options.ventilation) takings = ReadTakingsSettlementRows(inPeriod, &takingsWhole);
    if (yearly) balances = ReadVatBalances(kYearlyBalanceRead);
    SettlementResult result = ComputeSettlement(table, purchases, sales, takings, balances, options);
    if (!purchasesWhole) result.registersNotRead << QStringLiteral("registro IVA acquisti");
    if (!salesWhole) result.registersNotRead << QStringLiteral("registro IVA vendite");
    if (!takingsWhole) result.registersNotRead << QStringLiteral("registro IVA corrispettivi");
    if (!result.registersNotRead.isEmpty()) result.storeSlot.reset();
    return result;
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
        locks.markLongStep(true, LongStepKind::FinalSettlement);  // the registers read whole: a long step
    }
    outcome.result = ComputeSettlementFromArchives(options);
    locks.release();
    const SettlementResult& r = outcome.result;
    // A register not read to its end gives no settlement: its sums would
    // be those of the rows read before the fault.
    if (!r.registersNotRead.isEmpty()) {
        outcome.refused = true;
        outcome.messages << RegistersNotReadMessage(r.registersNotRead);
        return outcome;
    }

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

namespace {

// What the paper of a final run shows and what it stores: every line (every
// sum, the balance carried in and the result) and the store.
QByteArray PrintedDigest(const SettlementResult& r)
{
    QByteArray words = r.lines.join(QLatin1Char('\n')).toUtf8();
    words += "\n|" + (r.storeSlot ? QByteArray::number(*r.storeSlot) + '|' + QByteArray::number(r.storeAmount, 'g', 17)
                                  : QByteArray("-"));
    return QCryptographicHash::hash(words, QCryptographicHash::Sha256).toHex();
}

FinalSettlementRecord RecordPrinted(const SettlementOptions& options, const QByteArray& printed)
{
    if (!IsFinalSettlement(options)) return FinalSettlementRecord::NothingStored;
    LockSet locks;
    if (LockCounter(locks, kRegistrationsCounter, kSettlementBalanceRead) != VmxStat::Ok)
        return FinalSettlementRecord::NotRecorded;
    locks.markLongStep(true, LongStepKind::FinalSettlement);  // the registers read again whole: a long step
    // What the paper shows is what the archives give now: the same lines
    // (every sum, the balance carried in and the result) and the same store.
    const SettlementResult now = ComputeSettlementFromArchives(options);
    if (!now.registersNotRead.isEmpty()) {
        // Registers not read whole confirm nothing of what was printed.
        const int status = ArchiveStatus;
        locks.release();
        ArchiveStatus = status;
        return FinalSettlementRecord::NotRecorded;
    }
    const bool unchanged = PrintedDigest(now) == printed;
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

QJsonObject OptionsObject(const SettlementOptions& o)
{
    return QJsonObject{{QStringLiteral("kind"), int(o.kind)},
                       {QStringLiteral("month"), o.month},
                       {QStringLiteral("quarter"), o.quarter},
                       {QStringLiteral("year"), o.workingYear},
                       {QStringLiteral("heading"), o.companyHeading},
                       {QStringLiteral("company"), QJsonArray::fromStringList(o.companyLines)},
                       {QStringLiteral("skip"), o.skipLines},
                       {QStringLiteral("descriptions"), o.descriptions},
                       {QStringLiteral("ventilation"), o.ventilation},
                       {QStringLiteral("takings"), o.takingsAmount},
                       {QStringLiteral("excluded"), QJsonArray::fromStringList(o.excludedCodes)},
                       {QStringLiteral("wholeEuro"), o.wholeEuro},
                       {QStringLiteral("proRata"), o.proRata},
                       {QStringLiteral("proRataPercent"), o.proRataPercent},
                       {QStringLiteral("interest"), o.interest},
                       {QStringLiteral("interestPercent"), o.interestPercent},
                       {QStringLiteral("note1"), o.note1},
                       {QStringLiteral("note2"), o.note2},
                       {QStringLiteral("definitive"), o.definitive},
                       {QStringLiteral("minimumDebt"), o.MinimumVatDebt}};
}

// A list of at most `most` texts, each of at most `longest` characters
// without a line end or a control character.
std::optional<QStringList> Texts(const QJsonValue& v, int most, int longest)
{
    if (!v.isArray() || v.toArray().size() > most) return std::nullopt;
    QStringList out;
    for (const QJsonValue& t : v.toArray()) {
        if (!t.isString() || t.toString().size() > longest) return std::nullopt;
        for (const QChar c : t.toString())
            if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                return std::nullopt;
        out << t.toString();
    }
    return out;
}

// A number within [lowest, highest], never out of it.
std::optional<double> NumberIn(const QJsonValue& v, double lowest, double highest)
{
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d < lowest || d > highest) return std::nullopt;
    return d;
}

std::optional<int> WholeIn(const QJsonValue& v, int lowest, int highest)
{
    const std::optional<double> d = NumberIn(v, lowest, highest);
    if (!d || std::floor(*d) != *d) return std::nullopt;
    return int(*d);
}

// The options a pending final settlement keeps, each within the limits of
// the window's own field (the lines to skip 0 to 99, the takings six whole
// digits, the pro-rata 0 to 100, the notes a line each); nothing when any
// is missing or out of them.
std::optional<SettlementOptions> OptionsOf(const QJsonObject& j)
{
    const auto value = [&j](const char* key) { return j.value(QLatin1String(key)); };
    for (const char* key : {"heading", "descriptions", "ventilation", "wholeEuro", "proRata", "interest", "definitive"})
        if (!value(key).isBool()) return std::nullopt;
    const std::optional<int> kind = WholeIn(value("kind"), int(SettlementPeriodKind::Monthly), int(SettlementPeriodKind::Year));
    const std::optional<int> month = WholeIn(value("month"), 1, 12);
    const std::optional<int> quarter = WholeIn(value("quarter"), 1, 4);
    const std::optional<int> skip = WholeIn(value("skip"), 0, 99);
    const std::optional<double> takings = NumberIn(value("takings"), -999999.99, 999999.99);
    const std::optional<double> proRata = NumberIn(value("proRataPercent"), 0, 100);
    const std::optional<double> interest = NumberIn(value("interestPercent"), -1e14, 1e14);
    const std::optional<double> minimumDebt = NumberIn(value("minimumDebt"), -1e14, 1e14);
    const std::optional<QStringList> company = Texts(value("company"), 4, 200);
    const std::optional<QStringList> excluded = Texts(value("excluded"), 5, 20);
    const std::optional<QStringList> notes =
        Texts(QJsonArray{value("note1").isString() ? value("note1") : QJsonValue(0),
                         value("note2").isString() ? value("note2") : QJsonValue(0)},
              2, 32767);
    const QJsonValue year = value("year");
    static const QRegularExpression yearShape(QStringLiteral("^[0-9]{4}$"));
    if (!kind || !month || !quarter || !skip || !takings || !proRata || !interest || !minimumDebt || !company ||
        !excluded || !notes || !year.isString() || !yearShape.match(year.toString()).hasMatch())
        return std::nullopt;
    SettlementOptions o;
    o.kind = SettlementPeriodKind(*kind);
    o.month = *month;
    o.quarter = *quarter;
    o.workingYear = year.toString();
    o.companyHeading = value("heading").toBool();
    o.companyLines = *company;
    o.skipLines = *skip;
    o.descriptions = value("descriptions").toBool();
    o.ventilation = value("ventilation").toBool();
    o.takingsAmount = *takings;
    o.excludedCodes = *excluded;
    o.wholeEuro = value("wholeEuro").toBool();
    o.proRata = value("proRata").toBool();
    o.proRataPercent = *proRata;
    o.interest = value("interest").toBool();
    o.interestPercent = *interest;
    o.note1 = notes->at(0);
    o.note2 = notes->at(1);
    o.definitive = value("definitive").toBool();
    o.MinimumVatDebt = *minimumDebt;
    return o;
}

// The words a pending final settlement keeps, read back: its options and
// the digest of what it printed.
std::optional<std::pair<SettlementOptions, QByteArray>> PendingWordsOf(const QString& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject o = document.object();
    const QJsonValue options = o.value(QStringLiteral("options"));
    const QJsonValue printed = o.value(QStringLiteral("printed"));
    static const QRegularExpression digestShape(QStringLiteral("^[0-9a-f]{64}$"));
    if (!options.isObject() || !printed.isString()) return std::nullopt;
    const std::optional<SettlementOptions> run = OptionsOf(options.toObject());
    const QByteArray digest = printed.toString().toLatin1();
    if (!run || !IsFinalSettlement(*run) || printed.toString().size() != 64 ||
        !digestShape.match(printed.toString()).hasMatch())
        return std::nullopt;
    return std::make_pair(*run, digest);
}

}  // namespace

FinalSettlementRecord RecordFinalSettlement(const SettlementOptions& options, const SettlementResult& printed)
{
    return RecordPrinted(options, PrintedDigest(printed));
}

QString FinalSettlementPendingData(const SettlementOptions& options, const SettlementResult& printed)
{
    const QJsonObject o{{QStringLiteral("options"), OptionsObject(options)},
                        {QStringLiteral("printed"), QString::fromLatin1(PrintedDigest(printed))}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

bool IsPendingFinalSettlementData(const QString& data)
{
    return PendingWordsOf(data).has_value();
}

std::optional<FinalSettlementRecord> RecordPendingFinalSettlement(const QString& data, SettlementOptions* options)
{
    const auto words = PendingWordsOf(data);
    if (!words) return std::nullopt;
    if (options) *options = words->first;
    return RecordPrinted(words->first, words->second);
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
