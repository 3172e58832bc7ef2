// Registration of customers and suppliers: codes from counter "conto",
// kinds and ledgers, the panel's fields, the refusals, the copy into the next
// year, and the counter and record written together or not at all.
#include "accounts_fixture.h"

#include "accounts/AccountArchive.h"

#include "accounts/CustomerRegistration.h"
#include "accounts/SearchLists.h"
#include "accounts/SupplierRegistration.h"
#include "archive/Counters.h"
#include "shell/Dispatcher.h"
#include "shell/Installation.h"
#include "shell/MainWindow.h"
#include "platform/Rtf.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <optional>

// Declared by hand for the menu test below, which needs the accounts windows registered before it
// can open one through its key.
void RegisterAccountsWindowsA();

namespace {

// Types key by key, as an operator would, so key filters, beeps and completion take part; setText
// would pass them by. The object name must match exactly, upper and lower case included. A missing
// field ends only this helper, and the calling test goes on with its failure recorded.
void Type(QWidget* window, const char* field, const QString& text)
{
    auto* edit = window->findChild<QLineEdit*>(QLatin1String(field));
    ASSERT_NE(edit, nullptr) << field;
    edit->setFocus();
    QTest::keyClicks(edit, text);
}

}  // namespace

using Registration = AccountsTest;

