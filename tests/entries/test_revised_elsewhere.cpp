// A registration open in a revision window that another workstation revised
// (stored anew under another id) or deleted meanwhile: "Registra",
// "Elimina" and the protocol's own check say so, naming it, instead of
// taking its successor for another registration ("Protocollo già
// registrato"); nothing is written. The registrations refuse it under their
// locks too: a takings or sales revision of a registration gone meanwhile
// never stores a second one.
#include "entries/PurchaseWindows.h"
#include "entries/SalesRegistration.h"
#include "entries/SalesWindows.h"
#include "entries/TakingsRegistration.h"
#include "entry_windows_fixture.h"
#include "test_support.h"

#include <QPushButton>

namespace {

const char* const kPurchaseChanged =
    "La registrazione del protocollo 5 del 12/03/2024 è stata modificata o eliminata su un'altra postazione dopo "
    "essere stata letta in questa finestra: nulla è stato registrato. Chiudere la finestra e riaprire la "
    "registrazione.";
const char* const kChangedUnnamed =
    "La registrazione è stata modificata o eliminata su un'altra postazione dopo essere stata letta in questa "
    "finestra: nulla è stato registrato. Chiudere la finestra e riaprire la registrazione.";

class RevisedElsewhereTest : public EntryWindowsTest {
protected:
    static PurchaseInput PurchaseOf(PurchaseWindow window, const char* taxable, const char* vat)
    {
        PurchaseInput in;
        in.window = window;
        in.registrationDate = QStringLiteral("12/03/2024");
        in.documentDate = QStringLiteral("10/03/2024");
        in.protocolText = QStringLiteral("5");
        in.number = QStringLiteral("FT 77");
        in.party = QStringLiteral("ROSSETTI SPA");
        in.rows = {TextRow("ACQUISTI MERCI", taxable, "22", vat)};
        in.rows.resize(14);
        in.total = in.rows[0].taxable + in.rows[0].vat;
        in.totalText = FormatAmount(in.total);
        return in;
    }

    static void CloseShared()
    {
        for (VmxHandle* h : {&HandlePc, &HandlePr, &HandleCiva}) {
            if (*h) VmxClose(*h);
            *h = 0;
        }
    }
    static void OpenShared()
    {
        OpenArchive(HandlePc, "pc", 1);
        OpenArchive(HandlePr, "pr", 1);
        OpenArchive(HandleCiva, "civa", 1);
    }
};

}  // namespace

