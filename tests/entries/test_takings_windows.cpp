// The takings, amounts-outside-VAT and intra-EU windows opened from their
// menu keys, a registration typed through their controls, and the revisions:
// loading changes nothing, "Registra" replaces, "Elimina" deletes.
#include "archive/VatRegisterPosting.h"
#include "entries/IntraEuWindow.h"
#include "entries/NonVatWindows.h"
#include "entries/TakingsRegistration.h"
#include "entries/TakingsWindows.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"
#include "takings_fixture.h"
#include "active_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QStyle>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

// Drives real Qt widgets with simulated keys, clicks and focus changes, then reads the archive
// rows back and compares them with what was typed. The fixture builds a shell window and registers
// the openers; each test gets its entry window from a menu key or constructs a revision window on
// an existing registration. Values go in through Type and TypeDate, which end by leaving the
// field, because the checks and the VAT sums run at that moment. Message texts, beeps, counters
// and snapshots come from the base fixture, so a test sets the counters and the message answers
// before the step that uses them.
void RegisterTakingsAndNonVatWindows();
// Called, like the purchase registration below, only by the printed journal test, whose table also
// opens windows of the sales and purchase side.
void RegisterEntriesSalesWindows();
void RegisterPurchaseWindows();

namespace {

// Adds the shell window and the registered menu keys to the archive fixture. Its helpers address
// controls by object name, so renaming a control in a window breaks the tests here and not the
// compilation.
class TakingsWindowsTest : public TakingsTest {
protected:
    void SetUp() override
    {
        TakingsTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so the failure is
        // asked for here; otherwise the windows would be built on an archive that was not
        // prepared.
        if (HasFatalFailure()) return;
        Dispatcher::ClearRegistrations();
        main = new MDIForm1(false);
        main->show();
        RegisterTakingsAndNonVatWindows();
    }
    void TearDown() override
    {
        // The shell goes before the base fixture is torn down, and the pending events run in
        // between, while the archive is still there. After an early return from SetUp the pointer
        // is still null, and deleting null does nothing.
        delete main;
        Dispatcher::ClearRegistrations();
        QCoreApplication::processEvents();
        TakingsTest::TearDown();
    }

    // Opens a window the way the menu does and looks up the instance by its window name, which
    // differs from the key ("b5" gives "mcco"). The checks here do not stop the test, so the
    // result can be null and callers assert on it before use.
    QWidget* OpenKey(const char* key, const char* window)
    {
        EXPECT_TRUE(Dispatcher::IsAvailable(key)) << key;
        EXPECT_TRUE(Dispatcher::Open(key)) << key;
        QWidget* w = Dispatcher::Instance(window);
        EXPECT_NE(w, nullptr) << window;
        return w;
    }

    // A field by name; "controp_3" is row 3 of the control array "controp"
    // (one object name, the row in the property "index").
    template <class T = QLineEdit>
    static T* Field(QWidget* window, const char* name)
    {
        const QString full = QString::fromLatin1(name);
        // The cut is at the last underscore: "importoiva_5" gives base "importoiva" and row 5,
        // while a name without one, such as "text4", goes straight to Child. A control's own name
        // therefore must not contain an underscore if it is to be found through here.
        const int cut = full.lastIndexOf(QLatin1Char('_'));
        if (cut < 0) return Child<T>(window, name);
        const QString base = full.left(cut);
        const int row = full.mid(cut + 1).toInt();
        // All rows of a control array share one object name, so the row's property decides. A
        // control without that property reads as 0 and would match row 0.
        for (T* w : window->findChildren<T*>(base))
            if (w->property("index").toInt() == row) return w;
        ADD_FAILURE() << name;
        return nullptr;
    }

    // Types `text` into a field (replacing it) and leaves it.
    static void Type(QWidget* window, const char* name, const char* text)
    {
        auto* f = Field(window, name);
        // A failed assertion here leaves only this helper, not the test that called it; the test
        // goes on with the field untouched.
        ASSERT_NE(f, nullptr) << name;
        f->setFocus();
        f->clear();
        // Real key events are sent instead of setText, so that whatever the field does on each key
        // also happens. An empty text sends none and leaves the field cleared, which is how a test
        // removes a code.
        QTest::keyClicks(f, QString::fromUtf8(text));
        Leave(f);
    }
    static void TypeDate(QWidget* window, const char* name, const char* date)
    {
        auto* f = Child<DateField>(window, name);
        ASSERT_NE(f, nullptr) << name;
        // The date is set in one go as dd/mm/yyyy rather than typed key by key; leaving the field
        // afterwards is what sets off the window's checks on it.
        f->setValue(QString::fromUtf8(date));
        Leave(f);
    }
    // The field has to exist: the pointer is used without a check.
    static QString Text(QWidget* window, const char* name) { return Field(window, name)->text(); }
    static void Click(QWidget* window, const char* name) { QTest::mouseClick(Child<QPushButton>(window, name), Qt::LeftButton); }