// Fills almost every field of a customer, saves, and compares the stored record field by field.
// Then it checks what the panel keeps for the next customer, and registers a supplier on the same
// counter.
TEST_F(Registration, CustomerThroughTheWindowThenSupplier)
{
    RCLIENTE window;
    window.show();
    AccountPanel* panel = window.panel();
    EXPECT_EQ(window.windowTitle(), "Registrazione cliente");
    EXPECT_EQ(panel->paymentCombo()->currentText(), "Rimessa diretta a vista");
    // The entries start at "0", and the entry's index is what gets stored: index 4, chosen below,
    // becomes PriceList 4.
    EXPECT_EQ(panel->priceListCombo()->count(), 51);
    EXPECT_EQ(panel->priceListCombo()->currentText(), "0");

    // The surrounding blanks are typed on purpose; the stored name must come out without them.
    Type(&window, "Text1", "  NUOVO CLIENTE  ");
    Type(&window, "text3", "Via Roma 1");
    Type(&window, "text4", "20a1b00");  // letters refused with a beep
    // One beep for each refused letter, 'a' and 'b'. The digits around them still make "20100".
    EXPECT_EQ(beeps, 2);
    Type(&window, "text5", "Milano");
    Type(&window, "text6", "mi");
    // The province is compared once the field has been left, and by then it must be in upper case.
    Leave(panel->field("text6"));
    EXPECT_EQ(panel->field("text6")->text(), "MI");
    Type(&window, "TEXT7", "01234567890");
    Type(&window, "text9", "rssmra80a01f205x");
    Leave(panel->field("text9"));
    Type(&window, "Sconto1", "10");
    Type(&window, "sconto2", "+5");
    Type(&window, "sconto3", "-3");
    panel->automaticCheck()->setChecked(true);
    panel->priceListCombo()->setCurrentIndex(4);
    panel->paymentCombo()->setCurrentIndex(panel->paymentCombo()->findText("Bonifico 60 gg"));
    // Chooses the destination before its fields are typed, because text21 and text23 write to
    // whichever element is showing.
    Child<QSpinBox>(&window, "Spin")->setValue(7);
    EXPECT_EQ(Child<QLabel>(&window, "Label30")->text(), "7");
    Type(&window, "text21", "Magazzino nord");
    Type(&window, "text23", "Monza");
    panel->notes()->setPlainText("Cliente puntuale");

    // Asserted rather than expected, since everything below reads the record this save writes.
    ASSERT_TRUE(window.registerAccount());
    // The counter stood at 50, so the new number is 51, padded with zeros to five digits.
    EXPECT_EQ(window.lastCode(), "00051");
    // The code is also left in the shared WorkKey, not only in the window.
    EXPECT_EQ(WorkKey, "00051");
    EXPECT_EQ(Counter("conto"), 51);
    const AccountRecord c = Stored("00051");
    EXPECT_EQ(c.AccountName, "NUOVO CLIENTE");
    EXPECT_EQ(c.AccountKind, "c");
    EXPECT_EQ(c.LedgerCode, "00001");
    // Ledger and code joined without a separator: "00001" followed by "00051".
    EXPECT_EQ(c.LedgerAndCode, "0000100051");
    EXPECT_EQ(c.Nature, "");
    EXPECT_EQ(c.Address, "Via Roma 1");
    EXPECT_EQ(c.PostCode, "20100");
    EXPECT_EQ(c.City, "Milano");
    EXPECT_EQ(c.Province, "MI");
    EXPECT_EQ(c.VatNumber, "01234567890");
    EXPECT_EQ(c.TaxCode, "RSSMRA80A01F205X");
    EXPECT_EQ(c.PaymentCondition, "Bonifico 60 gg");
    EXPECT_EQ(c.PriceList, 4);
    EXPECT_EQ(c.Discount1, 10);
    EXPECT_EQ(c.Discount2, 5);
    EXPECT_EQ(c.Discount3, -3);
    EXPECT_EQ(c.AutoDiscount, 1);
    EXPECT_EQ(c.DestinationName[7], "Magazzino nord");
    EXPECT_EQ(c.DestinationCity[7], "Monza");
    // Looks at both neighbours of element 7 and at the ends of the array, where an index off by
    // one would show.
    for (int i : {0, 1, 6, 8, 30}) EXPECT_EQ(c.DestinationName[i], "") << i;
    EXPECT_TRUE(IsRtf(c.Notes));
    EXPECT_EQ(RtfToPlainText(c.Notes), "Cliente puntuale");
    EXPECT_EQ(c.SpareText1, "");
    EXPECT_EQ(c.SpareAmount1, 0);
    EXPECT_EQ(messages->Count(), 0);

    // Emptied for the next customer; the condition, "Automatico" and the
    // destination number stay, the price list shows nothing.
    EXPECT_EQ(panel->nameField()->text(), "");
    EXPECT_EQ(panel->field("text3")->text(), "");
    EXPECT_EQ(panel->discountField(0)->text(), "");
    EXPECT_EQ(panel->notes()->toPlainText(), "");
    // -1 means no entry is selected, which differs from entry "0". The save below must turn it
    // into price list 0 and not store -1.
    EXPECT_EQ(panel->priceListCombo()->currentIndex(), -1);
    EXPECT_EQ(panel->paymentCombo()->currentText(), "Bonifico 60 gg");
    EXPECT_TRUE(panel->automaticCheck()->isChecked());
    EXPECT_EQ(Child<QLabel>(&window, "Label30")->text(), "7");
    EXPECT_EQ(panel->field("text21")->text(), "");
    EXPECT_EQ(panel->destinationName(7), "");
    EXPECT_EQ(panel->tabs()->currentIndex(), 0);

    // The next customer, saved without touching the price list, gets 0.
    Type(&window, "Text1", "SECONDO CLIENTE");
    ASSERT_TRUE(window.registerAccount());
    EXPECT_EQ(Stored("00052").PriceList, 0);

    // The supplier window opens while the customer window still exists, and carries on with the
    // same counter: 53 after 51 and 52.
    regforn supplier;
    supplier.show();
    EXPECT_EQ(supplier.windowTitle(), "Registrazione fornitore");
    // The supplier's window has no first discount and no "Automatico" box at all, so the record
    // must end up with zeros there.
    EXPECT_EQ(supplier.findChild<QLineEdit*>("Sconto1"), nullptr);
    EXPECT_EQ(supplier.findChild<QCheckBox*>("Check1"), nullptr);
    Type(&supplier, "Text1", "NUOVO FORNITORE");
    supplier.panel()->paymentCombo()->setCurrentIndex(-1);  // none chosen: the default condition
    ASSERT_TRUE(supplier.registerAccount());
    const AccountRecord f = Stored("00053");
    EXPECT_EQ(f.AccountName, "NUOVO FORNITORE");
    EXPECT_EQ(f.AccountKind, "f");
    EXPECT_EQ(f.LedgerCode, "00002");
    EXPECT_EQ(f.LedgerAndCode, "0000200053");
    EXPECT_EQ(f.PaymentCondition, "Rimessa diretta a vista");
    EXPECT_EQ(f.Discount1, 0);
    EXPECT_EQ(f.AutoDiscount, 0);
    EXPECT_EQ(Counter("conto"), 53);
}