// A purchase open in its revision window here, revised on another
// workstation: the later one is told it changed elsewhere.
TEST_F(RevisedElsewhereTest, APurchaseRevisedOnAnotherWorkstationIsToldAsChangedThere)
{
    const PurchaseOutcome first = RegisterPurchase(PurchaseOf(PurchaseWindow::Invoice, "100,00", "22,00"), {});
    ASSERT_TRUE(first.registered);

    QPointer<MCFA2> w = new MCFA2;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->reviseRegistration(RevisionRequest{first.registrationId});
    w->show();
    ASSERT_EQ(w->protocolField()->text(), "5");
    Type(w->taxableField(0), QStringLiteral("300,00"));
    Type(w->vatCodeField(0), QStringLiteral("22"));

    // The other workstation revises it first: 200,00.
    CloseShared();
    auto other = testsupport::Workstation::Fork([id = first.registrationId] {
        OpenShared();
        const PurchaseOutcome out =
            RegisterPurchase(PurchaseOf(PurchaseWindow::InvoiceRevision, "200,00", "44,00"), id);
        return out.registered ? 0 : 1;
    });
    ASSERT_TRUE(other.started());
    EXPECT_EQ(testsupport::ExitCode(other.Wait()), 0);
    OpenShared();
    const Snapshot revised = Take();
    ASSERT_EQ(revised.ia.size(), 1u);
    EXPECT_DOUBLE_EQ(revised.ia.begin()->second.Taxable, 200);

    // The protocol left, "Registra", then "Elimina": each says what
    // happened, none asks, nothing is written, the window stays.
    Enter(w->protocolField());
    Leave(w->protocolField());
    QTest::mouseClick(w->registerButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(messages->Count(), 3) << messages->Texts().join(" | ").toStdString();
    for (const QString& text : messages->Texts()) EXPECT_EQ(text.toStdString(), kPurchaseChanged);
    EXPECT_TRUE(Take() == revised);
    EXPECT_FALSE(w.isNull());
    if (w) w->close();
}

// Under the locks, whatever the window checked before: a revision or a
// deletion of a registration revised meanwhile is refused and writes
// nothing.
TEST_F(RevisedElsewhereTest, ARevisionOrDeletionOfARegistrationGoneMeanwhileIsRefusedUnderTheLocks)
{
    // Purchases.
    const PurchaseOutcome purchase = RegisterPurchase(PurchaseOf(PurchaseWindow::Invoice, "100,00", "22,00"), {});
    ASSERT_TRUE(purchase.registered);
    ASSERT_TRUE(RegisterPurchase(PurchaseOf(PurchaseWindow::InvoiceRevision, "200,00", "44,00"),
                                 purchase.registrationId)
                    .registered);
    // Sales.
    EntryInput sale;
    sale.registrationDate = QStringLiteral("15/03/2024");
    sale.documentDate = QStringLiteral("15/03/2024");
    sale.number = QStringLiteral("9");
    sale.party = QStringLiteral("VERDI LUIGI");
    sale.rows = {TextRow("VENDITE MERCI", "100,00", "22", "22,00")};
    sale.total = Currency::FromInt(122);
    sale.totalText = QStringLiteral("122,00");
    auto planSale = [&] {
        return std::get<SalesRegistrationPlan>(
            PlanSalesRegistration(SalesInvoiceConfig(), sale, ArchiveEntryLookups(), false));
    };
    const EntryWriteResult sold = WriteSalesRegistration(SalesInvoiceConfig(), planSale(), QString());
    ASSERT_TRUE(sold.written);
    ASSERT_TRUE(WriteSalesRegistration(SalesInvoiceRevisionConfig(), planSale(), sold.registrationId).written);
    // Takings.
    TakingsEntry takings;
    takings.date = QStringLiteral("15/03/2024");
    takings.description = QStringLiteral("Corrispettivo");
    takings.lines[0] = TakingsLine{QStringLiteral("VENDITE MERCI"), QStringLiteral("100,00"), Currency::FromInt(100),
                                   QStringLiteral("22"), QStringLiteral("22,00"), Currency::FromInt(22)};
    const TakingsOutcome took = RegisterTakings(takings);
    ASSERT_TRUE(took.written);
    ASSERT_TRUE(RegisterTakings(takings, took.registrationId).written);

    const Snapshot before = Take();
    struct Case {
        const char* name;
        std::function<std::pair<bool, QString>()> attempt;
    };
    const Case cases[] = {
        {"purchase revised again",
         [&] {
             const PurchaseOutcome o = RegisterPurchase(PurchaseOf(PurchaseWindow::InvoiceRevision, "300,00", "66,00"),
                                                        purchase.registrationId);
             return std::pair{o.registered, o.refusal ? o.refusal->text : QString()};
         }},
        {"purchase deleted",
         [&] {
             const PurchaseOutcome o = DeletePurchaseRegistration(purchase.registrationId);
             return std::pair{o.registered, o.refusal ? o.refusal->text : QString()};
         }},
        {"sale revised again",
         [&] {
             const EntryWriteResult o =
                 WriteSalesRegistration(SalesInvoiceRevisionConfig(), planSale(), sold.registrationId);
             return std::pair{o.written, o.refusal ? o.refusal->text : QString()};
         }},
        {"sale deleted",
         [&] {
             const EntryWriteResult o = DeleteSalesRegistration(sold.registrationId);
             return std::pair{o.written, o.refusal ? o.refusal->text : QString()};
         }},
        {"takings revised again",
         [&] {
             const TakingsOutcome o = RegisterTakings(takings, took.registrationId);
             return std::pair{o.written, o.refusal ? o.refusal->message : QString()};
         }},
        {"takings deleted",
         [&] {
             const EntryWriteResult o = DeleteTakings(took.registrationId);
             return std::pair{o.written, o.refusal ? o.refusal->text : QString()};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [written, refusal] = c.attempt();
        EXPECT_FALSE(written);
        EXPECT_EQ(refusal.toStdString(), kChangedUnnamed);
        EXPECT_TRUE(Take() == before);
    }
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
}
