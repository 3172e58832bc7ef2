// Due dates typed by hand: the checks in their order, the numbered insert
// into `sd` or `sf`, and the windows REGSCA and REGSCA2 driven through their
// controls, with the account field that completes names.
#include "duedates_fixture.h"
#include "active_window.h"

#include "accounts/AccountDeletionChecks.h"
#include "common/Dates.h"
#include "common/EntryWidgets.h"
#include "duedates/ManualDueDateWindow.h"
#include "duedates/ManualDueDates.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

// Covers hand-typed due dates on three levels. CheckManualDueDate is run on a table of inputs with
// a stand-alone account lookup, RegisterManualDueDate is called directly and its records read
// back, and the windows REGSCA and REGSCA2 are driven through their controls. Checking and
// registering are separate steps: the check turns a name into an account code, and the
// registration takes that code and writes the record. The last test uses the gap between the two
// to delete the customer.
void RegisterDueDateWindows();

namespace {

// The amount is given in cents, so 123456 stands for 1234,56. The supplier's number and the bank
// receipt choice keep their defaults; tests that need them set them on the result.
ManualDueDateInput Typed(bool supplier, const char* name, long long number, const char* documentDate, long long cents,
                         const char* dueDate)
{
    ManualDueDateInput in;
    in.supplier = supplier;
    in.accountName = QString::fromUtf8(name);
    in.customerNumber = number;
    in.documentDate = QString::fromUtf8(documentDate);
    in.amount = Currency::FromCents(cents);
    in.dueDate = QString::fromUtf8(dueDate);
    return in;
}

// Stands in for the account archive: one customer of kind "c" and one supplier of kind "f". Any
// other name is unknown, which lets the table test a missing account and one of the wrong kind.
std::optional<DueDateAccount> FixtureAccount(const QString& name)
{
    if (name == "ROSSI MARIO SRL") return DueDateAccount{"00060", "c"};
    if (name == "ROSSETTI SPA") return DueDateAccount{"00070", "f"};
    return std::nullopt;
}

}  // namespace

