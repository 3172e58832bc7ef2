// The purchase windows driven through their controls: opened from their menu
// keys, typed and registered; a revision loaded, changed and registered,
// closed, or deleted; the panel of the non-deductible VAT; the protocol
// renumbering; one "Annulla" of a wait for another workstation.
#include "accounts/AccountPanel.h"
#include "archive/VatRegisterPosting.h"
#include "common/RunState.h"
#include "entries/PurchaseRenumberWindow.h"
#include "entries/PurchaseWindows.h"
#include "entry_form_fixture.h"
#include "lock_wait_driving.h"
#include "purchase_fixture.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"
#include "active_window.h"

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

// Drives the purchase entry, revision and renumbering windows as an operator would, then compares
// what they show with what reached the archives. The fixture registers the windows with the
// dispatcher, so the tests can open them by menu key; revisions are built directly and given a
// registration id before they are shown. Header and rows are typed through helpers that also enter
// and leave the fields, because proposals, VAT amounts and warnings come from those events.
// Messages go to a recorder that also supplies queued answers, so no box waits for a click.
void RegisterPurchaseWindows();

using namespace purchasefixture;

namespace {

// Adds the main window and a beep counter to the purchase archives set up by PurchaseTest.
// EntryFormDriving supplies the helpers that open windows and type in them.
class PurchaseWindowsTest : public EntryFormDriving<PurchaseTest> {
protected:
    void SetUp() override
    {
        PurchaseTest::SetUp();
        ReadBufferParam.AutoCompleteNames = 0;
        // The hook captures this fixture, so TearDown has to take it away before the object goes.
        SetAccountsBeep([this] { ++beeps; });
        // The dispatcher's registrations outlive a single test, so they are cleared before the
        // purchase windows are registered and again at the end.
        Dispatcher::ClearRegistrations();
        main = new MDIForm1(false);
        main->show();
        RegisterPurchaseWindows();
    }
    void TearDown() override
    {
        SetAccountsBeep({});
        PurchaseTest::TearDown();
        // The pointer is null if the window has already been destroyed, and deleting null does
        // nothing.
        delete main.data();
        Dispatcher::ClearRegistrations();
    }

    // Registration date, the protocol proposed (or typed), number, supplier.
    static void TypeHeader(PurchaseEntryForm* w, const char* protocol, const char* number, const char* supplier)
    {
        w->registrationDateField()->setValue(QStringLiteral("12/03/2024"));
        Leave(w->registrationDateField());
        // Entering the empty protocol field is what brings the proposal from the counter. A null
        // protocol keeps that proposal; otherwise it is cleared before the digits are typed, so
        // that they do not add to it.
        Enter(w->protocolField());
        if (protocol) {
            w->protocolField()->clear();
            QTest::keyClicks(w->protocolField(), QString::fromUtf8(protocol));
        }
        // Leaving the field runs the protocol check, with the registration date already in place
        // for the warning about a printed month. The document date is not typed by this helper.
        Leave(w->protocolField());
        Type(w->numberField(), QString::fromUtf8(number));
        Type(w->partyField(), QString::fromUtf8(supplier));
    }

    // Guarded pointer: it becomes null by itself if the main window is destroyed during a test.
    QPointer<MDIForm1> main;
    int beeps = 0;
};

}  // namespace

