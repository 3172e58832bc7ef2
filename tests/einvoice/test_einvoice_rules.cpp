// The computations of the electronic invoice window: line amounts and VAT
// rounded half up on their exact decimal value, the VAT summary with the
// pension fund in the row of its rate, the invoice total and the payment
// proposed from it (split payment included), and the files these give.
#include "einvoice_fixture.h"

#include "einvoice/FATTELETTRRules.h"
#include "einvoice/FatturaPaCodes.h"

#include <functional>
#include <tuple>

using namespace einvoice_test;

namespace {

QString RuleAmountText(Currency v) { return WindowAmountText(v, 2); }

// Fees 1000,00 at 22 %, INPS 4 % = 40,00 subject to VAT at 22 %, withholding
// 20 % on the fees: the summary row 1040,00 / 228,80 and the total 1068,80.
EInvoiceData FeesWithFundAndWithholding()
{
    EInvoiceData d = OneRateInvoice();
    d.Seller.RegimeEntry = "RF01 Ordinario";
    d.Lines = {Line("Consulenza tecnica marzo", "", "1000,00", "1000,00", "22,00")};
    d.Lines[0].SubjectToWithholding = true;
    d.Withholding = EInvoiceWithholding{true, "RT01 Ritenuta persone fisiche", "200,00", "20,00", "A"};
    d.PensionFund = EInvoicePensionFund{true, "TC22 INPS", "4,00", "1000,00", "40,00", "22,00", "", false, "8,80"};
    d.Payments.clear();
    return d;
}

// What the window does on "Carica riepilogo": the rows, then the totals.
void LoadSummary(EInvoiceData& d)
{
    d.Summaries = BuildSummaryFromLines(d.Lines, d.PensionFund);
    Currency taxable, vat;
    for (const EInvoiceSummary& s : d.Summaries) {
        taxable += WindowAmount(s.Taxable);
        vat += WindowAmount(s.Tax);
    }
    d.Totals.Taxable = RuleAmountText(taxable);
    d.Totals.Vat = RuleAmountText(vat);
    d.Totals.Fund = d.PensionFund.Contribution;
    d.Totals.FundVat = d.PensionFund.VatOnContribution;
    d.Totals.Withholding = d.Withholding.Present ? d.Withholding.Amount : "0,00";
    d.Totals.Invoice = RuleAmountText(InvoiceTotal(taxable, vat, WindowAmount(d.Totals.Withholding)));
}

// The payment row the window proposes, taken as it stands.
void PayInFull(EInvoiceData& d)
{
    d.Payments.clear();
    EInvoicePayment pay;
    pay.ModeEntry = "MP05 bonifico";
    pay.Iban = "IT60X0542811101000000123456";
    pay.Amount = RuleAmountText(ProposedPaymentAmount(d));
    d.Payments << pay;
}

void ExpectWrittenAndValid(const EInvoiceData& d, const QString& scenario)
{
    const EInvoiceProblem problem = CheckEInvoice(d);
    EXPECT_TRUE(problem.Message.isEmpty()) << scenario.toStdString() << ": " << problem.Message.toStdString();
    QString path, error;
    ASSERT_TRUE(SaveFatturaPa(WriteFatturaPa(d), ScratchFolder(scenario), &path, &error)) << error.toStdString();
    if (!HaveFiscalFolder()) return;
    EXPECT_EQ(SchemaErrors(path), QString()) << scenario.toStdString();
    EXPECT_EQ(TotalErrors(path), QString()) << scenario.toStdString();
}

}  // namespace

