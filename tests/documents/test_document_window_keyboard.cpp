// The document window EMDOC (q1) and the follow-up window PREDOC (q2) driven
// from the keyboard as the operator drives them: the keys go wherever the
// focus is, as a real keyboard's do. A refused character of a discount or a
// number, the keys after a registration and print, the proposed number
// selected on entry, the quantity typed after the article code, the number
// proposed over the sales register, and closing a window whose field check
// fails.
#include "document_entry_fixture.h"

#include "archive/DocumentRecord.h"
#include "archive/SalesVatRecord.h"
#include "documents/FollowUpWindow.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QWindow>
#include <memory>
#include <tuple>

void RegisterDocumentLookupWindows();

namespace {

class DocumentKeyboardTest : public DocumentEntryTest {
protected:
    // The keys, sent to the window with the focus as the keyboard sends
    // them (not to a chosen widget).
    static void Keys(const QString& text)
    {
        QTest::keyClicks(static_cast<QWidget*>(nullptr), text);
        QCoreApplication::processEvents();
    }
    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
        QCoreApplication::processEvents();
    }
    static QString Focus()
    {
        QWidget* f = QApplication::focusWidget();
        if (!f) return QStringLiteral("<none>");
        QString where = f->objectName();
        for (QWidget* w = f->parentWidget(); w; w = w->parentWidget())
            if (qobject_cast<WorkWindow*>(w)) return w->objectName() + QLatin1Char('.') + where;
        return where;
    }

    // EMDOC and PREDOC from their menu keys, inside one main window.
    EMDOC* OpenBoth()
    {
        EMDOC* w = OpenFromMenu();
        RegisterDocumentLookupWindows();
        return w;
    }
    PREDOC* OpenFollowUp()
    {
        EXPECT_TRUE(Dispatcher::Open(QStringLiteral("q2")));
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        return qobject_cast<PREDOC*>(Dispatcher::Instance(QStringLiteral("PREDOC")));
    }
    static QMdiSubWindow* Frame(QWidget* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); }

    // A modal window of its own in front of the main window, as the print
    // window and the message box stand while they are up: the document
    // window is not the active one until it comes back to the front.
    void PutInFront()
    {
        inFront = std::make_unique<QWidget>();
        inFront->show();
        inFront->activateWindow();
        QCoreApplication::processEvents();
    }
    void BackToFront()
    {
        inFront.reset();
        main->activateWindow();
        QCoreApplication::processEvents();
    }
    // Printing puts the print window in front.
    void PrintsInFront()
    {
        PrintOutputHooks().print = [this](const PageDocument&, QPrinter*) {
            ++prints;
            PutInFront();
            return true;
        };
    }
    // Types `keys` and Tab with every message putting its window in front.
    void TypeAndTabBehindMessages(const QString& keys)
    {
        const MessageResponder scripted = CurrentMessageResponder();
        SetMessageResponder([&](const QString& text, int style, const QString& title) {
            PutInFront();
            return scripted(text, style, title);
        });
        Keys(keys);
        Key(Qt::Key_Tab);
        SetMessageResponder(scripted);
    }

    // One notch of the wheel (down when `down`) with the pointer over the
    // middle of `target`, handed by the screen to the main window as the
    // desktop does (sendEvent would make it the program's own).
    void WheelOver(QWidget* target, bool down)
    {
        const QPoint at = target->mapTo(main, target->rect().center());
        QWheelEvent wheel(QPointF(at), QPointF(main->mapToGlobal(at)), QPoint(), QPoint(0, down ? -120 : 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(main->windowHandle(), &wheel);
        QCoreApplication::processEvents();
    }
    // A click in the groove of the scroll bar `bar`, below its handle.
    static void ClickBelowHandle(QScrollBar* bar)
    {
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() * 3 / 4));
        QCoreApplication::processEvents();
    }

    // A delivery note to VERDI LUCA (no "Automatico"), its page of lines
    // shown.
    EMDOC* OpenVerdiDocument()
    {
        PutVerdiLuca();
        EMDOC* w = OpenFromMenu();
        if (!w) return nullptr;
        StartDocument(w, 4, "VERDI LUCA");
        Field<QTabWidget>(w, "TabPro1")->setCurrentIndex(1);
        QCoreApplication::processEvents();
        return w;
    }

    // What the twenty lines of TypeTwentyLines hold: ART1 (10,00) on every
    // line but 15, ART2 (20,00) there; quantities 1 to 4 in turn.
    static const char* TwentyCode(int line) { return line == 15 ? "ART2" : "ART1"; }
    static int TwentyQuantity(int line) { return line % 4 + 1; }
    // Types the twenty lines by the keys, from the first line's code: code,
    // Tab, quantity, Tab through price, discounts and amount to the next
    // line. The rows end on line 21, empty, in row 15 with its code focused.
    void TypeTwentyLines(EMDOC* w)
    {
        Enter(Element(w, "Codice", 1));
        for (int line = 1; line <= 20; ++line) {
            Keys(QLatin1String(TwentyCode(line)));
            Key(Qt::Key_Tab);
            ASSERT_EQ(Focus(), "EMDOC.Quantita") << "line " << line;
            Keys(QString::number(TwentyQuantity(line)));
            for (int i = 0; i < 6; ++i) Key(Qt::Key_Tab);
        }
        ASSERT_EQ(QApplication::focusWidget(), Element(w, "Codice", 15)) << Focus().toStdString();
        ASSERT_EQ(Element<QLabel>(w, "prog", 15)->text(), "21");
    }

    // The document "&Registra" stored, clicked as the operator clicks it;
    // its record (empty when nothing or more than one was stored).
    DocumentRecord Register(EMDOC* w)
    {
        const auto before = Rows<DocumentRecord>("xx");
        messages->Clear();
        QTest::mouseClick(Field<QPushButton>(w, "Command1"), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
        DocumentRecord stored;
        int added = 0;
        for (const auto& [key, doc] : Rows<DocumentRecord>("xx")) {
            if (!before.count(key)) stored = doc, ++added;
        }
        EXPECT_EQ(added, 1);
        return added == 1 ? stored : DocumentRecord{};
    }

    // Every line of `stored` but `except` as TypeTwentyLines typed it, at the
    // list price.
    static void ExpectTwentyLinesAsTyped(const DocumentRecord& stored, int except)
    {
        for (int line = 1; line <= 20; ++line) {
            if (line == except) continue;
            const double price = line == 15 ? 20 : 10;
            EXPECT_EQ(stored.LineCodes[size_t(line)], TwentyCode(line)) << line;
            EXPECT_EQ(stored.LineQuantities[size_t(line)], TwentyQuantity(line)) << line;
            EXPECT_EQ(stored.LinePrices[size_t(line)], price) << line;
            EXPECT_EQ(stored.LineAmounts[size_t(line)], price * TwentyQuantity(line)) << line;
        }
    }

    std::unique_ptr<QWidget> inFront;
};