TEST(ManualDueDateChecks, TheFirstFailingCheckAnswersWithItsMessageAndField)
{
    // The working year matches the "__/__/2024" row, where the year is in place but the day and
    // month are not.
    SetWorkingYear(QStringLiteral("2024"));
    // An empty `message` with a field other than None means a refusal without words.
    struct Case {
        const char* what;
        ManualDueDateInput in;
        ManualDueDateField field;
        const char* message;
    };
    // The first row also lacks a name, dates and an amount, yet the number answers, which fixes
    // that check as the first. The rows for unknown or wrong-kind accounts have everything else in
    // order. An amount of 0 is refused but a negative one passes, and a supplier may go without a
    // number.
    const Case cases[] = {
        {"number above 99999, even without a name", Typed(false, "", 100000, "", 0, ""), ManualDueDateField::Number,
         "Il numero fattura 100000 è maggiore di 99999"},
        {"a customer's number above 99999 behind \"Fornitori\"",
         Typed(true, "ROSSETTI SPA", 123456, "10/01/2024", 100, "10/02/2024"), ManualDueDateField::Number,
         "Il numero fattura 123456, scritto per un cliente e nascosto dalla scelta \"Fornitori\", è maggiore di "
         "99999: scegliere \"Clienti\" e correggerlo o cancellarlo"},
        {"no account", Typed(true, "", 0, "10/01/2024", 100, "10/02/2024"), ManualDueDateField::Account,
         "NON E' STATO INSERITO IL CLIENTE"},
        {"customer without number", Typed(false, "ROSSI MARIO SRL", 0, "10/01/2024", 100, "10/02/2024"),
         ManualDueDateField::Number, "NON E' STATO INSERITO IL NUMERO DELLA FATTURA"},
        {"document date untouched", Typed(false, "ROSSI MARIO SRL", 5, "__/__/2024", 100, "10/02/2024"),
         ManualDueDateField::DocumentDate, "NON E' STATA INSERITA LA DATA DELLA FATTURA"},
        {"document date empty", Typed(false, "ROSSI MARIO SRL", 5, "", 100, "10/02/2024"),
         ManualDueDateField::DocumentDate, "NON E' STATA INSERITA LA DATA DELLA FATTURA"},
        {"document date typed in part", Typed(false, "ROSSI MARIO SRL", 5, "1_/01/2024", 100, "10/02/2024"),
         ManualDueDateField::DocumentDate, "NON E' STATA INSERITA LA DATA DELLA FATTURA"},
        {"amount 0", Typed(false, "ROSSI MARIO SRL", 5, "10/01/2024", 0, "10/02/2024"), ManualDueDateField::Amount,
         "NON E' STATO INSERITO L'IMPORTO"},
        {"due date untouched", Typed(false, "ROSSI MARIO SRL", 5, "10/01/2024", 100, "__/__/____"),
         ManualDueDateField::DueDate, "NON E' STATA INSERITA LA DATA DELLA SCADENZA"},
        {"due date 31 April", Typed(false, "ROSSI MARIO SRL", 5, "10/01/2024", 100, "31/04/2024"),
         ManualDueDateField::DueDate, "La data inserita non è valida"},
        {"unknown name", Typed(false, "NESSUNO", 5, "10/01/2024", 100, "10/02/2024"), ManualDueDateField::Account, ""},
        {"supplier while customers", Typed(false, "ROSSETTI SPA", 5, "10/01/2024", 100, "10/02/2024"),
         ManualDueDateField::Account, ""},
        {"customer while suppliers", Typed(true, "ROSSI MARIO SRL", 0, "10/01/2024", 100, "10/02/2024"),
         ManualDueDateField::Account, ""},
        {"negative amount, next year's due date", Typed(false, "ROSSI MARIO SRL", 5, "10/12/2024", -15000, "31/01/2025"),
         ManualDueDateField::None, ""},
        {"supplier without a number", Typed(true, "ROSSETTI SPA", 0, "10/01/2024", 100, "10/02/2024"),
         ManualDueDateField::None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ManualDueDateCheck check = CheckManualDueDate(c.in, FixtureAccount);
        EXPECT_EQ(check.refusedAt, c.field);
        EXPECT_EQ(check.message, QString::fromUtf8(c.message));
        // An accepted input must bring the account code, because RegisterManualDueDate takes it as
        // an argument.
        if (c.field == ManualDueDateField::None) EXPECT_FALSE(check.accountCode.isEmpty());
    }
}

TEST_F(DueDatesTest, RegistrationNumbersTheDueDateAndSkipsATakenKey)
{
    ManualDueDateInput in = Typed(false, "ROSSI MARIO SRL", 123, "10/01/2024", 123456, "28/02/2024");
    // This choice is what makes the payment type "rb"; left alone it gives "rd", as with the
    // supplier below.
    in.bankReceipt = true;
    ASSERT_TRUE(RegisterManualDueDate(in, "00060"));
    const auto first = All<CustomerDueDateRecord>("sd");
    ASSERT_EQ(first.size(), 1u);
    const std::string key1 = first.begin()->first;
    const CustomerDueDateRecord& r = first.begin()->second;
    EXPECT_EQ(r.DocumentNumber, "00123");
    EXPECT_EQ(r.DocumentDate, "20240110");
    EXPECT_EQ(r.AccountCode, "00060");
    EXPECT_DOUBLE_EQ(r.Amount, 1234.56);
    EXPECT_EQ(r.DueDate, "20240228");
    EXPECT_EQ(r.PaymentDate, "");
    EXPECT_EQ(r.AccountDueDateKey, "0006020240228");
    EXPECT_EQ(r.PaymentType, "rb");
    EXPECT_EQ(r.PaymentMovementKey, "");
    // The key is the counter's value after the insert, padded to eight digits: 1 becomes
    // "00000001".
    EXPECT_EQ(key1, QStringLiteral("%1").arg(Counter("scaclird"), 8, 10, QLatin1Char('0')).toStdString());

    // The next number is already taken (a due date written elsewhere): the
    // one after it is used, and the taken record is left alone.
    const std::int32_t next = Counter("scaclird") + 1;
    CustomerDueDateRecord other;
    other.DocumentNumber = "99999";
    Put("sd", QStringLiteral("%1").arg(next, 8, 10, QLatin1Char('0')).toStdString(), other);
    // The same day for document and due date is accepted, and -15000 cents must come back as -150.
    ASSERT_TRUE(RegisterManualDueDate(Typed(false, "ROSSI MARIO SRL", 7, "11/01/2024", -15000, "11/01/2024"), "00060"));
    const auto after = All<CustomerDueDateRecord>("sd");
    // Three records: the first registration, the one put in by hand and the new one, so nothing
    // was overwritten.
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after.at(QStringLiteral("%1").arg(next, 8, 10, QLatin1Char('0')).toStdString()).DocumentNumber, "99999");
    EXPECT_EQ(after.at(QStringLiteral("%1").arg(next + 1, 8, 10, QLatin1Char('0')).toStdString()).DocumentNumber,
              "00007");
    EXPECT_DOUBLE_EQ(after.at(QStringLiteral("%1").arg(next + 1, 8, 10, QLatin1Char('0')).toStdString()).Amount, -150);

    // A supplier's due date goes to `sf` with the number as typed.
    ManualDueDateInput s = Typed(true, "ROSSETTI SPA", 0, "05/03/2024", 5000, "05/04/2024");
    s.supplierNumber = "FT 12/A";
    ASSERT_TRUE(RegisterManualDueDate(s, "00070"));
    const auto suppliers = All<SupplierDueDateRecord>("sf");
    ASSERT_EQ(suppliers.size(), 1u);
    EXPECT_EQ(suppliers.begin()->second.DocumentNumber, "FT 12/A");
    EXPECT_EQ(suppliers.begin()->second.AccountDueDateKey, "0007020240405");
    EXPECT_EQ(suppliers.begin()->second.PaymentType, "rd");
    // Stepping over the taken key is a normal outcome, not an archive error, so it must not beep.
    EXPECT_EQ(archiveBeeps, 0);
}