// Binary floating point gives 9,975 as 9,98 but 16,575 as 16,57; the exchange
// system rounds the exact decimal value half up, away from zero.
TEST(EInvoiceRules, LineAmountsRoundHalfUpOnTheExactDecimalValue)
{
    struct Case {
        const char* quantity;
        const char* price;
        const char* percent;
        bool surcharge;
        const char* amount;
        const char* adjustment;
    };
    const Case cases[] = {
        {"2,50", "3,99", "", false, "9,98", "0,00"},
        {"1000,00", "0,017", "2,50", false, "16,58", "0,43"},    // 17 less 0,425
        {"1000,00", "0,017", "2,50", true, "17,43", "0,43"},     // 17 plus 0,425
        {"3,00", "12,345", "10,00", false, "33,33", "3,70"},     // 33,3315, adjustment 3,7035
        {"2,00", "50,00", "10,00", false, "90,00", "10,00"},
        {"2,00", "50,00", "10,00", true, "110,00", "10,00"},
        {"1,00", "1,005", "", false, "1,01", "0,00"},            // 1,005 is 1,00499... in binary
        {"1,00", "-1,005", "", false, "-1,01", "0,00"},          // a half away from zero
        {"3,00", "0,33335", "", false, "1,00", "0,00"},          // five decimals of price: 1,00005
        {"0,50", "0,01", "", false, "0,01", "0,00"},             // 0,005
        {"", "10,00", "", false, "0,00", "0,00"},                // no quantity: the amount is typed
        {"1,15", "3", "", false, "3,45", "0,00"},
    };
    for (const Case& c : cases) {
        const LineAmount a = ComputeEInvoiceLineAmount(c.quantity, c.price, c.percent, c.surcharge);
        EXPECT_EQ(RuleAmountText(a.amount), c.amount) << c.quantity << " x " << c.price << " " << c.percent;
        EXPECT_EQ(RuleAmountText(a.adjustment), c.adjustment) << c.quantity << " x " << c.price << " " << c.percent;
    }
}

TEST(EInvoiceRules, VatIsRateTimesTaxableHalfUpToTheCent)
{
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"22,00", "10,01", "2,20"},   {"22,00", "100,00", "22,00"}, {"22,00", "45,90", "10,10"},
        {"22,00", "0,25", "0,06"},    {"22,00", "0,20", "0,04"},    {"10,00", "0,05", "0,01"},
        {"22,00", "-10,25", "-2,26"}, {"22,00", "1040,00", "228,80"}, {"7,50", "10,00", "0,75"},
        {"0,00", "123,45", "0,00"},   {"4,00", "0,125", "0,01"},
    };
    for (const auto& [rate, taxable, vat] : cases)
        EXPECT_EQ(RuleAmountText(EInvoiceVatHalfUp(WindowAmount(rate), WindowAmount(taxable))), vat) << rate << " " << taxable;
    // Amounts as the window holds them, and back.
    EXPECT_EQ(WindowAmount("1234,5678").raw(), 12345678);
    EXPECT_EQ(WindowAmount(" -0,00005 ").raw(), -1);
    EXPECT_EQ(WindowAmount("abc").raw(), 0);
    EXPECT_EQ(WindowAmountText(WindowAmount("-0,004"), 2), "0,00");
    EXPECT_EQ(WindowAmountText(WindowAmount("1234,5"), 4), "1234,5000");
}

