// The checks the first-note fields make on leaving, made again by the
// registrations themselves: an account of another kind (a customer's name in
// the supplier field, a supplier's among the cost accounts) and a code of
// non-deductible VAT where the register refuses it. Each refused value
// writes nothing; the same entry with an accepted value is registered.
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

struct GuardResult {
    bool written = false;
    std::optional<QString> refusal;  // the refusal's text
};

template <class R>
GuardResult GuardOf(bool written, const std::optional<R>& refusal)
{
    GuardResult g;
    g.written = written;
    if (refusal) {
        if constexpr (requires { refusal->text; })
            g.refusal = refusal->text;
        else
            g.refusal = refusal->message;
    }
    return g;
}

// One row of 100,00 at the VAT code given.
EntryInput GuardEntry(const char* party, const char* number, const char* account, const char* code)
{
    EntryInput in;
    in.registrationDate = QStringLiteral("15/03/2024");
    in.documentDate = QStringLiteral("10/03/2024");
    in.number = QString::fromUtf8(number);
    in.party = QString::fromUtf8(party);
    in.totalText = QStringLiteral("122,00");
    ParseItalianAmount(in.totalText, in.total);
    in.rows = {TextRow(account, "100,00", code, "22,00")};
    in.rows.resize(9);
    return in;
}

GuardResult GuardedSales(const char* party, const char* account, const char* code, const char* number)
{
    const SalesPlanResult plan = PlanSalesRegistration(SalesInvoiceConfig(), GuardEntry(party, number, account, code),
                                                       ArchiveEntryLookups(), false);
    if (const auto* refusal = std::get_if<EntryRefusal>(&plan)) return GuardOf(false, std::optional(*refusal));
    const EntryWriteResult w =
        WriteSalesRegistration(SalesInvoiceConfig(), std::get<SalesRegistrationPlan>(plan), QString());
    return GuardOf(w.written, w.refusal);
}

GuardResult GuardedPurchase(const char* supplier, const char* account, const char* protocol)
{
    PurchaseInput in;
    static_cast<EntryInput&>(in) = GuardEntry(supplier, "FT 1", account, "22");
    in.protocolText = QString::fromUtf8(protocol);
    const PurchaseOutcome out = RegisterPurchase(in, QString());
    return GuardOf(out.registered, out.refusal);
}

GuardResult GuardedTakings(const char* account, const char* code)
{
    TakingsEntry e;
    e.date = "15/03/2024";
    e.description = "Corrispettivo";
    e.lines[0].account = QString::fromUtf8(account);
    e.lines[0].amountText = "100,00";
    e.lines[0].amount = Currency::FromInt(100);
    e.lines[0].vatCode = QString::fromUtf8(code);
    e.lines[0].vatText = "22,00";
    e.lines[0].vat = Currency::FromInt(22);
    const TakingsOutcome out = RegisterTakings(e);
    return GuardOf(out.written, out.refusal);
}

GuardResult GuardedIntraEu(const char* supplier, const char* account, const char* customer, const char* protocol,
                    const char* salesNumber)
{
    IntraEuEntry e;
    e.registrationDate = "10/04/2024";
    e.protocol = QString::fromUtf8(protocol);
    e.supplierInvoice = "DE-991";
    e.documentDate = "05/04/2024";
    e.supplier = QString::fromUtf8(supplier);
    e.lines[0].account = QString::fromUtf8(account);
    e.lines[0].taxableText = "100,00";
    e.lines[0].taxable = Currency::FromInt(100);
    e.lines[0].vatCode = "03";
    e.lines[0].vatText = "22,00";
    e.lines[0].vat = Currency::FromInt(22);
    e.salesNumber = QString::fromUtf8(salesNumber);
    e.customer = QString::fromUtf8(customer);
    e.sales.vatCode = "03";
    const IntraEuSums sums = SumIntraEuLines(e);
    e.total = sums.total;
    e.sales.taxable = sums.salesTaxable;
    e.sales.taxableText = FormatAmount(sums.salesTaxable);
    e.sales.vat = sums.salesVat;
    e.sales.vatText = FormatAmount(sums.salesVat);
    const IntraEuOutcome out = RegisterIntraEu(e, "__/__/2024");
    return GuardOf(out.written, out.refusal);
}

GuardResult GuardedNonVat(const char* account)
{
    NonVatEntry e;
    e.reg = NonVatRegister::Purchases;
    e.date = "20/05/2024";
    e.causale = "Bollo";
    e.account = QString::fromUtf8(account);
    e.amountText = "2,00";
    e.amount = Currency::FromInt(2);
    const NonVatOutcome out = RegisterNonVat(e, false);
    return GuardOf(out.written, out.refusal);
}

