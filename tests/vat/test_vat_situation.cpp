// The VAT situation of a month or a quarter: the period rules, the sums over
// register rows, and the window VIVA over the archives.
#include "vat_table_fixture.h"

#include "shell/MainWindow.h"
#include "vat/VatSituationWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

// Checks the VAT balance of a month or quarter twice, first as plain rules on values in memory,
// then through the window VIVA over real test archives. The rule tests feed register rows to
// VatSituationSums, with a period, a code lookup and the carried-in balances, and read the totals
// from its Result. The window tests write the same kinds of rows to the archives in SetUp, click
// options and the command button, and compare the label texts. The last one opens the window
// through the dispatcher, which needs the registrations made by the function declared here.
void RegisterVatTableWindows();

namespace {

// A row of one of the three VAT registers: month, VAT code and VAT amount.
template <typename Row>
Row SituationRow(const char* month, const char* code, double vat)
{
    Row r;
    r.Month = month;
    r.VatCode = code;
    r.VatAmount = vat;
    return r;
}

PurchaseVatRecord Purchase(const char* month, const char* code, double vat)
{
    PurchaseVatRecord r = SituationRow<PurchaseVatRecord>(month, code, vat);
    // Taxable differs from the VAT, 220 giving 1100, so a sum taken over the wrong field would
    // miss the expected totals.
    r.Taxable = vat * 5;
    return r;
}

SalesVatRecord Sale(const char* month, const char* code, double vat)
{
    return SituationRow<SalesVatRecord>(month, code, vat);
}

TakingsVatRecord Takings(const char* month, const char* code, double vat)
{
    return SituationRow<TakingsVatRecord>(month, code, vat);
}

// The number that the period kind does not use stays at 1, so Monthly(5) is {false, 5, 1} and
// Quarterly(3) is {true, 1, 3}.
VatSituationPeriod Monthly(int m) { return {false, m, 1}; }
VatSituationPeriod Quarterly(int q) { return {true, 1, q}; }

// Read with the decimal point whatever the C library's locale.
Currency Eur(const char* text) { return Currency::FromDouble(QByteArray(text).toDouble()); }

// The balance carried in comes from the slot before the period: March reads slot 2, the third
// quarter also reads slot 2. Periods that open the year have no earlier slot and read 13, the
// credit of the previous year.
TEST(VatSituationRules, PeriodsAndTheBalanceTheyCarryIn)
{
    const struct {
        VatSituationPeriod period;
        int slot;
        const char* holds;    // months of the period
    } cases[] = {
        {Monthly(1), 13, "01"},
        {Monthly(2), 1, "02"},
        {Monthly(12), 11, "12"},
        {Quarterly(1), 13, "01 02 03"},
        {Quarterly(2), 1, "04 05 06"},
        {Quarterly(3), 2, "07 08 09"},
        {Quarterly(4), 3, "10 11 12"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.period.PreviousBalanceSlot(), c.slot) << c.holds;
        for (int m = 1; m <= 12; ++m) {
            const std::string text = QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')).toStdString();
            // The blanks in the list keep this search honest: run together, "101112" would contain
            // "01" and January would seem to belong to the fourth quarter.
            EXPECT_EQ(c.period.Holds(text), std::string(c.holds).find(text) != std::string::npos) << c.holds << " " << text;
        }
        EXPECT_FALSE(c.period.Holds("")) << c.holds;
        // Months match as two-digit text only, so "1" is not January, not even for the periods
        // that hold "01".
        EXPECT_FALSE(c.period.Holds("1")) << c.holds;
    }
    // Integer division gives the quarter: month 3 is 5 / 3 = 1, month 4 is 6 / 3 = 2.
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(QuarterOfMonth(m), (m + 2) / 3);

    VatBalanceRecord b;
    // Each value equals its slot number, so a wrong index shows at once. Slots 1 to 12 are read
    // from PeriodBalance, slot 13 from PreviousYearCredit, and a slot left alone reads 0.
    b.PeriodBalance[1] = 1;
    b.PeriodBalance[3] = 3;
    b.PeriodBalance[12] = 12;
    b.PreviousYearCredit = 13;
    for (int slot : {1, 3, 12, 13}) EXPECT_EQ(VatBalanceSlot(b, slot), slot);
    EXPECT_EQ(VatBalanceSlot(b, 2), 0);
}

TEST(VatSituationRules, SumsCountDeductiblePurchasesAndEverySaleAndTakings)
{
    // Marks as the table holds them; "GONE" is not in the table.
    auto lookup = [](const std::string& code) -> std::optional<int> {
        if (code == "22" || code == "10") return 0;
        if (code == "I22") return 100;
        // A partial mark excludes the purchase completely: the 5.00 under "M50" adds nothing
        // below, not 2.50.
        if (code == "M50") return 50;
        return std::nullopt;
    };
    VatBalanceRecord balances;
    balances.PeriodBalance[2] = 150.25;
    // March takes slot 2, so this figure must not reach the result.
    balances.PreviousYearCredit = 999;

    VatSituationSums sums(Monthly(3), lookup);
    sums.SetBalances(balances);
    for (const auto& r : {Purchase("03", "22", 220.00), Purchase("03", "10", 10.10), Purchase("03", "I22", 44.00),
                          Purchase("03", "M50", 5.00), Purchase("03", "GONE", 7.00), Purchase("03", "", 0),
                          Purchase("03", "22", -22.00),  // a credit note
                          Purchase("04", "22", 1000.00)})
        sums.AddPurchase(r);
    for (const auto& r : {Sale("03", "22", 330.33), Sale("03", "I22", 11.00), Sale("02", "22", 500)}) sums.AddSales(r);
    for (const auto& r : {Takings("03", "10", 12.34), Takings("03", "", 0), Takings("05", "10", 99)})
        sums.AddTakings(r);

    const VatSituation& s = sums.Result();
    EXPECT_EQ(s.PreviousBalance, Eur("150.25"));
    EXPECT_EQ(s.purchaseVat, Eur("208.10"));  // 220 + 10,10 - 22
    EXPECT_EQ(s.salesVat, Eur("341.33"));     // sales count whatever their code
    EXPECT_EQ(s.takingsVat, Eur("12.34"));
    // Carried-in balance and purchases count for the company, sales and takings against it: 150.25
    // + 208.10 - 341.33 - 12.34 = 4.68. A result that is not negative is a credit.
    EXPECT_EQ(s.Balance(), Eur("4.68"));
    EXPECT_FALSE(s.IsDebt());

    // A record that could not be read carries nothing in.
    VatSituationSums unread(Monthly(1), lookup);
    unread.SetBalances(std::nullopt);
    EXPECT_EQ(unread.Result().PreviousBalance, Currency());
    EXPECT_FALSE(unread.Result().IsDebt());  // exactly 0 is a credit
}

// Fills the archives with one set of rows that the window tests share. The expected label texts
// are worked out from these amounts, so a changed or added row changes several cases at once.
class VatSituationWindowTest : public VatTableTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it starts the company whose archives the rows below
        // are written to.
        VatTableTest::SetUp();
        // The window takes its initial month and quarter from this clock; a fixed day in May keeps
        // the test independent of the real date.
        VIVA::SetClock([] { return QDate(2026, 5, 20); });
        VatBalanceRecord b;
        b.PeriodBalance[1] = -80.5;     // carried into February and the second quarter
        // Slot 4 is what May carries in.
        b.PeriodBalance[4] = 10;
        b.PreviousYearCredit = 1234.56;
        AddRow("si", "1", b);
        int key = 1;
        // One counter serves the three registers, so no key repeats: purchases get " 1" to " 4",
        // sales " 5" to " 7", takings " 8" and " 9".
        auto k = [&key] { return " " + std::to_string(key++); };
        AddRow("ia", k(), Purchase("02", "22", 220.00));
        AddRow("ia", k(), Purchase("02", "I22", 55.00));   // non-deductible
        AddRow("ia", k(), Purchase("02", "NOPE", 33.00));  // not in the table
        AddRow("ia", k(), Purchase("05", "10", 10.00));
        AddRow("iv", k(), Sale("02", "22", 1100.00));
        AddRow("iv", k(), Sale("02", "22", -100.00));       // credit note
        AddRow("iv", k(), Sale("06", "22", 44.00));
        AddRow("ic", k(), Takings("02", "10", 20.02));
        AddRow("ic", k(), Takings("04", "10", 5.00));
    }
    void TearDown() override
    {
        // The clock belongs to the class, not to one window, so it is reset here to keep the fixed
        // date out of later tests.
        VIVA::SetClock({});
        VatTableTest::TearDown();
    }

    // Labels 6 to 10 show, in order, the balance carried in, purchases, sales, takings and the
    // resulting balance. The label must exist, since the pointer is used unchecked.
    static QString Value(VIVA& w, int n) { return w.findChild<QLabel*>(QStringLiteral("Label%1").arg(n))->text(); }
    static void Click(VIVA& w, const char* name) { QTest::mouseClick(w.findChild<QAbstractButton*>(name), Qt::LeftButton); }
};

