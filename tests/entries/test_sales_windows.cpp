// The sales windows driven through their controls: opened from the menu
// keys, typed, registered; a revision loaded, changed and registered again,
// or closed, or deleted.
#include "entries/SalesRegistration.h"
#include "entries/SalesWindows.h"
#include "entry_form_fixture.h"
#include "entries_fixture.h"

#include "common/EntryWidgets.h"
#include "common/Messages.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

void RegisterEntriesSalesWindows();

namespace {

class SalesWindowsTest : public EntryFormDriving<EntriesTest> {
protected:
    void SetUp() override
    {
        EntriesTest::SetUp();
        ReadBufferParam.AutoCompleteNames = 0;
        Dispatcher::ClearRegistrations();
        main = new MDIForm1(false);
        main->show();
        RegisterEntriesSalesWindows();
    }
    void TearDown() override
    {
        EntriesTest::TearDown();
        delete main.data();
        Dispatcher::ClearRegistrations();
    }

    static void TypeHeader(EntryForm* w, const char* number, const char* customer)
    {
        w->registrationDateField()->setValue(QStringLiteral("15/03/2024"));
        Leave(w->registrationDateField());
        Type(w->numberField(), QString::fromUtf8(number));
        Type(w->partyField(), QString::fromUtf8(customer));
    }

    QPointer<MDIForm1> main;
};

TEST_F(SalesWindowsTest, InvoiceTypedFromTheMenuWindowIsRegisteredAndTheWindowEmptied)
{
    auto* w = OpenFromMenu<mcfv>("b1", "mcfv");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Registrazione fattura vendita");
    EXPECT_EQ(w->cancelButton()->text(), "&Annulla");

    TypeHeader(w, "7", "VERDI LUIGI");
    // Letters are swallowed by the number field with a beep.
    QTest::keyClicks(w->numberField(), "x");
    EXPECT_EQ(w->numberField()->text(), "7");
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(w->documentDateField()->value(), "15/03/2024");  // taken from the registration date

    TypeRow(w, 0, "VENDITE MERCI", "100,00", "22");
    EXPECT_EQ(w->vatField(0)->text(), "22,00");
    TypeRow(w, 1, "PRESTAZIONI SERVIZI", "2,85", "10");
    EXPECT_EQ(w->vatField(1)->text(), "0,29");
    EXPECT_EQ(w->totalField()->text(), "125,14");

    QTest::mouseClick(w->registerButton(), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();

    const auto iv = All<SalesVatRecord>("iv");
    ASSERT_EQ(iv.size(), 2u);
    EXPECT_EQ(iv[0].second.CustomerCode, "00062");
    EXPECT_EQ(iv[0].second.InvoiceNumber, "00007");
    EXPECT_EQ(iv[1].second.VatAmount, 0.29);
    EXPECT_EQ(iv[1].second.CounterAccount, "00122");
    const auto tt = All<EntryRowRecord>("tt");
    ASSERT_EQ(tt.size(), 2u);
    EXPECT_EQ(tt[1].second.TaxableText, "2,85");
    EXPECT_EQ(tt[1].second.VatAmountText, "0,29");

    // Emptied for the next invoice; the registration date stays.
    EXPECT_EQ(w->numberField()->text(), "");
    EXPECT_EQ(w->partyField()->text(), "");
    EXPECT_EQ(w->accountField(0)->text(), "");
    EXPECT_EQ(w->totalField()->text(), "");
    EXPECT_EQ(w->registrationDateField()->value(), "15/03/2024");

    // The next invoice of the customer starts from the first row of this one.
    Type(w->partyField(), QStringLiteral("VERDI LUIGI"));
    EXPECT_EQ(w->accountField(0)->text(), "VENDITE MERCI");
    EXPECT_EQ(w->vatCodeField(0)->text(), "22");

    // The same number again: refused when the field is left.
    Type(w->numberField(), QStringLiteral("7"));
    EXPECT_EQ(messages->Last().text, "Fattura già registrata");
    EXPECT_EQ(messages->Last().title, "Errore");
}

TEST_F(SalesWindowsTest, RefusedFieldsAreEnteredAgainWhenTheMessageWindowGivesTheActivationBack)
{
    auto* w = OpenFromMenu<mcfv>("b1", "mcfv");
    ASSERT_NE(w, nullptr);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // On the desktop the message window takes the activation while it is up:
    // the refused field gets its focus back only when the entry window is
    // activated again, after the check has sent the focus there.
    const MessagesTakeTheActivation activating;
    auto backInTheWindow = [&] {
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    };

    DateField* date = w->registrationDateField();
    date->setFocus();
    date->setValue(QStringLiteral("31/02/2024"));
    w->numberField()->setFocus();
    EXPECT_EQ(messages->Last().text, "La data inserita non è valida");
    backInTheWindow();
    EXPECT_EQ(QApplication::focusWidget(), date);
    // The day and month typed again go over the mask, not into the year.
    EXPECT_EQ(date->value(), "__/__/2024");
    QTest::keyClicks(date, "2802");
    EXPECT_EQ(date->value(), "28/02/2024");

    // The document date: refused, it comes back as the mask too.
    DateField* documentDate = w->documentDateField();
    documentDate->setFocus();
    documentDate->setValue(QStringLiteral("32/01/2024"));
    w->partyField()->setFocus();
    EXPECT_EQ(messages->Last().text, "La data inserita non è valida");
    backInTheWindow();
    EXPECT_EQ(QApplication::focusWidget(), documentDate);
    EXPECT_EQ(documentDate->value(), "__/__/2024");

    // A number already registered: it comes back selected, so that the next
    // number typed replaces it.
    SalesVatRecord taken;
    taken.InvoiceNumber = "00007";
    taken.RegistrationId = "00000001";
    ASSERT_EQ(WriteRecord("iv", " 1", taken), VmxStat::Ok);
    QLineEdit* number = w->numberField();
    number->setFocus();
    number->setText(QStringLiteral("7"));
    documentDate->setFocus();
    EXPECT_EQ(messages->Last().text, "Fattura già registrata");
    backInTheWindow();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), number);
    EXPECT_EQ(number->selectedText(), "7");
    QTest::keyClicks(number, "8");
    EXPECT_EQ(number->text(), "8");

}

