// The enquiry windows driven through their controls.
#include "enquiry_fixture.h"
#include "active_window.h"

#include "entries/RevisionRequest.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

// These functions fill the Dispatcher's table of windows. RegisterEnquiryWindows supplies the menu
// keys b8a, b9, c1, c2 and c3 opened below; the other three supply the revision windows, which the
// tests replace with probes. Some tests open a window through its key, others build it directly
// and work its controls, then compare lists, messages, beeps and print counts.
void RegisterEnquiryWindows();
void RegisterEntriesSalesWindows();
void RegisterPurchaseWindows();
void RegisterTakingsAndNonVatWindows();

namespace {

// Stands in for a revision window: notes what it was handed and closes.
class RevisionProbe : public QWidget, public RevisionWindow {
public:
    // One opening of a revision window. Despite their names, searchText holds the registration id
    // and accountKey holds the nonVatRegister value of the request, written as a number.
    struct Call {
        QString window, searchText, accountKey;
    };
    // The probe does not own the list of calls, which must outlive it; the fixture holds both the
    // list and the registrations that create probes.
    RevisionProbe(const QString& name, std::vector<Call>* calls) : m_name(name), m_calls(calls)
    {
        setObjectName(name);
        // The timer fires only once events are processed, that is inside the modal wait, so the
        // probe closes after it has been shown and the click that opened it can return.
        QTimer::singleShot(0, this, &QWidget::close);
    }
    // Called with the selector's request; each call adds one entry, so the length of the list also
    // shows how often a revision was opened.
    void reviseRegistration(const RevisionRequest& request) override
    {
        m_calls->push_back({m_name, request.registrationId, QString::number(int(request.nonVatRegister))});
    }

private:
    QString m_name;
    std::vector<Call>* m_calls;
};

// Adds a main window and probes for the revision windows to the archives and counters of
// EnquiryTest. The base is set up first and torn down last, because the windows work on what it
// provides.
class EnquiryWindows : public EnquiryTest {
protected:
    // The main window the dispatcher puts windows into, gone after each test
    // so that no later test finds it.
    void SetUp() override
    {
        EnquiryTest::SetUp();
        main = new MDIForm1(false);
        // Closing every window at the end must not end the run: an ended run
        // returns from every later modal wait at once.
        main->SetProgramEnd([] {});
        main->show();
    }

    void TearDown() override
    {
        // The probe factories hold a pointer to this fixture, so they must be gone before it is.
        Dispatcher::ClearRegistrations();
        // The QPointer turns null if the window was already destroyed, and deleting null does
        // nothing.
        delete main.data();
        Settle();
        EnquiryTest::TearDown();
    }

    // The program's own registrations of the revision windows (with the way
    // each takes its request), each window then replaced by a probe.
    void RegisterProbes()
    {
        // The real registrations have to come first: registering a key again replaces the window
        // but must find the way of passing the request already in place.
        RegisterEntriesSalesWindows();
        RegisterPurchaseWindows();
        RegisterTakingsAndNonVatWindows();
        // These are the eight names ChooseRevisionWindow can give in the listing tests; a name
        // left out here would open the real window and wait for input.
        for (const char* key : {"mcyy2", "MCFA2", "MCCA2", "MCFAW2", "mcfv2", "mccv2", "mcfv2w", "mcco2"}) {
            const QString name = QString::fromLatin1(key);
            // The name is captured by value because the factory runs long after this loop has
            // ended.
            Dispatcher::Register(name, Dispatcher::OpenRule::Modal, [this, name] { return new RevisionProbe(name, &calls); });
        }
    }

    // Lets pending work finish. processEvents alone does not carry out deleteLater from here, so
    // deferred deletions are sent explicitly; the rounds repeat because a closing or deleted
    // window can post further events.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    static QStringList Items(QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }

    // Sets both the current row and the selection, as a user's click would. The row must exist,
    // since item() gives null beyond the end of the list.
    static void Select(QListWidget* list, int row)
    {
        list->setCurrentRow(row);
        list->item(row)->setSelected(true);
    }

    std::vector<RevisionProbe::Call> calls;
    QPointer<MDIForm1> main;
};

}  // namespace

TEST_F(EnquiryWindows, EveryWindowOpensFromItsMenuKey)
{
    // Starts from an empty table, so that only the enquiry registrations can answer the keys
    // below.
    Dispatcher::ClearRegistrations();
    RegisterEnquiryWindows();
    const struct {
        const char* key;
        const char* window;
        const char* title;
    } modeless[] = {
        {"b8a", "VISREG", "Visualizzazione registrazioni"},
        {"c1", "STASCHE", "Scheda contabile"},
        {"c2", "RIEP1", "Riepilogo costi e ricavi"},
        {"c3", "riep2", "Stampa riepilogo generale"},
    };
    for (const auto& m : modeless) {
        EXPECT_TRUE(Dispatcher::IsAvailable(m.key)) << m.key;
        // Opening must succeed before the window is looked up, because the lines further down use
        // the instance without a null check.
        ASSERT_TRUE(Dispatcher::Open(m.key)) << m.key;
        QWidget* window = Dispatcher::Instance(m.window);
        ASSERT_NE(window, nullptr) << m.key;
        EXPECT_EQ(window->windowTitle(), m.title);
    }
    // The selector opens only when no other window is open.
    EXPECT_FALSE(Dispatcher::Open("b9"));
    EXPECT_TRUE(messages->Contains(Dispatcher::kGuardMessage));
    for (const auto& m : modeless) Dispatcher::Instance(m.window)->close();
    // The closed windows must really be gone before the next Open, or the guard would still count
    // them.
    Settle();

    QString seen;
    // Opening the selector blocks until it closes, so the check is queued beforehand and runs
    // inside that wait. If the window is not found, the title stays empty and the comparison at
    // the end fails.
    QTimer::singleShot(0, [&] {
        if (QWidget* ann = Dispatcher::Instance("ANN")) {
            seen = ann->windowTitle();
            ann->close();
        }
    });
    EXPECT_TRUE(Dispatcher::Open("b9"));
    EXPECT_EQ(seen, "Revisione/annullamento registrazioni");
}