// 1. "-7,5" in "Sconto/Magg.": the field holds a sign and two digits, a whole
// percentage (so does the document record), so the comma is refused with a
// beep and a message, and never dropped so that "-75" is read. The amount
// and quantity fields refuse what they cannot hold in the same way.
TEST_F(DocumentKeyboardTest, ACharacterAFieldCannotHoldIsRefusedWithAMessage)
{
    EMDOC* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    StartDocument(w, 9);
    TypeLine(w, 1, "ART1", "10");  // 10 x 10,00
    ASSERT_EQ(w->draft().Lines[1].Amount, 100);
    messages->Clear();

    auto* discount = Element<QLineEdit>(w, "Sconto1", 1);
    Enter(discount);
    Keys("-7,");
    EXPECT_EQ(discount->text(), "-7");
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text,
              "Il carattere \",\" non è ammesso: lo sconto o la maggiorazione è una percentuale intera, un segno "
              "\"+\" o \"-\" seguito da due cifre al massimo, senza decimali.");
    EXPECT_EQ(messages->Last().title, "Errore");
    // The line takes what the field shows, -7 %, never -75 %.
    Key(Qt::Key_Tab);
    EXPECT_EQ(w->draft().Lines[1].Discount1, -7);
    EXPECT_EQ(w->draft().Lines[1].Amount, 93);
    // A fourth character does not fit either.
    Enter(discount);
    discount->selectAll();
    Keys("-105");
    EXPECT_EQ(discount->text(), "-10");
    EXPECT_EQ(messages->Count(), 2);

    // Number fields: a comma in a whole number, a third decimal.
    struct Case {
        const char* field;
        int row;  // 0: not a row field
        const char* typed;
        const char* shown;
        const char* message;
    } cases[] = {
        {"Quantita", 2, "1,234", "1,23",
         "Il carattere \"4\" non è ammesso: il campo accetta un numero con al massimo 2 decimali dopo la virgola."},
        {"Quantita", 3, "2a", "2",
         "Il carattere \"a\" non è ammesso: il campo accetta un numero con al massimo 2 decimali dopo la virgola."},
        {"colli", 0, "3,", "3",
         "Il carattere \",\" non è ammesso: il campo accetta un numero intero, senza decimali."},
    };
    for (const Case& c : cases) {
        messages->Clear();
        Field<QTabWidget>(w, "TabPro1")->setCurrentIndex(c.row ? 1 : 2);
        auto* field = c.row ? Element<QLineEdit>(w, c.field, c.row) : Field<QLineEdit>(w, c.field);
        Enter(field);
        field->clear();
        Keys(QString::fromUtf8(c.typed));
        EXPECT_EQ(field->text(), QString::fromUtf8(c.shown)) << c.field;
        EXPECT_EQ(messages->Texts(), QStringList{QString::fromUtf8(c.message)}) << c.field;
    }
}

// 2. After a delivery note is registered and printed in EMDOC, the keys
// typed into another window go to that window, not to EMDOC's "Numero":
// leaving EMDOC for another window runs no check of its field (a failing
// one pulled the focus back). Back in EMDOC, the field is as it was left,
// and its check runs when the operator moves on inside the window.
TEST_F(DocumentKeyboardTest, KeysGoToTheActiveWindowAfterARegistrationAndPrint)
{
    EMDOC* w = OpenBoth();
    ASSERT_NE(w, nullptr);
    StartDocument(w, 4);
    TypeLine(w, 1, "ART1", "1");
    QTest::mouseClick(Field<QPushButton>(w, "Command1"), Qt::LeftButton);
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    // "&Stampa" has the focus: Enter prints; the cursor goes to "Numero".
    EXPECT_EQ(Focus(), "EMDOC.command2");
    Key(Qt::Key_Return);
    EXPECT_EQ(prints, 1);
    ASSERT_EQ(Focus(), "EMDOC.Text1");
    auto* number = Field<QLineEdit>(w, "Text1");
    EXPECT_EQ(number->text(), "2");
    // The operator types the number of the note just printed, which is
    // taken, and goes to the follow-up window from the menu.
    Keys("1");
    PREDOC* p = OpenFollowUp();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Focus(), "PREDOC.Text1");
    Keys("15");
    EXPECT_EQ(p->findChild<QLineEdit*>("Text1")->text(), "15");
    EXPECT_EQ(number->text(), "1");
    EXPECT_TRUE(number->isEnabled());
    messages->Clear();

    // Back to EMDOC with a click in "Numero": as it was left (nothing is
    // proposed over it); Tab now refuses the number.
    QTest::mouseClick(number, Qt::LeftButton, {}, QPoint(number->width() - 4, number->height() / 2));
    QCoreApplication::processEvents();
    ASSERT_EQ(Focus(), "EMDOC.Text1");
    EXPECT_EQ(Frame(w)->mdiArea()->activeSubWindow(), Frame(w));
    EXPECT_EQ(number->text(), "1");
    Key(Qt::Key_Tab);
    EXPECT_EQ(Focus(), "EMDOC.Text1");
    EXPECT_EQ(number->text(), "");
    EXPECT_EQ(messages->Texts(), QStringList{"Il numero 1 è già stato usato per un altro documento della stessa "
                                             "numerazione: indicare un altro numero."});
    // A free number is fixed for the document.
    Keys("7");
    Key(Qt::Key_Tab);
    EXPECT_FALSE(number->isEnabled());
    EXPECT_EQ(w->draft().Number, 7);
}