// Moving between destinations must keep what was typed in each, and the save must place each text
// in the element of its own number.
TEST_F(Registration, DestinationsFollowTheSpinAndFillTheirOwnElements)
{
    regforn window;
    window.show();
    AccountPanel* panel = window.panel();
    Type(&window, "Text1", "FORNITORE DESTINAZIONI");
    // No destination has been chosen yet. The text ends up in element 1, so a new panel starts
    // there and element 0 stays empty.
    Type(&window, "text21", "Uno");
    panel->showDestination(5);
    Type(&window, "text21", "Cinque");
    Type(&window, "text22", "Via Cinque");
    panel->showDestination(6);
    // An untouched destination shows empty fields, not the texts of the one just left.
    EXPECT_EQ(panel->field("text21")->text(), "");
    panel->showDestination(5);
    EXPECT_EQ(panel->field("text21")->text(), "Cinque");
    EXPECT_EQ(panel->field("text22")->text(), "Via Cinque");
    panel->showDestination(30);
    // Typed last and saved without moving to another destination, so the save itself has to
    // collect the fields on show.
    Type(&window, "text23", "Trenta");
    ASSERT_TRUE(window.registerAccount());
    const AccountRecord r = Stored(window.lastCode());
    EXPECT_EQ(r.DestinationName[1], "Uno");
    EXPECT_EQ(r.DestinationName[5], "Cinque");
    EXPECT_EQ(r.DestinationAddress[5], "Via Cinque");
    EXPECT_EQ(r.DestinationCity[30], "Trenta");
    EXPECT_EQ(r.DestinationName[6], "");
    EXPECT_EQ(r.DestinationName[0], "");
}