GuardResult PurchaseNonVatAmount(const char* account)
{
    const PurchaseOutcome out =
        RegisterPurchaseNonVatAmount("15/03/2024", "29", Currency::FromInt(2), QString::fromUtf8(account), "Bollo");
    return GuardOf(out.registered, out.refusal);
}

class RegistrationGuardTest : public TakingsTest {};

TEST_F(RegistrationGuardTest, EachFieldCheckRefusesAtTheRegistrationAndTheAcceptedValueIsRegistered)
{
    struct Case {
        const char* name;
        std::function<GuardResult(bool accepted)> registration;
        const char* refusal;
    };
    const Case cases[] = {
        {"sales invoice, VAT code of non-deductible VAT",
         [](bool ok) { return GuardedSales("ROSSI MARIO SRL", "VENDITE MERCI", ok ? "22" : "99", "51"); },
         "Il codice iva \"99\" è di iva indetraibile: non si può usare in questa registrazione"},
        {"purchase invoice, a customer as supplier",
         [](bool ok) { return GuardedPurchase(ok ? "ROSSETTI SPA" : "ROSSI MARIO SRL", "ACQUISTI MERCI", "21"); },
         "Il fornitore \"ROSSI MARIO SRL\" non è registrato nel piano dei conti"},
        {"purchase invoice, a supplier as cost account",
         [](bool ok) { return GuardedPurchase("ROSSETTI SPA", ok ? "ACQUISTI MERCI" : "NERI FORNITURE", "22"); },
         "Il conto \"NERI FORNITURE\" non è registrato nel piano dei conti"},
        {"purchase amount outside VAT, a customer as account",
         [](bool ok) { return PurchaseNonVatAmount(ok ? "AFFITTI PASSIVI" : "BIANCHI SPA"); },
         "Il conto \"BIANCHI SPA\" non è registrato nel piano dei conti"},
        {"takings, a customer as revenue account",
         [](bool ok) { return GuardedTakings(ok ? "VENDITE MERCI" : "VERDI LUIGI", "03"); },
         "Il conto \"VERDI LUIGI\" non è registrato nel piano dei conti"},
        {"takings, VAT code of non-deductible VAT",
         [](bool ok) { return GuardedTakings("VENDITE MERCI", ok ? "03" : "04"); },
         "Il codice iva \"04\" è di iva indetraibile: non si può usare in questa registrazione"},
        {"intra-EU purchase, a customer as supplier",
         [](bool ok) {
             return GuardedIntraEu(ok ? "MUELLER GMBH" : "BIANCHI SPA", "ROSSI SPESE", "ROSSI MARIO SRL", "31", "41");
         },
         "Il fornitore \"BIANCHI SPA\" non è registrato nel piano dei conti"},
        {"intra-EU purchase, a supplier as cost account",
         [](bool ok) {
             return GuardedIntraEu("MUELLER GMBH", ok ? "ROSSI SPESE" : "NERI FORNITURE", "ROSSI MARIO SRL", "32", "42");
         },
         "Il conto \"NERI FORNITURE\" non è registrato nel piano dei conti"},
        {"intra-EU purchase, a supplier as customer",
         [](bool ok) {
             return GuardedIntraEu("MUELLER GMBH", "ROSSI SPESE", ok ? "ROSSI MARIO SRL" : "ROSSETTI SPA", "33", "43");
         },
         "Il cliente \"ROSSETTI SPA\" non è registrato nel piano dei conti"},
        {"amount outside VAT, a supplier as account",
         [](bool ok) { return GuardedNonVat(ok ? "AFFITTI PASSIVI" : "NERI FORNITURE"); },
         "Il conto \"NERI FORNITURE\" non è registrato nel piano dei conti"},
    };
    for (const Case& c : cases) {
        const testsupport::ArchiveSnapshot before = testsupport::SnapshotArchives(DataFolder);
        const GuardResult refused = c.registration(false);
        EXPECT_FALSE(refused.written) << c.name;
        EXPECT_EQ(refused.refusal.value_or(QStringLiteral("(none)")).toStdString(), c.refusal) << c.name;
        EXPECT_EQ(testsupport::ChangedArchives(before, testsupport::SnapshotArchives(DataFolder)), "") << c.name;

        const GuardResult accepted = c.registration(true);
        EXPECT_TRUE(accepted.written) << c.name << ": "
                                      << (accepted.refusal ? accepted.refusal->toStdString() : std::string()) << " "
                                      << messages->Texts().join(" | ").toStdString();
        EXPECT_NE(testsupport::ChangedArchives(before, testsupport::SnapshotArchives(DataFolder)), "") << c.name;
    }
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
}

}  // namespace