    MDIForm1* main = nullptr;
};

TEST_F(TakingsWindowsTest, TakingsTypedThroughTheWindow)
{
    QWidget* w = OpenKey("b5", "mcco");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Registrazione corrispettivo");
    EXPECT_EQ(Text(w, "text4"), "Corrispettivo");
    // With this box ticked the amount typed includes the VAT and is split when the code is left:
    // 122 at 22 % becomes 122 / 1.22 = 100,00 net and 22,00 VAT.
    EXPECT_TRUE(Child<QCheckBox>(w, "Check1")->isChecked());
    // One counter numbers both the registration and its rows: from 10, the registration takes 11
    // and the two lines take 12 and 13, which are the keys looked up below.
    SetCounter("iv", 10);

    TypeDate(w, "Text1", "15/03/2024");
    Type(w, "controp_0", "VENDITE MERCI");
    Type(w, "imponibile_0", "122");
    Type(w, "codiva_0", "03");
    EXPECT_EQ(Text(w, "imponibile_0"), "100,00");
    EXPECT_EQ(Text(w, "importoiva_0"), "22,00");
    // Leaving the code again does not split the net amount a second time.
    Leave(Field(w, "codiva_0"));
    EXPECT_EQ(Text(w, "imponibile_0"), "100,00");
    EXPECT_EQ(Text(w, "importoiva_0"), "22,00");
    Type(w, "controp_1", "CONTO SENZA MOVIMENTI");
    Type(w, "imponibile_1", "50");
    Type(w, "codiva_1", "0");
    // A code without VAT shows its description in a message and leaves the VAT field empty, not
    // "0,00".
    EXPECT_EQ(messages->Last().text, "Esente art.10");
    EXPECT_EQ(messages->Last().title, "CODICE IVA");
    EXPECT_EQ(Text(w, "importoiva_1"), "");
    // A non-deductible code is refused with a beep.
    const int beepsBefore = beeps;
    Type(w, "codiva_2", "04");
    EXPECT_EQ(beeps, beepsBefore + 1);
    // The refused code is taken out again so that row 2 is empty and "Registra" meets just the two
    // complete lines.
    Field(w, "codiva_2")->clear();

    Click(w, "command1");
    const auto ic = Rows<TakingsVatRecord>();
    // The messages are added to the failure text because a refused registration shows up here as
    // missing rows, and the last message says why.
    ASSERT_EQ(ic.size(), 2u) << messages->Texts().join(" | ").toStdString();
    // Numeric keys are padded on the left with a blank, so the row is " 12" and not "12".
    EXPECT_EQ(ic.at(" 12").Taxable, 100);
    EXPECT_EQ(ic.at(" 12").VatAmount, 22);
    EXPECT_EQ(ic.at(" 12").RegistrationId, "00000011");
    EXPECT_EQ(ic.at(" 13").Taxable, 50);
    EXPECT_EQ(ic.at(" 13").VatRate, " 0");
    const auto tt = Rows<EntryRowRecord>();
    ASSERT_EQ(tt.size(), 2u);
    // The entry row keeps the amounts as the text shown in the window, decimal comma included,
    // while the VAT row holds them as numbers.
    EXPECT_EQ(tt.begin()->second, (EntryRowRecord{"00000011", "VENDITE MERCI", "100,00", "03", "22,00"}));
    // Ready for the next day: lines empty, description kept.
    EXPECT_EQ(Text(w, "controp_0"), "");
    EXPECT_EQ(Text(w, "imponibile_0"), "");
    EXPECT_EQ(Text(w, "text4"), "Corrispettivo");

    // A line with an account and no amount is refused; nothing is written.
    const Snapshot before = Take();
    Type(w, "controp_3", "VENDITE MERCI");
    Click(w, "command1");
    EXPECT_EQ(messages->Last().text, "E' STATO INSERITO IL CONTO MA NON L'IMPONIBILE");
    // The focus must land on the amount of the very row at fault, row 3, although rows 0 to 2 are
    // empty.
    EXPECT_EQ(w->focusWidget(), Field<QWidget>(w, "imponibile_3"));
    EXPECT_TRUE(Take() == before);
}

// "Scorporo Iva": 103,00 typed at W3 (3 %), then the code changed on
// another workstation before "Registra". Refused naming the row, the row's
// next code splits the 103,00 typed, never the net 100,00 the first split
// left: as by hand, 97,17 + 5,83 at 6 %, 99,04 + 3,96 at 4 %.
TEST_F(TakingsWindowsTest, AfterARefusedCodeTheNextCodeSplitsTheAmountTyped)
{
    struct Case {
        const char* what;
        std::function<void()> change;  // the other workstation's save of the table
        const char* refusal;
        const char* next;              // the row's next code
        const char* taxable;
        const char* vat;
    };
    // Each case carries its own expected split of 103: 103 / 1.06 gives 97,17 and 5,83, and 103 /
    // 1.04 gives 99,04 and 3,96. Splitting the net 100,00 by mistake would give 94,34 and 5,66 at
    // 6 %, so the two ways cannot be confused.
    const Case cases[] = {
        {"removed", [] { ASSERT_EQ(VmxDelete(HandleCiva, "W3"), VmxStat::Ok); },
         "Il codice IVA «W3» della riga 1 è stato cancellato su un'altra postazione", "W6", "97,17", "5,83"},
        {"re-rated", [] { AddVat("W3", 4, 0, "Iva 4%"); },
         "L'aliquota del codice IVA «W3» è stata cambiata su un'altra postazione (da 3 a 4): riga 1. "
         "Confermare il codice IVA della riga per ricalcolarne l'IVA, poi registrare di nuovo.",
         "W3", "99,04", "3,96"},
        {"made non-deductible", [] { AddVat("W3", 3, 100, "Iva 3% indetr."); },
         "Il codice iva \"W3\" è di iva indetraibile: non si può usare in questa registrazione", "W6", "97,17",
         "5,83"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stored anew in each round, because the case before has deleted W3 or changed its rate or
        // deductibility.
        AddVat("W3", 3, 0, "Iva 3%");
        AddVat("W6", 6, 0, "Iva 6%");
        QWidget* w = OpenKey("b5", "mcco");
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(Child<QCheckBox>(w, "Check1")->isChecked());
        TypeDate(w, "Text1", "15/03/2024");
        Type(w, "controp_0", "VENDITE MERCI");
        Type(w, "imponibile_0", "103");
        Type(w, "codiva_0", "W3");
        ASSERT_EQ(Text(w, "imponibile_0"), "100,00");
        ASSERT_EQ(Text(w, "importoiva_0"), "3,00");
        // Away from the row: nothing worked out again on the click.
        testsupport::SetActiveWindow(w);
        // A widget reports hasFocus only in the active window, hence the activation just before.
        // With the focus already away from the code, the table change is met by "Registra" itself
        // and not by the code field being left.
        Field(w, "text4")->setFocus();
        QCoreApplication::processEvents();
        ASSERT_TRUE(Field(w, "text4")->hasFocus());
        messages->Clear();

        c.change();
        Click(w, "command1");
        ASSERT_EQ(messages->Count(), 1) << messages->Texts().join(" | ").toStdString();
        EXPECT_EQ(messages->Last().text.toStdString(), c.refusal);
        EXPECT_TRUE(Rows<TakingsVatRecord>().empty());
        // The refusal leaves the split net on screen, so the 103 typed can no longer be read from
        // the field; the window has to have kept it for the next code.
        EXPECT_EQ(Text(w, "imponibile_0"), "100,00");

        Type(w, "codiva_0", c.next);
        EXPECT_EQ(Text(w, "imponibile_0"), c.taxable);
        EXPECT_EQ(Text(w, "importoiva_0"), c.vat);
        // Left again, the split stands.
        Leave(Field(w, "codiva_0"));
        EXPECT_EQ(Text(w, "imponibile_0"), c.taxable);
        EXPECT_EQ(Text(w, "importoiva_0"), c.vat);
        messages->Clear();
        Click(w, "command1");
        const auto ic = Rows<TakingsVatRecord>();
        ASSERT_EQ(ic.size(), 1u) << messages->Texts().join(" | ").toStdString();
        EXPECT_EQ(Euro(c.taxable).ToDouble(), ic.begin()->second.Taxable);
        EXPECT_EQ(Euro(c.vat).ToDouble(), ic.begin()->second.VatAmount);
        // Compared with a tolerance because the two parts are doubles, and a sum such as 97.17 +
        // 5.83 need not be exactly 103 in binary.
        EXPECT_DOUBLE_EQ(ic.begin()->second.Taxable + ic.begin()->second.VatAmount, 103);

        w->close();
        QCoreApplication::processEvents();
        // The close was called directly from the test, not from inside an event, and processEvents
        // alone does not carry out deletions requested that way. They are sent here so that a
        // window waiting for deletion does not live on into the next case.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        VmxHandle ic2 = 0;
        ASSERT_EQ(VmxOpen(testsupport::ArchiveName("ic"), 0, 3, ic2, ArchivePassword), VmxStat::Ok);
        // The rows of this case are removed through a handle of its own, since the next case
        // expects to find no takings rows after its refusal. The keys come from the map read
        // earlier, so deleting does not disturb the loop.
        for (const auto& [key, row] : ic) EXPECT_EQ(VmxDelete(ic2, key), VmxStat::Ok);
        VmxClose(ic2);
        messages->Clear();
    }
}

TEST_F(TakingsWindowsTest, TakingsRevisionLoadChangeRegisterAndDelete)
{
    TakingsEntry e;
    e.date = "15/03/2024";
    e.description = "Incasso";
    e.lines[0].account = "VENDITE MERCI";
    e.lines[0].amountText = "81,97";
    // The amount is given twice, as shown text and as value, and the two must agree. The VAT
    // follows from it: 22 % of 81,97 is 18,03.
    e.lines[0].amount = Euro("81,97");
    e.lines[0].vatCode = "03";
    e.lines[0].vatText = "18,03";
    e.lines[0].vat = Euro("18,03");
    const std::string id = RegisterTakings(e).registrationId;
    ASSERT_FALSE(id.empty());

    // Opening and closing without "Registra" changes nothing.
    const Snapshot before = Take();
    const RevisionRequest revised1{QString::fromStdString(id)};
    {
        auto* w = new mcco2;
        w->reviseRegistration(revised1);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        EXPECT_EQ(w->windowTitle(), "Revisione corrispettivo");
        EXPECT_EQ(Child<QPushButton>(w, "Command2")->text(), "&Elimina");
        EXPECT_EQ(Child<DateField>(w, "Text1")->value(), "15/03/2024");
        EXPECT_EQ(Text(w, "text4"), "Incasso");
        EXPECT_EQ(Text(w, "imponibile_0"), "81,97");
        // The box must start unticked in a revision, because the amount loaded is already net.
        // Split again, 81,97 would become 67,19.
        EXPECT_FALSE(Child<QCheckBox>(w, "Check1")->isChecked());
        EXPECT_TRUE(Take() == before);
        w->close();
    }
    EXPECT_TRUE(Take() == before);

    // Change the amount and register: the old rows go, the new come.
    QPointer<mcco2> w = new mcco2;
    w->reviseRegistration(revised1);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    Type(w, "imponibile_0", "90");
    Type(w, "codiva_0", "03");
    // With the box unticked the 90 is taken as net, so leaving the code works out 90 x 0.22 =
    // 19,80 on top of it.
    EXPECT_EQ(Text(w, "importoiva_0"), "19,80");
    Click(w, "command1");
    // WA_DeleteOnClose deletes the window through a posted event, so the events have to run before
    // the pointer can become null.
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.isNull());
    auto ic = Rows<TakingsVatRecord>();
    ASSERT_EQ(ic.size(), 1u);
    const TakingsVatRecord row = ic.begin()->second;
    // Replacing gives the registration a new number. The old id no longer leads to these rows, so
    // the next revision is opened with the id read from the row.
    EXPECT_NE(row.RegistrationId, id);
    EXPECT_EQ(row.Taxable, 90);
    EXPECT_EQ(row.VatAmount, 19.8);
    EXPECT_EQ(row.Description, "Incasso");

    // "Elimina" asks first; "NO" keeps the registration, "SI" deletes it.
    const RevisionRequest revised2{QString::fromStdString(row.RegistrationId)};
    QPointer<mcco2> del = new mcco2;
    del->reviseRegistration(revised2);
    del->setAttribute(Qt::WA_DeleteOnClose);
    del->show();
    // The answer is set before the click, since the question comes up and is answered while the
    // click is still being handled.
    messages->Answer(MsgNo);
    Click(del, "Command2");
    EXPECT_EQ(messages->Last().text, "Eliminare la registrazione?");
    EXPECT_EQ(Rows<TakingsVatRecord>().size(), 1u);
    messages->Answer(MsgYes);
    Click(del, "Command2");
    QCoreApplication::processEvents();
    EXPECT_TRUE(del.isNull());
    EXPECT_TRUE(Rows<TakingsVatRecord>().empty());
}

// Takings deleted from the revision after a final settlement covering their
// month was recorded: told once the deletion is done, in words that fit a
// deletion (nothing was said).
TEST_F(TakingsWindowsTest, TakingsDeletedInASettledMonthAreTold)
{
    TakingsEntry e;
    e.date = "15/03/2024";
    e.description = "Incasso";
    e.lines[0].account = "VENDITE MERCI";
    e.lines[0].amountText = "81,97";
    e.lines[0].amount = Euro("81,97");
    e.lines[0].vatCode = "03";
    e.lines[0].vatText = "18,03";
    e.lines[0].vat = Euro("18,03");
    const std::string id = RegisterTakings(e).registrationId;
    ASSERT_FALSE(id.empty());
    // The settlement is recorded after the takings, so that registering them is not affected and
    // only the deletion meets a settled month.
    ASSERT_TRUE(RecordSettledMonth(3, 1, 2));

    const RevisionRequest revised{QString::fromStdString(id)};
    QPointer<mcco2> del = new mcco2;
    del->reviseRegistration(revised);
    del->setAttribute(Qt::WA_DeleteOnClose);
    del->show();
    messages->Clear();
    messages->Answer(MsgYes);
    Click(del, "Command2");
    QCoreApplication::processEvents();
    EXPECT_TRUE(del.isNull());
    EXPECT_TRUE(Rows<TakingsVatRecord>().empty());
    // The whole list is compared, not just the last text: first the question, then the notice
    // about the month, and nothing else in between or after.
    EXPECT_EQ(messages->Texts(), (QStringList{"Eliminare la registrazione?",
                                              "La liquidazione definitiva di marzo è già stata registrata: ripeterla "
                                              "per escludere la registrazione eliminata."}));
}

TEST_F(TakingsWindowsTest, AmountOutsideVatAndItsRevision)
{
    QWidget* w = OpenKey("b8", "mcyy");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Registrazione importi non soggetti a registrazione iva");
    EXPECT_TRUE(Child<QRadioButton>(w, "Option1")->isChecked());
    // Here the row and its registration share one number: from 40, both the key " 41" and the id
    // "00000041" come out.
    SetCounter("iv", 40);
    Child<QRadioButton>(w, "Option2")->setChecked(true);
    TypeDate(w, "Text1", "20/05/2024");
    Type(w, "text20", "Bollo");
    Type(w, "text6", "-12,5");

    // Without an account: the question, "NO" writes nothing.
    const Snapshot before = Take();
    messages->Answer(MsgNo);
    Click(w, "command1");
    EXPECT_EQ(messages->Last().text, "Non è stato inserito il conto. Registrare lo stesso?");
    EXPECT_EQ(messages->Last().style, 292);
    EXPECT_TRUE(Take() == before);
    // After "NO" the focus goes to the missing account and the fields keep their contents, which
    // lets the second click below register without typing again.
    EXPECT_EQ(w->focusWidget(), Child<QWidget>(w, "text5"));

    messages->Answer(MsgYes);
    Click(w, "command1");
    const auto iv = Rows<SalesVatRecord>();
    ASSERT_EQ(iv.size(), 1u);
    EXPECT_EQ(iv.at(" 41").NonVatAmount, -12.5);
    EXPECT_EQ(iv.at(" 41").RegistrationId, "00000041");
    EXPECT_EQ(iv.at(" 41").Description, "Bollo");
    EXPECT_EQ(Text(w, "text20"), "");
    EXPECT_EQ(Text(w, "text6"), "");
    // Clearing for the next entry spares the register chosen: Option2 stays, and does not fall
    // back to Option1.
    EXPECT_TRUE(Child<QRadioButton>(w, "Option2")->isChecked());

    // The revision, moved to the takings register with an account.
    const Snapshot registered = Take();
    // Unlike the takings request, this one names the register as well as the id, because an amount
    // outside VAT can stand in the sales, purchase or takings register.
    const RevisionRequest revised{"00000041", NonVatRegister::Sales};
    QPointer<mcyy2> r = new mcyy2;
    r->reviseRegistration(revised);
    r->setAttribute(Qt::WA_DeleteOnClose);
    r->show();
    EXPECT_TRUE(Take() == registered);
    EXPECT_TRUE(Child<QRadioButton>(r, "Option2")->isChecked());
    EXPECT_EQ(Text(r, "text20"), "Bollo");
    EXPECT_EQ(Text(r, "text6"), "-12,50");
    EXPECT_EQ(Child<DateField>(r, "Text1")->value(), "20/05/2024");
    // Choosing another register makes the revision a move: the sales row must go and one takings
    // row must come, with the amount unchanged.
    Child<QRadioButton>(r, "Option3")->setChecked(true);
    Type(r, "text5", "VENDITE MERCI");
    Click(r, "command1");
    QCoreApplication::processEvents();
    EXPECT_TRUE(r.isNull());
    EXPECT_TRUE(Rows<SalesVatRecord>().empty());
    const auto ic = Rows<TakingsVatRecord>();
    ASSERT_EQ(ic.size(), 1u);
    EXPECT_EQ(ic.begin()->second.NonVatAmount, -12.5);
    // The name typed is stored as the account's code, and the date as year, month and day without
    // separators, so 20/05/2024 becomes 20240520.
    EXPECT_EQ(ic.begin()->second.CounterAccount, "00121");
    EXPECT_EQ(ic.begin()->second.RegistrationDateKey, "20240520");
}

TEST_F(TakingsWindowsTest, AmountOutsideVatRefusedDateComesBackAsTheMask)
{
    QWidget* w = OpenKey("b8", "mcyy");
    ASSERT_NE(w, nullptr);
    // QApplication::focusWidget gives a result only while a window of the program is active, so
    // the test waits for the activation before it relies on the focus.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // The message window takes the activation while it is up: the date gets
    // its focus back only when the window is activated again.
    const MessagesTakeTheActivation activating;
    auto* date = Child<DateField>(w, "Text1");
    date->setFocus();
    date->setValue(QStringLiteral("30/02/2024"));
    Child<QWidget>(w, "text20")->setFocus();
    EXPECT_EQ(messages->Last().text, "La data inserita non è valida");
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    EXPECT_EQ(QApplication::focusWidget(), date);
    // Day and month are blanked and the year stays. The intra-EU window behaves differently and
    // keeps a refused date as typed.
    EXPECT_EQ(date->value(), "__/__/2024");
}

TEST_F(TakingsWindowsTest, AmountOutsideVatRevisionClosedOrDeleted)
{
    NonVatEntry e;
    e.reg = NonVatRegister::Purchases;
    e.date = "20/05/2024";
    e.causale = "Bollo";
    e.account = "AFFITTI PASSIVI";
    e.amountText = "2,00";
    e.amount = Currency::FromInt(2);
    const NonVatOutcome registered = RegisterNonVat(e, false);
    ASSERT_TRUE(registered.written);
    const RevisionRequest revised{QString::fromStdString(registered.registrationId), NonVatRegister::Purchases};
    const Snapshot before = Take();

    // Closed from its title bar: nothing changes.
    {
        QPointer<mcyy2> r = new mcyy2;
        r->reviseRegistration(revised);
        r->setAttribute(Qt::WA_DeleteOnClose);
        r->show();
        EXPECT_EQ(Text(r, "text5"), "AFFITTI PASSIVI");
        // Something is changed and not registered, so that the comparison after closing proves the
        // change is dropped and not merely that nothing was edited.
        Type(r, "text6", "99");
        r->close();
    }
    EXPECT_TRUE(Take() == before);

    // "Elimina", confirmed: the row is gone and the window closes.
    QPointer<mcyy2> r = new mcyy2;
    r->reviseRegistration(revised);
    r->setAttribute(Qt::WA_DeleteOnClose);
    r->show();
    messages->Answer(MsgYes);
    Click(r, "Command2");
    QCoreApplication::processEvents();
    EXPECT_TRUE(r.isNull());
    // The question is still the last message: no settlement was recorded in this test, so no
    // notice follows the deletion.
    EXPECT_EQ(messages->Last().text, "Eliminare la registrazione?");
    EXPECT_TRUE(Rows<PurchaseVatRecord>().empty());
}

TEST_F(TakingsWindowsTest, IntraEuVatChangedByHandEntersTheTotalAndTheSalesLine)
{
    QWidget* w = OpenKey("b3y", "MCINTRA");
    ASSERT_NE(w, nullptr);
    Type(w, "imponibile_0", "100");
    Type(w, "codiva_0", "03");
    auto* vat = Field<AmountField>(w, "importoiva_0");
    EXPECT_TRUE(vat->isReadOnly());
    // The VAT is worked out and locked; a double click opens it for correction by hand.
    QTest::mouseDClick(vat, Qt::LeftButton);
    EXPECT_FALSE(vat->isReadOnly());
    Type(w, "importoiva_0", "21,99");
    // The typed 21,99 replaces the computed 22,00 in both sums: the total is 100 + 21,99 = 121,99,
    // and row 5, the sales line, takes the same VAT.
    EXPECT_EQ(Text(w, "text6"), "121,99");
    EXPECT_EQ(Text(w, "importoiva_5"), "21,99");
    // Clearing the code clears the line's VAT and the sums follow.
    Type(w, "codiva_0", "");
    EXPECT_EQ(Text(w, "importoiva_0"), "");
    EXPECT_EQ(Text(w, "text6"), "100,00");
    // A code that is not in the table beeps and keeps the focus.
    const int before = beeps;
    Type(w, "codiva_1", "1");
    EXPECT_EQ(beeps, before + 1);
    // The window's own focusWidget is asked, which remembers the focused child even when the
    // window is not the active one.
    EXPECT_EQ(w->focusWidget(), Field<QWidget>(w, "codiva_1"));
}

TEST_F(TakingsWindowsTest, IntraEuRefusedNumbersKeepWhatWasTyped)
{
    PurchaseVatRecord old;
    // Stored with five digits while the test types a plain "7": the two must be recognised as the
    // same number.
    old.Protocol = "00007";
    old.RegistrationId = "00000001";
    Put<PurchaseVatRecord>(" 1", old);
    QWidget* w = OpenKey("b3y", "MCINTRA");
    ASSERT_NE(w, nullptr);
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    auto* protocol = Field(w, "text7");
    protocol->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), protocol);
    protocol->setText("7");
    // Going on to the next field: refused, the focus comes back, "7" stays.
    Field(w, "text2")->setFocus();
    EXPECT_EQ(messages->Last().text, "Protocollo già registrato");
    EXPECT_EQ(QApplication::focusWidget(), protocol);
    EXPECT_EQ(protocol->text(), "7");
    // A registration date outside the year comes back as typed.
    protocol->setText("8");
    // The protocol is now 8, which is free, so leaving it is accepted and the focus can stay on
    // the date.
    auto* date = Child<DateField>(w, "text1");
    date->setFocus();
    date->setValue("01/01/2023");
    protocol->setFocus();
    EXPECT_EQ(messages->Last().text, "La data inserita non è valida");
    EXPECT_EQ(QApplication::focusWidget(), date);
    EXPECT_EQ(date->value(), "01/01/2023");
}