TEST_F(SalesWindowsTest, FieldChecksOfTheRows)
{
    auto* w = OpenFromMenu<mcfv>("b1", "mcfv");
    ASSERT_NE(w, nullptr);
    Type(w->taxableField(0), QStringLiteral("100,00"));
    Type(w->vatCodeField(0), QStringLiteral("99"));  // non-deductible
    EXPECT_EQ(beeps, 1);
    Type(w->vatCodeField(0), QStringLiteral("0"));
    EXPECT_EQ(messages->Last().text, "Esente art.10");
    EXPECT_EQ(messages->Last().title, "CODICE IVA");
    EXPECT_EQ(w->vatField(0)->text(), "");
    Type(w->accountField(0), QStringLiteral("BIANCHI SPA"));  // a customer, not an account
    EXPECT_EQ(beeps, 2);
    Type(w->partyField(), QStringLiteral("VENDITE MERCI"));  // an account, not a customer
    EXPECT_EQ(beeps, 3);
    // With the parameter on, names complete by the kind of the field.
    ReadBufferParam.AutoCompleteNames = 1;
    w->accountField(1)->setFocus();
    QTest::keyClicks(w->accountField(1), "ven");
    EXPECT_EQ(w->accountField(1)->text(), "VENDITE MERCI");
    EXPECT_EQ(w->accountField(1)->selectedText(), "DITE MERCI");
    w->accountField(2)->setFocus();
    QTest::keyClicks(w->accountField(2), "BIA");  // a customer's name is not proposed here
    EXPECT_EQ(w->accountField(2)->text(), "BIA");
    w->partyField()->clear();
    w->partyField()->setFocus();
    QTest::keyClicks(w->partyField(), "BIA");
    EXPECT_EQ(w->partyField()->text(), "BIANCHI SPA");
    // The VAT field is locked until double-clicked.
    EXPECT_TRUE(w->vatField(0)->isReadOnly());
    QTest::mouseDClick(w->vatField(0), Qt::LeftButton);
    EXPECT_FALSE(w->vatField(0)->isReadOnly());
}