TEST_F(EnquiryWindows, TheSelectorListsFromItsDateAndOpensTheFittingRevision)
{
    AddPurchase(1, "28/02/2024", 1, "00070", 100, "22", 22, "00111");
    AddPurchase(2, "02/03/2024", 2, "00070", -40, "22", -8.8, "00111");        // credit note
    AddPurchase(3, "03/03/2024", 0, "", 0, "", 0, "00112", 25, 0, "", "Bolli");  // outside VAT
    AddSale(4, "04/03/2024", 1, "00060", 200, "22", 44, "00121", 0, 1);          // without counter-accounts
    RegisterProbes();

    // Built directly rather than through the Dispatcher, so there is no modal wait and the test
    // can go step by step.
    ANN window;
    window.show();
    auto* date = Child<DateField>(&window, "Text1");
    auto* list = Child<QListWidget>(&window, "List1");
    auto* heading = Child<QLabel>(&window, "Label2");
    auto* revise = Child<QPushButton>(&window, "command1");
    // The selector starts on today's date with the purchases chosen, but lists nothing until the
    // date field is left.
    EXPECT_EQ(date->value(), Today);
    EXPECT_TRUE(Child<QRadioButton>(&window, "Option1")->isChecked());
    EXPECT_EQ(heading->text(), ListingOpeningHeading());
    EXPECT_EQ(list->count(), 0);

    date->setValue("01/03/2024");
    Leave(date);
    Settle();
    // Of the three purchases the one of 28/02 lies before the start date, which leaves ids 2 and
    // 3.
    ASSERT_EQ(list->count(), 2);
    EXPECT_TRUE(list->item(0)->text().endsWith("00000002"));

    // "&Varia" without a chosen line: a beep and nothing else.
    list->clearSelection();
    // Clearing the selection does not clear the current row, so both are reset to leave truly no
    // chosen line.
    list->setCurrentRow(-1);
    QTest::mouseClick(revise, Qt::LeftButton);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(calls.empty());

    // The credit note opens its revision with the registration id.
    Select(list, 0);
    // The click returns only after the probe has closed itself, so the call is already noted and
    // the list rebuilt.
    QTest::mouseClick(revise, Qt::LeftButton);
    Settle();
    ASSERT_EQ(calls.size(), 1u);
    // Flag 0 with a total of -40 selects the credit note window of the purchases.
    EXPECT_EQ(calls[0].window, "MCCA2");
    EXPECT_EQ(calls[0].searchText, "00000002");
    EXPECT_EQ(list->count(), 2);  // listed again
    // The rebuilt list has no selected line, so a further revision needs a new choice.
    EXPECT_EQ(list->selectedItems().size(), 0);

    // An amount outside VAT: its own revision, told the register.
    Select(list, 1);
    QTest::mouseClick(revise, Qt::LeftButton);
    Settle();
    ASSERT_EQ(calls.size(), 2u);
    // The 25 outside VAT decides the window before flag or taxable is considered.
    EXPECT_EQ(calls[1].window, "mcyy2");
    EXPECT_EQ(calls[1].searchText, "00000003");
    EXPECT_EQ(calls[1].accountKey, "1");

    // Another register: the list empties under its heading until the date
    // field is left again.
    QTest::mouseClick(Child<QRadioButton>(&window, "Option2"), Qt::LeftButton);
    // Emptied at once, so that lines of the old register cannot be revised under the new one.
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(heading->text(), ListingHeading(VatRegisterChoice::Sales));
    Leave(date);
    Settle();
    ASSERT_EQ(list->count(), 1);
    Select(list, 0);
    QTest::mouseClick(revise, Qt::LeftButton);
    Settle();
    ASSERT_EQ(calls.size(), 3u);
    // A sale with flag 1 and a positive total of 200 opens the variant without counter-accounts.
    EXPECT_EQ(calls[2].window, "mcfv2w");

    // A date left empty becomes today; one outside the year is refused with
    // its message and listed from all the same.
    date->setValue("");
    Leave(date);
    Settle();
    EXPECT_EQ(date->value(), Today);
    date->setValue("01/03/2023");
    Leave(date);
    Settle();
    EXPECT_TRUE(messages->Contains("La data inserita non è valida"));
    // The sale of 04/03/2024 lies after the refused 01/03/2023 and so is still listed.
    EXPECT_EQ(list->count(), 1);
}

TEST_F(EnquiryWindows, TheViewListsAWholeRegisterUnderItsHeading)
{
    AddSale(1, "04/01/2024", 1, "00060", 200, "22", 44, "00121");
    AddSale(2, "05/03/2024", 2, "00060", 300, "22", 66, "00121", 0, 0, 2);  // issued from a document
    VISREG window;
    window.show();
    auto* list = Child<QListWidget>(&window, "List1");
    auto* heading = Child<QLabel>(&window, "Label2");
    // Unlike the selector, the view starts with no register chosen.
    for (const char* o : {"Option1", "Option2", "Option3"}) EXPECT_FALSE(Child<QRadioButton>(&window, o)->isChecked());
    EXPECT_EQ(heading->text(), ListingOpeningHeading());
    EXPECT_EQ(list->count(), 0);

    QTest::mouseClick(Child<QRadioButton>(&window, "Option2"), Qt::LeftButton);
    EXPECT_EQ(heading->text(), ListingHeading(VatRegisterChoice::Sales));
    // The view passes no start date, which is why the sale issued from a document shows here while
    // the selector would leave it out.
    EXPECT_EQ(Items(list), Lines(ReadRegisterListing(VatRegisterChoice::Sales, std::nullopt)));
    // Guards the comparison above, which two empty lists would also satisfy.
    EXPECT_EQ(list->count(), 2);
    QTest::mouseClick(Child<QRadioButton>(&window, "Option3"), Qt::LeftButton);
    EXPECT_EQ(heading->text(), ListingHeading(VatRegisterChoice::Takings));
    EXPECT_EQ(list->count(), 0);
}