TEST_F(TakingsWindowsTest, IntraEuPurchaseTypedThroughTheWindow)
{
    // Opened only for its title, and left open while the intra-EU window is used, so the two keys
    // must lead to separate windows.
    QWidget* reverse = OpenKey("b3x", "MCREVERSE");
    ASSERT_NE(reverse, nullptr);
    EXPECT_EQ(reverse->windowTitle(), "Registrazione fattura acquisto reverse charge");
    QWidget* w = OpenKey("b3y", "MCINTRA");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Registrazione fattura acquisto intracomunitaria");
    SetCounter("prot1", 6);
    SetCounter("iv", 200);

    TypeDate(w, "text1", "10/04/2024");
    // Entering the protocol proposes the counter plus one.
    Child<QLineEdit>(w, "text7")->setFocus();
    // setFocus delivers no focus event while the window is not active, so one is sent by hand to
    // set off the proposal.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(Child<QLineEdit>(w, "text7"), &in);
    EXPECT_EQ(Text(w, "text7"), "7");
    Leave(Child<QLineEdit>(w, "text7"));
    Type(w, "text2", "DE-991");
    TypeDate(w, "text3", "05/04/2024");
    Type(w, "text5", "MUELLER GMBH");
    Type(w, "controp_0", "ROSSI SPESE");
    Type(w, "imponibile_0", "100");
    Type(w, "codiva_0", "03");
    Type(w, "controp_1", "AFFITTI PASSIVI");
    Type(w, "imponibile_1", "10,25");
    Type(w, "codiva_1", "03");
    // 22 % of 10,25 is 2,255, rounded up to 2,26. The total is then 100 + 22 + 10,25 + 2,26 =
    // 134,51.
    EXPECT_EQ(Text(w, "importoiva_1"), "2,26");
    EXPECT_EQ(Text(w, "text6"), "134,51");
    EXPECT_EQ(Text(w, "imponibile_5"), "110,25");
    // The sales line adds up the purchase lines, 22,00 + 2,26 = 24,26. Entering its code below
    // must leave that figure, and 22 % of 110,25, which is 24,255, rounds to the same.
    EXPECT_EQ(Text(w, "importoiva_5"), "24,26");
    Type(w, "Text2x", "12");
    Type(w, "Text5x", "ROSSI MARIO SRL");
    Type(w, "codiva_5", "03");
    EXPECT_EQ(Text(w, "importoiva_5"), "24,26");

    Click(w, "command1");
    const auto ia = Rows<PurchaseVatRecord>();
    ASSERT_EQ(ia.size(), 2u) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(ia.at(" 202").Protocol, "00007");
    EXPECT_EQ(ia.at(" 202").SupplierCode, "00073");
    EXPECT_EQ(ia.at(" 203").VatAmount, 2.26);
    const auto iv = Rows<SalesVatRecord>();
    ASSERT_EQ(iv.size(), 1u);
    EXPECT_EQ(iv.at(" 205").InvoiceNumber, "00012");
    EXPECT_EQ(iv.at(" 205").Taxable, 110.25);
    EXPECT_EQ(iv.at(" 205").VatAmount, 24.26);
    EXPECT_EQ(iv.at(" 205").WithoutAccountFlag, 1);
    // The counter moves only as far as the protocol actually registered, from 6 to 7.
    EXPECT_EQ(Counter("prot1"), 7);
    EXPECT_EQ(Rows<SupplierDueDateRecord>().size(), 1u);
    // Cleared for the next invoice.
    EXPECT_EQ(Text(w, "text5"), "");
    EXPECT_EQ(Text(w, "controp_0"), "");
    EXPECT_EQ(Text(w, "Text2x"), "");

    // Leaving the number of an integrated invoice already registered.
    Type(w, "Text2x", "12");
    EXPECT_EQ(messages->Last().text, "Fattura già registrata");
}