// 2b. The print window and the message box are modal windows of their own:
// while they are up the document window is not the active one, and the
// cursor put back into "Numero" arrives there only when the window comes to
// the front again. "Numero" is entered all the same: after the print it
// proposes the next number, after a refused number it is emptied.
TEST_F(DocumentKeyboardTest, NumberIsEnteredWhenTheWindowPutsTheCursorThereBehindAModalWindow)
{
    EMDOC* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    auto* number = Field<QLineEdit>(w, "Text1");
    PrintsInFront();

    StartDocument(w, 4);
    TypeLine(w, 1, "ART1", "1");
    QTest::mouseClick(Field<QPushButton>(w, "Command1"), Qt::LeftButton);
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    ASSERT_EQ(Focus(), "EMDOC.command2");
    Key(Qt::Key_Return);
    ASSERT_EQ(prints, 1);
    ASSERT_FALSE(w->isActiveWindow());
    BackToFront();
    ASSERT_EQ(Focus(), "EMDOC.Text1");
    EXPECT_EQ(number->text(), "2");
    EXPECT_EQ(number->selectedText(), "2");

    // The number of the note just printed is taken: the message, then the
    // field waits empty for another number.
    TypeAndTabBehindMessages(QStringLiteral("1"));
    ASSERT_EQ(messages->Count(), 1);
    BackToFront();
    ASSERT_EQ(Focus(), "EMDOC.Text1");
    EXPECT_EQ(number->text(), "");
    Keys("2");
    Key(Qt::Key_Tab);
    EXPECT_FALSE(number->isEnabled());
    EXPECT_EQ(w->draft().Number, 2);
    EXPECT_EQ(messages->Count(), 1);
}

// 3. The number proposed on entry into "Numero" is selected, whether the
// field is reached with Tab, by a click or by the window itself: typing
// replaces it.
TEST_F(DocumentKeyboardTest, TheProposedNumberIsSelectedOnEntry)
{
    EMDOC* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    auto* number = Field<QLineEdit>(w, "Text1");
    // The window opens on the kind options; Tab goes to "Numero".
    EXPECT_EQ(Focus(), "EMDOC.Option1");
    Key(Qt::Key_Tab);
    ASSERT_EQ(Focus(), "EMDOC.Text1");
    EXPECT_EQ(number->selectedText(), "1");
    Keys("1");
    EXPECT_EQ(number->text(), "1");

    // A click in the field: the proposal is selected all the same.
    QTest::mouseClick(Field<QPushButton>(w, "Command3"), Qt::LeftButton);  // "&Nuovo docum."
    Element<QRadioButton>(w, "Option1", 4)->click();
    QTest::mouseClick(number, Qt::LeftButton, {}, QPoint(number->width() - 4, number->height() / 2));
    QCoreApplication::processEvents();
    ASSERT_EQ(Focus(), "EMDOC.Text1");
    EXPECT_EQ(number->text(), "1");
    Keys("3");
    EXPECT_EQ(number->text(), "3");
}

// 4. "ART1", Tab: the window moves the cursor to "Quantità" itself; the
// quantity typed there at once is taken.
TEST_F(DocumentKeyboardTest, QuantityTypedRightAfterTheCodeIsTaken)
{
    EMDOC* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    StartDocument(w, 9);
    Field<QTabWidget>(w, "TabPro1")->setCurrentIndex(1);
    Enter(Element(w, "Codice", 1));
    Keys("ART1");
    Key(Qt::Key_Tab);
    ASSERT_EQ(Focus(), "EMDOC.Quantita");
    Keys("10");
    EXPECT_EQ(Element<QLineEdit>(w, "Quantita", 1)->text(), "10");
    Key(Qt::Key_Tab);
    EXPECT_EQ(w->draft().Lines[1].Quantity, 10);
    EXPECT_EQ(w->draft().Lines[1].Amount, 100);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
}

// 5. Invoices 1 to 3 are in the sales register (typed in the sales entry,
// which leaves counter "fv1" alone): PREDOC proposes 4 for the invoice of a
// delivery note, as EMDOC does for an invoice.
TEST_F(DocumentKeyboardTest, FollowUpProposesTheNextNumberFreeInTheSalesRegister)
{
    for (int n = 1; n <= 3; ++n) {
        SalesVatRecord row;
        row.InvoiceNumber = Format(n, "00000").toStdString();
        row.InvoiceDate = "10/06/2024";
        row.Taxable = 100;
        Put("iv", " " + std::to_string(n), row);
    }
    DocumentRecord note;
    note.NumberSlot4 = "00004";
    note.DateSlot4 = "20240601";
    note.AccountCode = "00051";
    note.VatSummaryCodes[1] = "01";
    note.VatSummaryTaxable[1] = 10;
    Put("xx", "00000001", note);

    EMDOC* w = OpenBoth();
    ASSERT_NE(w, nullptr);
    // EMDOC, "Fattura accomp.": Tab into "Numero".
    Key(Qt::Key_Tab);
    ASSERT_EQ(Focus(), "EMDOC.Text1");
    EXPECT_EQ(Field<QLineEdit>(w, "Text1")->text(), "4");

    // PREDOC: delivery note 4 to a deferred invoice.
    PREDOC* p = OpenFollowUp();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(Focus(), "PREDOC.Text1");
    Keys("4");
    Key(Qt::Key_Tab);
    ASSERT_EQ(Focus(), "PREDOC.text2");
    auto* number = p->findChild<QLineEdit*>("text2");
    EXPECT_EQ(number->text(), "4");
    Key(Qt::Key_Tab);
    EXPECT_EQ(Focus(), "PREDOC.text3");
    EXPECT_EQ(number->text(), "4");
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    // A number of the register typed over it is refused, and says why.
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(Focus(), "PREDOC.text2");
    EXPECT_EQ(number->selectedText(), "4");
    Keys("2");
    Key(Qt::Key_Tab);
    EXPECT_EQ(messages->Texts(), QStringList{"Il numero 2 è già stato usato per un altro documento o per una fattura "
                                             "del registro iva vendite: indicare un altro numero."});
    EXPECT_EQ(Focus(), "PREDOC.text2");
    EXPECT_EQ(number->text(), "");
}