TEST_F(VatSituationWindowTest, LoadSelectsMonthlyTodayAndItsQuarter)
{
    VIVA w;
    EXPECT_EQ(w.windowTitle(), "Situazione Iva");
    EXPECT_TRUE(w.findChild<QRadioButton*>("Option1")->isChecked());
    EXPECT_TRUE(w.findChild<QRadioButton*>("mese5")->isChecked());
    EXPECT_TRUE(w.findChild<QRadioButton*>("trim2")->isChecked());
    // The values stay blank until the command button is clicked; only the caption has a text from
    // the start.
    for (int n = 6; n <= 10; ++n) EXPECT_EQ(Value(w, n), "") << n;
    EXPECT_EQ(w.findChild<QLabel*>("Label5")->text(), "Iva a credito:");
}

TEST_F(VatSituationWindowTest, MonthsAndQuartersOverTheRegisters)
{
    VIVA w;
    w.show();
    const struct {
        const char* kind;
        const char* choice;
        const char* values[5];
        const char* caption;
    } cases[] = {
        // February: 220 deductible only; sales 1.000 net of the credit note; debt.
        {"Option1", "mese2", {"-80,50", "220,00", "1.000,00", "20,02", "880,52"}, "Iva a debito:"},
        {"Option1", "mese1", {"1.234,56", "0,00", "0,00", "0,00", "1.234,56"}, "Iva a credito:"},
        {"Option1", "mese5", {"10,00", "10,00", "0,00", "0,00", "20,00"}, "Iva a credito:"},
        {"Option2", "trim1", {"1.234,56", "220,00", "1.000,00", "20,02", "434,54"}, "Iva a credito:"},
        {"Option2", "trim4", {"0,00", "0,00", "0,00", "0,00", "0,00"}, "Iva a credito:"},
        {"Option2", "trim2", {"-80,50", "10,00", "44,00", "5,00", "119,50"}, "Iva a debito:"},
    };
    // One window runs through the cases in turn, so each also shows that nothing is left over from
    // the one before. The second quarter must stay last, because the checks after the loop rely on
    // its debt caption and its 119,50.
    for (const auto& c : cases) {
        Click(w, c.kind);
        Click(w, c.choice);
        Click(w, "command1");
        // Label10 shows the balance without its sign, which the caption expresses instead:
        // February is -80.50 + 220 - 1000 - 20.02 = -880.52, shown as "880,52" with "Iva a
        // debito:". Label6 keeps its minus sign.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(Value(w, 6 + i), c.values[i]) << c.choice << " Label" << 6 + i;
        EXPECT_EQ(w.findChild<QLabel*>("Label5")->text(), c.caption) << c.choice;
    }
    EXPECT_EQ(messages->Count(), 0);

    // A click on an option clears the values, not the caption; under
    // "Trimestrale" a month changes nothing of the period.
    Click(w, "mese7");
    for (int n = 6; n <= 10; ++n) EXPECT_EQ(Value(w, n), "") << n;
    EXPECT_EQ(w.findChild<QLabel*>("Label5")->text(), "Iva a debito:");
    Click(w, "command1");
    // July has no rows and nothing to carry in, so a switch to that month would have shown "0,00".
    EXPECT_EQ(Value(w, 10), "119,50");  // still the second quarter
}