// VAT codes typed in lower case in the intra-EU and takings windows are the
// table's codes, shown as the table spells them.
TEST_F(TakingsWindowsTest, VatCodesTypedInLowerCaseAreTheTablesCodes)
{
    // The table's spelling mixes capitals and small letters, so neither "ue" nor "uE" matches it
    // as typed and the text shown can only come from the table.
    AddVat("Ue", 22, 0, "Intra UE");
    QWidget* w = OpenKey("b3y", "MCINTRA");
    ASSERT_NE(w, nullptr);
    Type(w, "imponibile_0", "100");
    Type(w, "codiva_0", "ue");
    EXPECT_EQ(Text(w, "codiva_0"), "Ue");
    EXPECT_EQ(Text(w, "importoiva_0"), "22,00");
    Type(w, "codiva_5", "uE");
    EXPECT_EQ(Text(w, "codiva_5"), "Ue");
    // No beep means that no code was refused on the way.
    EXPECT_EQ(beeps, 0);

    auto* takings = qobject_cast<EntryForm*>(OpenKey("b5", "mcco"));
    ASSERT_NE(takings, nullptr);
    Type(takings, "imponibile_0", "100");
    Type(takings, "codiva_0", "ue");
    EXPECT_EQ(Text(takings, "codiva_0"), "Ue");
    EXPECT_EQ(beeps, 0);
}