namespace {

// Looks a control up by type and object name. googletest's fatal assertions need a function
// returning void, so a missing control is reported with EXPECT and null is returned.
template <class W>
W* Find(QWidget* window, const char* name)
{
    W* w = window->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// The focus comes first and its events are run before typing, because a date box puts the year in
// place on entry. Typing "1001" then gives 10/01/2024. The window must be active for this to work.
void TypeInto(QWidget* window, const char* name, const QString& text)
{
    auto* field = Find<QLineEdit>(window, name);
    field->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClicks(field, text);
}

// The manual due-date window opened from its menu key ("f1") in a main
// window of its own, active; the main window goes with the scope.
struct ManualDueDateWindow {
    // A constructor cannot use googletest's fatal assertions, so a window that did not open leaves
    // `window` null and each test checks it before going on.
    ManualDueDateWindow()
    {
        Dispatcher::ClearRegistrations();
        RegisterDueDateWindows();
        main = new MDIForm1(false);
        main->show();
        EXPECT_TRUE(Dispatcher::Open("f1"));
        window = qobject_cast<REGSCA*>(Dispatcher::Instance("REGSCA"));
        testsupport::SetActiveWindow(main);
        QCoreApplication::processEvents();
    }
    ~ManualDueDateWindow()
    {
        main->SetProgramEnd([] {});
        delete main;
        QCoreApplication::processEvents();
    }
    // The destructor deletes `main`, so a copy would delete it a second time.
    ManualDueDateWindow(const ManualDueDateWindow&) = delete;
    ManualDueDateWindow& operator=(const ManualDueDateWindow&) = delete;

    MDIForm1* main = nullptr;
    REGSCA* window = nullptr;
};

}  // namespace

TEST_F(DueDatesTest, WindowFromItsMenuKeyRegistersThroughItsControls)
{
    const ManualDueDateWindow opened;
    REGSCA* w = opened.window;
    ASSERT_NE(w, nullptr);

    // Type-ahead with customers: the supplier ROSSETTI SPA is passed over.
    TypeInto(w, "Text1", "ros");
    auto* account = Find<QLineEdit>(w, "Text1");
    EXPECT_EQ(account->text(), "ROSSI MARIO SRL");
    // The three typed letters stay outside the selection; the completed rest is selected, so
    // further typing replaces it.
    EXPECT_EQ(account->selectionStart(), 3);
    // Sets the whole name without a selection, as if the completion had been accepted.
    account->setText("ROSSI MARIO SRL");

    TypeInto(w, "text2", "123");
    TypeInto(w, "text3", "1001");   // the working year is in place
    EXPECT_EQ(Find<DateField>(w, "text3")->value(), "10/01/2024");
    TypeInto(w, "text4", "1234,56");
    TypeInto(w, "text5", "x");     // digits only
    EXPECT_EQ(beeps, 1);
    // The refused "x" left the box as it was, so the four digits fill day and month from the
    // start: 28/02/2024.
    TypeInto(w, "text5", "2802");
    QTest::mouseClick(Find<QRadioButton>(w, "Option4"), Qt::LeftButton, {}, QPoint(6, 6));
    QTest::mouseClick(Find<QPushButton>(w, "command1"), Qt::LeftButton);
    QCoreApplication::processEvents();

    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join("; ").toStdString();
    const auto stored = All<CustomerDueDateRecord>("sd");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.begin()->second.DocumentNumber, "00123");
    EXPECT_EQ(stored.begin()->second.DueDate, "20240228");
    EXPECT_DOUBLE_EQ(stored.begin()->second.Amount, 1234.56);
    EXPECT_EQ(stored.begin()->second.PaymentType, "rb");
    // A successful registration empties the entry boxes but keeps the payment type, ready for the
    // next due date of the same sort.
    EXPECT_TRUE(account->text().isEmpty());
    EXPECT_TRUE(Find<QLineEdit>(w, "text2")->text().isEmpty());
    EXPECT_TRUE(Find<QRadioButton>(w, "Option4")->isChecked());