// "Carica riepilogo" puts the fund's contribution into the row of its rate
// (at 0 %, of its nature), as the exchange system sums lines and fund, and
// the total counts it once: 1000 + 40 + 228,80 - 200 = 1068,80.
TEST(EInvoiceRules, PensionFundJoinsTheSummaryRowOfItsRate)
{
    EInvoiceData d = FeesWithFundAndWithholding();
    LoadSummary(d);
    ASSERT_EQ(d.Summaries.size(), 1);
    EXPECT_EQ(d.Summaries[0].VatRate, "22,00");
    EXPECT_EQ(d.Summaries[0].Taxable, "1040,00");
    EXPECT_EQ(d.Summaries[0].Tax, "228,80");
    EXPECT_EQ(d.Totals.Invoice, "1068,80");
    EXPECT_EQ(RuleAmountText(ProposedPaymentAmount(d)), "1068,80");

    struct Case {
        const char* name;
        std::function<void(EInvoiceData&)> change;
        QList<EInvoiceSummary> rows;
    };
    const Case cases[] = {
        {"fund_exempt",
         [](EInvoiceData& x) {
             x.PensionFund.VatRate = "0,00";
             x.PensionFund.NatureEntry = "N4 esenti";
         },
         {EInvoiceSummary{"22,00", "", "", "1000,00", "220,00", ""},
          EInvoiceSummary{"0,00", "N4 esenti", "", "40,00", "0,00", ""}}},
        {"fund_at_a_rate_of_no_line", [](EInvoiceData& x) { x.PensionFund.VatRate = "10,00"; },
         {EInvoiceSummary{"22,00", "", "", "1000,00", "220,00", ""},
          EInvoiceSummary{"10,00", "", "", "40,00", "4,00", ""}}},
        {"fund_with_an_accessory_expense",
         [](EInvoiceData& x) {
             x.Lines.prepend(Line("Trasferta", "", "50,00", "50,00", "22,00"));
             x.Lines[0].TypeEntry = "AC spesa accessoria";
         },
         {EInvoiceSummary{"22,00", "", "50,00", "50,00", "11,00", ""},
          EInvoiceSummary{"22,00", "", "", "1040,00", "228,80", ""}}},
        {"fund_unticked", [](EInvoiceData& x) { x.PensionFund.Present = false; },
         {EInvoiceSummary{"22,00", "", "", "1000,00", "220,00", ""}}},
    };
    for (const Case& c : cases) {
        EInvoiceData x = FeesWithFundAndWithholding();
        c.change(x);
        const QList<EInvoiceSummary> rows = BuildSummaryFromLines(x.Lines, x.PensionFund);
        ASSERT_EQ(rows.size(), c.rows.size()) << c.name;
        for (int i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].VatRate, c.rows[i].VatRate) << c.name << " " << i;
            EXPECT_EQ(rows[i].NatureEntry, c.rows[i].NatureEntry) << c.name << " " << i;
            EXPECT_EQ(rows[i].AccessoryExpenses, c.rows[i].AccessoryExpenses) << c.name << " " << i;
            EXPECT_EQ(rows[i].Taxable, c.rows[i].Taxable) << c.name << " " << i;
            EXPECT_EQ(rows[i].Tax, c.rows[i].Tax) << c.name << " " << i;
        }
    }
}

// With split payment the administration pays the VAT to the treasury: the
// payment asks the total less the VAT. Rows already entered are taken off.
TEST(EInvoiceRules, PaymentProposedFromTheTotal)
{
    EInvoiceData d = FeesWithFundAndWithholding();
    LoadSummary(d);
    d.Payments.clear();
    EXPECT_EQ(RuleAmountText(ProposedPaymentAmount(d)), "1068,80");
    d.Document.SplitPayment = true;
    EXPECT_EQ(RuleAmountText(ProposedPaymentAmount(d)), "840,00");
    EInvoicePayment first;
    first.Amount = "500,00";
    d.Payments << first;
    EXPECT_EQ(RuleAmountText(ProposedPaymentAmount(d)), "340,00");
    d.Payments[0].Amount = "900,00";
    EXPECT_EQ(RuleAmountText(ProposedPaymentAmount(d)), "0,00");
}