// The integrated invoice's customer and the supplier show whole: a name of
// 28 characters typed in "Cliente:" or "Fornitore:" is not cut at the left.
TEST_F(TakingsWindowsTest, IntraEuCustomerAndSupplierNamesShowWhole)
{
    AddAccount("00064", "DISTRIBUZIONE ALIMENTARI SPA", "c", "00001", "", "");
    AddAccount("00074", "INTERNATIONALE WERKZEUGE GMBH", "f", "00002", "", "");
    QWidget* w = OpenKey("b3y", "MCINTRA");
    ASSERT_NE(w, nullptr);
    testsupport::SetActiveWindow(main);
    QCoreApplication::processEvents();
    const struct {
        const char* field;
        const char* label;
        const char* caption;
        const char* name;
    } names[] = {{"Text5x", "Label17", "Cliente:", "DISTRIBUZIONE ALIMENTARI SPA"},
                 {"text5", "Label5", "Fornitore:", "INTERNATIONALE WERKZEUGE GMBH"}};
    for (const auto& n : names) {
        SCOPED_TRACE(n.field);
        const QString name = QString::fromUtf8(n.name);
        // The names have 28 and 29 characters, hence a lower limit and not an exact length.
        ASSERT_GE(name.size(), 28);
        auto* field = Field(w, n.field);
        auto* label = Child<QLabel>(w, n.label);
        ASSERT_NE(field, nullptr);
        field->setFocus();
        // Typed without the Type helper, because the field must not be left yet: the caret has to
        // stand at the end, where a field that is too narrow would scroll.
        QTest::keyClicks(field, name);
        EXPECT_EQ(field->text(), name);
        EXPECT_EQ(field->cursorPosition(), int(name.size()));
        // With the caret at the end the first letter is still in view, where
        // the text begins.
        const int frame = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field);
        const QMargins margins = field->textMargins();
        // A QLineEdit draws its text inside the frame with 2 pixels of its own margin on each
        // side; here that is added once to find where the text begins, and below it is taken off
        // twice for the room available.
        const int textLeft = field->contentsRect().left() + frame + 2 + margins.left();
        // Had the text scrolled, the position at the left edge would be that of a later letter and
        // not 0.
        EXPECT_EQ(field->cursorPositionAt(QPoint(textLeft, field->height() / 2)), 0);
        const int room = field->contentsRect().width() - 2 * frame - 4 - margins.left() - margins.right();
        EXPECT_GE(room, field->fontMetrics().horizontalAdvance(name));
        EXPECT_EQ(label->text(), QString::fromUtf8(n.caption));
        EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()));
        // The label stands just left of its field, on its line.
        const QRect labelBox(label->mapTo(w, QPoint(0, 0)), label->size());
        // Both boxes are mapped to the window, so they can be compared even if label and field
        // have different parents.
        const QRect fieldBox(field->mapTo(w, QPoint(0, 0)), field->size());
        EXPECT_LE(labelBox.right(), fieldBox.left());
        EXPECT_LT(fieldBox.left() - labelBox.right(), 40);
        EXPECT_TRUE(labelBox.center().y() > fieldBox.top() && labelBox.center().y() < fieldBox.bottom());
        QTest::keyClick(field, Qt::Key_Tab);
        EXPECT_EQ(field->text(), name);
    }
}

}  // namespace