    // Suppliers: the label changes and the free-text number shows.
    QTest::mouseClick(Find<QRadioButton>(w, "Option2"), Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(Find<QLabel>(w, "Label1")->text(), "Fornitore:");
    EXPECT_TRUE(Find<QLineEdit>(w, "Text2F")->isVisible());
    EXPECT_FALSE(Find<QLineEdit>(w, "text2")->isVisible());

    // A customer's name while suppliers are chosen: a beep and nothing written.
    account->setText("BIANCHI SPA");
    Find<DateField>(w, "text3")->setValue("01/03/2024");
    Find<AmountField>(w, "text4")->setAmount(Currency::FromInt(10));
    Find<DateField>(w, "text5")->setValue("01/04/2024");
    // The earlier "x" has already beeped once, so the count is compared with its value just before
    // the call.
    const int before = beeps;
    w->registra();
    EXPECT_EQ(beeps, before + 1);
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_TRUE(All<SupplierDueDateRecord>("sf").empty());

    // An empty document date is refused.
    account->setText("ROSSETTI SPA");
    // Wholly empty, unlike the box with just the year in place; both count as no date.
    Find<DateField>(w, "text3")->setValue("");
    w->registra();
    EXPECT_EQ(messages->Last().text, "NON E' STATA INSERITA LA DATA DELLA FATTURA");
    EXPECT_TRUE(All<SupplierDueDateRecord>("sf").empty());
}

TEST_F(DueDatesTest, PrefilledWindowRegistersTheResidualOnceAndCloses)
{
    ResidualDueDate residual;
    residual.AccountKind = "c";
    residual.AccountName = "BIANCHI SPA";
    residual.Amount = 250.5;
    residual.DocumentNumber = "00042";
    residual.DocumentDate = "05/02/2024";
    residual.DueDate = "05/03/2024";
    auto* w = new REGSCA2;
    w->ShowResidual(residual);
    // The window is on the heap and deletes itself on closing; the QPointer turns null when that
    // happens.
    w->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<REGSCA2> alive(w);
    w->show();
    EXPECT_EQ(Find<QLineEdit>(w, "Text1")->text(), "BIANCHI SPA");
    // The box shows the number without its padding, and the record stored later has the five
    // digits again: "00042", "42", "00042".
    EXPECT_EQ(Find<QLineEdit>(w, "text2")->text(), "42");
    EXPECT_EQ(Find<DateField>(w, "text3")->value(), "05/02/2024");
    EXPECT_EQ(Find<AmountField>(w, "text4")->amount(), Currency::FromCents(25050));
    // Entering a date box keeps the date received.
    Find<DateField>(w, "text5")->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(Find<DateField>(w, "text5")->value(), "05/03/2024");
    w->registra();
    // Deletion on close is posted as a deferred delete, which processEvents leaves waiting when no
    // event loop is running, so it is sent explicitly before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    const auto stored = All<CustomerDueDateRecord>("sd");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.begin()->second.AccountCode, "00061");
    EXPECT_EQ(stored.begin()->second.DocumentNumber, "00042");
    EXPECT_DOUBLE_EQ(stored.begin()->second.Amount, 250.5);
    // The residual carries no payment type, so the record gets the one for no bank receipt.
    EXPECT_EQ(stored.begin()->second.PaymentType, "rd");
}

// A customer's number above 99999 left behind "Fornitori" stops a
// supplier's due date: Alt+R from inside the account field says which
// number, once, and stores nothing; "Clienti" is where the focus goes.
TEST_F(DueDatesTest, HiddenCustomerNumberIsNamedWhenItStopsASupplierDueDate)
{
    const ManualDueDateWindow opened;
    REGSCA* w = opened.window;
    ASSERT_NE(w, nullptr);

    TypeInto(w, "text2", "123456");
    // Switching to suppliers hides the customer's number but does not clear it, which sets up the
    // case.
    QTest::mouseClick(Find<QRadioButton>(w, "Option2"), Qt::LeftButton, {}, QPoint(6, 6));
    ASSERT_FALSE(Find<QLineEdit>(w, "text2")->isVisible());
    // Everything a supplier's due date needs is filled in, so the hidden number alone can stop it.
    TypeInto(w, "Text2F", "A/7");
    TypeInto(w, "text3", "1001");
    TypeInto(w, "text4", "250");
    TypeInto(w, "text5", "1002");
    auto* account = Find<QLineEdit>(w, "Text1");
    account->setFocus();
    QCoreApplication::processEvents();
    account->setText("ROSSETTI SPA");
    QTest::keyClick(account, Qt::Key_R, Qt::AltModifier);
    QCoreApplication::processEvents();

    // Exactly one message: the key is pressed while the account field has the focus, and leaving
    // that field must not add a second one.
    ASSERT_EQ(messages->Count(), 1) << messages->Texts().join("; ").toStdString();
    EXPECT_EQ(messages->Last().text,
              "Il numero fattura 123456, scritto per un cliente e nascosto dalla scelta \"Fornitori\", è maggiore di "
              "99999: scegliere \"Clienti\" e correggerlo o cancellarlo");
    EXPECT_EQ(messages->Last().title, "Errore");
    // The number's own box is hidden and cannot take the focus, so it goes to the button that
    // brings the box back.
    EXPECT_TRUE(Find<QRadioButton>(w, "Option1")->hasFocus());
    EXPECT_TRUE(All<SupplierDueDateRecord>("sf").empty());
    EXPECT_TRUE(All<CustomerDueDateRecord>("sd").empty());

    // Emptied through "Clienti", the supplier's due date is registered.
    QTest::mouseClick(Find<QRadioButton>(w, "Option1"), Qt::LeftButton, {}, QPoint(6, 6));
    Find<QLineEdit>(w, "text2")->clear();
    QTest::mouseClick(Find<QRadioButton>(w, "Option2"), Qt::LeftButton, {}, QPoint(6, 6));
    account->setFocus();
    QCoreApplication::processEvents();
    // The refused attempt kept what was typed, so the same key now registers without retyping.
    QTest::keyClick(account, Qt::Key_R, Qt::AltModifier);
    QCoreApplication::processEvents();
    // Still the one message from the first attempt; the second adds none.
    EXPECT_EQ(messages->Count(), 1) << messages->Texts().join("; ").toStdString();
    const auto stored = All<SupplierDueDateRecord>("sf");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.begin()->second.AccountCode, "00070");
    EXPECT_EQ(stored.begin()->second.DocumentNumber, "A/7");
}