// Formats a note through the panel and the font dialog, registers the customer, and reads the
// formatting back from the stored RTF.
TEST_F(Registration, NotesKeepAlignmentFontAndColour)
{
    RCLIENTE window;
    window.show();
    AccountPanel* panel = window.panel();
    panel->notes()->setPlainText("Pagamenti regolari");
    // Alignment and font are applied to the selection, so the whole note is selected first.
    panel->notes()->selectAll();
    panel->alignNote(Qt::AlignHCenter);
    // The driver runs inside the modal dialog, because chooseNoteFont does not return until the
    // dialog closes. Controls are found by their visible texts.
    ScriptedModals modals([](QDialog& dialog) {
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
            if (box->text() == "Grassetto") box->setChecked(true);
        for (QComboBox* combo : dialog.findChildren<QComboBox*>()) {
            // The dialog may hold combo boxes without colours; findText gives -1 there and the box
            // is left alone.
            const int red = combo->findText("Rosso");
            if (red >= 0) combo->setCurrentIndex(red);
        }
        dialog.accept();
    });
    panel->chooseNoteFont();
    EXPECT_EQ(modals.Shown(), QStringList({"CommonDialog1"}));

    // Cancelling the dialog leaves the notes as they are.
    modals.SetDriver([](QDialog& dialog) {
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
            if (box->text() == "Corsivo") box->setChecked(true);
        dialog.reject();
    });
    panel->chooseNoteFont();

    panel->nameField()->setText("CLIENTE CON NOTE");
    ASSERT_TRUE(window.registerAccount());
    QTextDocument doc;
    RtfToDocument(Stored(window.lastCode()).Notes, doc);
    EXPECT_EQ(doc.toPlainText(), "Pagamenti regolari");
    const QTextBlock block = doc.firstBlock();
    // The mask keeps only the horizontal part, so a vertical flag in the stored alignment can't
    // upset the comparison.
    EXPECT_EQ(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // The format covers the whole note, so its first fragment speaks for all of it.
    const QTextCharFormat format = block.begin().fragment().charFormat();
    EXPECT_EQ(format.fontWeight(), QFont::Bold);
    EXPECT_FALSE(format.fontItalic());
    EXPECT_EQ(format.foreground().color(), QColor(255, 0, 0));
}

TEST_F(Registration, DiscountTextsAreWholePercentages)
{
    // A whole number from -99 to +99, with or without its sign; empty (or a
    // lone sign) is 0. A decimal, or anything else, is no discount: the
    // record holds whole numbers and nothing typed is cut off.
    const struct {
        // An empty value stands for a refused text. That keeps a refusal apart from 0, which is
        // what an empty field or a lone sign gives.
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"+5", 5},          {"-10", -10},         {"7", 7},            {"", 0},
        {"-", 0},           {" -7 ", -7},         {"99", 99},          {"-99", -99},
        {"-7,5", std::nullopt}, {"10,5", std::nullopt}, {"12.5", std::nullopt}, {"13.5abc", std::nullopt},
        {"abc", std::nullopt},  {"+0.51", std::nullopt}, {"1e2", std::nullopt},  {"100", std::nullopt},
        {"-100", std::nullopt}, {"32768", std::nullopt}, {"--5", std::nullopt},  {"5-", std::nullopt},
    };
    // Among the rows, "99" passes and "100" doesn't. "32768", one more than 16 bits can hold, must
    // be refused instead of wrapping to a negative number.
    for (const auto& c : cases) {
        const std::optional<std::int16_t> got = DiscountFromText(c.text);
        EXPECT_EQ(got.has_value(), c.value.has_value()) << c.text;
        // Dereferences only when both sides hold a value; a mismatch has already been reported by
        // the line above.
        if (got && c.value) EXPECT_EQ(*got, *c.value) << c.text;
    }
    // The way back always writes the sign and shows 0 as an empty field, so both texts read back
    // as the same number.
    EXPECT_EQ(DiscountToText(5), "+5");
    EXPECT_EQ(DiscountToText(-3), "-3");
    EXPECT_EQ(DiscountToText(0), "");
}

// Typed into the window, the discount keeps every character the operator
// typed; one that is not a whole percentage is refused with a message when
// the customer is registered, and nothing is written.
TEST_F(Registration, DiscountFieldsKeepWhatIsTyped)
{
    RCLIENTE window;
    window.show();
    AccountPanel* panel = window.panel();
    Type(&window, "Text1", "CLIENTE SCONTI");
    Type(&window, "Sconto1", "-7,5");
    Type(&window, "sconto2", "13.5abc");
    Type(&window, "sconto3", "99999");
    EXPECT_EQ(panel->discountField(0)->text(), "-7,5");
    EXPECT_EQ(panel->discountField(1)->text(), "13.5abc");

    EXPECT_FALSE(window.registerAccount());
    // Three fields are wrong but the operator sees a single message.
    EXPECT_EQ(messages->Texts(), QStringList{QString::fromUtf8(kMsgBadDiscount)});
    // The refusal comes before a number is taken, so no code is lost.
    EXPECT_EQ(Counter("conto"), 50);
    EXPECT_EQ(CodeOf("CLIENTE SCONTI"), "");
    EXPECT_EQ(panel->discountField(2)->text(), "99999");  // kept for correcting

    // Corrects the fields in the same window: a refused save must leave it ready for another
    // attempt.
    panel->discountField(0)->setText("-7");
    panel->discountField(1)->setText("+14");
    panel->discountField(2)->setText("2");
    ASSERT_TRUE(window.registerAccount());
    const AccountRecord c = Stored(window.lastCode());
    EXPECT_EQ(c.Discount1, -7);
    EXPECT_EQ(c.Discount2, 14);
    EXPECT_EQ(c.Discount3, 2);
}