TEST_F(TakingsWindowsTest, LeavingTheDateWarnsOfThePrintedJournalOnThePurchaseAndTakingsSide)
{
    // The keys used in the other tests need only the fixture's registration; this table also opens
    // the remaining purchase windows and the sales side.
    RegisterEntriesSalesWindows();
    RegisterPurchaseWindows();
    CounterRecord journal;
    // The printed date is kept as text, year first, and the warning shows it turned round:
    // 20240331 reads 31/03/2024.
    journal.Text = "20240331";
    ASSERT_EQ(VmxPut(HandlePr, "giornale", journal, VmxMode::Store), VmxStat::Ok);
    const QString warning = QString::fromUtf8("Il giornale di contabilità è stato stampato al 31/03/2024");
    struct Case {
        const char* key;
        const char* window;
        // Object names are matched with their case, and the windows differ: "Text1" in some,
        // "text1" in others.
        const char* dateField;
        const char* date;
        bool warns;
    };
    // The limit is inclusive: 31/03/2024, the printed date itself, warns, and 01/04/2024, the day
    // after, does not.
    const Case cases[] = {
        {"b3", "MCFA", "Text1", "31/03/2024", true},
        {"b4", "MCFAW", "Text1", "15/03/2024", true},
        {"b7", "MCCA", "Text1", "15/03/2024", true},
        {"b3x", "MCREVERSE", "text1", "15/03/2024", true},
        {"b3y", "MCINTRA", "text1", "15/03/2024", true},
        {"b5", "mcco", "Text1", "15/03/2024", true},
        {"b5", "mcco", "Text1", "01/04/2024", false},  // after the printed date
        {"b1", "mcfv", "Text1", "15/03/2024", false},  // the sales side does not warn
        {"b6", "mccv", "Text1", "15/03/2024", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + c.date);
        // Emptied for each case, or a warning from the window before would be found again where
        // none is expected.
        messages->Clear();
        QWidget* w = OpenKey(c.key, c.window);
        ASSERT_NE(w, nullptr);
        TypeDate(w, c.dateField, c.date);
        EXPECT_EQ(messages->Contains(warning), c.warns) << messages->Texts().join(" | ").toStdString();
        if (c.warns) EXPECT_EQ(messages->Last().title, "ATTENZIONE");
        // Closed before the next round, since "mcco" is opened twice and the second date must be
        // typed in a window that starts afresh.
        w->close();
        QCoreApplication::processEvents();
    }
}

TEST_F(TakingsWindowsTest, IntraEuProtocolWarnsOfThePrintedPurchaseRegister)
{
    CounterRecord printed;
    // The last month printed is stored as two digits, and the warning gives it as a name: "03"
    // becomes "Marzo".
    printed.Text = "03";
    ASSERT_EQ(VmxPut(HandlePr, "regia1", printed, VmxMode::Store), VmxStat::Ok);
    QWidget* w = OpenKey("b3y", "MCINTRA");
    ASSERT_NE(w, nullptr);
    TypeDate(w, "text1", "15/03/2024");
    auto* protocol = Field(w, "text7");
    ASSERT_NE(protocol, nullptr);
    // Entering and then leaving the field is enough; no protocol is typed, and the date above lies
    // in the printed month.
    Enter(protocol);
    Leave(protocol);
    EXPECT_EQ(messages->Last().text, QString::fromUtf8("Il registro iva acquisti è stato stampato al mese di Marzo"));
    EXPECT_EQ(messages->Last().title, "ATTENZIONE");
}
