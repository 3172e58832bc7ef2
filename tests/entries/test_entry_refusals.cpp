// Absurd amounts given to the first-note registrations (sales, purchase,
// takings, amounts outside VAT, intra-EU purchases) are refused with a
// message and nothing is written: no register row, typed row, due date,
// last-used record or counter.
#include "entries/IntraEuRegistration.h"
#include "entries/NonVatRegistration.h"
#include "entries/PurchaseRegistration.h"
#include "entries/SalesRegistration.h"
#include "entries/SalesWindows.h"
#include "entries/TakingsRegistration.h"
#include "takings_fixture.h"

#include "archive_snapshot.h"
#include "common/VbFunctions.h"

#include <functional>

namespace {

// Hands each registration an amount past the limit of 999.999.999,99 on either side, and checks
// the refusal's exact text and that the archives are unchanged. Each case is a closure that makes
// its own input, calls one check, plan or write function and returns the refusal's text, or
// nothing when the amount got through. A single loop runs the closures one after another on the
// same archives, with a snapshot around each. A second test takes the highest accepted total
// through check, plan and write, so the limit is pinned from both sides.
constexpr const char* kBeyondAmount = "è fuori dall'intervallo da -999.999.999,99 a 999.999.999,99.";

// The argument brings its own article, as in "la somma delle righe", and the result is compared
// whole, so spacing and accents count.
std::string Beyond(const char* what)
{
    return std::string("Importo non valido: ") + what + " " + kBeyondAmount;
}

// An entry of the first-note form: one row, the total as typed.
EntryInput RefusalEntry(const char* total, const char* taxable, const char* vat)
{
    EntryInput in;
    in.registrationDate = QStringLiteral("15/03/2024");
    in.documentDate = QStringLiteral("10/03/2024");
    in.number = QStringLiteral("7");
    in.party = QStringLiteral("ROSSI MARIO SRL");
    in.totalText = QString::fromUtf8(total);
    // EXPECT only records a failure here, since a function that returns a value cannot use ASSERT;
    // the typed total is added to the output to identify the case.
    EXPECT_TRUE(ParseItalianAmount(in.totalText, in.total)) << total;
    in.rows = {TextRow("VENDITE MERCI", taxable, "22", vat)};
    // The one typed row is followed by eight default ones.
    in.rows.resize(9);
    return in;
}

// Adds nothing to TakingsTest; a class of its own gives these tests their own suite name.
class EntryRefusalTest : public TakingsTest {};

TEST_F(EntryRefusalTest, AbsurdAmountsAreRefusedBeforeAnythingIsWritten)
{
    // Values other than zero, so that a number drawn by any case shows up in the comparison after
    // the loop.
    SetCounter("iv", 100);
    SetCounter("dati", 40);
    struct Case {
        const char* name;
        std::function<std::optional<QString>()> registration;  // the refusal's text
        std::string text;
    };
    // Takes an optional or the pointer from std::get_if, as both can be tested and dereferenced.
    // The refusal types name their message either text or message; the lambda is generic, so the
    // branch that does not fit is never instantiated.
    auto text = [](const auto& refusal) -> std::optional<QString> {
        if (!refusal) return std::nullopt;
        if constexpr (requires { refusal->text; })
            return refusal->text;
        else
            return refusal->message;
    };
    const Case cases[] = {
        {"sales invoice of 1.000.000.000,00: the checks",
         [&] {
             return text(CheckEntry(SalesInvoiceConfig(), RefusalEntry("1.000.000.000,00", "819.672.131,15",
                                                                         "180.327.868,85"),
                                    {}));
         },
         Beyond("l'importo del documento")},
        {"sales invoice of 1.000.000.000,00: the plan",
         [&] {
             // Planned without CheckEntry first: the plan has to refuse the amount by itself.
             const SalesPlanResult plan = PlanSalesRegistration(
                 SalesInvoiceConfig(), RefusalEntry("1.000.000.000,00", "819.672.131,15", "180.327.868,85"),
                 ArchiveEntryLookups(), false);
             // get_if gives null when the result holds a plan, which becomes an empty optional and
             // fails the case.
             return text(std::get_if<EntryRefusal>(&plan));
         },
         Beyond("l'importo del documento")},
        {"sales rows summing beyond the limit",
         [&] {
             EntryInput in = RefusalEntry("0", "999.999.999,99", "219.999.999,99");
             const SalesPlanResult plan =
                 PlanSalesRegistration(SalesCreditNoteConfig(), in, ArchiveEntryLookups(), false);
             return text(std::get_if<EntryRefusal>(&plan));
         },
         Beyond("la somma delle righe")},
        {"sales plan with a register row of 1e300",
         [&] {
             // A sound invoice of 122,00 is planned first and spoiled afterwards, so that the
             // refusal can only come from the write.
             const SalesPlanResult planned = PlanSalesRegistration(
                 SalesInvoiceConfig(), RefusalEntry("122,00", "100,00", "22,00"), ArchiveEntryLookups(), false);
             SalesRegistrationPlan plan = std::get<SalesRegistrationPlan>(planned);
             plan.ivRows.at(0).Taxable = 1e300;
             return text(WriteSalesRegistration(SalesInvoiceConfig(), plan, QString()).refusal);
         },
         Beyond("l'imponibile dell'aliquota 22")},
        {"purchase invoice of 1.000.000.000,00",
         [&] {
             PurchaseInput in;
             // Assigns just the EntryInput part; the members PurchaseInput adds keep their
             // defaults until set below.
             static_cast<EntryInput&>(in) = RefusalEntry("1.000.000.000,00", "819.672.131,15", "180.327.868,85");
             in.protocolText = QStringLiteral("5");
             return text(RegisterPurchase(in, QString()).refusal);
         },
         Beyond("l'importo del documento")},
        {"purchase amount outside VAT of 10^17 cents",
         [&] {
             return text(RegisterPurchaseNonVatAmount("15/03/2024", "5", Currency::FromCents(100000000000000000LL),
                                                      "AFFITTI PASSIVI", "Bollo")
                             .refusal);
         },
         Beyond("l'importo fuori campo IVA")},
        {"takings line of 1.000.000.000,00",
         [&] {
             // Only the second line is filled: index 1 is "riga 2" in the message, which counts
             // from one.
             TakingsEntry e;
             e.date = "15/03/2024";
             e.description = "Corrispettivo";
             e.lines[1].account = "VENDITE MERCI";
             e.lines[1].vatCode = "0";
             e.lines[1].amount = Currency::FromInt(1000000000);
             return text(RegisterTakings(e).refusal);
         },
         Beyond("l'importo della riga 2")},
        {"takings lines summing beyond the limit",
         [&] {
             TakingsEntry e;
             e.date = "15/03/2024";
             for (int i = 0; i < 2; ++i) {
                 e.lines[i].account = "VENDITE MERCI";
                 e.lines[i].vatCode = "0";
                 e.lines[i].amount = Currency::FromInt(600000000);
             }
             return text(RegisterTakings(e).refusal);
         },
         Beyond("la somma delle righe")},
        {"amount outside VAT of -1.000.000.000,00",
         [&] {
             NonVatEntry e;
             e.reg = NonVatRegister::Sales;
             e.date = "20/05/2024";
             e.causale = "Bollo";
             e.account = "VENDITE MERCI";
             // The negative end of the range, one cent below -999.999.999,99.
             e.amount = Currency::FromInt(-1000000000);
             return text(RegisterNonVat(e, false).refusal);
         },
         Beyond("l'importo")},
        {"intra-EU purchase line of 10^17 cents",
         [&] {
             IntraEuEntry e;
             e.registrationDate = "15/04/2024";
             e.documentDate = "10/04/2024";
             // Supplier, account and VAT code stay blank, yet the refusal expected is the one
             // about the amount.
             e.lines[0].taxable = Currency::FromCents(100000000000000000LL);
             return text(RegisterIntraEu(e, "__/__/2024").refusal);
         },
         Beyond("l'imponibile della riga 1")},
        {"intra-EU lines summing beyond the limit",
         [&] {
             IntraEuEntry e;
             e.registrationDate = "15/04/2024";
             e.documentDate = "10/04/2024";
             e.lines[0].taxable = Currency::FromInt(900000000);
             e.lines[0].vat = Currency::FromInt(198000000);
             return text(RegisterIntraEu(e, "__/__/2024").refusal);
         },
         Beyond("la somma delle righe")},
    };
    for (const Case& c : cases) {
        // Taken anew for each case, so a change is blamed on the case that made it.
        const testsupport::ArchiveSnapshot before = testsupport::SnapshotArchives(DataFolder);
        const std::optional<QString> refusal = c.registration();
        // ASSERT, because the next line dereferences the refusal.
        ASSERT_TRUE(refusal) << c.name;
        EXPECT_EQ(refusal->toStdString(), c.text) << c.name;
        EXPECT_EQ(testsupport::ChangedArchives(before, testsupport::SnapshotArchives(DataFolder)), "") << c.name;
    }
    EXPECT_EQ(Counter("iv"), 100);
    EXPECT_EQ(Counter("dati"), 40);
    EXPECT_TRUE(All<SalesVatRecord>("iv").empty());
    EXPECT_TRUE(All<PurchaseVatRecord>("ia").empty());
    EXPECT_TRUE(All<TakingsVatRecord>("ic").empty());
    EXPECT_TRUE(All<EntryRowRecord>("tt").empty());
    // Refusals are handed back to the caller; none may reach the message recorder.
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(EntryRefusalTest, TheLargestSalesInvoiceIsRegistered)
{
    // One cent less taxable than the refused invoice: 819.672.131,14 + 180.327.868,85 is exactly
    // 999.999.999,99, so the limit itself is accepted.
    const EntryInput in = RefusalEntry("999.999.999,99", "819.672.131,14", "180.327.868,85");
    ASSERT_FALSE(CheckEntry(SalesInvoiceConfig(), in, {}));
    const SalesPlanResult plan = PlanSalesRegistration(SalesInvoiceConfig(), in, ArchiveEntryLookups(), false);
    ASSERT_TRUE(std::holds_alternative<SalesRegistrationPlan>(plan));
    EXPECT_TRUE(WriteSalesRegistration(SalesInvoiceConfig(), std::get<SalesRegistrationPlan>(plan), QString()).written);
}

}  // namespace