// Ledgers are summed by taxable amount, without VAT: revenue 1000 and costs 1200,50 give a result
// of -200,50. A ledger without movements still gets its line, with 0,00.
TEST_F(EnquiryWindows, TheSummaryShowsEveryLedgerAndTheTotals)
{
    AddSale(1, "04/01/2024", 1, "00060", 1000, "22", 220, "00121");
    AddPurchase(2, "05/01/2024", 1, "00070", 1200.5, "22", 264.11, "00112");
    RIEP1 window;
    window.show();
    // A name of 30 columns is followed by an amount of 14, here with a thousands point, which the
    // register lines do not have.
    EXPECT_EQ(Items(Child<QListWidget>(&window, "List1")),
              QStringList({QString("RICAVI").leftJustified(30) + "      1.000,00"}));
    EXPECT_EQ(Items(Child<QListWidget>(&window, "list2")),
              QStringList({QString("COSTI DIVERSI").leftJustified(30) + "      1.200,50",
                           QString("MASTRO VUOTO").leftJustified(30) + "          0,00"}));
    EXPECT_EQ(Child<QLabel>(&window, "Label3")->text(), "1.000,00");
    EXPECT_EQ(Child<QLabel>(&window, "Label4")->text(), "1.200,50");
    EXPECT_EQ(Child<QLabel>(&window, "Label5")->text(), "-200,50");
    // The key goes to a list rather than to the window, to show that Escape closes it wherever the
    // focus is.
    QTest::keyClick(Child<QListWidget>(&window, "list2"), Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(EnquiryWindows, ThePrintedSummaryChecksItsDatesPrintsAndCloses)
{
    AddSale(1, "04/01/2024", 1, "00060", 1000, "22", 220, "00121");
    // With delete on close set, the QPointer becoming null is the proof that the window has closed
    // and been destroyed.
    QPointer<riep2> window = new riep2;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    auto* from = Child<DateField>(window, "text1");
    auto* to = Child<DateField>(window, "text2");
    EXPECT_EQ(from->value(), "01/01/2024");
    EXPECT_EQ(to->value(), Today);

    from->setValue("31/01/2024");
    to->setValue("30/01/2024");
    QTest::mouseClick(Child<QPushButton>(window, "command1"), Qt::LeftButton);
    EXPECT_EQ(messages->Last().text, "La data finale è minore della data iniziale");
    EXPECT_EQ(messages->Last().style, 48);
    EXPECT_EQ(messages->Last().title, "Errore");
    // An empty final date is refused here, not replaced by today as in the selector.
    to->setValue("");
    QTest::mouseClick(Child<QPushButton>(window, "command1"), Qt::LeftButton);
    EXPECT_EQ(messages->Last().text, "La data inserita non è valida");
    // Neither refused attempt may have reached the printer or the preview.
    EXPECT_EQ(prints + previews, 0);
    ASSERT_FALSE(window.isNull());

    // The same day at both ends: the sale of that day is printed, so the range includes its first
    // and last date.
    from->setValue("04/01/2024");
    to->setValue("04/01/2024");
    Child<QCheckBox>(window, "Check1")->setChecked(true);
    QTest::mouseClick(Child<QPushButton>(window, "command1"), Qt::LeftButton);
    // Carries out the deferred deletion; without it the pointer would not yet be null.
    Settle();
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(prints, 0);
    EXPECT_TRUE(window.isNull());
    const QStringList page = Page(0);
    // Stops here on a short page, since the sixth line is read below.
    ASSERT_GE(page.size(), 6);
    EXPECT_EQ(page[2], "DITTA PROVA SRL");
    EXPECT_EQ(page[5], QString("RICAVI").leftJustified(30) + "      1.000,00");
}

TEST_F(EnquiryWindows, TheLedgerCardTakesOnlyAnOrdinaryAccount)
{
    AddSale(1, "04/01/2024", 1, "00060", 1000, "22", 220, "00121");
    // Posts to the same account 00121 as the sale, so the card has two movements to order and add.
    AddTakings(2, "05/01/2024", "Corrispettivo", 50, "22", 11, "00121");
    STASCHE window;
    window.show();
    auto* account = Child<QLineEdit>(&window, "Text1");
    auto* print = Child<QPushButton>(&window, "command1");
    EXPECT_EQ(Child<DateField>(&window, "text2")->value(), "01/01/2024");
    EXPECT_EQ(Child<DateField>(&window, "text3")->value(), Today);

    // Empty: nothing at all.
    QTest::mouseClick(print, Qt::LeftButton);
    // No counter can be negative, so a sum of 0 proves that each one is 0.
    EXPECT_EQ(beeps + prints + previews + messages->Count(), 0);

    // A customer's name: a beep when leaving the field, and the print
    // button beeps again and prints nothing.
    account->setText("ROSSI MARIO SRL");
    Leave(account);
    Settle();
    EXPECT_EQ(beeps, 1);
    QTest::mouseClick(print, Qt::LeftButton);
    Settle();
    // Leaving the field gave the first beep; the click must add at least one more.
    EXPECT_GE(beeps, 2);
    EXPECT_EQ(prints + previews, 0);
    EXPECT_EQ(messages->Count(), 0);

    account->setText("VENDITE MERCI");
    // The exact count is not fixed by the check above, so the test compares with the count at this
    // point.
    const int beepsBefore = beeps;
    Leave(account);
    Settle();
    EXPECT_EQ(beeps, beepsBefore);
    QTest::mouseClick(print, Qt::LeftButton);
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(previews, 0);
    const QStringList page = Page(0);
    // Five heading lines, two movements and two closing lines, the last of which is the total.
    ASSERT_EQ(page.size(), 5 + 2 + 2);
    EXPECT_TRUE(page[1].endsWith("SCHEDA CONTABILE: VENDITE MERCI"));
    EXPECT_TRUE(page[5].startsWith("04/01/2024"));
    EXPECT_TRUE(page[5].contains("ROSSI MARIO SRL"));
    EXPECT_TRUE(page[6].startsWith("05/01/2024"));
    // 1000 + 50 without VAT; the 220 and the 11 do not belong to this account.
    EXPECT_EQ(page[8], "Totale: 1.050,00");

    // The window stays for another card, with the preview this time.
    Child<QCheckBox>(&window, "Check1")->setChecked(true);
    QTest::mouseClick(print, Qt::LeftButton);
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(window.isVisible());
}

// Every column title of the selector's heading stands whole, apart from its
// neighbours and over its column, and the heading is wide enough for its text.
TEST_F(EnquiryWindows, TheSelectorsHeadingsKeepTheirTitlesApartAndWhole)
{
    AddSale(4, "04/03/2024", 7, "00060", 200, "22", 44, "00121", 0, 0, 0, "10/01/2024");
    Dispatcher::ClearRegistrations();
    RegisterEnquiryWindows();
    struct Title {
        const char* text;
        int first;  // column, from 1
    };
    // Titles over right-aligned numbers end where the numbers end: "Prot." from 14 and "N.fatt."
    // from 12 both finish at column 18. Takings have neither a number nor an invoice date, hence
    // their shorter list.
    const struct {
        const char* option;
        std::vector<Title> titles;
    } headings[] = {
        {"Option1", {{"Data reg.", 1}, {"Prot.", 14}, {"Data fatt.", 20}, {"Descrizione", 33}, {"Imponibile", 63},
                     {"Cod.iva", 74}, {"Iva", 87}, {"altri importi", 92}}},
        {"Option2", {{"Data reg.", 1}, {"N.fatt.", 12}, {"Data fatt.", 20}, {"Descrizione", 33}, {"Imponibile", 63},
                     {"Cod.iva", 74}, {"Iva", 87}, {"altri importi", 92}}},
        {"Option3", {{"Data reg.", 1}, {"Descrizione", 33}, {"Imponibile", 63}, {"Cod.iva", 74}, {"Iva", 87},
                     {"altri importi", 92}}},
    };
    // Stays false if the queued check never ran to its end, which would otherwise pass unnoticed.
    bool checked = false;
    QTimer::singleShot(0, [&] {
        QWidget* ann = Dispatcher::Instance("ANN");
        if (!ann) return;
        // Key input and focus changes depend on the window being active, and the list is filled
        // only when the date field loses the focus.
        testsupport::SetActiveWindow(ann->window());
        QCoreApplication::processEvents();
        auto* heading = ann->findChild<QLabel*>("Label2");
        auto* list = ann->findChild<QListWidget*>("List1");
        auto* date = ann->findChild<DateField*>("Text1");
        for (const auto& h : headings) {
            SCOPED_TRACE(h.option);
            // The register chosen from the keyboard, the list filled from the date.
            auto* option = ann->findChild<QRadioButton*>(h.option);
            option->setFocus();
            QTest::keyClick(option, Qt::Key_Space);
            ASSERT_TRUE(option->isChecked());
            date->setFocus();
            date->setValue("01/03/2024");
            // Tab moves the focus away, and it is this leaving of the field that fills the list.
            QTest::keyClick(date, Qt::Key_Tab);
            Settle();
            const QString text = heading->text();
            for (const Title& t : h.titles) {
                const QString title = QString::fromUtf8(t.text);
                // Columns count from 1 but QString from 0: "Prot." at column 14 is mid(13, 5).
                EXPECT_EQ(text.mid(t.first - 1, title.size()), title) << t.text << " in \"" << text.toStdString() << "\"";
                if (t.first > 1) EXPECT_EQ(text.at(t.first - 2), QLatin1Char(' ')) << t.text;
                const int after = t.first - 1 + int(title.size());
                // The last title may end the text, and then there is no character after it to
                // compare.
                if (after < text.size()) EXPECT_EQ(text.at(after), QLatin1Char(' ')) << t.text;
            }
            // The whole heading shows, in the list's font.
            EXPECT_EQ(heading->font(), list->font());
            // A label narrower than its text would cut off the last titles.
            EXPECT_GE(heading->contentsRect().width(), heading->fontMetrics().horizontalAdvance(text));
        }
        // The sales line's number ends under its title, its date under its own.
        ASSERT_EQ(list->count(), 0);  // takings: none
        // The date still holds 01/03/2024 from the loop, so it is enough to enter the field and
        // leave it.
        QTest::keyClick(ann->findChild<QRadioButton*>("Option2"), Qt::Key_Space);
        date->setFocus();
        QTest::keyClick(date, Qt::Key_Tab);
        Settle();
        if (list->count() == 1) {
            const QString line = list->item(0)->text();
            // Columns 12 to 18, exactly the span of the title "N.fatt.".
            EXPECT_EQ(line.mid(11, 7), "      7");
            EXPECT_EQ(line.mid(19, 10), "10/01/2024");
        } else {
            // ADD_FAILURE records the failure and goes on, so the close below is still reached and
            // Open can return.
            ADD_FAILURE() << "sales lines: " << list->count();
        }
        checked = true;
        ann->close();
    });
    EXPECT_TRUE(Dispatcher::Open("b9"));
    EXPECT_TRUE(checked);
}