// 5b. PREDOC behind a modal window: the message of a refused number and the
// print window keep the activation for as long as they are up, and the
// cursor put back into a number field arrives there only when the window
// comes to the front again. The field is entered all the same: the refused
// number is emptied (a "3" typed next is 3, not 13), and after the print the
// source number waits empty with the old source's date and name gone.
TEST_F(DocumentKeyboardTest, FollowUpNumberFieldsAreEnteredBehindAModalWindow)
{
    DocumentRecord note;
    note.NumberSlot4 = "00001";
    note.DateSlot4 = "20240601";
    note.AccountCode = "00051";
    Put("xx", "00000001", note);
    DocumentRecord confirmation;
    confirmation.NumberSlot2 = "00003";
    confirmation.DateSlot2 = "20240605";
    confirmation.AccountCode = "00051";
    confirmation.LineCodes[1] = "ART1";
    confirmation.LineDescriptions[1] = "VITI INOX";
    confirmation.LineQuantities[1] = 1;
    confirmation.LinePrices[1] = 10;
    confirmation.LineAmounts[1] = 10;
    confirmation.LineVatCodes[1] = "01";
    confirmation.GoodsAmountTotal = 10;
    confirmation.VatSummaryCodes[1] = "01";
    confirmation.VatSummaryRates[1] = 22;
    confirmation.VatSummaryTaxable[1] = 10;
    confirmation.VatSummaryVat[1] = 2.2;
    Put("xx", "00000002", confirmation);
    CounterRecord bv;
    bv.Value = 1;
    ASSERT_EQ(VmxPut(HandlePr, "bv", bv, VmxMode::Store), VmxStat::Ok);

    OpenBoth();
    PREDOC* p = OpenFollowUp();
    ASSERT_NE(p, nullptr);
    auto* source = p->findChild<QLineEdit*>("Text1");
    auto* number = p->findChild<QLineEdit*>("text2");

    p->sourceOption(2)->click();
    p->followUpOption(4)->click();
    Enter(source);
    Keys("3");
    Key(Qt::Key_Tab);
    ASSERT_EQ(Focus(), "PREDOC.text2");
    ASSERT_EQ(p->findChild<QLabel*>("Label7")->text(), "ROSSI MARIO SRL");
    EXPECT_EQ(number->text(), "2");

    // Delivery note 1 exists: the message, then the field waits empty.
    TypeAndTabBehindMessages(QStringLiteral("1"));
    ASSERT_EQ(messages->Count(), 1);
    QCoreApplication::processEvents();
    ASSERT_FALSE(p->isActiveWindow());
    BackToFront();
    ASSERT_EQ(Focus(), "PREDOC.text2");
    EXPECT_EQ(number->text(), "");
    Keys("3");
    EXPECT_EQ(number->text(), "3");
    Key(Qt::Key_Tab);
    EXPECT_EQ(messages->Count(), 1) << messages->Texts().join(" | ").toStdString();

    // Registered as delivery note 3 and printed with the print window up.
    QTest::mouseClick(p->findChild<QPushButton*>("command1"), Qt::LeftButton);
    ASSERT_EQ(messages->Count(), 1) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(p->printedNumber(), 3);
    ASSERT_EQ(Focus(), "PREDOC.command2");
    PrintsInFront();
    Key(Qt::Key_Return);
    ASSERT_EQ(prints, 1);
    ASSERT_FALSE(p->isActiveWindow());
    BackToFront();
    ASSERT_EQ(Focus(), "PREDOC.Text1");
    EXPECT_EQ(source->text(), "");
    EXPECT_EQ(p->findChild<QLabel*>("Label4")->text(), "");
    EXPECT_EQ(p->findChild<QLabel*>("Label7")->text(), "");
    EXPECT_FALSE(p->findChild<QPushButton*>("command2")->isEnabled());
}

// 6. A source whose follow-up is issued already keeps PREDOC's source number
// field; the close box, Esc and "&Annulla" still close the window without
// showing the message again.
TEST_F(DocumentKeyboardTest, AWindowClosesWhileItsFieldCheckFails)
{
    DocumentRecord invoiced;
    invoiced.NumberSlot4 = "00004";
    invoiced.DateSlot4 = "20240601";
    invoiced.NumberSlot6 = "00001";
    invoiced.DateSlot6 = "20240610";
    invoiced.AccountCode = "00051";
    Put("xx", "00000001", invoiced);
    OpenBoth();

    const QString issued = QStringLiteral("Documento successivo già emesso");
    enum class Way { Escape, Click, CloseBox };
    for (Way way : {Way::Escape, Way::Click, Way::CloseBox}) {
        messages->Clear();
        PREDOC* p = OpenFollowUp();
        ASSERT_NE(p, nullptr);
        QPointer<PREDOC> guard(p);
        QPointer<QMdiSubWindow> frame(Frame(p));
        Keys("4");

        Key(Qt::Key_Tab);
        ASSERT_EQ(messages->Texts(), QStringList{issued});
        EXPECT_EQ(Focus(), "PREDOC.Text1");
        switch (way) {
        case Way::Escape: Key(Qt::Key_Escape); break;
        case Way::Click: QTest::mouseClick(p->findChild<QPushButton*>("Command3"), Qt::LeftButton); break;
        case Way::CloseBox: frame->close(); break;
        }
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_TRUE(guard.isNull()) << int(way);
        EXPECT_TRUE(frame.isNull()) << int(way);
        EXPECT_EQ(messages->Texts(), QStringList{issued}) << int(way);
        if (guard) guard->close();
    }
}