// The customer registration from its menu key: "-7,5" typed in the first
// discount is refused with a message, never stored as -7.
TEST_F(Registration, DecimalDiscountRefusedFromTheMenuWindow)
{
    // Registrations outlive a single test, so the list is emptied before and after this one.
    Dispatcher::ClearRegistrations();
    // Created on the heap because it has to be destroyed at a chosen moment, before the
    // registrations are cleared at the end.
    auto* main = new MDIForm1(false);
    main->show();
    RegisterAccountsWindowsA();
    ASSERT_TRUE(Dispatcher::Open("g2"));
    auto* window = qobject_cast<RCLIENTE*>(Dispatcher::Instance("RCLIENTE"));
    ASSERT_NE(window, nullptr);
    QCoreApplication::processEvents();
    // With no widget given, QTest sends the keys to the one that has the focus, so a focus that
    // went astray would show up as text in the wrong field.
    auto keys = [](const QString& text) { QTest::keyClicks(static_cast<QWidget*>(nullptr), text); };
    window->panel()->field("Text1")->setFocus(Qt::MouseFocusReason);
    keys("CLIENTE DECIMALE");
    auto* discount = window->panel()->discountField(0);
    QTest::mouseClick(discount, Qt::LeftButton);
    keys("-7,5");
    // Saves through the button rather than by calling registerAccount, which also covers the
    // button's connection.
    QTest::mouseClick(window->findChild<QPushButton*>("command1"), Qt::LeftButton);
    EXPECT_EQ(messages->Texts(), QStringList{QString::fromUtf8(kMsgBadDiscount)});
    EXPECT_EQ(CodeOf("CLIENTE DECIMALE"), "");
    EXPECT_EQ(discount->text(), "-7,5");
    // The click on the button could take the focus away; after the refusal it must be back in the
    // field to correct.
    EXPECT_TRUE(discount->hasFocus());
    delete main;
    Dispatcher::ClearRegistrations();
    QCoreApplication::processEvents();
}

// A new installation holds "Rimessa diretta a vista": the registration
// windows choose it, and a new customer or supplier carries it.
TEST_F(Registration, InstalledConditionIsTheDefault)
{
    // Removes the fixture's payment conditions first, so the one found below can only come from
    // the new installation.
    ASSERT_TRUE(VmxKill(Name("cpag")) == VmxStat::Ok);
    ASSERT_TRUE(CreateInstallation(DataFolder, QStringLiteral("2099")).ok());
    EXPECT_TRUE(ReadPaymentConditions().contains("Rimessa diretta a vista"));

    RCLIENTE customers;
    customers.show();
    EXPECT_EQ(customers.panel()->paymentCombo()->currentText(), "Rimessa diretta a vista");
    Type(&customers, "Text1", "CLIENTE NUOVO");
    ASSERT_TRUE(customers.registerAccount());
    EXPECT_EQ(Stored(customers.lastCode()).PaymentCondition, "Rimessa diretta a vista");

    regforn suppliers;
    suppliers.show();
    EXPECT_EQ(suppliers.panel()->paymentCombo()->currentText(), "Rimessa diretta a vista");
    suppliers.panel()->paymentCombo()->setCurrentIndex(-1);  // nothing chosen: the default all the same
    Type(&suppliers, "Text1", "FORNITORE NUOVO");
    ASSERT_TRUE(suppliers.registerAccount());
    EXPECT_EQ(Stored(suppliers.lastCode()).PaymentCondition, "Rimessa diretta a vista");
}