TEST_F(VatSituationWindowTest, UnreadableBalanceRecordIsReportedAndCarriesNothing)
{
    VmxHandle h = 0;
    ASSERT_EQ(VmxOpen(Name("si"), 0, 3, h, ArchivePassword), VmxStat::Ok);
    // With record "1" gone, the window's read of the balances must fail, while the registers stay
    // readable.
    ASSERT_EQ(VmxDelete(h, "1"), VmxStat::Ok);
    VmxClose(h);
    // Whatever an earlier read left in the shared buffer is not used.
    ReadBufferSi.PeriodBalance[1] = 777;

    VIVA w;
    Click(w, "mese2");
    Click(w, "command1");
    // Stops the test here if no message came, before Last() is asked for one.
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().title, "Errore durante operazione sugli archivi");
    EXPECT_TRUE(messages->Last().text.contains("447")) << messages->Last().text.toStdString();
    // February reads slot 1, so use of the old buffer would show "777,00" here.
    EXPECT_EQ(Value(w, 6), "0,00");
    EXPECT_EQ(Value(w, 10), "800,02");  // 220 - 1.000 - 20,02, nothing carried in
    EXPECT_EQ(w.findChild<QLabel*>("Label5")->text(), "Iva a debito:");
}

TEST_F(VatSituationWindowTest, OpensFromItsMenuKey)
{
    Dispatcher::ClearRegistrations();
    // Registrations are cleared and made again, so that the key "e8" is resolved by what this
    // function registers and not by an earlier test.
    RegisterVatTableWindows();
    auto* main = new MDIForm1(false);
    main->show();
    ASSERT_TRUE(Dispatcher::Open("e8"));
    auto* w = qobject_cast<VIVA*>(Dispatcher::Instance("VIVA"));
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w->findChild<QAbstractButton*>("mese2"), Qt::LeftButton);
    QTest::mouseClick(w->findChild<QAbstractButton*>("command1"), Qt::LeftButton);
    // February's sales, 1100 less the credit note of 100, show that the window opened from the
    // menu reads the same archives.
    EXPECT_EQ(w->findChild<QLabel*>("Label8")->text(), "1.000,00");
    delete main;
    // Handles the events still pending after the main window is gone, before TearDown takes the
    // archives away.
    QCoreApplication::processEvents();
}

}  // namespace