// 7. The rows show 15 of the document's 100 lines. For a customer without
// "Automatico" (the line entry moves nowhere by itself), Tab from the amount
// of the last row shown brings the next line into view, its code taking the
// cursor: sixteen lines typed with the keys alone, line 16 among them, are
// all registered.
TEST_F(DocumentKeyboardTest, TheLinesBeyondTheRowsShownAreTypedWithTabAlone)
{
    PutVerdiLuca();
    EMDOC* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    StartDocument(w, 4, "VERDI LUCA");
    ASSERT_EQ(w->draft().Account.AutoDiscount, 0);
    Field<QTabWidget>(w, "TabPro1")->setCurrentIndex(1);
    Enter(Element(w, "Codice", 1));
    auto* scroll = Field<QScrollBar>(w, "Scroll1");
    for (int line = 1; line <= 16; ++line) {
        const int row = std::min(line, 15);
        ASSERT_EQ(QApplication::focusWidget(), Element(w, "Codice", row)) << "line " << line << ": " << Focus().toStdString();
        ASSERT_EQ(Element<QLabel>(w, "prog", row)->text(), QString::number(line));
        Keys(line == 16 ? "ART2" : "ART1");
        Key(Qt::Key_Tab);
        ASSERT_EQ(Focus(), "EMDOC.Quantita") << "line " << line;
        Keys(line == 16 ? "3" : "1");
        // Price, the three discounts, the amount, and on to the next line.
        for (int i = 0; i < 5; ++i) Key(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), Element(w, "importo", row)) << "line " << line;
        Key(Qt::Key_Tab);
    }
    // Line 17 stands in row 15, empty, with the cursor in its code.
    EXPECT_EQ(scroll->value(), 3);
    EXPECT_EQ(Element<QLabel>(w, "prog", 15)->text(), "17");
    EXPECT_EQ(QApplication::focusWidget(), Element(w, "Codice", 15));
    EXPECT_EQ(w->draft().Lines[16].Code, "ART2");
    EXPECT_EQ(w->draft().Lines[16].Amount, 60);
    EXPECT_EQ(Field<QLabel>(w, "Label10")->text(), "210,00");

    messages->Clear();
    Key(Qt::Key_R, Qt::AltModifier);
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    const auto documents = Rows<DocumentRecord>("xx");
    ASSERT_EQ(documents.size(), 1u);
    const DocumentRecord& doc = documents.begin()->second;
    EXPECT_EQ(doc.AccountCode, "00052");
    for (int line = 1; line <= 15; ++line) EXPECT_EQ(doc.LineCodes[size_t(line)], "ART1") << line;
    EXPECT_EQ(doc.LineCodes[16], "ART2");
    EXPECT_EQ(doc.LineQuantities[16], 3);
    EXPECT_EQ(doc.LineAmounts[16], 60);
    EXPECT_EQ(doc.LineCodes[17], "");
}

// 8. The other keys between lines: Down and Up to the next and previous
// line's code, PageDown and PageUp fifteen lines on or back, Shift+Tab from
// the first row shown back to the amount of the line before; the rows scroll
// as far as the hundred lines allow, and at the end the keys stay (Tab goes
// on past the rows). With "Automatico" the line entry's own move after an
// article stands: one line on, not two.
TEST_F(DocumentKeyboardTest, TheLineKeysScrollTheRowsAsFarAsTheHundredLines)
{
    EMDOC* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    StartDocument(w, 4);
    Field<QTabWidget>(w, "TabPro1")->setCurrentIndex(1);
    auto* scroll = Field<QScrollBar>(w, "Scroll1");
    struct Case {
        int first;  // the first line shown
        int row;
        const char* from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int firstAfter;
        int rowAfter;      // 0: the focus left the rows
        const char* to;    // the field reached (or, with rowAfter 0, the control)
    } cases[] = {
        {1, 5, "des", Qt::Key_Down, {}, 1, 6, "Codice"},
        {1, 15, "des", Qt::Key_Down, {}, 2, 15, "Codice"},
        {1, 15, "Sconto1", Qt::Key_Down, Qt::KeypadModifier, 2, 15, "Codice"},
        {2, 1, "Quantita", Qt::Key_Up, {}, 1, 1, "Codice"},
        {1, 1, "Codice", Qt::Key_Up, {}, 1, 1, "Codice"},
        {1, 3, "des", Qt::Key_PageDown, {}, 16, 3, "Codice"},
        {16, 3, "prezzo", Qt::Key_PageUp, {}, 1, 3, "Codice"},
        {80, 10, "des", Qt::Key_PageDown, {}, 86, 15, "Codice"},
        {5, 10, "des", Qt::Key_PageUp, {}, 1, 1, "Codice"},
        {86, 15, "des", Qt::Key_Down, {}, 86, 15, "des"},
        {2, 1, "Codice", Qt::Key_Tab, Qt::ShiftModifier, 1, 1, "importo"},
        {2, 1, "Codice", Qt::Key_Backtab, Qt::ShiftModifier, 1, 1, "importo"},
        {85, 15, "importo", Qt::Key_Tab, {}, 86, 15, "Codice"},
        {86, 15, "importo", Qt::Key_Tab, {}, 86, 0, "Option13"},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.first) + "/" + std::to_string(c.row) + " " + c.from + " key " +
                                 std::to_string(int(c.key));
        Enter(Field(w, "Option13"));
        scroll->setValue(c.first);
        Enter(Element(w, c.from, c.row));
        ASSERT_EQ(QApplication::focusWidget(), Element(w, c.from, c.row)) << what;
        Key(c.key, c.modifiers);
        EXPECT_EQ(scroll->value(), c.firstAfter) << what;
        QWidget* expected = c.rowAfter ? Element(w, c.to, c.rowAfter) : Field(w, c.to);
        EXPECT_EQ(QApplication::focusWidget(), expected) << what << ": " << Focus().toStdString();
        if (c.rowAfter)
            EXPECT_EQ(Element<QLabel>(w, "prog", c.rowAfter)->text(), QString::number(c.firstAfter + c.rowAfter - 1))
                << what;
    }
    // Nothing was typed: every line is still empty.
    for (int line = 1; line <= 100; ++line) ASSERT_EQ(w->draft().Lines[size_t(line)], DocumentLine{}) << line;

    // "Automatico" (ROSSI MARIO SRL): the quantity typed on an article of
    // row 15 moves the cursor to the next line by itself; Down adds nothing.
    scroll->setValue(1);
    Enter(Element(w, "Codice", 15));
    Keys("ART1");
    Key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Element(w, "Quantita", 15));
    Keys("2");
    Key(Qt::Key_Down);
    EXPECT_EQ(scroll->value(), 2);
    EXPECT_EQ(QApplication::focusWidget(), Element(w, "Codice", 15));
    EXPECT_EQ(w->draft().Lines[15].Amount, 20);

    // A refused amount holds the cursor and the rows.
    Enter(Field(w, "Option13"));
    scroll->setValue(1);
    Enter(Element(w, "importo", 15));
    auto* amount = Element<QLineEdit>(w, "importo", 15);
    amount->setText(QStringLiteral("1,2,3"));
    messages->Clear();
    Key(Qt::Key_Tab);
    EXPECT_EQ(scroll->value(), 1);
    EXPECT_EQ(QApplication::focusWidget(), amount) << Focus().toStdString();
    ASSERT_GE(messages->Count(), 1);
    EXPECT_TRUE(messages->Texts().front().contains("non è un importo")) << messages->Texts().join(" | ").toStdString();
}