// The chart holds accounts of every kind under one series of codes, so a number may already be in
// use when the counter reaches it.
TEST_F(Registration, TakenCodeTakesTheNextNumber)
{
    SetCounter("conto", 140);
    // The counter gives 141, which this 'cc' account holds, so registration must move on to 142
    // and leave the counter there.
    AddAccount("00141", "GIA PRESENTE", "cc", "00110", "c");
    AccountRecord r;
    r.AccountName = "FORNITORE NUOVO";
    QString code;
    ASSERT_EQ(RegisterNewAccount(r, kSupplierKind, &code), AccountSaveResult::Saved);
    EXPECT_EQ(code, "00142");
    EXPECT_EQ(Counter("conto"), 142);
    EXPECT_EQ(Stored("00142").LedgerAndCode, "0000200142");
    // The account that was in the way must not be overwritten.
    EXPECT_EQ(Stored("00141").AccountName, "GIA PRESENTE");
}

// Covers an empty name and a duplicate one, the latter both on leaving the field and at the save.
// The codes and the counter are compared only at the end, over all the attempts together.
TEST_F(Registration, RefusalsShowTheirMessagesAndWriteNothing)
{
    const auto codesBefore = Codes();
    {
        // An empty name, or blanks only, at the save.
        RCLIENTE window;
        window.show();
        for (const char* name : {"", "   "}) {
            // Clears the earlier messages so that the count of 1 belongs to this name alone.
            messages->Clear();
            window.panel()->nameField()->setText(name);
            EXPECT_FALSE(window.registerAccount());
            ASSERT_EQ(messages->Count(), 1) << name;
            EXPECT_EQ(messages->Last().text, "Non è stata inserita la ragione sociale");
            EXPECT_EQ(messages->Last().style, 48);
            EXPECT_EQ(messages->Last().title, "");
        }
    }
    // Leaving the name with the name of any account, of any kind.
    for (const char* name : {"RICAVI", "ROSSI SPESE", "ROSSETTI SPA", "ROSSI MARIO SRL", "AGENTE ZETA", " RICAVI "}) {
        regforn window;
        window.show();
        messages->Clear();
        window.panel()->nameField()->setText(name);
        Leave(window.panel()->nameField());
        ASSERT_EQ(messages->Count(), 1) << name;
        EXPECT_EQ(messages->Last().text, "Già registrato");
        EXPECT_EQ(messages->Last().style, 48);
        EXPECT_EQ(messages->Last().title, "Errore");
        EXPECT_EQ(window.panel()->nameField()->text(), name);  // the text stays
    }
    {
        // The same name again at the save, trimmed: refused, nothing written.
        RCLIENTE window;
        window.show();
        messages->Clear();
        window.panel()->nameField()->setText("  ROSSI MARIO SRL ");
        EXPECT_FALSE(window.registerAccount());
        ASSERT_EQ(messages->Count(), 1);
        EXPECT_EQ(messages->Last().text, "Già registrato");
        // Trimming serves the comparison only; the field keeps the text as it was typed.
        EXPECT_EQ(window.panel()->nameField()->text(), "  ROSSI MARIO SRL ");
    }
    messages->Clear();
    {
        // The opposite case: leaving the field with a free name must stay silent.
        RCLIENTE window;
        window.show();
        window.panel()->nameField()->setText("NOME LIBERO");
        Leave(window.panel()->nameField());
        EXPECT_EQ(messages->Count(), 0);
    }
    EXPECT_EQ(Codes(), codesBefore);
    // Refused attempts must not use up numbers.
    EXPECT_EQ(Counter("conto"), 50);
}