// "&Registra" pressed with Alt+R from inside a date box that holds a date
// that does not exist: the date's message once, nothing stored, the focus
// left in the box; once the date is mended the same key registers.
TEST_F(DueDatesTest, AccessKeyFromADateBoxHoldingNoDateGivesOneMessageAndStoresNothing)
{
    const ManualDueDateWindow opened;
    REGSCA* w = opened.window;
    ASSERT_NE(w, nullptr);

    Find<QLineEdit>(w, "Text1")->setText("ROSSI MARIO SRL");
    TypeInto(w, "text2", "123");
    TypeInto(w, "text3", "1001");
    TypeInto(w, "text4", "100");
    TypeInto(w, "text5", "0103");
    // Events are run twice so that whatever the first pass posts, such as a delayed message or
    // focus change, is handled before the checks.
    auto altR = [](QWidget* box) {
        QTest::keyClick(box, Qt::Key_R, Qt::AltModifier);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    // Day and month as typed: 31 February, day 0, month 13, and 30 February in the document date.
    // The year 2024 is already in place.
    const struct {
        const char* box;
        const char* typed;
    } cases[] = {{"text5", "3102"}, {"text5", "0004"}, {"text5", "1013"}, {"text3", "3002"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed);
        // Moving to another box first makes the next entry into the date box a fresh one, and
        // clearing the messages afterwards leaves out anything that move caused.
        Find<QLineEdit>(w, "text2")->setFocus();
        QCoreApplication::processEvents();
        messages->Clear();
        auto* box = Find<DateField>(w, c.box);
        TypeInto(w, c.box, c.typed);
        ASSERT_EQ(box->value(), QStringLiteral("%1/%2/2024").arg(QLatin1String(c.typed).left(2), QLatin1String(c.typed).mid(2)));
        altR(box);
        // The date is checked both on its own and by the registration, yet the user must be told
        // just once.
        EXPECT_EQ(messages->Texts(), QStringList{InvalidDateMessage()});
        EXPECT_EQ(QApplication::focusWidget(), box);
        EXPECT_TRUE(All<CustomerDueDateRecord>("sd").empty());
        // Without a real date here, leaving the box in the next round would raise its own message.
        // 2024 is a leap year, so 29 February exists.
        box->setValue("29/02/2024");  // mended: a date
    }

    messages->Clear();
    TypeInto(w, "text5", "2902");
    altR(Find<DateField>(w, "text5"));
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join("; ").toStdString();
    const auto stored = All<CustomerDueDateRecord>("sd");
    ASSERT_EQ(stored.size(), 1u);
    // The last round mended the document date to 29 February, replacing the 10 January typed at
    // the start.
    EXPECT_EQ(stored.begin()->second.DocumentDate, "20240229");
    EXPECT_EQ(stored.begin()->second.DueDate, "20240229");
}

// The customer deleted (as on another workstation) after the window checked
// it: nothing stored, the refusal naming it.
TEST_F(DueDatesTest, ADueDateOfACustomerDeletedMeanwhileIsRefusedNamingIt)
{
    const ManualDueDateInput in = Typed(false, "ROSSI MARIO SRL", 123, "10/01/2024", 123456, "28/02/2024");
    // The check must pass while the customer still exists; otherwise the refusal below could come
    // from the input itself.
    ASSERT_EQ(CheckManualDueDate(in, FixtureAccount).refusedAt, ManualDueDateField::None);
    // The deletion has to succeed, or the registration would find the customer and store the due
    // date.
    ASSERT_EQ(DeleteAccount(QStringLiteral("00060")), DeletionRefusal::None);
    QString refusal;
    // The account code from before is passed on as if still valid, so the registration has to look
    // the account up again by itself. The caller gets the reason through the optional third
    // argument, which the other tests leave out.
    EXPECT_FALSE(RegisterManualDueDate(in, "00060", &refusal));
    EXPECT_EQ(refusal, "Il cliente «ROSSI MARIO SRL» è stato cancellato su un'altra postazione");
    EXPECT_TRUE(All<CustomerDueDateRecord>("sd").empty());
}