TEST_F(PurchaseWindowsTest, InvoiceTypedInTheMenuWindowIsRegistered)
{
    // The next protocol is the counter plus one, so 41 makes the window propose 42.
    SetCounter("prot1", 41);
    auto* w = OpenFromMenu<MCFA>("b3", "MCFA");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Registrazione fattura acquisto");
    EXPECT_EQ(w->cancelButton()->text(), "&Annulla");

    TypeHeader(w, nullptr, "FT 2024/77", "ROSSETTI SPA");
    EXPECT_EQ(w->protocolField()->text(), "42");  // proposed from the counter
    QTest::keyClicks(w->protocolField(), "x");     // letters are swallowed
    EXPECT_EQ(w->protocolField()->text(), "42");
    // One swallowed letter, one beep.
    EXPECT_EQ(beeps, 1);
    TypeRow(w, 0, "SPESE VARIE", "100,00", "22");
    EXPECT_EQ(w->vatField(0)->text(), "22,00");
    TypeRow(w, 1, "AFFITTI PASSIVI", "2,85", "10");
    // 10% of 2,85 is 0,285, and the half cent goes up to 0,29. Cutting it off would give 0,28.
    EXPECT_EQ(w->vatField(1)->text(), "0,29");
    TypeRow(w, 13, "CARBURANTI", "10,25", "22");  // the fourteenth row
    // Another half cent: 22% of 10,25 is 2,255, rounded up to 2,26.
    EXPECT_EQ(w->vatField(13)->text(), "2,26");
    // 122,00 + 3,14 + 12,51, that is, the three rows with their rounded VAT. The total adds the
    // VAT amounts as shown and is not worked out again from the rates.
    EXPECT_EQ(w->totalField()->text(), "137,65");

    QTest::mouseClick(w->registerButton(), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    const auto ia = All<PurchaseVatRecord>("ia");
    // The blank rows between the second and the fourteenth are skipped, so the fourteenth is
    // stored as the third.
    ASSERT_EQ(ia.size(), 3u);
    EXPECT_EQ(ia[0].second.Protocol, "00042");
    EXPECT_EQ(ia[0].second.InvoiceNumber, "FT 2024/77");
    EXPECT_EQ(ia[0].second.InvoiceDate, "12/03/2024");  // left empty: the registration date
    EXPECT_EQ(ia[1].second.VatAmount, 0.29);
    EXPECT_EQ(ia[2].second.CounterAccount, "00113");
    EXPECT_EQ(ia[2].second.VatAmount, 2.26);
    EXPECT_EQ(All<EntryRowRecord>("tt").size(), 3u);
    EXPECT_EQ(Counter("prot1"), 42);
    // The three rows make a single due date.
    EXPECT_EQ(All<SupplierDueDateRecord>("sf").size(), 1u);

    // Emptied for the next invoice; the registration date stays.
    EXPECT_EQ(w->protocolField()->text(), "");
    EXPECT_EQ(w->partyField()->text(), "");
    EXPECT_EQ(w->accountField(13)->text(), "");
    EXPECT_EQ(w->registrationDateField()->value(), "12/03/2024");

    // The supplier's next invoice starts from the first row of this one.
    Type(w->partyField(), QStringLiteral("ROSSETTI SPA"));
    // Leaving the supplier field brings back the account and the VAT code of the first row
    // registered for that supplier.
    EXPECT_EQ(w->accountField(0)->text(), "SPESE VARIE");
    EXPECT_EQ(w->vatCodeField(0)->text(), "22");

    // A protocol already registered is refused on leaving the field.
    messages->Clear();
    Enter(w->protocolField());
    // The field was emptied by the registration, so entering it proposes the counter, now 42, plus
    // one.
    EXPECT_EQ(w->protocolField()->text(), "43");
    // Set from code and not typed: only leaving the field should bring the refusal.
    w->protocolField()->setText("42");
    Leave(w->protocolField());
    EXPECT_EQ(messages->Last().text, QString::fromUtf8("Protocollo già registrato"));
    EXPECT_EQ(messages->Last().title, "Errore");
}

TEST_F(PurchaseWindowsTest, RefusedInvoiceKeepsWhatWasTyped)
{
    auto* w = OpenFromMenu<MCFA>("b3", "MCFA");
    ASSERT_NE(w, nullptr);
    TypeHeader(w, "5", "A/1", "ROSSETTI SPA");
    // Row 2 gets an amount and a VAT code but no account, which is what the registration refuses.
    Type(w->taxableField(2), QStringLiteral("10,00"));
    Type(w->vatCodeField(2), QStringLiteral("22"));
    QTest::mouseClick(w->registerButton(), Qt::LeftButton);
    EXPECT_EQ(messages->Last().text, "E' STATO INSERITO L'IMPONIBILE MA NON IL CONTO ");
    // QApplication knows a focus widget only while one of its windows is active, so the focus is
    // compared just when this window is.
    EXPECT_EQ(QApplication::focusWidget() == w->accountField(2) || !w->isActiveWindow(), true);
    EXPECT_EQ(w->taxableField(2)->text(), "10,00");
    // The protocol stays too, so the operator can fill in the account and register again without
    // retyping the header.
    EXPECT_EQ(w->protocolField()->text(), "5");
    EXPECT_TRUE(All<PurchaseVatRecord>("ia").empty());
}

TEST_F(PurchaseWindowsTest, CreditNoteAndInvoiceWithoutAccountsFromTheirKeys)
{
    auto* note = OpenFromMenu<MCCA>("b7", "MCCA");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->windowTitle(), "Registrazione nota di credito fornitore");
    TypeHeader(note, "9", "NC 3", "ABC FORNITURE");
    TypeRow(note, 0, "SPESE VARIE", "100,00", "22");
    note->earlierYearBox()->setChecked(true);
    QTest::mouseClick(note->registerButton(), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    auto ia = All<PurchaseVatRecord>("ia");
    ASSERT_EQ(ia.size(), 1u);
    // Typed as a positive 100,00; a credit note is stored with its amounts negated.
    EXPECT_EQ(ia[0].second.Taxable, -100);
    EXPECT_EQ(ia[0].second.VatAmount, -22);
    EXPECT_EQ(ia[0].second.EarlierYearFlag, 1);
    // The box is reset with the other fields, so the next note does not inherit the mark.
    EXPECT_FALSE(note->earlierYearBox()->isChecked());

    auto* plain = OpenFromMenu<MCFAW>("b4", "MCFAW");
    ASSERT_NE(plain, nullptr);
    // This window has no account column, and accountField answers null. Code shared by the
    // purchase windows has to allow for that.
    EXPECT_EQ(plain->accountField(0), nullptr);
    TypeHeader(plain, "10", "F 8", "ABC FORNITURE");
    // Row 8 is filled with the rows above it blank, so here too the gap must not matter.
    TypeRow(plain, 8, "", "50,00", "10");
    QTest::mouseClick(plain->registerButton(), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    ia = All<PurchaseVatRecord>("ia");
    // The credit note's row is still there, so the invoice is the second one.
    ASSERT_EQ(ia.size(), 2u);
    EXPECT_EQ(ia[1].second.WithoutAccountFlag, 1);
    EXPECT_EQ(ia[1].second.CounterAccount, "");
    EXPECT_EQ(ia[1].second.VatAmount, 5);
    // The counter ends at the last protocol registered, although both numbers were typed and not
    // proposed.
    EXPECT_EQ(Counter("prot1"), 10);
}

TEST_F(PurchaseWindowsTest, RevisionLoadsChangesAndRegistersOrDeletes)
{
    const PurchaseOutcome reg = RegisterPurchase(
        Entry(PurchaseWindow::Invoice, "12", "ROSSETTI SPA",
              {Row("SPESE VARIE", "100,00", "22", "22,00"), Row("", "", "", ""), Row("CARBURANTI", "50,00", "10", "5,00")}),
        {});
    ASSERT_TRUE(reg.registered);
    const auto iaBefore = All<PurchaseVatRecord>("ia");
    const auto sfBefore = All<SupplierDueDateRecord>("sf");

    // Opened and closed: nothing changes.
    const RevisionRequest revised1{reg.registrationId};
    {
        // Built without delete on close, so the test still owns the window after close and deletes
        // it itself.
        auto* w = new MCFA2;
        w->reviseRegistration(revised1);
        w->show();
        EXPECT_EQ(w->windowTitle(), "Revisione fattura acquisto");
        EXPECT_EQ(w->protocolField()->text(), "12");
        EXPECT_EQ(w->partyField()->text(), "ROSSETTI SPA");
        EXPECT_EQ(w->accountField(1)->text(), "CARBURANTI");  // moved up without the gap
        EXPECT_EQ(w->totalField()->text(), "177,00");
        // In a revision this button deletes the registration, so leaving without changes goes
        // through closing the window.
        EXPECT_EQ(w->cancelButton()->text(), "&Elimina");
        // Its own protocol passes the check on leaving the field.
        Enter(w->protocolField());
        Leave(w->protocolField());
        EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
        w->close();
        delete w;
    }
    EXPECT_EQ(All<PurchaseVatRecord>("ia"), iaBefore);
    EXPECT_EQ(All<SupplierDueDateRecord>("sf"), sfBefore);

    // Changed and registered: the old rows go, the new ones come, the window closes.
    QString newId;
    {
        // Registering closes the window, and delete on close then destroys it. The guarded pointer
        // lets the test look at it afterwards without touching freed memory.
        QPointer<MCFA2> w = new MCFA2;
        w->reviseRegistration(revised1);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        Type(w->taxableField(0), QStringLiteral("200,00"));
        Type(w->vatCodeField(0), QStringLiteral("22"));
        // The VAT of the first row follows its new taxable amount: 200,00 + 44,00, plus the 55,00
        // of the untouched second row.
        EXPECT_EQ(w->totalField()->text(), "299,00");
        QTest::mouseClick(w->registerButton(), Qt::LeftButton);
        EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
        QCoreApplication::processEvents();
        // Either state will do: the window is hidden at once, but its deletion is deferred, and
        // processEvents need not carry it out.
        EXPECT_TRUE(w.isNull() || !w->isVisible());
    }
    auto ia = All<PurchaseVatRecord>("ia");
    ASSERT_EQ(ia.size(), 2u);
    for (const auto& [key, row] : ia) {
        // The revision gives its rows a new id. It is kept here because the deletion below has to
        // load the registration that now exists, not the one replaced.
        EXPECT_NE(row.RegistrationId, reg.registrationId.toStdString());
        EXPECT_EQ(row.Protocol, "00012");
        newId = QString::fromStdString(row.RegistrationId);
    }
    EXPECT_EQ(ia[0].second.Taxable, 200);
    const auto sf = All<SupplierDueDateRecord>("sf");
    ASSERT_EQ(sf.size(), 1u);
    // The due date of 177,00 is replaced, not joined, by one of 299,00.
    EXPECT_EQ(sf[0].second.Amount, 299);

    // "Elimina", answered "NO" then "SI".
    const RevisionRequest revised2{newId};
    QPointer<MCFA2> w = new MCFA2;
    w->reviseRegistration(revised2);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    // The answers are used up in order: the first click gets "NO" and must leave both rows, the
    // second gets "SI" and deletes.
    messages->Answer({MsgNo, MsgYes});
    QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(All<PurchaseVatRecord>("ia").size(), 2u);
    QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(messages->Last().text, "Eliminare la registrazione?");
    EXPECT_TRUE(All<PurchaseVatRecord>("ia").empty());
    EXPECT_TRUE(All<SupplierDueDateRecord>("sf").empty());
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.isNull() || !w->isVisible());
}

// A purchase invoice deleted from the revision after a final settlement
// covering its month was recorded: told once the deletion is done, in
// words that fit a deletion (nothing was said).
TEST_F(PurchaseWindowsTest, AnInvoiceDeletedInASettledMonthIsTold)
{
    // The invoice has to exist before the settlement is recorded, so that the month is settled
    // with the invoice already in it.
    const PurchaseOutcome reg =
        RegisterPurchase(Entry(PurchaseWindow::Invoice, "12", "ROSSETTI SPA", {Row("SPESE VARIE", "100,00", "22", "22,00")}),
                         {});
    ASSERT_TRUE(reg.registered);
    // Read now because the row is gone by the time the message is compared.
    const std::string month = All<PurchaseVatRecord>("ia").at(0).second.Month;
    ASSERT_TRUE(RecordSettledMonth(12, 1, 2));

    const RevisionRequest revised{reg.registrationId};
    QPointer<MCFA2> w = new MCFA2;
    w->reviseRegistration(revised);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    // Cleared after the window is shown, so the list compared below holds only what the deletion
    // said.
    messages->Clear();
    messages->Answer(MsgYes);
    QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(All<PurchaseVatRecord>("ia").empty());
    // The whole list is compared, which fixes the order as well: first the question, then the
    // notice about the settlement.
    EXPECT_EQ(messages->Texts(),
              (QStringList{"Eliminare la registrazione?",
                           QStringLiteral("La liquidazione definitiva di %1 è già stata registrata: ripeterla per "
                                          "escludere la registrazione eliminata.")
                               .arg(MonthName(QString::fromStdString(month).toInt()).toLower())}));
}

TEST_F(PurchaseWindowsTest, CreditNoteAndWithoutAccountsRevisionsFromTheSelectorKeys)
{
    PurchaseInput note = Entry(PurchaseWindow::CreditNote, "20", "ROSSETTI SPA", {Row("SPESE VARIE", "100,00", "22", "22,00")});
    note.earlierYear = true;
    const PurchaseOutcome reg = RegisterPurchase(note, {});
    ASSERT_TRUE(reg.registered);
    const RevisionRequest revised3{reg.registrationId};
    auto* w = new MCCA2;
    w->reviseRegistration(revised3);
    w->show();
    EXPECT_TRUE(w->earlierYearBox()->isChecked());
    // Stored as -100 but shown as typed. Loading turns the sign back, and registering negates it
    // again, so the stored amount is -100 after the revision and not 100.
    EXPECT_EQ(w->taxableField(0)->text(), "100,00");
    w->earlierYearBox()->setChecked(false);
    QTest::mouseClick(w->registerButton(), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    auto ia = All<PurchaseVatRecord>("ia");
    ASSERT_EQ(ia.size(), 1u);
    EXPECT_EQ(ia[0].second.Taxable, -100);
    // The box cleared in the revision reaches the archive; the flag is not carried over from the
    // old rows.
    EXPECT_EQ(ia[0].second.EarlierYearFlag, 0);
    delete w;

    const PurchaseOutcome plain = RegisterPurchase(
        Entry(PurchaseWindow::InvoiceWithoutAccounts, "21", "ABC FORNITURE", {Row("", "80,00", "4", "3,20")}), {});
    ASSERT_TRUE(plain.registered);
    const RevisionRequest revised4{plain.registrationId};
    auto* w2 = new MCFAW2;
    w2->reviseRegistration(revised4);
    w2->show();
    EXPECT_EQ(w2->taxableField(0)->text(), "80,00");
    EXPECT_EQ(w2->protocolField()->text(), "21");
    // Registered with nothing changed: the rows are still replaced, as the new id checked below
    // shows.
    QTest::mouseClick(w2->registerButton(), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    ia = All<PurchaseVatRecord>("ia");
    ASSERT_EQ(ia.size(), 2u);
    // Index 1, since the credit note registered above keeps the first place.
    EXPECT_EQ(ia[1].second.WithoutAccountFlag, 1);
    EXPECT_NE(ia[1].second.RegistrationId, plain.registrationId.toStdString());
    delete w2;
}

TEST_F(PurchaseWindowsTest, NonDeductibleVatGoesThroughThePanel)
{
    ReadBufferParam.AutoNonDeductibleVatCost = 1;
    auto* w = OpenFromMenu<MCFA>("b3", "MCFA");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->panel()->isVisible());
    TypeHeader(w, "3", "X1", "ABC FORNITURE");
    TypeRow(w, 0, "SPESE VARIE", "100,00", "22");
    // 23 is a VAT code here and not a rate: the panel later proposes 44,00 on 200,00, which is
    // 22%.
    TypeRow(w, 1, "CARBURANTI", "200,00", "23");
    EXPECT_TRUE(messages->Contains("Iva indetraibile"));
    messages->Clear();
    QTest::mouseClick(w->registerButton(), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    // The invoice is already stored when the panel opens. The panel only adds a further row, so
    // refusing its contents does not undo the invoice.
    EXPECT_EQ(All<PurchaseVatRecord>("ia").size(), 2u);
    // The panel proposes the non-deductible VAT on the first such row's account.
    EXPECT_TRUE(w->panel()->isVisible());
    // Only the second row counts; the 22,00 of the deductible first row stays out.
    EXPECT_EQ(w->nonVatAmountField()->text(), "44,00");
    EXPECT_EQ(w->nonVatAccountField()->text(), "CARBURANTI");
    // With the panel open, registering is disabled and the header is kept. A second click would
    // otherwise try to register the same invoice again.
    EXPECT_FALSE(w->registerButton()->isEnabled());
    EXPECT_EQ(w->partyField()->text(), "ABC FORNITURE");

    // No causal text: refused.
    w->causalField()->clear();
    QTest::mouseClick(w->findChild<QPushButton*>("Command5"), Qt::LeftButton);
    EXPECT_EQ(messages->Last().text, "NON E' STATA INSERITA LA CAUSALE");
    w->causalField()->setText(QStringLiteral("IVA INDETRAIBILE"));
    // An account not in the chart: refused, nothing written, the operator
    // back at the account.
    w->nonVatAccountField()->setText(QStringLiteral("CONTO CHE NON C'E'"));
    // The focus is moved away first, so that finding it on the account afterwards shows the
    // refusal put it there.
    w->causalField()->setFocus();
    messages->Clear();
    QTest::mouseClick(w->findChild<QPushButton*>("Command5"), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 1) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(All<PurchaseVatRecord>("ia").size(), 2u);
    // The window's own focus widget is asked for, which is known even when the window is not the
    // active one.
    EXPECT_EQ(w->focusWidget(), w->nonVatAccountField());
    w->nonVatAccountField()->setText(QStringLiteral("CARBURANTI"));
    QTest::mouseClick(w->findChild<QPushButton*>("Command5"), Qt::LeftButton);
    const auto ia = All<PurchaseVatRecord>("ia");
    ASSERT_EQ(ia.size(), 3u);
    // The third row carries the amount outside VAT and shares the invoice's date and protocol in
    // its key, with 3 padded to 00003.
    EXPECT_EQ(ia.back().second.NonVatAmount, 44);
    EXPECT_EQ(ia.back().second.Description, "IVA INDETRAIBILE");
    EXPECT_EQ(ia.back().second.DateProtocolKey, "2024031200003");
    EXPECT_FALSE(w->panel()->isVisible());
    EXPECT_TRUE(w->registerButton()->isEnabled());
    // The fields are emptied only now, once the panel is done.
    EXPECT_EQ(w->partyField()->text(), "");
    EXPECT_EQ(ReadLastNonVatDescription(), "IVA INDETRAIBILE");
    // The supplier's first row is not remembered for an invoice that went
    // through the panel.
    EXPECT_TRUE(All<LastUsedRecord>("nx").empty());
    w->close();

    // The next opening proposes the causal text.
    auto* again = OpenFromMenu<MCFA>("b3", "MCFA");
    ASSERT_NE(again, nullptr);
    // The text comes from what the confirmed panel saved, so it survives the closing of the first
    // window.
    EXPECT_EQ(again->causalField()->text(), "IVA INDETRAIBILE");
}

TEST_F(PurchaseWindowsTest, ProtocolRenumberingFromItsKey)
{
    for (int p = 1; p <= 3; ++p)
        ASSERT_TRUE(RegisterPurchase(Entry(PurchaseWindow::Invoice, std::to_string(p).c_str(), "ABC FORNITURE",
                                           {Row("SPESE VARIE", "1,00", "22", "0,22")}),
                                     {})
                        .registered);
    auto* w = OpenFromMenu<VARPROT>("e13", "VARPROT");
    ASSERT_NE(w, nullptr);
    auto* number = w->findChild<QLineEdit*>("Text1");
    QTest::keyClicks(number, "9");
    QTest::mouseClick(w->findChild<QPushButton*>("command1"), Qt::LeftButton);
    EXPECT_EQ(messages->Last().text, "Protocollo non registrato");
    // A refused number stays in the field to be corrected; after a successful renumbering the
    // field is emptied, as checked below.
    EXPECT_EQ(number->text(), "9");
    number->setText("2");
    QTest::mouseClick(w->findChild<QPushButton*>("command1"), Qt::LeftButton);
    EXPECT_EQ(number->text(), "");
    std::set<std::string> protocols;
    for (const auto& [key, row] : All<PurchaseVatRecord>("ia")) protocols.insert(row.Protocol);
    // Freeing 2 moves 2 to 3 and 3 to 4, while 1 lies below it and stays.
    EXPECT_EQ(protocols, (std::set<std::string>{"00001", "00003", "00004"}));
}

TEST_F(PurchaseWindowsTest, LeavingAFreeProtocolWarnsWhenTheRegisterIsPrintedForThatMonth)
{
    CounterRecord printed;
    // The month up to which the register is printed. TypeHeader uses a date in March, so the month
    // typed is already covered.
    printed.Text = "03";
    ASSERT_EQ(VmxPut(HandlePr, "regia1", printed, VmxMode::Store), VmxStat::Ok);
    auto* w = OpenFromMenu<MCFAW>("b4", "MCFAW");
    ASSERT_NE(w, nullptr);
    TypeHeader(w, "4", "F1", "ABC FORNITURE");
    // Protocol 4 itself is free, so the message is the warning and not a refusal. It is still the
    // last one after the number and the supplier have been typed.
    EXPECT_EQ(messages->Last().text, QString::fromUtf8("Il registro iva acquisti è stato stampato al mese di Marzo"));
    EXPECT_EQ(messages->Last().title, "ATTENZIONE");
}

TEST_F(PurchaseWindowsTest, RevisionOfAnInvoiceWithAPaidDueDateIsRefused)
{
    PurchaseOutcome reg;
    ASSERT_NO_FATAL_FAILURE(RegisterInvoiceWithPaidDueDate(reg));
    const auto sf = All<SupplierDueDateRecord>("sf");  // the paid due date
    const auto before = All<PurchaseVatRecord>("ia");

    const RevisionRequest revised{reg.registrationId};
    auto* w = new MCFA2;
    // The window opens in spite of the paid due date and says so; the refusal is then repeated on
    // each way of changing the registration.
    w->reviseRegistration(revised);
    w->show();
    EXPECT_EQ(messages->Last().text, PaidDueDateMessage());  // said at once
    QTest::mouseClick(w->registerButton(), Qt::LeftButton);
    EXPECT_EQ(messages->Last().text, PaidDueDateMessage());
    // The question about deleting is answered "SI", so the attempt goes on to the paid due date
    // and is not stopped by the answer.
    messages->Answer(MsgYes);
    QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(messages->Last().text, PaidDueDateMessage());
    EXPECT_EQ(All<PurchaseVatRecord>("ia"), before);
    EXPECT_EQ(All<SupplierDueDateRecord>("sf"), sf);
    delete w;
}

// The header reads line by line in its tab order: the protocol stands beside
// the registration date, so Tab never goes down and back up.
TEST_F(PurchaseWindowsTest, ProtocolStandsBesideTheRegistrationDateAndTabFollowsTheLines)
{
    // The three entry windows are driven through their common base, so one set of checks covers
    // their shared header.
    const struct {
        const char* key;
        const char* name;
    } windows[] = {{"b3", "MCFA"}, {"b4", "MCFAW"}, {"b7", "MCCA"}};
    for (const auto& k : windows) {
        SCOPED_TRACE(k.name);
        auto* w = OpenFromMenu<PurchaseEntryForm>(k.key, k.name);
        ASSERT_NE(w, nullptr);
        // Tab moves the focus reliably only in an active window, and the main window is the one to
        // activate here.
        testsupport::SetActiveWindow(main);
        QCoreApplication::processEvents();
        // Positions are taken relative to the form, so fields lying in different containers can be
        // compared.
        auto top = [w](const QWidget* field) { return field->mapTo(w, QPoint(0, 0)); };
        DateField* date = w->registrationDateField();
        EXPECT_EQ(top(w->protocolField()).y(), top(date).y());
        // The last pixel column of the date is its left edge plus its width minus 1, so the
        // protocol has to start beyond it.
        EXPECT_GT(top(w->protocolField()).x(), top(date).x() + date->width() - 1);
        EXPECT_GT(top(w->numberField()).y(), top(w->protocolField()).y());
        EXPECT_EQ(top(w->documentDateField()).y(), top(w->numberField()).y());
        EXPECT_GT(top(w->partyField()).y(), top(w->numberField()).y());

        // Through the keyboard from the registration date.
        date->setFocus();
        QCoreApplication::processEvents();
        date->setValue(QStringLiteral("12/03/2024"));
        const std::vector<QWidget*> expected = {w->protocolField(), w->numberField(), w->documentDateField(),
                                                w->partyField()};
        QWidget* previous = date;
        for (QWidget* next : expected) {
            // The key goes to whatever has the focus, so the chain is followed as the form really
            // leads it. A wrong step stops the test at once, since the later ones would start from
            // the wrong field.
            QTest::keyClick(w->focusWidget(), Qt::Key_Tab);
            QCoreApplication::processEvents();
            ASSERT_EQ(w->focusWidget(), next) << next->objectName().toStdString();
            // Equal is allowed, because the number and the document date share a line.
            EXPECT_GE(top(next).y(), top(previous).y()) << next->objectName().toStdString();
            previous = next;
        }
        // Tab passes through the protocol with its proposal, which must not bring up a message.
        EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
        w->close();
        QCoreApplication::processEvents();
    }
}

// The protocol left for "&Annulla": the window closes without the warning.
TEST_F(PurchaseWindowsTest, AnnullaClosesWithoutTheProtocolWarning)
{
    // The same printed month as in the warning test, so leaving the protocol for another field
    // would bring the warning.
    CounterRecord printed;
    printed.Text = "03";
    ASSERT_EQ(VmxPut(HandlePr, "regia1", printed, VmxMode::Store), VmxStat::Ok);
    QPointer<MCFA> w = OpenFromMenu<MCFA>("b3", "MCFA");
    ASSERT_NE(w, nullptr);
    w->activateWindow();
    // Without an active window the click would not move the focus as it does for an operator, and
    // the test could pass without trying anything.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->registrationDateField()->setValue(QStringLiteral("15/03/2024"));
    w->protocolField()->setFocus(Qt::TabFocusReason);
    messages->Clear();
    // The click takes the focus from the protocol field before the button acts. The check on
    // leaving has to notice where the focus is going and keep quiet.
    QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(w.isNull() || !w->isVisible());
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
}

// A registration refused for the missing protocol sends the operator back to
// the protocol field with the number proposed again from counter "prot1",
// however "&Registra" was reached: a click with the window active, a
// registration while the emptied protocol field keeps the focus (as a
// shortcut leaves it), or one whose refusal finds the window not active
// (the message box just closed).
TEST_F(PurchaseWindowsTest, MissingProtocolIsProposedAgainAfterTheRefusal)
{
    // The ways differ in where the focus is when the refusal comes. Entering the protocol field
    // normally makes the proposal, but in the last two cases no such event can be relied on.
    enum class Path { Click, FocusStaysInTheField, WindowInactive };
    const struct {
        const char* name;
        Path path;
        const char* emptied;  // what the protocol holds when "&Registra" is pressed
    } cases[] = {{"click", Path::Click, ""},
                 {"click, protocol 0", Path::Click, "0"},
                 {"protocol keeps the focus", Path::FocusStaysInTheField, ""},
                 {"window not active", Path::WindowInactive, ""}};
    SetCounter("prot1", 41);
    // Counts the invoices stored so far. Each case ends by registering one, so the proposals run
    // 42, 43, 44, 45.
    std::size_t registered = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString proposed = QString::number(42 + registered);
        QPointer<MCFA> w = OpenFromMenu<MCFA>("b3", "MCFA");
        ASSERT_NE(w, nullptr);
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        TypeHeader(w, nullptr, "FT 9", "ROSSETTI SPA");
        TypeRow(w, 0, "SPESE VARIE", "100,00", "22");
        ASSERT_EQ(w->protocolField()->text(), proposed);
        messages->Clear();
        switch (c.path) {
        case Path::Click:
            // A 0 is treated like an empty field: the same refusal and the same new proposal.
            w->protocolField()->setText(QString::fromUtf8(c.emptied));
            QTest::mouseClick(w->registerButton(), Qt::LeftButton);
            break;
        case Path::FocusStaysInTheField:
            w->protocolField()->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            ASSERT_TRUE(w->protocolField()->hasFocus());
            // Emptied while it holds the focus, then registered by a direct call. The field is
            // neither left nor entered, so the refusal itself has to bring the number back.
            w->protocolField()->clear();
            w->registerEntry();
            break;
        case Path::WindowInactive:
            w->protocolField()->setText(QString::fromUtf8(c.emptied));
            w->registerButton()->setFocus(Qt::TabFocusReason);
            // With no active window, giving the field the focus only records it and sends no focus
            // event. The proposal must not depend on that event.
            testsupport::SetActiveWindow(nullptr);
            QCoreApplication::processEvents();
            ASSERT_FALSE(w->isActiveWindow());
            w->registerEntry();
            break;
        }
        // Exactly one message: sending the focus back must not add one from the protocol check.
        ASSERT_EQ(messages->Texts(), QStringList{"NON E' STATO INSERITO IL NUMERO DI PROTOCOLLO"});
        EXPECT_EQ(w->protocolField()->text(), proposed);
        EXPECT_EQ(w->focusWidget(), w->protocolField());
        EXPECT_EQ(All<PurchaseVatRecord>("ia").size(), registered);

        // Registered under the number proposed again.
        messages->Clear();
        // Registered straight away, with nothing retyped, so the refusal must have kept the
        // supplier and the row as well.
        EXPECT_TRUE(w->registerEntry()) << messages->Texts().join(" | ").toStdString();
        const auto ia = All<PurchaseVatRecord>("ia");
        // The count goes up here, ready for the proposal of the next case.
        ASSERT_EQ(ia.size(), ++registered);
        EXPECT_EQ(QString::fromStdString(ia.back().second.Protocol).toInt(), proposed.toInt());
        w->close();
        // Deferred deletions are asked for by name, since processEvents need not run them. The
        // next case then opens a fresh window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull());
    }
}

// "Registra" while another workstation is in the middle of its commit of
// the purchase VAT register: one "Annulla" of the wait ends the
// registration with nothing stored and nothing more said (no "non è stata
// eseguita"), the invoice as typed; the other gone, it is registered once.
TEST_F(PurchaseWindowsTest, OneAnnullaOfTheEnginesWaitSaysNothingMoreAndKeepsTheInvoice)
{
    // Puts the lock wait hooks in place for this test; they last as long as this object.
    const LockWaitHookScope lockWaits;
    auto* w = OpenFromMenu<MCFA>("b3", "MCFA");
    ASSERT_NE(w, nullptr);
    TypeHeader(w, nullptr, "FT 2024/77", "ROSSETTI SPA");
    TypeRow(w, 0, "SPESE VARIE", "100,00", "22");
    // Checked before the wait, so any message found later comes from the registration.
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();

    // The "ia" archive is held from outside this process, so the registration has to wait for it.
    auto other = testsupport::HoldArchiveElsewhere("ia");
    // The click returns once the wait has been given up, and 1 means a single "Annulla" was
    // enough. A second wait, for instance on a retry, would raise the count.
    EXPECT_EQ(testsupport::ClickAndAnnullaOnce(w->registerButton()), 1);
    EXPECT_EQ(ShownLockWaitWindow(), nullptr);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(w->partyField()->text(), "ROSSETTI SPA");
    EXPECT_EQ(w->numberField()->text(), "FT 2024/77");
    EXPECT_EQ(w->totalField()->text(), "122,00");
    // The lock is let go and the other process has ended cleanly before the archives are read, so
    // the counts below are not taken in the middle of its work.
    testsupport::LetTheLockGo();
    EXPECT_EQ(testsupport::ExitCode(other.Wait(std::chrono::seconds(30))), 0);
    EXPECT_TRUE(All<PurchaseVatRecord>("ia").empty());
    // The typed rows are checked too: the cancelled registration must not leave them behind
    // without their VAT rows.
    EXPECT_TRUE(All<EntryRowRecord>("tt").empty());

    QTest::mouseClick(w->registerButton(), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    // One row and not two: the cancelled attempt left nothing that the second click could complete
    // or repeat.
    EXPECT_EQ(All<PurchaseVatRecord>("ia").size(), 1u);
}