// Before writing, rows that do not add up to the amount due ask the operator:
// the whole total where split payment asks the total less the VAT, an
// instalment missing or one too many. Instalments that add up ask nothing.
TEST(EInvoiceRules, PaymentRowsThatDoNotAddUpAsk)
{
    EInvoiceData base = OneRateInvoice();  // total 45,20, VAT 8,15
    const auto pay = [](std::initializer_list<const char*> amounts) {
        QList<EInvoicePayment> rows;
        for (const char* a : amounts) {
            EInvoicePayment p;
            p.ModeEntry = "MP05 bonifico";
            p.Amount = QString::fromUtf8(a);
            rows << p;
        }
        return rows;
    };
    const struct {
        const char* name;
        bool split;
        QList<EInvoicePayment> rows;
        const char* question;  // "" when nothing is asked
    } cases[] = {
        {"whole", false, pay({"45,20"}), ""},
        {"instalments", false, pay({"20,00", "25,20"}), ""},
        {"instalment_missing", false, pay({"20,00", "20,00"}),
         "Gli importi delle righe di pagamento sommano 40,00, ma l'importo da pagare è 45,20. "
         "Generare ugualmente il file?"},
        {"split_whole_total", true, pay({"45,20"}),
         "Gli importi delle righe di pagamento sommano 45,20, ma l'importo da pagare è 37,05 (totale fattura meno "
         "l'IVA in scissione dei pagamenti). Generare ugualmente il file?"},
        {"split_less_vat", true, pay({"37,05"}), ""},
        {"split_instalments", true, pay({"17,05", "20"}), ""},
    };
    for (const auto& c : cases) {
        EInvoiceData d = base;
        d.Document.SplitPayment = c.split;
        d.Payments = c.rows;
        EXPECT_EQ(PaymentRowsQuestion(d), QString::fromUtf8(c.question)) << c.name;
    }
    // The withholding is held back from the total the rows must reach.
    EInvoiceData fees = FeesWithFundAndWithholding();
    LoadSummary(fees);
    PayInFull(fees);
    EXPECT_EQ(PaymentRowsQuestion(fees), QString());
    fees.Payments[0].Amount = "1268,80";  // the withholding paid as well
    EXPECT_TRUE(PaymentRowsQuestion(fees).contains("sommano 1268,80, ma l'importo da pagare è 1068,80"));
}

// The files of the cases above: accepted by the writer's checks, valid against
// the schema and passing the total checks; split payment writes "S" on the
// rows with a rate. Three rates with a half-cent line come out to the cent.
TEST(EInvoiceRules, FundSplitPaymentAndHalfCentsWriteValidFiles)
{
    EInvoiceData fund = FeesWithFundAndWithholding();
    LoadSummary(fund);
    PayInFull(fund);
    EXPECT_EQ(fund.Payments[0].Amount, "1068,80");
    ExpectWrittenAndValid(fund, "rules-fund-withholding");
    EXPECT_TRUE(QString::fromUtf8(WriteFatturaPa(fund).Bytes).contains(
        "<ImportoTotaleDocumento>1068.80</ImportoTotaleDocumento>"));

    EInvoiceData split = OneRateInvoice();
    split.Document.SplitPayment = true;
    split.Lines << Line("Corso sicurezza", "", "100,00", "100,00", "0,00", "N4 esenti");
    LoadSummary(split);
    PayInFull(split);
    EXPECT_EQ(split.Payments[0].Amount, "137,05");  // 145,20 less the VAT 8,15
    const QString text = QString::fromUtf8(WriteFatturaPa(split).Bytes);
    EXPECT_EQ(text.count("<EsigibilitaIVA>S</EsigibilitaIVA>"), 1);  // not on the exempt row
    ExpectWrittenAndValid(split, "rules-split-payment");

    EInvoiceData rates = OneRateInvoice();
    rates.Lines.clear();
    for (const auto& [quantity, price, rate] :
         {std::tuple{"2,50", "3,99", "22,00"}, std::tuple{"1000,00", "0,017", "10,00"}, std::tuple{"3,00", "0,35", "4,00"}}) {
        EInvoiceLine line = Line("Articolo", quantity, price, "", rate);
        if (QLatin1String(price) == QLatin1String("0,017")) {
            line.DiscountPercent = "2,50";
            line.DiscountKind = "1";
        }
        line.Amount = RuleAmountText(ComputeEInvoiceLineAmount(line.Quantity, line.UnitPrice, line.DiscountPercent, false).amount);
        rates.Lines << line;
    }
    EXPECT_EQ(rates.Lines[0].Amount, "9,98");
    EXPECT_EQ(rates.Lines[1].Amount, "16,58");
    LoadSummary(rates);
    ASSERT_EQ(rates.Summaries.size(), 3);
    EXPECT_EQ(rates.Summaries[0].Tax, "2,20");  // 22 % of 9,98 = 2,1956
    EXPECT_EQ(rates.Summaries[1].Tax, "1,66");  // 10 % of 16,58 = 1,658
    EXPECT_EQ(rates.Summaries[2].Tax, "0,04");  // 4 % of 1,05 = 0,042
    PayInFull(rates);
    ExpectWrittenAndValid(rates, "rules-three-rates");
}
