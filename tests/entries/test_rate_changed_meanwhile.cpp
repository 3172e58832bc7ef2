// A first-note entry typed with a VAT code at 2 % whose rate becomes 3 %
// on another workstation before "Registra": the registration compares the
// rate its rows' VAT was worked out with against the table under its locks
// and refuses, naming the code, both rates and the row; nothing is stored
// and the window keeps what was typed. Worked out again at 3 %, the entry
// is stored at 3 % with the VAT of 3 %.
#include "control_element.h"
#include "entries/EntryForm.h"
#include "entries/IntraEuRegistration.h"
#include "entries/PurchaseRegistration.h"
#include "entries/SalesRegistration.h"
#include "entries/SalesWindows.h"
#include "entries/TakingsRegistration.h"
#include "entry_windows_fixture.h"
#include "active_window.h"

#include "archive_snapshot.h"
#include "common/VbFunctions.h"

#include <QPushButton>

#include <functional>
#include <string>

namespace {

const char* const kChanged =
    "L'aliquota del codice IVA «W2» è stata cambiata su un'altra postazione (da 2 a 3): riga 1. "
    "Confermare il codice IVA della riga per ricalcolarne l'IVA, poi registrare di nuovo.";

class RateChangedMeanwhileTest : public EntryWindowsTest {
protected:
    void SetUp() override
    {
        EntryWindowsTest::SetUp();
        if (HasFatalFailure()) return;
        AddVat("W2", 2, 0, "Iva 2%");
    }

    // Another workstation's save of the VAT table: W2 now at 3 %.
    static void RateBecomesThree() { AddVat("W2", 3, 0, "Iva 3%"); }

    static Currency Amount(const char* text)
    {
        Currency c;
        EXPECT_TRUE(ParseItalianAmount(QString::fromUtf8(text), c)) << text;
        return c;
    }

    // The rate stored in the register rows of code W2 that `before` does
    // not hold, each with its VAT.
    static std::vector<std::pair<double, double>> RatesAdded(const Snapshot& before)
    {
        std::vector<std::pair<double, double>> added;
        auto add = [&](const auto& rows, const auto& earlier) {
            for (const auto& [key, r] : rows)
                if (!earlier.count(key) && r.VatCode == "W2")
                    added.emplace_back(Val(QString::fromStdString(r.VatRate)), r.VatAmount);
        };
        add(Rows<PurchaseVatRecord>(), before.ia);
        add(Rows<SalesVatRecord>(), before.iv);
        add(Rows<TakingsVatRecord>(), before.ic);
        return added;
    }
};

// A row of 100,00 at W2 with the VAT and the rate the window worked it out
// with.
EntryRowInput RowAt(const char* account, double rate)
{
    EntryRowInput row;
    row.account = QString::fromUtf8(account);
    row.taxableText = QStringLiteral("100,00");
    row.taxable = Currency::FromInt(100);
    row.vatCode = QStringLiteral("W2");
    row.vat = Currency::FromInt(int(rate));
    row.vatText = FormatAmount(row.vat);
    row.computedWith = EntryComputedRate{QStringLiteral("W2"), rate, false};
    return row;
}

EntryInput EntryAt(const char* party, const char* number, const char* account, double rate)
{
    EntryInput in;
    in.registrationDate = QStringLiteral("15/03/2024");
    in.documentDate = QStringLiteral("10/03/2024");
    in.number = QString::fromUtf8(number);
    in.party = QString::fromUtf8(party);
    in.rows = {RowAt(account, rate)};
    in.rows.resize(9);
    in.total = Currency::FromInt(100 + int(rate));
    in.totalText = FormatAmount(in.total);
    return in;
}

struct Outcome {
    bool written = false;
    QString refusal;
};

Outcome Purchase(double rate, const char* protocol)
{
    PurchaseInput in;
    static_cast<EntryInput&>(in) = EntryAt("ROSSETTI SPA", "FT 9", "ACQUISTI MERCI", rate);
    in.protocolText = QString::fromUtf8(protocol);
    const PurchaseOutcome out = RegisterPurchase(in, QString());
    return {out.registered, out.refusal ? out.refusal->text : QString()};
}

Outcome Sales(double rate, const char* number)
{
    const SalesPlanResult plan = PlanSalesRegistration(
        SalesInvoiceConfig(), EntryAt("ROSSI MARIO SRL", number, "VENDITE MERCI", rate), ArchiveEntryLookups(), false);
    if (const auto* refusal = std::get_if<EntryRefusal>(&plan)) return {false, refusal->text};
    const EntryWriteResult w =
        WriteSalesRegistration(SalesInvoiceConfig(), std::get<SalesRegistrationPlan>(plan), QString());
    return {w.written, w.refusal ? w.refusal->text : QString()};
}

Outcome Takings(double rate)
{
    TakingsEntry e;
    e.date = QStringLiteral("15/03/2024");
    e.description = QStringLiteral("Corrispettivo");
    const EntryRowInput row = RowAt("VENDITE MERCI", rate);
    e.lines[0] = TakingsLine{row.account, row.taxableText, row.taxable, row.vatCode, row.vatText, row.vat,
                             row.computedWith};
    const TakingsOutcome out = RegisterTakings(e);
    return {out.written, out.refusal ? out.refusal->message : QString()};
}

// An intra-EU purchase of 100,00: the purchase line at `lineRate`, the
// integrated invoice's line at `salesRate`, each as the window worked it
// out.
Outcome IntraEu(double lineRate, double salesRate, const char* protocol, const char* salesNumber)
{
    IntraEuEntry e;
    e.registrationDate = QStringLiteral("10/04/2024");
    e.protocol = QString::fromUtf8(protocol);
    e.supplierInvoice = QStringLiteral("DE-991");
    e.documentDate = QStringLiteral("05/04/2024");
    e.supplier = QStringLiteral("MUELLER GMBH");
    const EntryRowInput row = RowAt("ROSSI SPESE", lineRate);
    e.lines[0] = IntraEuLine{row.account, row.taxableText, row.taxable, row.vatCode, row.vatText, row.vat,
                             row.computedWith};
    e.salesNumber = QString::fromUtf8(salesNumber);
    e.customer = QStringLiteral("ROSSI MARIO SRL");
    e.sales.vatCode = QStringLiteral("W2");
    e.sales.computedWith = EntryComputedRate{QStringLiteral("W2"), salesRate, false};
    const IntraEuSums sums = SumIntraEuLines(e);
    e.total = sums.total;
    e.sales.taxable = sums.salesTaxable;
    e.sales.taxableText = FormatAmount(sums.salesTaxable);
    e.sales.vat = sums.salesVat;
    e.sales.vatText = FormatAmount(sums.salesVat);
    const IntraEuOutcome out = RegisterIntraEu(e, QStringLiteral("__/__/2024"));
    return {out.written, out.refusal ? out.refusal->message : QString()};
}

}  // namespace