// 9. A click on the rows' scroll bar, or the wheel over it, while a line's
// quantity is being typed: the field is left on its own line before the rows
// scroll (the quantity and amount stored there, the line shown next in its
// row untouched); the line scrolled out of view, the focus waits on the bar,
// and the next key brings the line back and acts from its quantity. An
// amount the field refuses holds the cursor and the rows; with "Automatico"
// the line entry's own move after the quantity stands, the rows going no
// further.
TEST_F(DocumentKeyboardTest, TheRowsScrollBarLeavesTheFieldOnItsOwnLineFirst)
{
    PutVerdiLuca();
    EMDOC* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    StartDocument(w, 4, "VERDI LUCA");
    ASSERT_EQ(w->draft().Account.AutoDiscount, 0);
    Field<QTabWidget>(w, "TabPro1")->setCurrentIndex(1);
    auto* scroll = Field<QScrollBar>(w, "Scroll1");
    const auto typeQuantity = [&](int row, const char* quantity) {
        Enter(Field(w, "Option13"));
        scroll->setValue(1);
        Enter(Element(w, "Codice", row));
        Keys("ART1");
        Key(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), Element(w, "Quantita", row)) << Focus().toStdString();
        Keys(QLatin1String(quantity));
    };

    // Line 2 by a click, line 3 by the wheel: each quantity on its own line.
    struct Case {
        bool wheel;
        int line;
        const char* quantity;
    } cases[] = {{false, 2, "5"}, {true, 3, "7"}};
    for (const Case& c : cases) {
        typeQuantity(c.line, c.quantity);
        if (c.wheel)
            WheelOver(scroll, true);
        else
            ClickBelowHandle(scroll);
        const int first = scroll->value();
        ASSERT_GT(first, c.line) << c.wheel;
        // The line left is above the rows now: the focus waits on the bar,
        // no line shown takes what is typed.
        EXPECT_EQ(QApplication::focusWidget(), scroll) << c.wheel << ": " << Focus().toStdString();
        const double typed = QByteArray(c.quantity).toDouble();
        EXPECT_EQ(w->draft().Lines[size_t(c.line)].Quantity, typed) << c.wheel;
        EXPECT_EQ(Element<QLabel>(w, "prog", c.line)->text(), QString::number(first + c.line - 1)) << c.wheel;
        // The keys go on from the line left: PageUp back to the first line's
        // code.
        Key(Qt::Key_PageUp);
        EXPECT_EQ(scroll->value(), 1) << c.wheel;
        EXPECT_EQ(QApplication::focusWidget(), Element(w, "Codice", 1)) << c.wheel << ": " << Focus().toStdString();
        EXPECT_EQ(Element<QLineEdit>(w, "Codice", c.line)->text(), "ART1") << c.wheel;
        // Moving on from there touches no other line.
        Enter(Field(w, "Option13"));
    }
    for (int line = 1; line <= 100; ++line) {
        if (line == 2 || line == 3) continue;
        EXPECT_EQ(w->draft().Lines[size_t(line)], DocumentLine{}) << line;
    }

    // An amount the field cannot read: refused, by the click as by the wheel.
    auto* amount = Element<QLineEdit>(w, "importo", 4);
    for (const bool wheel : {false, true}) {
        Enter(Field(w, "Option13"));
        scroll->setValue(1);
        Enter(amount);
        amount->setText(QStringLiteral("1,2,3"));
        messages->Clear();
        if (wheel)
            WheelOver(scroll, true);
        else
            ClickBelowHandle(scroll);
        EXPECT_EQ(scroll->value(), 1) << wheel;
        EXPECT_EQ(QApplication::focusWidget(), amount) << wheel << ": " << Focus().toStdString();
        ASSERT_GE(messages->Count(), 1) << wheel;
        EXPECT_TRUE(messages->Texts().front().contains("non è un importo")) << messages->Texts().join(" | ").toStdString();
    }

}