// A VAT code typed in lower case is the table's code: taken without a beep,
// shown and stored as the table spells it.
TEST_F(SalesWindowsTest, VatCodesTypedInAnyCaseAreTheTablesCodes)
{
    AddVat("E", 0, 0, "Escluso art.15");
    AddVat("Rd", 10, 0, "Ridotta 10%");
    auto* w = OpenFromMenu<mcfv>("b1", "mcfv");
    ASSERT_NE(w, nullptr);
    TypeHeader(w, "8", "VERDI LUIGI");
    TypeRow(w, 0, "VENDITE MERCI", "100,00", "rd");
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(w->vatCodeField(0)->text(), "Rd");
    EXPECT_EQ(w->vatField(0)->text(), "10,00");
    TypeRow(w, 1, "PRESTAZIONI SERVIZI", "50,00", "e");
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(w->vatCodeField(1)->text(), "E");
    EXPECT_EQ(messages->Last().text, "Escluso art.15");
    EXPECT_EQ(w->totalField()->text(), "160,00");
    Type(w->vatCodeField(2), QStringLiteral("q"));  // no such code, in any case
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(w->vatCodeField(2)->text(), "q");
    Type(w->vatCodeField(2), QString());

    messages->Clear();
    QTest::mouseClick(w->registerButton(), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    const auto iv = All<SalesVatRecord>("iv");
    ASSERT_EQ(iv.size(), 2u);
    EXPECT_EQ(iv[0].second.VatCode, "Rd");
    EXPECT_EQ(iv[1].second.VatCode, "E");
    const auto tt = All<EntryRowRecord>("tt");
    ASSERT_EQ(tt.size(), 2u);
    EXPECT_EQ(tt[0].second.VatCodeText, "Rd");
    EXPECT_EQ(tt[1].second.VatCodeText, "E");
    Type(w->partyField(), QStringLiteral("VERDI LUIGI"));
    EXPECT_EQ(w->vatCodeField(0)->text(), "Rd");  // remembered as the table spells it
}

// The registration function alone stores the table's code whatever the case
// typed.
TEST_F(SalesWindowsTest, SalesRegistrationStoresTheTablesCode)
{
    AddVat("Rd", 10, 0, "Ridotta 10%");
    auto* w = OpenFromMenu<mcfv>("b1", "mcfv");
    ASSERT_NE(w, nullptr);
    TypeHeader(w, "9", "VERDI LUIGI");
    Type(w->accountField(0), QStringLiteral("VENDITE MERCI"));
    Type(w->taxableField(0), QStringLiteral("100,00"));
    // Typed without leaving the field: the window has not put the table's
    // spelling in it.
    w->vatCodeField(0)->setText(QStringLiteral("RD"));
    Type(w->vatField(0), QStringLiteral("10,00"));
    QTest::mouseClick(w->registerButton(), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    const auto iv = All<SalesVatRecord>("iv");
    ASSERT_EQ(iv.size(), 1u);
    EXPECT_EQ(iv[0].second.VatCode, "Rd");
    EXPECT_EQ(All<EntryRowRecord>("tt").at(0).second.VatCodeText, "Rd");
}

TEST_F(SalesWindowsTest, CreditNoteWindowStoresTheMarkAndUnticksIt)
{
    auto* w = OpenFromMenu<mccv>("b6", "mccv");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Registrazione nota credito cliente");
    TypeHeader(w, "3", "ROSSI MARIO SRL");
    EXPECT_EQ(w->accountField(0)->text(), "");  // no last-used row here
    TypeRow(w, 0, "VENDITE MERCI", "100,00", "22");
    w->earlierYearBox()->setChecked(true);
    QTest::mouseClick(w->registerButton(), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    const auto iv = All<SalesVatRecord>("iv");
    ASSERT_EQ(iv.size(), 1u);
    EXPECT_EQ(iv[0].second.Taxable, -100);
    EXPECT_EQ(iv[0].second.VatAmount, -22);
    EXPECT_EQ(iv[0].second.EarlierYearFlag, "1");
    EXPECT_FALSE(w->earlierYearBox()->isChecked());
}

TEST_F(SalesWindowsTest, InvoiceWithoutAccountsWindowKeepsItsTotalFromTheRows)
{
    auto* w = OpenFromMenu<mcfvw>("b2", "mcfvw");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->accountField(0), nullptr);
    TypeHeader(w, "8", "BIANCHI SPA");
    TypeRow(w, 0, "", "100,00", "22");
    TypeRow(w, 2, "", "50,00", "10");
    EXPECT_EQ(w->totalField()->text(), "177,00");
    EXPECT_TRUE(w->totalField()->isReadOnly());
    // A row's code changed to one of rate 0: its VAT is emptied and the
    // total follows the rows, not keeping the VAT of the code before (an
    // invoice the operator could not balance: the total takes no keys).
    Type(w->vatCodeField(0), QStringLiteral("0"));
    EXPECT_EQ(messages->Last().text, "Esente art.10");
    EXPECT_EQ(w->vatField(0)->text(), "");
    EXPECT_EQ(w->totalField()->text(), "155,00");
    messages->Clear();
    QTest::mouseClick(w->registerButton(), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(All<SalesVatRecord>("iv").size(), 2u);
    EXPECT_EQ(All<EntryRowRecord>("tt").size(), 2u);
    EXPECT_EQ(All<CustomerDueDateRecord>("sd").size(), 1u);
}

class SalesRevisionWindowTest : public SalesWindowsTest {
protected:
    // One invoice registered through the entry window; its id.
    QString RegisterInvoice()
    {
        auto* w = OpenFromMenu<mcfv>("b1", "mcfv");
        TypeHeader(w, "21", "ROSSI MARIO SRL");
        w->documentDateField()->setValue(QStringLiteral("10/03/2024"));
        TypeRow(w, 0, "VENDITE MERCI", "100,00", "22");
        TypeRow(w, 3, "PRESTAZIONI SERVIZI", "10,00", "22");
        QTest::mouseClick(w->registerButton(), Qt::LeftButton);
        w->close();
        const auto iv = All<SalesVatRecord>("iv");
        return iv.empty() ? QString() : QString::fromStdString(iv[0].second.RegistrationId);
    }
};

TEST_F(SalesRevisionWindowTest, LoadChangeRegister)
{
    const QString id = RegisterInvoice();
    ASSERT_FALSE(id.isEmpty());
    const auto ivBefore = All<SalesVatRecord>("iv");
    const auto sdBefore = All<CustomerDueDateRecord>("sd");
    ASSERT_EQ(sdBefore.size(), 1u);

    const RevisionRequest revised{id};
    QPointer<mcfv2> w = new mcfv2;
    w->reviseRegistration(revised);
    w->show();
    // Loading writes nothing.
    EXPECT_EQ(All<SalesVatRecord>("iv"), ivBefore);
    EXPECT_EQ(All<CustomerDueDateRecord>("sd"), sdBefore);
    EXPECT_EQ(w->windowTitle(), "Revisione fattura vendita");
    EXPECT_EQ(w->cancelButton()->text(), "&Elimina");
    EXPECT_EQ(w->registrationDateField()->value(), "15/03/2024");
    EXPECT_EQ(w->numberField()->text(), "21");
    EXPECT_EQ(w->documentDateField()->value(), "10/03/2024");
    EXPECT_EQ(w->partyField()->text(), "ROSSI MARIO SRL");
    EXPECT_EQ(w->accountField(1)->text(), "PRESTAZIONI SERVIZI");  // rows 0 and 3 come back in 0 and 1
    EXPECT_EQ(w->totalField()->text(), "134,20");

    // Passing through the number keeps the loaded document date; its own
    // number passes.
    Type(w->numberField(), QStringLiteral("21"));
    EXPECT_EQ(w->documentDateField()->value(), "10/03/2024");
    EXPECT_EQ(messages->Count(), 0);

    Type(w->taxableField(0), QStringLiteral("200,00"));
    Type(w->vatCodeField(0), QStringLiteral("22"));
    EXPECT_EQ(w->totalField()->text(), "256,20");
    QTest::mouseClick(w->registerButton(), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.isNull() || !w->isVisible());

    EXPECT_TRUE(ReadSalesRegistrationRows(id).empty());
    const auto iv = All<SalesVatRecord>("iv");
    ASSERT_EQ(iv.size(), 2u);
    EXPECT_NE(QString::fromStdString(iv[0].second.RegistrationId), id);
    EXPECT_EQ(iv[0].second.Taxable, 200);
    EXPECT_EQ(iv[0].second.InvoiceDate, "10/03/2024");
    const auto sd = All<CustomerDueDateRecord>("sd");
    ASSERT_EQ(sd.size(), 1u);
    EXPECT_EQ(sd[0].second.Amount, 256.2);
    delete w.data();
}

TEST_F(SalesRevisionWindowTest, ClosingChangesNothingAndEliminaDeletesAfterTheQuestion)
{
    const QString id = RegisterInvoice();
    ASSERT_FALSE(id.isEmpty());
    const auto ivBefore = All<SalesVatRecord>("iv");
    const auto sdBefore = All<CustomerDueDateRecord>("sd");

    const RevisionRequest revised{id};
    QPointer<mcfv2> w = new mcfv2;
    w->reviseRegistration(revised);
    w->show();
    Type(w->taxableField(0), QStringLiteral("1,00"));
    w->close();
    delete w.data();
    EXPECT_EQ(All<SalesVatRecord>("iv"), ivBefore);
    EXPECT_EQ(All<CustomerDueDateRecord>("sd"), sdBefore);

    w = new mcfv2;
    w->reviseRegistration(revised);
    w->show();
    messages->Answer(MsgNo);
    QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(messages->Last().text, "Eliminare la registrazione?");
    EXPECT_EQ(All<SalesVatRecord>("iv"), ivBefore);
    messages->Answer(MsgYes);
    QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(All<SalesVatRecord>("iv").empty());
    EXPECT_TRUE(All<CustomerDueDateRecord>("sd").empty());
    EXPECT_EQ(All<EntryRowRecord>("tt").size(), 2u);
    delete w.data();
}

TEST_F(SalesRevisionWindowTest, CreditNoteAndInvoiceWithoutAccountsComeBackAsTyped)
{
    auto* note = OpenFromMenu<mccv>("b6", "mccv");
    TypeHeader(note, "3", "ROSSI MARIO SRL");
    TypeRow(note, 0, "VENDITE MERCI", "100,00", "22");
    note->earlierYearBox()->setChecked(true);
    QTest::mouseClick(note->registerButton(), Qt::LeftButton);
    note->close();
    auto* plain = OpenFromMenu<mcfvw>("b2", "mcfvw");
    TypeHeader(plain, "4", "BIANCHI SPA");
    TypeRow(plain, 1, "", "50,00", "10");
    QTest::mouseClick(plain->registerButton(), Qt::LeftButton);
    plain->close();
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    const auto iv = All<SalesVatRecord>("iv");
    ASSERT_EQ(iv.size(), 2u);
    const QString noteId = QString::fromStdString(iv[0].second.RegistrationId);
    const QString plainId = QString::fromStdString(iv[1].second.RegistrationId);

    const RevisionRequest revised3{noteId};
    QPointer<mccv2> n2 = new mccv2;
    n2->reviseRegistration(revised3);
    n2->show();
    EXPECT_EQ(n2->windowTitle(), "Revisione nota credito cliente");
    EXPECT_TRUE(n2->earlierYearBox()->isChecked());
    EXPECT_EQ(n2->taxableField(0)->text(), "100,00");
    EXPECT_EQ(n2->totalField()->text(), "122,00");
    EXPECT_TRUE(n2->totalField()->isReadOnly());
    Type(n2->taxableField(0), QStringLiteral("50,00"));
    Type(n2->vatCodeField(0), QStringLiteral("22"));
    QTest::mouseClick(n2->registerButton(), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    EXPECT_TRUE(ReadSalesRegistrationRows(noteId).empty());
    delete n2.data();

    const RevisionRequest revised4{plainId};
    QPointer<mcfv2w> p2 = new mcfv2w;
    p2->reviseRegistration(revised4);
    p2->show();
    EXPECT_EQ(p2->windowTitle(), "Revisione fattura vendita senza indicazione del conto");
    EXPECT_EQ(p2->taxableField(0)->text(), "50,00");  // row 1 comes back in row 0
    EXPECT_EQ(p2->vatField(0)->text(), "5,00");
    QTest::mouseClick(p2->registerButton(), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    delete p2.data();

    const auto after = All<SalesVatRecord>("iv");
    ASSERT_EQ(after.size(), 2u);
    for (const auto& row : after) {
        EXPECT_NE(QString::fromStdString(row.second.RegistrationId), noteId);
        EXPECT_NE(QString::fromStdString(row.second.RegistrationId), plainId);
    }
    EXPECT_EQ(after[0].second.Taxable, -50);
    EXPECT_EQ(after[0].second.VatAmount, -11);
    EXPECT_EQ(after[0].second.EarlierYearFlag, "1");
    EXPECT_EQ(after[1].second.WithoutAccountFlag, 1);
    EXPECT_EQ(after[1].second.Taxable, 50);
}

TEST_F(SalesWindowsTest, AnInvoiceOfAThousandMillionIsRefusedWithAMessage)
{
    auto* w = OpenFromMenu<mcfv>("b1", "mcfv");
    ASSERT_NE(w, nullptr);
    TypeHeader(w, "7", "VERDI LUIGI");
    TypeRow(w, 0, "VENDITE MERCI", "100", "0");
    // Typing stops at the fields' six whole digits; the registration still
    // refuses an amount its stored fields cannot hold, however it came there.
    w->taxableField(0)->setText(QStringLiteral("1.000.000.000,00"));
    w->totalField()->setText(QStringLiteral("1.000.000.000,00"));
    messages->Clear();  // the exemption note of code "0"

    QTest::mouseClick(w->registerButton(), Qt::LeftButton);
    ASSERT_EQ(messages->Count(), 1) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(messages->Last().text.toStdString(),
              "Importo non valido: l'importo del documento è fuori dall'intervallo da -999.999.999,99 a "
              "999.999.999,99.");
    EXPECT_EQ(messages->Last().title, "Errore");
    EXPECT_TRUE(All<SalesVatRecord>("iv").empty());
    EXPECT_TRUE(All<EntryRowRecord>("tt").empty());
    // What was typed stays to be corrected.
    EXPECT_EQ(w->numberField()->text(), "7");
    EXPECT_EQ(w->partyField()->text(), "VERDI LUIGI");
}

}  // namespace

// "&Annulla" closes the window without a word about the field the operator
// left for it; the check comes only when the focus moves on from the button
// and the window stays.
TEST_F(SalesWindowsTest, AnnullaClosesWithoutCheckingTheFieldLeftForIt)
{
    QPointer<mcfv> w = OpenFromMenu<mcfv>("b1", "mcfv");
    ASSERT_NE(w, nullptr);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    DateField* date = w->registrationDateField();
    date->setFocus(Qt::TabFocusReason);
    date->setValue(QStringLiteral("31/02/2024"));

    // Pressed and let go outside it: the focus goes on, and the check with it.
    w->cancelButton()->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    w->numberField()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(messages->Last().text, "La data inserita non è valida");
    EXPECT_EQ(QApplication::focusWidget(), date);

    messages->Clear();
    date->setFocus(Qt::TabFocusReason);
    date->setValue(QStringLiteral("31/02/2024"));
    QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(w.isNull() || !w->isVisible());
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
}