// Registers once without a next-year chart, then three times with one: a plain copy, a name
// already there, and a code already there. Each time this year's record is saved, whatever becomes
// of the copy.
TEST_F(Registration, CopiedIntoTheNextYearWhenItExists)
{
    AccountRecord r;
    r.AccountName = "SOLO QUEST ANNO";
    QString code;
    ASSERT_EQ(RegisterNewAccount(r, kCustomerKind, &code), AccountSaveResult::Saved);
    EXPECT_EQ(messages->Count(), 0);  // no next year: silent

    const QString next = ArchiveFileNameFor("pc", "2025", "AB");
    ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec("pc"), next), VmxStat::Ok);
    VmxHandle h = 0;
    ASSERT_EQ(VmxOpen(EngineName(next), 0, 3, h, ArchivePassword), VmxStat::Ok);
    // Holds the name of the second registration under an unrelated code, so only a check by name
    // can find the clash.
    AccountRecord present = MakeAccount("GIA NEL 2025", "c", "00001", "");
    ASSERT_EQ(VmxPut(h, "00090", present, VmxMode::Insert), VmxStat::Ok);
    // Holds the code the third registration will get: 51 is already used, so the next ones are 52,
    // 53 and 54.
    AccountRecord other = MakeAccount("ALTRO NEL 2025", "c", "00001", "");
    ASSERT_EQ(VmxPut(h, "00054", other, VmxMode::Insert), VmxStat::Ok);
    VmxClose(h);

    AccountRecord a;
    a.AccountName = "ANCHE NEL 2025";
    a.City = "Roma";
    ASSERT_EQ(RegisterNewAccount(a, kCustomerKind, &code), AccountSaveResult::Saved);
    EXPECT_EQ(code, "00052");
    AccountRecord b;
    b.AccountName = "GIA NEL 2025";  // the name is there already
    ASSERT_EQ(RegisterNewAccount(b, kSupplierKind, &code), AccountSaveResult::Saved);
    EXPECT_EQ(code, "00053");
    AccountRecord c;
    c.AccountName = "CODICE OCCUPATO";  // 00054 is taken in 2025
    ASSERT_EQ(RegisterNewAccount(c, kSupplierKind, &code), AccountSaveResult::Saved);
    EXPECT_EQ(code, "00054");
    // A copy that can't be made is skipped without a word; the operator sees an ordinary
    // registration.
    EXPECT_EQ(messages->Count(), 0);

    ASSERT_EQ(VmxOpen(EngineName(next), 0, 3, h, ArchivePassword), VmxStat::Ok);
    // Takes the handle by value, so it must be defined after the file has been opened again. An
    // absent record comes back under a marker name, which the checks below compare.
    auto read = [h](const char* key) {
        AccountRecord x;
        std::string k = key, k2, pk;
        if (VmxGet(h, 0, VmxOp::Find, k, k2, pk, x) != VmxStat::Ok) x.AccountName = "<missing>";
        return x;
    };
    const AccountRecord copied = read("00052");
    // Compares the entire record, so a field left out of the copy would show.
    EXPECT_EQ(copied, Stored("00052"));
    EXPECT_EQ(copied.City, "Roma");
    EXPECT_EQ(read("00051").AccountName, "<missing>");  // registered before the year existed
    // The name in 2025 belongs to a customer and the one registered here to a supplier, so the
    // clash counts across kinds.
    EXPECT_EQ(read("00053").AccountName, "<missing>");
    EXPECT_EQ(read("00054").AccountName, "ALTRO NEL 2025");
    VmxClose(h);
}

// The counter and the new record form one group: when the second write fails, the first must be
// undone.
TEST_F(Registration, FailedInsertLeavesTheCounterUntouched)
{
    // The chart fails the insert (the disk failing under it) after the
    // counter was raised inside the group.
    VmxSetWriteFaultHook([](const std::string& archive, const std::string&) {
        return archive.size() > 2 && archive.compare(archive.size() - 2, 2, "pc") == 0 ? VmxStat::FileBusy
                                                                                      : VmxStat::Ok;
    });
    AccountRecord r;
    r.AccountName = "NON REGISTRABILE";
    EXPECT_EQ(RegisterNewAccount(r, kCustomerKind), AccountSaveResult::Failed);
    // Removes the hook straight after the call, so that later writes no longer fail.
    VmxSetWriteFaultHook({});
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_TRUE(messages->Last().text.contains("1152")) << messages->Last().text.toStdString();
    EXPECT_EQ(Counter("conto"), 50);
    // The counter is free again for the next registration.
    EXPECT_EQ(VmxLock(HandlePr, "conto"), VmxStat::Ok);
    VmxUnlock(HandlePr, "conto");
}