// 9b. "Automatico" (ROSSI MARIO SRL): the quantity of an article in row 15
// moves the cursor to the next line by itself, one line on; a click on the
// scroll bar, which left the quantity, scrolls no further under it.
TEST_F(DocumentKeyboardTest, ARowsScrollBarClickKeepsTheMoveTheLineEntryMadeItself)
{
    EMDOC* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    StartDocument(w, 4);
    ASSERT_EQ(w->draft().Account.AutoDiscount, 1);
    Field<QTabWidget>(w, "TabPro1")->setCurrentIndex(1);
    auto* scroll = Field<QScrollBar>(w, "Scroll1");
    Enter(Element(w, "Codice", 15));
    Keys("ART1");
    Key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Element(w, "Quantita", 15)) << Focus().toStdString();
    Keys("2");
    ClickBelowHandle(scroll);
    EXPECT_EQ(scroll->value(), 2);
    EXPECT_EQ(QApplication::focusWidget(), Element(w, "Codice", 15)) << Focus().toStdString();
    EXPECT_EQ(Element<QLabel>(w, "prog", 15)->text(), "16");
    EXPECT_EQ(w->draft().Lines[15].Amount, 20);
    EXPECT_EQ(w->draft().Lines[16], DocumentLine{});
}

// 9c. The wheel over the fifteen rows (a field, a line number, the bar)
// scrolls the rows, three lines a notch, not the work area, and only looks:
// the focus keeps to the line the operator was in, on its field where the
// line is shown (the cursor where it stood), else waiting on the bar, and
// the next key brings the line back into view and goes to its field; no
// other line takes what is typed, and a field passed over is left as it was
// (the article's price typed over stays). A refusing field holds the rows;
// with the focus outside the rows the wheel leaves it there; a click on the
// bar from there puts the focus on the first line's code.
TEST_F(DocumentKeyboardTest, TheWheelOverTheRowsOnlyLooksAndTheNextKeyBringsTheLineBack)
{
    EMDOC* w = OpenVerdiDocument();
    ASSERT_NE(w, nullptr);
    auto* scroll = Field<QScrollBar>(w, "Scroll1");
    QScrollBar* areaDown = main->mdiArea()->verticalScrollBar();
    const int areaAt = areaDown->value();
    const auto shown = [&](int row) { return Element<QLabel>(w, "prog", row)->text().toInt(); };

    // From the first line's code, one notch down over the description of
    // row 5: lines 4 to 18 shown, the focus waiting on the bar; the code
    // typed brings line 1 back and goes into its code.
    Enter(Element(w, "Codice", 1));
    WheelOver(Element(w, "des", 5), true);
    EXPECT_EQ(scroll->value(), 4);
    EXPECT_EQ(shown(1), 4);
    EXPECT_EQ(areaDown->value(), areaAt);
    ASSERT_EQ(QApplication::focusWidget(), scroll) << Focus().toStdString();
    Keys("ART1");
    EXPECT_EQ(scroll->value(), 1);
    ASSERT_EQ(QApplication::focusWidget(), Element(w, "Codice", 1)) << Focus().toStdString();
    EXPECT_EQ(Element<QLineEdit>(w, "Codice", 1)->text(), "ART1");
    Key(Qt::Key_Tab);
    EXPECT_EQ(w->draft().Lines[1].Code, "ART1");
    EXPECT_EQ(w->draft().Lines[4].Code, "");
    ASSERT_EQ(QApplication::focusWidget(), Element(w, "Quantita", 1)) << Focus().toStdString();
    Keys("2");
    // Its price typed over, half way: "9" of "95".
    Enter(Element(w, "prezzo", 1));
    Element<QLineEdit>(w, "prezzo", 1)->selectAll();
    Keys("9");

    // Down over a line number and back up: the price left on line 1 first,
    // then the focus back on it with the cursor after the "9", where the
    // "5" goes.
    WheelOver(Element(w, "prog", 3), true);
    EXPECT_EQ(scroll->value(), 4);
    EXPECT_EQ(w->draft().Lines[1].Quantity, 2);
    EXPECT_EQ(w->draft().Lines[1].Price, 9);
    EXPECT_EQ(w->draft().Lines[1].Amount, 18);
    EXPECT_EQ(QApplication::focusWidget(), scroll) << Focus().toStdString();
    WheelOver(Element(w, "prog", 3), false);
    EXPECT_EQ(scroll->value(), 1);
    ASSERT_EQ(QApplication::focusWidget(), Element(w, "prezzo", 1)) << Focus().toStdString();
    Keys("5");
    Key(Qt::Key_Tab);
    EXPECT_EQ(w->draft().Lines[1].Price, 95);
    EXPECT_EQ(w->draft().Lines[1].Amount, 190);

    // From the code of line 10 the focus follows its line up the rows while
    // it is shown, and waits on the bar once it is not; back down, on its
    // code again. Line 1, passed under the focus, keeps its price.
    Enter(Element(w, "Codice", 10));
    for (const auto& [down, first, row] : {std::tuple{true, 4, 7}, {true, 7, 4}, {true, 10, 1}, {true, 13, 0},
                                           {false, 10, 1}, {false, 7, 4}}) {
        WheelOver(Element(w, "Quantita", 8), down);
        EXPECT_EQ(scroll->value(), first);
        QWidget* expected = row ? Element(w, "Codice", row) : static_cast<QWidget*>(scroll);
        EXPECT_EQ(QApplication::focusWidget(), expected) << first << ": " << Focus().toStdString();
    }
    EXPECT_EQ(w->draft().Lines[1].Price, 95);
    EXPECT_EQ(w->draft().Lines[1].Amount, 190);
    for (int line = 2; line <= 100; ++line) EXPECT_EQ(w->draft().Lines[size_t(line)], DocumentLine{}) << line;

    // Over the bar from line 3's code, out of view after two notches: Down
    // brings it back (the least scroll: it comes in at the top) and moves
    // on to line 4.
    Enter(Field(w, "Option13"));
    scroll->setValue(1);
    Enter(Element(w, "Codice", 3));
    WheelOver(scroll, true);
    WheelOver(scroll, true);
    EXPECT_EQ(scroll->value(), 7);
    ASSERT_EQ(QApplication::focusWidget(), scroll) << Focus().toStdString();
    Key(Qt::Key_Down);
    EXPECT_EQ(scroll->value(), 3);
    EXPECT_EQ(QApplication::focusWidget(), Element(w, "Codice", 2)) << Focus().toStdString();
    EXPECT_EQ(shown(2), 4);

    // The rows at their end: nothing moves, not even the work area.
    Enter(Field(w, "Option13"));
    scroll->setValue(86);
    Enter(Element(w, "Codice", 15));
    WheelOver(Element(w, "des", 8), true);
    EXPECT_EQ(scroll->value(), 86);
    EXPECT_EQ(areaDown->value(), areaAt);
    EXPECT_EQ(QApplication::focusWidget(), Element(w, "Codice", 15)) << Focus().toStdString();

    // An amount the field cannot read holds the rows and the cursor.
    Enter(Field(w, "Option13"));
    scroll->setValue(1);
    auto* amount = Element<QLineEdit>(w, "importo", 6);
    Enter(amount);
    ASSERT_EQ(QApplication::focusWidget(), amount) << Focus().toStdString();
    amount->setText(QStringLiteral("1,2,3"));
    messages->Clear();
    WheelOver(Element(w, "des", 6), true);
    EXPECT_EQ(scroll->value(), 1);
    EXPECT_EQ(QApplication::focusWidget(), amount) << Focus().toStdString();
    ASSERT_GE(messages->Count(), 1);
    EXPECT_TRUE(messages->Texts().front().contains("non è un importo")) << messages->Texts().join(" | ").toStdString();
    amount->setText(QString());

    // The focus outside the rows stays there; a click on the bar puts it on
    // the first line's code.
    Enter(Field(w, "Option13"));
    WheelOver(Element(w, "des", 6), true);
    EXPECT_EQ(scroll->value(), 4);
    EXPECT_EQ(QApplication::focusWidget(), Field(w, "Option13")) << Focus().toStdString();
    ClickBelowHandle(scroll);
    EXPECT_GT(scroll->value(), 4);
    EXPECT_EQ(QApplication::focusWidget(), Element(w, "Codice", 1)) << Focus().toStdString();
}


