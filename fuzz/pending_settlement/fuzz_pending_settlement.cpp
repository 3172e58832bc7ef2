// The final VAT settlement a pending entry records (<year><company>SD-….DAT,
// kind "liqiva"): the entry read from the data folder as the settlement
// finds it, then its words taken for a run's options and the run computed
// again over a small company (a VAT table, the three registers, the
// balances) and compared with what it printed. Whatever the bytes, words
// out of the window's limits are refused before anything is read, and the
// options read give a run that is computed, told and recorded without a
// crash, an overflow or a question: the run's own words read back as they
// were written, and recorded as unchanged.
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "archive/PurchaseVatRecord.h"
#include "archive/SalesVatRecord.h"
#include "archive/TakingsVatRecord.h"
#include "archive/VatBalanceRecord.h"
#include "archive/VatCodeRecord.h"
#include "archive/VatRegisterPosting.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "fuzz_support.h"
#include "isam/vmx_record.h"
#include "print/PendingFinalPrints.h"
#include "vat/SettlementRun.h"

#include <QApplication>

#include <string>

namespace {

template <class R>
void Put(const char* suffix, const std::string& key, const R& record)
{
    VmxHandle h = 0;
    if (VmxOpen(EngineName(ArchiveFileName(QLatin1String(suffix))), 0, 3, h, ArchivePassword) != VmxStat::Ok ||
        VmxPut(h, key, record, VmxMode::Store) != VmxStat::Ok)
        std::abort();
    VmxClose(h);
}

template <class R>
void Row(const char* suffix, int key, const char* month, double taxable, const char* code, double vat)
{
    R r;
    r.Month = month;
    r.Taxable = taxable;
    r.VatCode = code;
    r.VatAmount = vat;
    Put(suffix, " " + std::to_string(key), r);
}

VatBalanceRecord Balances()
{
    VatBalanceRecord b;
    b.PreviousYearCredit = 120.50;
    b.PeriodBalance[1] = -30;
    return b;
}

// Company "AB" of 2024 in a folder of this process's own, made once: a VAT
// table with a non-deductible code, rows of every register in several
// months (one with a code the table lacks), a credit carried in; the
// counters and the VAT table open as after the company's choice.
void MakeCompany()
{
    static QTemporaryDir dir((QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
                             QStringLiteral("/zundo-fuzz-XXXXXX"));
    DataFolder = dir.path() + u'/';
    CompanyCode = QStringLiteral("AB");
    SetWorkingYear(QStringLiteral("2024"));
    Today = QStringLiteral("15/08/2024");
    SetArchiveErrorBeep([] {});
    for (const ArchiveSpec* spec : CompanyArchiveSet()) CreateSetArchive(*spec, WorkingYear, CompanyCode, 1);
    if (CreateArchiveFile(*FindArchiveSpec(QStringLiteral("civa")), ArchiveFileName(QStringLiteral("civa"))) !=
        VmxStat::Ok)
        std::abort();
    const struct {
        int slot;
        const char* code;
        double rate;
        int nonDeductible;
        const char* description;
    } codes[] = {{0, "0", 0, 0, "Esente art.10"}, {4, "04", 4, 0, "Iva 4%"}, {10, "10", 10, 0, "Iva 10%"},
                 {22, "22", 22, 0, "Iva 22%"},     {24, "99", 22, 100, "Indetraibile"}};
    for (const auto& c : codes) {
        VatCodeRecord v;
        v.Code = c.code;
        v.Rate = c.rate;
        v.NonDeductible = std::int16_t(c.nonDeductible);
        v.Description = c.description;
        Put("civa", c.slot == 0 ? std::string("0") : QStringLiteral("%1").arg(c.slot, 2, 10, QChar('0')).toStdString(),
            v);
    }
    int key = 0;
    for (const char* month : {"01", "02", "03", "06", "09", "12"}) {
        Row<PurchaseVatRecord>("ia", ++key, month, 1000, "22", 220);
        Row<PurchaseVatRecord>("ia", ++key, month, 300, "99", 66);
        Row<SalesVatRecord>("iv", ++key, month, 2500.55, "22", 550.12);
        Row<SalesVatRecord>("iv", ++key, month, 80, "04", 3.2);
        Row<TakingsVatRecord>("ic", ++key, month, 410, "10", 41);
    }
    Row<PurchaseVatRecord>("ia", ++key, "03", 50, "77", 11);  // a code the table lacks
    Put("si", "1", Balances());
    ReadBufferParam.MinimumVatDebt = 25.82;
    ReadBufferDataz.Name = "ZUNDO SRL";
    ReadBufferDataz.Address = "VIA ROMA 1";
    ReadBufferDataz.City = "MILANO";
    ReadBufferDataz.VatNumber = "01234567890";
    OpenArchive(HandlePr, "pr", 1);
    OpenArchive(HandleCiva, "civa", 1);
    if (HandlePr == 0 || HandleCiva == 0) std::abort();
    // A message is told in words and never asks: nothing of a recording
    // waits on the operator.
    SetMessageResponder([](const QString& text, int style, const QString&) {
        if (text.isEmpty() || style == MsgQuestionYesNo || style == MsgConfirmDefaultNo || style == MsgWarningDefaultNo)
            std::abort();
        return int(MsgOk);
    });
}

// The company as it was made: a run stored puts its balance and its month
// back.
void PutCompanyBack()
{
    Put("si", "1", Balances());
    VmxDelete(HandlePr, kFinalSettlementCounter);
    ArchiveStatus = 0;
}

void CheckOptions(const SettlementOptions& o)
{
    if (!IsFinalSettlement(o) || o.month < 1 || o.month > 12 || o.quarter < 1 || o.quarter > 4 || o.skipLines < 0 ||
        o.skipLines > 99 || o.proRataPercent < 0 || o.proRataPercent > 100 || o.note1.contains(u'\n') ||
        o.note2.contains(u'\n'))
        std::abort();
    for (const QString& told : {FinalSettlementChangedMessage(o), FinalSettlementRecordedWhat(o),
                                FinalSettlementUnprintedQuestion(o), SettlementJobTitle(o)})
        if (told.isEmpty()) std::abort();
}

void Settle(const QString& words)
{
    SettlementOptions options;
    const std::optional<FinalSettlementRecord> record = RecordPendingFinalSettlement(words, &options);
    if (record.has_value() != IsPendingFinalSettlementData(words)) std::abort();
    if (!record) return;
    CheckOptions(options);
    if (*record == FinalSettlementRecord::NotRecorded) std::abort();  // nothing here keeps the lock
    PutCompanyBack();
    // The same run kept with what it prints now: its words read back as
    // they were written, and recorded as unchanged.
    const QString own = FinalSettlementPendingData(options, ComputeSettlementFromArchives(options));
    if (!IsPendingFinalSettlementData(own)) std::abort();
    SettlementOptions again;
    const std::optional<FinalSettlementRecord> ownRecord = RecordPendingFinalSettlement(own, &again);
    if (!ownRecord || (*ownRecord != FinalSettlementRecord::Stored && *ownRecord != FinalSettlementRecord::NothingStored))
        std::abort();
    PutCompanyBack();
    if (FinalSettlementPendingData(again, ComputeSettlementFromArchives(again)) != own) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool made = [] {
        // The program's own application: the lock layer's waits look at
        // the widgets' one.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        MakeCompany();
        return true;
    }();
    (void)made;
    const QByteArray bytes = fuzzing::Bytes(data, size);
    // The entry as the settlement finds it: a file of the company and year,
    // listed and read through the door.
    const QString entry = DataFolder + QStringLiteral("2024ABSD-fuzz.DAT");
    if (!fuzzing::WriteFile(entry, bytes)) std::abort();
    const std::vector<PendingFinalPrint> pending = PendingFinalPrints(QStringLiteral("liqiva"));
    QFile::remove(entry);
    if (pending.size() > 1) std::abort();
    for (const PendingFinalPrint& p : pending) {
        if (p.token != QStringLiteral("fuzz") || p.kind != QStringLiteral("liqiva")) std::abort();
        Settle(p.data);
    }
    // The bytes as an entry's words themselves, the options reached
    // without the entry's quoting.
    Settle(QString::fromUtf8(bytes));
    return 0;
}