// Every first-note registration that names a VAT code, typed at 2 % with the
// rate changed to 3 % before it is registered.
TEST_F(RateChangedMeanwhileTest, EachRegistrationRefusesARateChangedSinceItsRowsWereWorkedOut)
{
    struct Case {
        const char* name;
        std::function<Outcome(double rate)> registration;
        const char* refusal;
    };
    const Case cases[] = {
        {"purchase invoice", [](double rate) { return Purchase(rate, rate == 2 ? "41" : "42"); }, kChanged},
        {"sales invoice", [](double rate) { return Sales(rate, rate == 2 ? "51" : "52"); }, kChanged},
        {"takings", [](double rate) { return Takings(rate); }, kChanged},
        {"intra-EU purchase, its purchase line",
         [](double rate) { return IntraEu(rate, 3, rate == 2 ? "61" : "62", rate == 2 ? "71" : "72"); }, kChanged},
        {"intra-EU purchase, its integrated invoice",
         [](double rate) { return IntraEu(3, rate, rate == 2 ? "63" : "64", rate == 2 ? "73" : "74"); },
         "L'aliquota del codice IVA «W2» è stata cambiata su un'altra postazione (da 2 a 3): riga 6. "
         "Confermare il codice IVA della riga per ricalcolarne l'IVA, poi registrare di nuovo."},
    };
    RateBecomesThree();
    CreateNxIfMissing();  // made at the first registration that remembers a party's row
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::ArchiveSnapshot before = testsupport::SnapshotArchives(DataFolder);
        const Outcome refused = c.registration(2);
        EXPECT_FALSE(refused.written);
        EXPECT_EQ(refused.refusal.toStdString(), c.refusal);
        EXPECT_EQ(testsupport::ChangedArchives(before, testsupport::SnapshotArchives(DataFolder)), "");

        // Worked out again at the rate stored now: registered at it.
        const Snapshot stored = Take();
        const Outcome accepted = c.registration(3);
        EXPECT_TRUE(accepted.written) << accepted.refusal.toStdString();
        const auto rates = RatesAdded(stored);
        EXPECT_EQ(rates.size(), std::size_t(std::string(c.name).find("intra-EU") == 0 ? 2 : 1));
        EXPECT_FALSE(rates.empty());
        for (const auto& [rate, vat] : rates) {
            EXPECT_DOUBLE_EQ(rate, 3);
            EXPECT_DOUBLE_EQ(vat, 3);
        }
    }
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
}