// 9d. A document of twenty lines, the focus on the empty line 21 after
// them: the wheel over the rows scrolls it out of view, and the code typed
// next goes to line 21, never appended to the code of a line shown; after
// "Registra" every line is stored as typed.
TEST_F(DocumentKeyboardTest, ACodeTypedAfterTheWheelGoesToTheLineTheOperatorWasIn)
{
    EMDOC* w = OpenVerdiDocument();
    ASSERT_NE(w, nullptr);
    TypeTwentyLines(w);
    ASSERT_FALSE(HasFatalFailure());
    auto* scroll = Field<QScrollBar>(w, "Scroll1");
    ASSERT_EQ(scroll->value(), 7);
    WheelOver(Element(w, "prog", 8), false);
    ASSERT_EQ(scroll->value(), 4);
    ASSERT_EQ(Element<QLabel>(w, "prog", 15)->text(), "18");
    Keys("ART2");
    Key(Qt::Key_Tab);
    EXPECT_EQ(scroll->value(), 7);
    ASSERT_EQ(Focus(), "EMDOC.Quantita");
    Keys("3");
    const DocumentRecord stored = Register(w);
    ExpectTwentyLinesAsTyped(stored, 0);
    EXPECT_EQ(stored.LineCodes[21], "ART2");
    EXPECT_EQ(stored.LineQuantities[21], 3);
    EXPECT_EQ(stored.LineAmounts[21], 60);
    EXPECT_EQ(stored.LineCodes[22], "");
}

// 9e. A price typed over the list price on line 15 (5,00 over 20,00), then
// the wheel away and back, or away only, or away and a key: "Registra"
// stores the price typed, every other line as typed.
TEST_F(DocumentKeyboardTest, APriceTypedOverTheListPriceStaysThroughTheWheel)
{
    struct Case {
        int away;          // notches down
        int back;          // notches up after them
        Qt::Key key;       // a key after the wheel (none: Key_unknown)
    } cases[] = {
        {3, 3, Qt::Key_unknown},  // out of view and back
        {3, 0, Qt::Key_unknown},  // "Registra" with line 15 out of view
        {1, 1, Qt::Key_unknown},  // line 15 shown throughout
        {3, 0, Qt::Key_Tab},      // the key brings line 15 back
        {3, 3, Qt::Key_Up},       // and on to line 14
    };
    EMDOC* w = OpenVerdiDocument();
    ASSERT_NE(w, nullptr);
    auto* scroll = Field<QScrollBar>(w, "Scroll1");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.away << " down, " << c.back << " up, key " << int(c.key));
        StartDocument(w, 4, "VERDI LUCA");
        Field<QTabWidget>(w, "TabPro1")->setCurrentIndex(1);
        TypeTwentyLines(w);
        ASSERT_FALSE(HasFatalFailure());
        // Line 15 stands in row 9.
        auto* price = Element<QLineEdit>(w, "prezzo", 9);
        ASSERT_EQ(Element<QLabel>(w, "prog", 9)->text(), "15");
        Enter(price);
        price->selectAll();
        Keys("5");
        for (int i = 0; i < c.away; ++i) WheelOver(Element(w, "des", 4), true);
        for (int i = 0; i < c.back; ++i) WheelOver(Element(w, "des", 4), false);
        EXPECT_EQ(scroll->value(), 7 + 3 * (c.away - c.back));
        if (c.key != Qt::Key_unknown) {
            Key(c.key);
            EXPECT_EQ(scroll->value(), c.back == c.away ? 7 : 15);
        }
        const DocumentRecord stored = Register(w);
        ExpectTwentyLinesAsTyped(stored, 15);
        EXPECT_EQ(stored.LineCodes[15], "ART2");
        EXPECT_EQ(stored.LinePrices[15], 5);
        EXPECT_EQ(stored.LineAmounts[15], 5 * TwentyQuantity(15));
        EXPECT_EQ(stored.LineCodes[21], "");
    }
}

}  // namespace
