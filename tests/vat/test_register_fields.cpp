// The readers that take a few fields of the VAT registers where they lie in
// the stored bytes (the settlement's rows, the rows of a month a final print
// compares) take the fields they name: rows whose every other field holds a
// value of its own, and fields beside the month holding a month, give the
// same rows as a read of the whole record.
#include "settlement_archive_fixture.h"

#include "vat/RegisterPrintArchive.h"
#include "vat/SettlementRun.h"

#include <sqlite3.h>

#include <functional>
#include <type_traits>

namespace {

// A row whose every field holds a value no other field holds: texts "f<n>",
// numbers n + 0.25, n counted from 1 in the layout's order.
template <class R>
R EveryFieldItsOwn()
{
    R r;
    int n = 0;
    r.visitFields([&n](auto& field) {
        ++n;
        using T = std::remove_reference_t<decltype(field)>;
        if constexpr (std::is_same_v<T, std::string>) field = "f" + std::to_string(n);
        else if constexpr (std::is_same_v<T, double>) field = n + 0.25;
    });
    return r;
}

template <class R>
R SettlementRowOf(const char* month, double taxable, const char* code, double vat)
{
    R r = EveryFieldItsOwn<R>();
    r.Month = month;
    r.Taxable = taxable;
    r.VatCode = code;
    r.VatAmount = vat;
    return r;
}

class RegisterFieldsTest : public SettlementArchiveTest {
protected:
    using SettlementRead = std::vector<SettlementRow> (*)(const SettlementRowsWanted&, bool*);

    template <class R>
    static void ExpectSettlementRowsTaken(const char* suffix, SettlementRead read)
    {
        SCOPED_TRACE(suffix);
        ASSERT_EQ(WriteRecord(suffix, " 1", SettlementRowOf<R>("03", 100, "22", 22)), VmxStat::Ok);
        ASSERT_EQ(WriteRecord(suffix, " 2", SettlementRowOf<R>("04", 1000.5, "10", 100.05)),
                  VmxStat::Ok);
        QStringList months;
        bool whole = false;
        const std::vector<SettlementRow> rows = read(
            [&months](const QString& m) {
                months << m;
                return m == QLatin1String("03");
            },
            &whole);
        EXPECT_TRUE(whole);
        EXPECT_EQ(months, (QStringList{QStringLiteral("03"), QStringLiteral("04")}));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].month, QStringLiteral("03"));
        EXPECT_EQ(rows[0].taxable, 100);
        EXPECT_EQ(rows[0].vatCode, QStringLiteral("22"));
        EXPECT_EQ(rows[0].vat, 22);
    }

    template <class R>
    static void ExpectMonthRows(const char* suffix)
    {
        SCOPED_TRACE(suffix);
        // The month's row, and a row of another month whose next field holds
        // the month's text.
        R inMonth = EveryFieldItsOwn<R>();
        inMonth.Month = "03";
        R besideIt = EveryFieldItsOwn<R>();
        besideIt.Month = "05";
        int n = 0;
        besideIt.visitFields([&n](auto& field) {
            if constexpr (std::is_same_v<std::remove_reference_t<decltype(field)>, std::string>)
                if (++n == 2) field = "03";
        });
        ASSERT_EQ(WriteRecord(suffix, " 1", besideIt), VmxStat::Ok);
        ASSERT_EQ(WriteRecord(suffix, " 2", inMonth), VmxStat::Ok);
        std::vector<VmxField> layout;
        ASSERT_TRUE(VmxParseLayout(R::kLayout, layout));
        std::string bytes;
        ASSERT_TRUE(VmxEncodeRecord(layout, inMonth, bytes));
        EXPECT_EQ(RegisterMonthRows(suffix, QStringLiteral("03")), std::to_string(bytes.size()) + ":" + bytes);
        EXPECT_EQ(RegisterMonthRows(suffix, QStringLiteral("04")), std::string());
    }
};

TEST_F(RegisterFieldsTest, TheSettlementTakesTheMonthTheTaxableTheCodeAndTheVatOfEachRegister)
{
    ExpectSettlementRowsTaken<PurchaseVatRecord>("ia", &ReadPurchaseSettlementRows);
    ExpectSettlementRowsTaken<SalesVatRecord>("iv", &ReadSalesSettlementRows);
    ExpectSettlementRowsTaken<TakingsVatRecord>("ic", &ReadTakingsSettlementRows);
}

TEST_F(RegisterFieldsTest, TheRowsOfAMonthAreThoseOfItsMonthField)
{
    ExpectMonthRows<PurchaseVatRecord>("ia");
    ExpectMonthRows<SalesVatRecord>("iv");
    ExpectMonthRows<TakingsVatRecord>("ic");
    EXPECT_EQ(RegisterMonthRows("xx", QStringLiteral("03")), std::nullopt);
}

// A row of a register whose stored bytes no longer hold its fields, as a
// damaged disk or another tool leaves it: the walk stops there.
void DamageLastRow(const char* suffix)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((testsupport::ArchiveName(suffix) + ".ISD").c_str(), &db), SQLITE_OK);
    const int rc = sqlite3_exec(db, "UPDATE r SET d = x'01' WHERE rowid = (SELECT max(rowid) FROM r)", nullptr,
                                nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK);
}

// A register read only up to a damaged row gives no settlement: the rows
// read before it are no sum of the register. Neither a run nor the record
// of a final run printed before the damage goes on with them.
TEST_F(RegisterFieldsTest, ARegisterNotReadToItsEndGivesNoSettlement)
{
    Purchase("03", 100, "22", 22);
    Sale("03", 1000, "22", 220);
    Sale("03", 500, "22", 110);
    SettlementOptions options;
    options.kind = SettlementPeriodKind::Monthly;
    options.month = 3;
    options.workingYear = QStringLiteral("2024");
    options.definitive = true;
    const SettlementRunOutcome before = RunVatSettlement(options);
    ASSERT_FALSE(before.refused) << before.messages.join(u'\n').toStdString();
    EXPECT_EQ(before.result.salesVat, 330);
    const VatBalanceRecord balances = Balances();

    DamageLastRow("iv");
    bool whole = true;
    EXPECT_TRUE(ReadSalesSettlementRows([](const QString&) { return true; }, &whole).empty());
    EXPECT_FALSE(whole);

    for (const bool definitive : {false, true}) {
        SCOPED_TRACE(definitive ? "final" : "trial");
        options.definitive = definitive;
        const SettlementRunOutcome after = RunVatSettlement(options);
        EXPECT_TRUE(after.refused);
        ASSERT_EQ(after.messages.size(), 1);
        EXPECT_TRUE(after.messages[0].startsWith(QStringLiteral("Il registro IVA vendite non si è potuto leggere per intero")))
            << after.messages[0].toStdString();
        EXPECT_FALSE(after.result.storeSlot.has_value());
    }
    options.definitive = true;
    EXPECT_EQ(RecordFinalSettlement(options, before.result), FinalSettlementRecord::NotRecorded);
    EXPECT_EQ(Balances().PeriodBalance, balances.PeriodBalance);
}

}  // namespace