// Through the windows: the purchase invoice (100,00 → 2,00), the takings
// (122,00 split into 119,61 + 2,39) and the intra-EU purchase, typed at 2 %,
// the rate changed to 3 % between the typing and "Registra".
TEST_F(RateChangedMeanwhileTest, TheWindowKeepsWhatWasTypedAndRegistersOnceWorkedOutAgain)
{
    struct Window {
        const char* what;
        const char* key;
        const char* name;
        std::function<void(QWidget*)> fill;
        const char* taxableTyped;  // the row's amounts at 2 %
        const char* vatTyped;
        const char* taxableAgain;  // and once worked out again at 3 %
        const char* vatAgain;
        const char* resting;  // the field the operator stands on when he clicks "Registra"
    };
    const Window windows[] = {
        {"purchase invoice", "b3", "MCFA",
         [](QWidget* w) {
             auto* f = static_cast<EntryForm*>(w);
             f->registrationDateField()->setValue(QStringLiteral("12/03/2024"));
             Leave(f->registrationDateField());
             QWidget* protocol = w->findChild<QWidget*>(QStringLiteral("text7"));
             Enter(protocol);
             Leave(protocol);
             Type(f->numberField(), QStringLiteral("FT 5"));
             Type(f->partyField(), QStringLiteral("NERI FORNITURE"));
             TypeRow(f, 0, "ACQUISTI MERCI", "100,00", "W2");
         },
         "100,00", "2,00", "100,00", "3,00", "text2"},
        {"takings", "b5", "mcco",
         [](QWidget* w) {
             auto* f = static_cast<EntryForm*>(w);
             f->registrationDateField()->setValue(QStringLiteral("15/03/2024"));
             Leave(f->registrationDateField());
             TypeRow(f, 0, "VENDITE MERCI", "122", "W2");
         },
         "119,61", "2,39", "118,45", "3,55", "text4"},
        {"intra-EU purchase", "b3y", "MCINTRA",
         [](QWidget* w) {
             auto* date = w->findChild<DateField*>(QStringLiteral("text1"));
             date->setValue(QStringLiteral("10/04/2024"));
             Leave(date);
             QWidget* protocol = w->findChild<QWidget*>(QStringLiteral("text7"));
             Enter(protocol);
             Leave(protocol);
             Type(w->findChild<QWidget*>(QStringLiteral("text2")), QStringLiteral("DE-991"));
             Type(w->findChild<QWidget*>(QStringLiteral("text5")), QStringLiteral("MUELLER GMBH"));
             Type(testsupport::ControlElement<QLineEdit>(w, "controp", 0), QStringLiteral("ROSSI SPESE"));
             Type(testsupport::ControlElement<QLineEdit>(w, "imponibile", 0), QStringLiteral("100"));
             Type(testsupport::ControlElement<QLineEdit>(w, "codiva", 0), QStringLiteral("W2"));
             Type(w->findChild<QWidget*>(QStringLiteral("Text2x")), QStringLiteral("8"));
             Type(w->findChild<QWidget*>(QStringLiteral("Text5x")), QStringLiteral("ROSSI MARIO SRL"));
             Type(testsupport::ControlElement<QLineEdit>(w, "codiva", 5), QStringLiteral("03"));
         },
         "100,00", "2,00", "100,00", "3,00", "text2"},
    };
    for (const Window& window : windows) {
        SCOPED_TRACE(window.what);
        AddVat("W2", 2, 0, "Iva 2%");
        ASSERT_TRUE(Dispatcher::Open(window.key));
        QWidget* w = Dispatcher::Instance(window.name);
        ASSERT_NE(w, nullptr);
        window.fill(w);
        auto cell = [w](const char* name) { return testsupport::ControlElement<QLineEdit>(w, name, 0); };
        ASSERT_EQ(cell("imponibile")->text(), window.taxableTyped);
        ASSERT_EQ(cell("importoiva")->text(), window.vatTyped);
        ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();

        // Away from the row: its VAT is not worked out again on the click.
        testsupport::SetActiveWindow(w);
        auto* resting = w->findChild<QLineEdit*>(QLatin1String(window.resting));
        ASSERT_NE(resting, nullptr);
        resting->setFocus();
        QCoreApplication::processEvents();
        ASSERT_TRUE(resting->hasFocus());

        RateBecomesThree();
        const Snapshot before = Take();
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("command1")), Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_EQ(messages->Count(), 1) << messages->Texts().join(" | ").toStdString();
        EXPECT_EQ(messages->Last().text.toStdString(), kChanged);
        EXPECT_TRUE(Take() == before) << "something was stored";
        ASSERT_TRUE(Dispatcher::Instance(window.name)) << "the window closed";
        EXPECT_EQ(cell("imponibile")->text(), window.taxableTyped);
        EXPECT_EQ(cell("importoiva")->text(), window.vatTyped);
        EXPECT_EQ(cell("codiva")->text(), "W2");
        EXPECT_TRUE(QTest::qWaitFor([&] { return cell("codiva")->hasFocus(); }, 10000))
            << "the operator is not on the row's code";

        // The code left again: the VAT follows the rate stored now.
        Leave(cell("codiva"));
        EXPECT_EQ(cell("imponibile")->text(), window.taxableAgain);
        EXPECT_EQ(cell("importoiva")->text(), window.vatAgain);
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("command1")), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(messages->Count(), 1) << messages->Texts().join(" | ").toStdString();
        const auto rates = RatesAdded(before);
        EXPECT_FALSE(rates.empty());
        for (const auto& [rate, vat] : rates) {
            EXPECT_DOUBLE_EQ(rate, 3);
            EXPECT_DOUBLE_EQ(vat, Amount(window.vatAgain).ToDouble());
        }
        messages->Clear();
        w->close();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
