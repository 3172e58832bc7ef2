// The article windows from their menu keys, driven through their controls.
#include "warehouse/article_fixture.h"

#include "common/MessageWindow.h"
#include "warehouse/ArticleBarcode.h"
#include "warehouse/ArticlePickers.h"
#include "warehouse/ArticleWindows.h"
#include "archive/LoadedRecordRewrite.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

// Declared outside the unnamed namespace on purpose: inside it, this would name a different
// function, local to this file, and the program would not link.
void RegisterArticleWindows();

namespace {

// Opens the article windows through the dispatcher and works them as an operator would, with keys,
// clicks and changes of focus. Fields are found by their object names, so renaming a control
// breaks these tests. The fixture owns the main window, and the windows opened from the menu are
// reached through the dispatcher's instances.
class ArticleWindowTest : public ArticleTest {
protected:
    // Opens the window behind a menu key and returns the dispatcher's instance under `name`, or
    // null if there is none or it is of another type; callers check this with ASSERT_NE. May be
    // called several times in a test, for several windows or to open one again.
    template <class W>
    W* OpenFromMenu(const char* key, const char* name)
    {
        // Registrations are cleared and made anew at each call, so a test does not depend on what
        // an earlier one left in the dispatcher.
        Dispatcher::ClearRegistrations();
        RegisterArticleWindows();
        // Made at the first call and kept until TearDown, so that two windows opened in one test
        // share the same main window.
        if (!main) {
            main = new MDIForm1(false);
            main->show();
        }
        // An EXPECT, since ASSERT macros cannot be used in a function that returns a value. The
        // test goes on to the caller's own check of the pointer.
        EXPECT_TRUE(Dispatcher::Open(QLatin1String(key)));
        auto* w = qobject_cast<W*>(Dispatcher::Instance(QLatin1String(name)));
        if (w) {
            // Focus is given within the active window, so the window is activated and the pending
            // events handled before a test asks which field has the focus.
            w->activateWindow();
            QCoreApplication::processEvents();
        }
        return w;
    }

    // The main window goes before the base fixture is torn down, while what the base set up is
    // still there for windows that close with it.
    void TearDown() override
    {
        if (main) {
            // An empty program end is put in first, so that deleting the window has no other one
            // to run.
            main->SetProgramEnd([] {});
            delete main;
            main = nullptr;
        }
        ArticleTest::TearDown();
    }

    // Both the type and the object name have to match. A control not found fails the test with its
    // name, and null is returned.
    template <class T = QLineEdit>
    static T* Field(QWidget* w, const char* name)
    {
        T* f = w->findChild<T*>(QLatin1String(name));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }

    // Real key presses, so the field's own filters and key handling apply, as when "80a12" becomes
    // "8012". Taking the focus also makes the field that had it run its checks on leaving.
    static void Type(QLineEdit* field, const QString& text)
    {
        field->setFocus(Qt::TabFocusReason);
        field->clear();
        QTest::keyClicks(field, text);
    }

    // Leaves a field the way the operator does: the focus moves on.
    static void Leave(QWidget* next) { next->setFocus(Qt::TabFocusReason); }

    // The button takes the focus before it is pressed, so a field being left has run its checks by
    // the time the button's action starts.
    static void Click(QWidget* w, const char* button)
    {
        auto* b = Field<QPushButton>(w, button);
        b->setFocus(Qt::MouseFocusReason);
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // A code not in the list gives index -1, which leaves the box without a choice.
    static void ChooseVat(QWidget* w, const char* code)
    {
        auto* vat = Field<QComboBox>(w, "Combo1");
        vat->setCurrentIndex(vat->findText(QLatin1String(code)));
    }

    // Answers the picker the next key opens: the line of `code` in an
    // article picker; the search window is closed without a choice. The
    // name of the window shown goes to `shown`.
    static void ChooseInNextPicker(const QString& code, QString* shown)
    {
        // Emptied first, so that a text still empty after the key press means that no window was
        // opened.
        shown->clear();
        // Must be called before the key press: a modal window holds up the key press until it
        // closes, and this timer runs inside the window's own event loop. `shown` is written later
        // through the pointer, so the caller's string has to live until then.
        QTimer::singleShot(0, [code, shown] {
            QWidget* modal = QApplication::activeModalWidget();
            // The key opened nothing: `shown` stays empty, which is what the tests of unused keys
            // look for.
            if (!modal) return;
            *shown = modal->objectName();
            auto* picker = qobject_cast<ArticlePickerList*>(modal);
            // The search window is not an article picker. It has to be closed here, or the key
            // press that opened it would not return.
            if (!picker) {
                modal->close();
                return;
            }
            // The place of the code in a line depends on the picker's order, so the window's name
            // decides how the line is read.
            const ArticlePickerOrder order =
                *shown == "ricercam" ? ArticlePickerOrder::ByDescription : ArticlePickerOrder::ByCode;
            for (int i = 0; i < picker->list()->count(); ++i) {
                QListWidgetItem* item = picker->list()->item(i);
                // Compared without the blanks around it, so the caller passes the bare code.
                if (ArticleCodeOfPickerLine(order, item->text()).trimmed() == code) {
                    picker->list()->setCurrentRow(i);
                    item->setSelected(true);
                }
            }
            // Takes over the selected line and so lets the key press that opened the picker go on.
            picker->pick();
        });
    }

    // The events are handled after the key, so that a timer set by ChooseInNextPicker runs even if
    // the key opened nothing. Left waiting, it would act on the next modal window instead.
    static void PressKey(QLineEdit* field, Qt::Key key)
    {
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClick(field, key);
        QCoreApplication::processEvents();
    }

    // An article with figures that tell apart what a window shows: "4,00" initial quantity,
    // "10,00" initial value, "3,00" minimum stock.
    static void PutPlainArticle(const char* code, const char* description)
    {
        ArticleRecord a;
        a.Code = code;
        a.Description = description;
        a.InitialQuantity = 4;
        a.InitialValue = 10;
        a.MinimumStock = 3;
        Put("ma", code, a);
    }

    // Null until OpenFromMenu makes it; a test that builds its window directly leaves it so.
    // Deleted in TearDown.
    MDIForm1* main = nullptr;
};

TEST_F(ArticleWindowTest, ArticleRegisteredFromItsMenuKeyAndTheWindowReadyForTheNext)
{
    // The picture is in its folder before the window opens, so that the picture list has its one
    // entry.
    ASSERT_TRUE(QDir(DataFolder).mkpath("ImmaginiArticoli"));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(DataFolder + "ImmaginiArticoli/vite.bmp"));
    auto* w = OpenFromMenu<REGMAG>("p2", "REGMAG");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Registrazione articolo di magazzino");
    auto* code = Field(w, "Text1");
    EXPECT_TRUE(code->hasFocus());
    auto* tabs = Field<QTabWidget>(w, "SSTab1");
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(0), "Parametri");
    EXPECT_EQ(tabs->tabText(1), "Listini");
    EXPECT_EQ(tabs->tabText(2), "Contabile");
    EXPECT_EQ(tabs->tabText(3), "Immagine");
    auto* vat = Field<QComboBox>(w, "Combo1");
    EXPECT_EQ(vat->count(), 3);
    EXPECT_EQ(vat->itemText(0), "0");

    // The blanks typed before the code and around the category are not stored: " A100" is
    // registered as "A100" and " FERR " as "FERR".
    Type(code, " A100");
    Type(Field(w, "Text2"), "80a12");  // the letter is dropped
    EXPECT_EQ(Field(w, "Text2")->text(), "8012");
    Type(Field(w, "Text4"), "VITE 8X40");
    Type(Field(w, "Text7"), " FERR ");
    Field<QCheckBox>(w, "Check1")->setChecked(true);
    ChooseVat(w, "22");
    // The number in the field's name is the index of the price list, so this is ListPrices[3]. The
    // decimal sign is a comma.
    Type(Field(w, "Text10_3"), "1,5");
    Type(Field(w, "Text11"), "5");
    Type(Field(w, "Text12"), "12,5");
    Type(Field(w, "Text13"), "2");
    auto* pictures = Field<QComboBox>(w, "Combo2");
    ASSERT_EQ(pictures->count(), 1);
    pictures->setCurrentIndex(0);
    EXPECT_FALSE(Field<QLabel>(w, "Image1")->pixmap().isNull());
    // A barcode the labels will not print, stored once the operator says so.
    messages->Answer(MsgYes);
    Click(w, "command1");

    ASSERT_TRUE(HasArticle("A100"));
    const ArticleRecord a = Article("A100");
    EXPECT_EQ(a.Barcode, "8012");
    EXPECT_EQ(a.Description, "VITE 8X40");
    EXPECT_EQ(a.Category, "FERR");
    EXPECT_EQ(a.VatCode, "22");
    EXPECT_EQ(a.SecondLineFlag, 1);
    EXPECT_EQ(a.ListPrices[3], 1.5);
    // A new article has no movements yet, so the stock and the available quantity both start at
    // the initial quantity of 5.
    EXPECT_EQ(a.InitialQuantity, 5);
    EXPECT_EQ(a.StockQuantity, 5);
    EXPECT_EQ(a.AvailableQuantity, 5);
    EXPECT_EQ(a.InitialValue, 12.5);
    EXPECT_EQ(a.MinimumStock, 2);
    EXPECT_EQ(a.ImageFile, "vite.bmp");
    EXPECT_EQ(messages->Texts(), QStringList{UnprintedBarcodeQuestion("8012")});

    // Cleared for the next article, but for the VAT code and the stock boxes.
    EXPECT_EQ(code->text(), "");
    EXPECT_EQ(Field(w, "Text2")->text(), "");
    EXPECT_EQ(Field(w, "Text4")->text(), "");
    EXPECT_FALSE(Field<QCheckBox>(w, "Check1")->isChecked());
    // An amount field is cleared to "0,00" and not to an empty text.
    EXPECT_EQ(Field(w, "Text10_3")->text(), "0,00");
    EXPECT_EQ(vat->currentText(), "22");
    EXPECT_EQ(Field<AmountField>(w, "Text11")->amount(), Currency::FromInt(5));
    EXPECT_EQ(Field<AmountField>(w, "Text13")->amount(), Currency::FromInt(2));
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(pictures->currentIndex(), -1);
    EXPECT_TRUE(Field<QLabel>(w, "Image1")->pixmap().isNull());
    EXPECT_TRUE(code->hasFocus());

    // "Nuovo articolo" of other windows brings the same window forward.
    ShowArticleRegistration();
    EXPECT_EQ(Dispatcher::Instance("REGMAG"), w);
}

TEST_F(ArticleWindowTest, RegistrationRefusalsKeepWhatWasTyped)
{
    // One stored article holds the three things that may not occur twice: its code, its barcode
    // and its supplier code. Each refusal below runs into one of them.
    ArticleRecord other = BusyArticle("B1");
    other.Barcode = "777";
    other.SupplierCode = "FORN";
    Put("ma", "B1", other);
    auto* w = OpenFromMenu<REGMAG>("p2", "REGMAG");
    ASSERT_NE(w, nullptr);
    auto* code = Field(w, "Text1");
    auto* description = Field(w, "Text4");

    // "*" and "**" on leaving the field.
    for (const char* reserved : {"*", "**"}) {
        messages->Clear();
        Type(code, QLatin1String(reserved));
        // The check runs when the focus moves on, so the description field is focused and the code
        // has to take the focus back.
        Leave(description);
        ASSERT_EQ(messages->Count(), 1) << reserved;
        EXPECT_EQ(messages->Last().text, "Il codice * o ** non può essere registrato");
        EXPECT_EQ(messages->Last().style, MsgWarning);
        EXPECT_EQ(messages->Last().title, "Errore");
        EXPECT_TRUE(code->hasFocus());
    }
    // An article already registered.
    messages->Clear();
    Type(code, "B1");
    Leave(description);
    EXPECT_EQ(messages->Texts(), QStringList{"Articolo già registrato"});

    // Each row has one thing wrong, so the message tells which check refused it. A null VAT code
    // stands for none chosen.
    struct Case {
        const char* barcode;
        const char* supplier;
        const char* vat;
        const char* message;
    } cases[] = {
        {"777", "", "22", "Codice a barre già registrato"},
        {"", "FORN", "22", "Codice fornitore già registrato"},
        {"", "", nullptr, "Non è stato inserito il codice iva"},
    };
    for (const Case& c : cases) {
        messages->Clear();
        // Every field is typed again, since a refusal keeps the contents and the previous row's
        // barcode or supplier code would still be there.
        Type(code, "N1");
        Type(Field(w, "Text2"), QLatin1String(c.barcode));
        Type(Field(w, "Text3"), QLatin1String(c.supplier));
        Type(description, "NUOVO");
        if (c.vat) ChooseVat(w, c.vat); else Field<QComboBox>(w, "Combo1")->setCurrentIndex(-1);
        Click(w, "command1");
        EXPECT_EQ(messages->Texts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_FALSE(HasArticle("N1")) << c.message;
        EXPECT_EQ(code->text(), "N1");
        EXPECT_EQ(description->text(), "NUOVO");
    }

    // A code of blanks only beeps.
    messages->Clear();
    Type(code, "   ");
    Click(w, "command1");
    EXPECT_EQ(messages->Count(), 0);
    // Just "B1" is in the archive, so none of the refused attempts left a record.
    EXPECT_EQ(Articles().size(), 1u);

    // A code registered by another workstation after the field was left:
    // the registration refuses it with the field's message, and the
    // operator's fields stay.
    Type(code, "N2");
    Leave(description);
    // Written straight into the archive after the check on leaving the field has passed "N2" as
    // free. What is left to catch the code is the registration itself.
    Put("ma", "N2", BusyArticle("N2"));
    // Barcode and supplier code are emptied and a VAT code is chosen, which the last row had taken
    // away, so that the code alone can be the reason for the refusal.
    Type(Field(w, "Text2"), "");
    Type(Field(w, "Text3"), "");
    Type(description, "MIO");
    ChooseVat(w, "04");
    messages->Clear();
    Click(w, "command1");
    EXPECT_EQ(messages->Texts(), QStringList{"Articolo già registrato"});
    EXPECT_TRUE(code->hasFocus());
    // The refusal comes as the field's message and not as the beep of a failed archive write. The
    // other workstation's record is compared whole, to show that nothing of it was overwritten.
    EXPECT_EQ(archiveBeeps, 0);
    EXPECT_EQ(Article("N2"), BusyArticle("N2"));
    EXPECT_EQ(code->text(), "N2");
    EXPECT_EQ(description->text(), "MIO");
}

TEST_F(ArticleWindowTest, ABarcodeTheLabelsWillNotPrintIsStoredOnlyWhenTheOperatorSaysSo)
{
    // The check digit by the EAN-13 rule: the digits in odd places give 28, those in even places
    // 25 times 3 = 75, together 103, and 7 is missing to 110. The code ends in 0, so the question
    // names 7.
    const QString question = WrongCheckDigitQuestion("8001234567890", 7);
    EXPECT_TRUE(question.contains("8001234567890")) << question.toStdString();
    EXPECT_TRUE(question.contains("deve essere 7")) << question.toStdString();

    // A wrong check digit and a digit missing, at registration and at
    // change: "NO", the default, stores nothing and puts the operator back
    // at the barcode; "SI" stores it as typed.
    struct Case {
        const char* article;
        const char* registered;  // typed at the registration
        const char* changed;     // typed at the change of article A1
    } cases[] = {
        {"N1", "8001234567890", "4006381333930"},
        {"N2", "800123456789", "400638133393"},
    };
    auto* w = OpenFromMenu<REGMAG>("p2", "REGMAG");
    ASSERT_NE(w, nullptr);
    auto* barcode = Field(w, "Text2");
    auto* tabs = Field<QTabWidget>(w, "SSTab1");
    // Both windows stay open for the whole test, so each pass activates the one it is about to
    // type into.
    auto* change = OpenFromMenu<VARMAG>("p3", "VARMAG");
    ASSERT_NE(change, nullptr);
    auto* changeBarcode = Field(change, "Text2");
    auto* changeTabs = Field<QTabWidget>(change, "SSTab1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.registered);
        w->activateWindow();
        Type(Field(w, "Text1"), c.article);
        Type(barcode, c.registered);
        Type(Field(w, "Text4"), "RONDELLE");
        ChooseVat(w, "22");
        // Another tab is brought forward, so that the return to the barcode's tab can be seen: a
        // field on a hidden tab could not take the focus.
        tabs->setCurrentIndex(1);
        messages->Clear();
        // No answer is set beforehand, so the question gets its default.
        Click(w, "command1");
        ASSERT_EQ(messages->Count(), 1);
        EXPECT_EQ(messages->Last().text, UnprintedBarcodeQuestion(c.registered));
        EXPECT_TRUE(messages->Last().text.endsWith("Registrarlo comunque così come è stato scritto ?"));
        EXPECT_EQ(messages->Last().style, MsgWarningDefaultNo);
        EXPECT_EQ(messages->Last().title, "Attenzione");
        EXPECT_FALSE(HasArticle(c.article));
        EXPECT_EQ(tabs->currentIndex(), 0);
        EXPECT_TRUE(barcode->hasFocus());
        EXPECT_EQ(barcode->text(), c.registered);
        EXPECT_EQ(Field(w, "Text4")->text(), "RONDELLE");

        messages->Clear();
        // The same click again with nothing retyped: the fields have to be as they were after "NO"
        // for the article to be stored rightly.
        messages->Answer(MsgYes);
        Click(w, "command1");
        EXPECT_EQ(messages->Texts(), QStringList{UnprintedBarcodeQuestion(c.registered)});
        ASSERT_TRUE(HasArticle(c.article));
        EXPECT_EQ(Article(c.article).Barcode, c.registered);

        // Change: the same question; "NO" leaves the article as stored and
        // loaded, with the operator at the barcode.
        ArticleRecord a = BusyArticle("A1");
        a.Barcode = "4006381333931";
        Put("ma", "A1", a);
        change->activateWindow();
        Type(Field(change, "Text0"), "A1");
        change->loadArticle();
        Type(changeBarcode, c.changed);
        changeTabs->setCurrentIndex(1);
        messages->Clear();
        Click(change, "command1");
        EXPECT_EQ(messages->Texts(), QStringList{UnprintedBarcodeQuestion(c.changed)});
        EXPECT_EQ(messages->Last().style, MsgWarningDefaultNo);
        // The whole record is compared, so a change of any other field would show up too.
        EXPECT_EQ(Article("A1"), a);
        EXPECT_EQ(Field(change, "Text1")->text(), "A1");
        EXPECT_EQ(changeTabs->currentIndex(), 0);
        EXPECT_TRUE(changeBarcode->hasFocus());

        messages->Clear();
        messages->Answer(MsgYes);
        Click(change, "command1");
        EXPECT_EQ(messages->Count(), 1);
        EXPECT_EQ(Article("A1").Barcode, c.changed);
        // An empty code field means that the window holds no article after the save, so the next
        // step has to load A1 again.
        EXPECT_EQ(Field(change, "Text1")->text(), "");

        // The code the article has is not asked about at every change.
        Type(Field(change, "Text0"), "A1");
        change->loadArticle();
        Type(Field(change, "Text4"), "NUOVA DESCRIZIONE");
        messages->Clear();
        Click(change, "command1");
        EXPECT_EQ(messages->Count(), 0);
        EXPECT_EQ(Article("A1").Description, "NUOVA DESCRIZIONE");
        EXPECT_EQ(Article("A1").Barcode, c.changed);
    }

    // A right check digit is stored without a question.
    w->activateWindow();
    messages->Clear();
    Type(Field(w, "Text1"), "N3");
    Type(barcode, "8001234567897");
    Type(Field(w, "Text4"), "VITI");
    Click(w, "command1");
    EXPECT_EQ(messages->Count(), 0);
    ASSERT_TRUE(HasArticle("N3"));
    EXPECT_EQ(Article("N3").Barcode, "8001234567897");
}

// The questions about a barcode, with the longest codes the field takes,
// are read whole in the message window, the question at their end too: no
// line of them lies under the buttons.
TEST_F(ArticleWindowTest, BarcodeQuestionsAreReadWholeInTheMessageWindow)
{
    // A wrong check digit, then codes of 12 and 11 digits, then 13 characters with a letter among
    // them. The question is built from the code, so its length may differ from one to the next.
    for (const char* barcode : {"8001234567890", "800123456789", "80012345678", "80012A4567897"}) {
        SCOPED_TRACE(barcode);
        // The message window is built without arguments and takes its text, style and title from
        // these globals, so they are set before it is made.
        MessageText = UnprintedBarcodeQuestion(barcode);
        ASSERT_FALSE(MessageText.isEmpty());
        MessageStyle = MsgWarningDefaultNo;
        MessageTitle = "Attenzione";
        MESSAGG box;
        box.show();
        // The positions are measured below, so the window has to be shown and laid out first.
        QCoreApplication::processEvents();
        const auto* text = box.findChild<QLabel*>("Label1");
        const auto* yes = box.findChild<QPushButton*>("Command2");
        ASSERT_NE(text, nullptr);
        ASSERT_NE(yes, nullptr);
        // Measures the height the wrapped text needs at the label's width, not the height the
        // label has: a label too small would cut the text and still seem to fit. The lower end may
        // touch the top of the button but not pass it.
        EXPECT_LE(text->y() + text->heightForWidth(text->width()), yes->y()) << MessageText.toStdString();
    }
}

// A registered code typed with blanks around it, and Alt+R pressed from
// inside the code field: one message, the focus on the code, nothing stored.
TEST_F(ArticleWindowTest, ATakenCodeRegisteredFromItsFieldIsRefusedOnce)
{
    Put("ma", "B1", BusyArticle("B1"));
    auto* w = OpenFromMenu<REGMAG>("p2", "REGMAG");
    ASSERT_NE(w, nullptr);
    auto* code = Field(w, "Text1");
    Type(Field(w, "Text4"), "NUOVO");
    ChooseVat(w, "22");
    // A blank before and a blank after the code: both must be found as "B1", or the article would
    // be registered a second time under a code that looks the same.
    for (const char* typed : {" B1", "B1 "}) {
        SCOPED_TRACE(typed);
        messages->Clear();
        code->setFocus(Qt::MouseFocusReason);
        code->clear();
        QTest::keyClicks(code, QLatin1String(typed));
        // The shortcut starts the registration while the focus is still in the code field. The
        // check on leaving the field and the one of the registration look at the same code, and
        // together they may give one message.
        QTest::keyClick(code, Qt::Key_R, Qt::AltModifier);
        // A second message could still be waiting in an event of the focus change, so the events
        // are handled before counting.
        QCoreApplication::processEvents();
        EXPECT_EQ(messages->Texts(), QStringList{"Articolo già registrato"});
        EXPECT_TRUE(code->hasFocus());
        EXPECT_EQ(archiveBeeps, 0);
        // Read once into a copy, so that the count and the record compared belong to the same
        // state of the archive.
        const auto stored = Articles();
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored.at("B1"), BusyArticle("B1"));
    }
}

TEST_F(ArticleWindowTest, ChangeLoadsRewritesAndReturnsToNoArticle)
{
    // A1 has a value in each kind of control the load fills: text, VAT list, price, check box and
    // picture. B2 is there for its barcode.
    ArticleRecord a = BusyArticle("A1");
    a.Barcode = "111";
    a.VatCode = "04";
    a.ListPrices[2] = 7.25;
    a.SecondLineFlag = 1;
    a.ImageFile = "gone.jpg";  // no longer in the folder
    Put("ma", "A1", a);
    ArticleRecord b = BusyArticle("B2");
    b.Barcode = "222";
    Put("ma", "B2", b);

    auto* w = OpenFromMenu<VARMAG>("p3", "VARMAG");
    ASSERT_NE(w, nullptr);
    auto* lookup = Field(w, "Text0");
    auto* tabs = Field<QTabWidget>(w, "SSTab1");
    EXPECT_TRUE(lookup->hasFocus());
    // With no article loaded the tabs are disabled and the lookup field has the focus; loading
    // enables them, a save that succeeds disables them again.
    EXPECT_FALSE(tabs->isEnabled());
    EXPECT_EQ(tabs->count(), 3);

    // Nothing loaded: "Registra" only beeps.
    Click(w, "command1");
    EXPECT_EQ(messages->Count(), 0);

    Type(lookup, "A1");
    // Called directly, in place of the key or change of focus that would start the load in use.
    w->loadArticle();
    EXPECT_TRUE(tabs->isEnabled());
    EXPECT_EQ(lookup->text(), "");
    EXPECT_EQ(Field(w, "Text1")->text(), "A1");
    EXPECT_TRUE(Field(w, "Text1")->isReadOnly());
    EXPECT_EQ(Field(w, "Text2")->text(), "111");
    EXPECT_EQ(Field<QComboBox>(w, "Combo1")->currentText(), "04");
    EXPECT_TRUE(Field<QCheckBox>(w, "Check1")->isChecked());
    EXPECT_EQ(Field(w, "Text10_2")->text(), "7,25");
    // The picture named in the record is not in the folder, so nothing is chosen; the save further
    // down then stores an empty name.
    EXPECT_EQ(Field<QComboBox>(w, "Combo2")->currentIndex(), -1);

    // An unknown code beeps; the article loaded stays.
    Type(lookup, "ZZ");
    w->loadArticle();
    EXPECT_EQ(Field(w, "Text1")->text(), "A1");
    EXPECT_EQ(lookup->text(), "");

    // The barcode of another article is refused, the focus on it.
    Type(Field(w, "Text2"), "222");
    Click(w, "command1");
    EXPECT_EQ(messages->Texts(), QStringList{"Codice a barre già registrato"});
    EXPECT_TRUE(Field(w, "Text2")->hasFocus());
    messages->Clear();

    // Meanwhile another workstation moves the stock.
    ArticleRecord moved = a;
    moved.LoadQuantity = 50;
    moved.StockQuantity = 48;
    Put("ma", "A1", moved);

    // Back to the barcode A1 itself has. The search for a duplicate must not take the article's
    // own record for another one.
    Type(Field(w, "Text2"), "111");
    Type(Field(w, "Text4"), "NUOVA DESCRIZIONE");
    Click(w, "command1");
    EXPECT_EQ(messages->Count(), 0);
    // Starts from the record with the moved stock, not from the one loaded: 50 loaded and 48 in
    // stock have to survive, with the new description and the emptied picture name on top.
    ArticleRecord expected = moved;
    expected.Description = "NUOVA DESCRIZIONE";
    expected.ImageFile = "";
    EXPECT_EQ(Article("A1"), expected);
    EXPECT_FALSE(tabs->isEnabled());
    EXPECT_EQ(Field(w, "Text1")->text(), "");
}

TEST_F(ArticleWindowTest, ChangeWithoutVatCodeIsRefusedWithItsOwnWording)
{
    ArticleRecord a = BusyArticle("A1");
    // Such a record can be loaded, but not saved again until a VAT code is chosen.
    a.VatCode = "";
    Put("ma", "A1", a);
    auto* w = OpenFromMenu<VARMAG>("p3", "VARMAG");
    ASSERT_NE(w, nullptr);
    Type(Field(w, "Text0"), "A1");
    w->loadArticle();
    Click(w, "command1");
    // The text has "inserita" where the registration's has "inserito", so one text shared by both
    // windows would fail one of the two tests.
    EXPECT_EQ(messages->Texts(), QStringList{"Non è stato inserita il codice iva"});
    EXPECT_EQ(Article("A1"), a);
}

TEST_F(ArticleWindowTest, DeletionRefusesAStockHistoryAndDeletesAnEmptyArticle)
{
    ArticleRecord busy = BusyArticle("A1");
    Put("ma", "A1", busy);
    // Apart from code and description all fields keep their defaults, so there is no stock figure
    // that could forbid the deletion.
    ArticleRecord empty;
    empty.Code = "E1";
    empty.Description = "VUOTO";
    Put("ma", "E1", empty);

    // Built directly instead of from its menu key, so no main window is needed. It lives on the
    // stack and is gone before TearDown.
    ANNMAG w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Annullamento articolo di magazzino");
    auto* code = Field(&w, "Text1");
    Type(code, "A1");
    w.lookup();
    EXPECT_EQ(Field<QLabel>(&w, "Label2")->text(), "ARTICOLO A1");
    Click(&w, "command1");
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, "L'articolo non può essere annullato");
    EXPECT_EQ(messages->Last().title, "Attenzione");
    EXPECT_TRUE(HasArticle("A1"));
    // A refusal leaves the code in its field; a deletion empties it, along with the description.
    EXPECT_EQ(code->text(), "A1");

    messages->Clear();
    Type(code, "E1");
    w.lookup();
    Click(&w, "command1");
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_FALSE(HasArticle("E1"));
    EXPECT_EQ(code->text(), "");
    EXPECT_EQ(Field<QLabel>(&w, "Label2")->text(), "");
    EXPECT_TRUE(LogText().contains("Cancellato articolo magazzino E1"));

    // An empty code does nothing; an unknown one deletes and logs nothing.
    Click(&w, "command1");
    Type(code, "NONE");
    Click(&w, "command1");
    EXPECT_EQ(code->text(), "");
    // The log records deletions that took place, so a code that was not found must leave no line
    // in it.
    EXPECT_FALSE(LogText().contains("NONE"));
}

TEST_F(ArticleWindowTest, DeletionOpensOnlyWithNoOtherWindowOpen)
{
    auto* w = OpenFromMenu<REGMAG>("p2", "REGMAG");
    ASSERT_NE(w, nullptr);
    // Called directly, since OpenFromMenu expects the opening to succeed. The registration window
    // still open is what stands in the way.
    EXPECT_FALSE(Dispatcher::Open("p4"));
    EXPECT_EQ(messages->Texts(),
              QStringList{"Tutte le finestre devono essere chiuse prima di effettuare l'operazione richiesta"});
    // The refusal comes before the window is made, so the dispatcher has no instance of it.
    EXPECT_EQ(Dispatcher::Instance("ANNMAG"), nullptr);
}

TEST_F(ArticleWindowTest, MinimumStockAndPurchasePrice)
{
    Put("ma", "A1", BusyArticle("A1"));

    auto* sm = OpenFromMenu<REGSM>("p12", "REGSM");
    ASSERT_NE(sm, nullptr);
    EXPECT_EQ(sm->windowTitle(), "Variazione scorta minima");
    Type(Field(sm, "Text1"), "A1");
    sm->lookup();
    EXPECT_EQ(Field<QLabel>(sm, "Label2")->text(), "ARTICOLO A1");
    EXPECT_EQ(Field<QLabel>(sm, "Label4")->text(), "7,00");
    // Zero is a valid minimum and replaces the 7 shown; it must not be taken for a field left
    // empty.
    Type(Field(sm, "Text2"), "0");
    Click(sm, "command1");
    EXPECT_EQ(Article("A1").MinimumStock, 0);
    EXPECT_EQ(Field(sm, "Text1")->text(), "");
    EXPECT_EQ(Field<QLabel>(sm, "Label4")->text(), "");
    sm->close();

    // The number of decimals for unit prices is set before the window opens: with 4, the stored
    // 12.55 shows as "12,5500" and "1,2345" is kept in full.
    ReadBufferParam.UnitPriceDecimals = 4;
    auto* pa = OpenFromMenu<VARPA>("p13", "VARPA");
    ASSERT_NE(pa, nullptr);
    EXPECT_EQ(pa->windowTitle(), "Variazione prezzo acquisto");
    Type(Field(pa, "Text1"), "A1");
    pa->lookup();
    EXPECT_EQ(Field<QLabel>(pa, "Label4")->text(), "12,5500");
    Type(Field(pa, "Text2"), "1,2345");
    Click(pa, "command1");
    ArticleRecord expected = BusyArticle("A1");
    // The minimum stock is already 0 from the first half of the test. The whole record is
    // compared, so the price window may have changed nothing but the price.
    expected.MinimumStock = 0;
    expected.LastPurchasePrice = 1.2345;
    EXPECT_EQ(Article("A1"), expected);

    // An unknown code beeps and leaves the values shown.
    Type(Field(pa, "Text1"), "A1");
    pa->lookup();
    Type(Field(pa, "Text1"), "ZZ");
    pa->lookup();
    EXPECT_EQ(Field<QLabel>(pa, "Label4")->text(), "1,2345");
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(ArticleWindowTest, InitialStockShowsThePresentValuesAndReplacesThem)
{
    ArticleRecord a;
    a.Code = "B";
    a.Description = "BULLONE";
    // The figures agree with each other: stock 2 + 10 - 4 = 8, available 8 - 2 = 6.
    a.InitialQuantity = 2;
    a.InitialValue = 40;
    a.LoadQuantity = 10;
    a.UnloadQuantity = 4;
    a.CommittedQuantity = 2;
    a.StockQuantity = 8;
    a.AvailableQuantity = 6;
    Put("ma", "B", a);

    auto* w = OpenFromMenu<REGES>("p11", "REGES");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Field(w, "text2")->text(), "0,00");
    EXPECT_EQ(Field(w, "text10")->text(), "0,00");
    Type(Field(w, "text1"), "B");
    w->lookup();
    EXPECT_EQ(Field<QLabel>(w, "Label2")->text(), "BULLONE");
    EXPECT_EQ(Field<QLabel>(w, "Label4")->text(), "2,00");
    EXPECT_EQ(Field<QLabel>(w, "Label7")->text(), "40,00");
    EXPECT_EQ(Field(w, "text2")->text(), "0,00");  // never carried into the boxes

    // Only the quantity is typed. The value box still holds "0,00", and that replaces the 40
    // stored: both boxes are written as they stand.
    Type(Field(w, "text2"), "5");
    Click(w, "command1");
    const ArticleRecord b = Article("B");
    EXPECT_EQ(b.InitialQuantity, 5);
    EXPECT_EQ(b.InitialValue, 0);
    // Worked out again from the new initial quantity: 5 + 10 - 4 = 11 in stock, less the 2
    // committed gives 9 available.
    EXPECT_EQ(b.StockQuantity, 11);
    EXPECT_EQ(b.AvailableQuantity, 9);
    // After the save the two amount boxes are empty and not "0,00" as at the opening.
    for (const char* name : {"text1", "text2", "text10"}) EXPECT_EQ(Field(w, name)->text(), "") << name;
    for (const char* name : {"Label2", "Label4", "Label7"}) EXPECT_EQ(Field<QLabel>(w, name)->text(), "") << name;

    // "OK" with an empty code changes nothing.
    Click(w, "command1");
    EXPECT_EQ(Article("B"), b);
}

TEST_F(ArticleWindowTest, ArticleListOrdersCopiesAndRemembersItsChoice)
{
    const char* rows[][2] = {{"B2", "ALFA"}, {"A1", "GAMMA"}, {"C3", "BETA"}};
    // Chosen so that text order and number order differ. Prices of 1 and 5 in lists 1 and 5 make
    // the price column tell which list is shown.
    double stock[] = {10, 9, 100};
    for (int i = 0; i < 3; ++i) {
        ArticleRecord a;
        a.Code = rows[i][0];
        a.Description = rows[i][1];
        a.StockQuantity = stock[i];
        a.ListPrices[1] = 1;
        a.ListPrices[5] = 5;
        Put("ma", rows[i][0], a);
    }
    auto* w = OpenFromMenu<ELMAG>("p5", "ELMAG");
    ASSERT_NE(w, nullptr);
    auto* list = Field<QTreeWidget>(w, "ListView1");
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->columnCount(), 8);
    EXPECT_EQ(list->headerItem()->text(3), "Disponibilità");
    // Description order at first: ALFA, BETA, GAMMA, so the third line is article A1.
    EXPECT_TRUE(Field<QRadioButton>(w, "Option2")->isChecked());
    EXPECT_EQ(list->topLevelItem(0)->text(1), "ALFA");
    EXPECT_EQ(list->topLevelItem(0)->text(4), "1,00");

    // A click copies the code.
    QGuiApplication::clipboard()->setText("altro");
    // The signal is emitted directly, which spares the test finding the line's place on the
    // screen.
    list->itemClicked(list->topLevelItem(2), 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "A1");

    // The heading "Esistenza" sorts the texts: "10,00" before "9,00".
    list->header()->sectionClicked(2);
    EXPECT_EQ(list->topLevelItem(0)->text(2), "10,00");
    EXPECT_EQ(list->topLevelItem(1)->text(2), "100,00");
    EXPECT_EQ(list->topLevelItem(2)->text(2), "9,00");

    // A new order and list are used only after "Aggiorna".
    Field<QRadioButton>(w, "Option1")->setChecked(true);
    // The index counts from 0, so 4 is price list "5".
    Field<QComboBox>(w, "Combo1")->setCurrentIndex(4);
    // Still the order made by the heading: the new choices have not touched the lines.
    EXPECT_EQ(list->topLevelItem(2)->text(2), "9,00");
    Click(w, "command1");
    EXPECT_EQ(list->topLevelItem(0)->text(0), "A1");
    EXPECT_EQ(list->topLevelItem(1)->text(0), "B2");
    EXPECT_EQ(list->topLevelItem(0)->text(4), "5,00");

    w->close();
    QCoreApplication::processEvents();
    // A window deleted later is not removed by processEvents alone, so its pending deletion is
    // delivered here. Otherwise the second opening could meet the old window instead of reading
    // the settings.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QFile f(DataFolder + "dati2.dat");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Two lines, each ended by CR and LF: 1 for code order, then the number of the price list,
    // which is 5 and not the index 4.
    EXPECT_EQ(f.readAll(), QByteArray("1\r\n5\r\n"));
    f.close();

    auto* again = OpenFromMenu<ELMAG>("p5", "ELMAG");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(Field<QRadioButton>(again, "Option1")->isChecked());
    EXPECT_EQ(Field<QComboBox>(again, "Combo1")->currentText(), "5");
    EXPECT_EQ(Field<QTreeWidget>(again, "ListView1")->topLevelItem(0)->text(0), "A1");
}

TEST_F(ArticleWindowTest, ArticleListWithoutSettingsOpensInDescriptionOrderAndWritesThemAtClosing)
{
    auto* w = OpenFromMenu<ELMAG>("p5", "ELMAG");
    ASSERT_NE(w, nullptr);
    // No settings file was written in this test yet, so the first price list is the one chosen.
    EXPECT_EQ(Field<QComboBox>(w, "Combo1")->currentText(), "1");
    Field<QRadioButton>(w, "Option1")->setChecked(true);  // without "Aggiorna"
    w->close();
    QCoreApplication::processEvents();
    QFile f(DataFolder + "dati2.dat");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // What is written at closing is the state of the controls, not the order the list was last
    // filled in: code order was marked but not applied, and still it is saved.
    EXPECT_EQ(f.readAll(), QByteArray("1\r\n1\r\n"));
}

TEST_F(ArticleWindowTest, ArticleCodeFieldsOpenThePickersOfTheirKeys)
{
    // Code order and description order are opposite here: A1 is ZETA and B2 is ALFA. Taking the
    // wrong line, or the wrong part of it, gives the other article.
    PutPlainArticle("A1", "ZETA");
    PutPlainArticle("B2", "ALFA");
    QString shown;

    // The change: F5, F6 and F7; the chosen article is loaded at once.
    auto* change = OpenFromMenu<VARMAG>("p3", "VARMAG");
    ASSERT_NE(change, nullptr);
    auto* lookup = Field(change, "Text0");
    // Set up before each key press, since the press does not return until the picker is closed.
    ChooseInNextPicker("B2", &shown);
    PressKey(lookup, Qt::Key_F6);
    EXPECT_EQ(shown, "ricercam2");
    EXPECT_EQ(Field(change, "Text1")->text(), "B2");
    EXPECT_EQ(Field(change, "Text4")->text(), "ALFA");
    ChooseInNextPicker("A1", &shown);
    PressKey(lookup, Qt::Key_F5);
    EXPECT_EQ(shown, "ricercam");
    EXPECT_EQ(Field(change, "Text1")->text(), "A1");
    // No code to choose: F7 opens the search window, which is closed at once, and the article
    // loaded before has to stay.
    ChooseInNextPicker("", &shown);
    PressKey(lookup, Qt::Key_F7);
    EXPECT_EQ(shown, "ricercam7");
    EXPECT_EQ(Field(change, "Text1")->text(), "A1");  // closed without a choice
    change->close();

    // The initial stock: F5 and F6 show the present values at once; F7 is
    // not a key of this field.
    auto* initial = OpenFromMenu<REGES>("p11", "REGES");
    ASSERT_NE(initial, nullptr);
    ChooseInNextPicker("B2", &shown);
    PressKey(Field(initial, "text1"), Qt::Key_F5);
    EXPECT_EQ(shown, "ricercam");
    EXPECT_EQ(Field(initial, "text1")->text(), "B2");
    EXPECT_EQ(Field<QLabel>(initial, "Label2")->text(), "ALFA");
    EXPECT_EQ(Field<QLabel>(initial, "Label4")->text(), "4,00");
    EXPECT_EQ(Field<QLabel>(initial, "Label7")->text(), "10,00");
    // A1 is offered although no window should open. If F7 did open a picker, the field would
    // change from B2 to A1.
    ChooseInNextPicker("A1", &shown);
    PressKey(Field(initial, "text1"), Qt::Key_F7);
    EXPECT_EQ(shown, "");
    EXPECT_EQ(Field(initial, "text1")->text(), "B2");
    initial->close();

    // The purchase price: F5 and F6 only; the minimum stock also F7.
    auto* price = OpenFromMenu<VARPA>("p13", "VARPA");
    ASSERT_NE(price, nullptr);
    ChooseInNextPicker("A1", &shown);
    PressKey(Field(price, "Text1"), Qt::Key_F7);
    EXPECT_EQ(shown, "");
    // Set up again because the one before was used up by the key that opened nothing.
    ChooseInNextPicker("A1", &shown);
    PressKey(Field(price, "Text1"), Qt::Key_F6);
    EXPECT_EQ(shown, "ricercam2");
    EXPECT_EQ(Field<QLabel>(price, "Label2")->text(), "ZETA");
    price->close();
    auto* minimum = OpenFromMenu<REGSM>("p12", "REGSM");
    ASSERT_NE(minimum, nullptr);
    ChooseInNextPicker("", &shown);
    PressKey(Field(minimum, "Text1"), Qt::Key_F7);
    EXPECT_EQ(shown, "ricercam7");
    ChooseInNextPicker("B2", &shown);
    PressKey(Field(minimum, "Text1"), Qt::Key_F5);
    // The minimum stock of B2 shows as soon as the picker closes, without a separate lookup.
    EXPECT_EQ(Field<QLabel>(minimum, "Label4")->text(), "3,00");
    minimum->close();

    // The deletion.
    ANNMAG deletion;
    deletion.show();
    ChooseInNextPicker("A1", &shown);
    PressKey(Field(&deletion, "Text1"), Qt::Key_F6);
    EXPECT_EQ(shown, "ricercam2");
    EXPECT_EQ(Field<QLabel>(&deletion, "Label2")->text(), "ZETA");
}

}  // namespace

// Two workstations on one article: the description and the stock totals
// saved by the other one between this window's load and its save survive
// the save here of a list price, which is stored too; an article deleted on
// the other workstation meanwhile is not created again, the operator told.
TEST_F(ArticleWindowTest, ArticleChangedOnTwoWorkstationsKeepsBothChanges)
{
    ArticleRecord a = BusyArticle("A1");
    a.ListPrices[1] = 10;
    Put("ma", "A1", a);
    Put("ma", "B2", BusyArticle("B2"));
    auto* w = OpenFromMenu<VARMAG>("p3", "VARMAG");
    ASSERT_NE(w, nullptr);
    Type(Field(w, "Text0"), "A1");
    w->loadArticle();
    ASSERT_EQ(Field(w, "Text1")->text(), "A1");

    // The other workstation saves a new description and moves the stock.
    CloseHandles();
    // The child is a process of its own and its results reach the test through the exit code
    // alone: 0 for success, 3 if A1 is not found, 2 if the archive does not open, 4 if the record
    // is not written.
    auto other = testsupport::Workstation::Fork([] {
        const std::optional<ArticleRecord> loaded = FindArticle(ArticleKey::Code, "A1");
        if (!loaded) return 3;
        OpenMa();
        if (ArchiveStatus) return 2;
        // Changes go into a copy; the record as loaded is kept, because the save compares it with
        // the archive to tell which fields changed and on which side.
        ArticleRecord mine = *loaded;
        mine.Description = "DESCRIZIONE ALTROVE";
        mine.LoadQuantity += 50;
        mine.StockQuantity += 50;
        const LoadedRecordPlace place{HandleMa, "A1", ArticleRecord::kArchiveNumber, 2102, 2103,
                                      QStringLiteral("l'articolo «A1»")};
        LoadedRecordSave<ArticleRecord> save(*loaded, {}, AskOverwriteChangedElsewhere);
        return save.rewrite(place, mine) == LoadedRewrite::Written ? 0 : 4;
    });
    // Waits for the child to end, so its changes are in the archive before this window saves.
    ASSERT_EQ(testsupport::ExitCode(other.Wait()), 0);
    // CloseHandles closed these too, and this process needs them again before the window is used.
    // The child's handles were its own.
    Open(HandlePr, "pr");
    Open(HandleCiva, "civa");

    // Touches one field, the first price list. The window still shows the old description and must
    // not take that for a change made here.
    Type(Field(w, "Text10_1"), "12,50");
    Click(w, "command1");
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    const ArticleRecord saved = Article("A1");
    EXPECT_EQ(saved.Description, "DESCRIZIONE ALTROVE");
    // The record loaded first plus the child's 50: the save put the new price onto what is now in
    // the archive, not onto its own older copy.
    EXPECT_EQ(saved.LoadQuantity, a.LoadQuantity + 50);
    EXPECT_EQ(saved.StockQuantity, a.StockQuantity + 50);
    EXPECT_EQ(saved.ListPrices[1], 12.5);
    EXPECT_FALSE(Field<QTabWidget>(w, "SSTab1")->isEnabled());

    // Loaded here, deleted there: nothing is written, the operator is told.
    Type(Field(w, "Text0"), "B2");
    w->loadArticle();
    ASSERT_EQ(Field(w, "Text1")->text(), "B2");
    CloseHandles();
    // A second child, which removes B2 after it was loaded here. Again the exit code tells a
    // failed open, 2, from a failed deletion, 3.
    auto deleting = testsupport::Workstation::Fork([] {
        OpenMa();
        if (ArchiveStatus) return 2;
        return VmxDelete(HandleMa, "B2") == VmxStat::Ok ? 0 : 3;
    });
    ASSERT_EQ(testsupport::ExitCode(deleting.Wait()), 0);
    Open(HandlePr, "pr");
    Open(HandleCiva, "civa");
    Type(Field(w, "Text4"), "NUOVA");
    Click(w, "command1");
    // The save finds no record to rewrite and must not fall back to inserting one, which would
    // bring the deleted article back.
    EXPECT_FALSE(HasArticle("B2"));
    EXPECT_EQ(messages->Texts(), QStringList{LoadedRecordGoneMessage(QStringLiteral("l'articolo «B2»"))});
    EXPECT_EQ(archiveBeeps, 0);
    EXPECT_EQ(Field(w, "Text4")->text(), "NUOVA");  // what was typed stays
}

// "Variaz. prezzo acquisto" shows A1's last purchase price; another
// workstation (a process of its own) changes it meanwhile. The OK here asks,
// naming the article and the other's price: "NO" writes nothing and shows
// the other's price, "SI" writes the typed one. A change of another field
// there asks nothing and is kept beside the price typed here.
TEST_F(ArticleWindowTest, APurchasePriceChangedOnAnotherWorkstationIsAskedAbout)
{
    struct Case {
        const char* what;
        double theirPrice;  // 0: the other changes the description
        int answer;         // MsgYes, MsgNo; 0: no question
        double stored;      // the price afterwards
    } cases[] = {
        {"price there, kept", 14, MsgNo, 14},
        {"price there, overwritten", 15, MsgYes, 9},
        {"description there", 0, 0, 9},
    };
    // Set before the window opens, so that the stored 12.55 shows as "12,55".
    ReadBufferParam.UnitPriceDecimals = 2;
    auto* pa = OpenFromMenu<VARPA>("p13", "VARPA");
    ASSERT_NE(pa, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages->Clear();
        // The article is put back for every case, because the case before changed its price or its
        // description. The window itself stays open throughout.
        Put("ma", "A1", BusyArticle("A1"));
        Type(Field(pa, "Text1"), "A1");
        pa->lookup();
        ASSERT_EQ(Field<QLabel>(pa, "Label4")->text(), "12,55");
        // Typed before the other process runs, so the window holds both a shown price, 12,55, and
        // a typed one, 9, when the archive changes beneath it.
        Type(Field(pa, "Text2"), "9");

        CloseHandles();
        // A plain copy for the child to capture by value.
        const double theirs = c.theirPrice;
        auto other = testsupport::Workstation::Fork([theirs] {
            const std::optional<ArticleRecord> read = FindArticle(ArticleKey::Code, "A1");
            if (!read) return 2;
            // Changes the description and leaves the price alone, so the price shown here is still
            // the one stored and there is nothing to ask.
            if (theirs == 0)
                return ChangeShownArticle(
                           "A1", *read, [](ArticleRecord& r) { r.Description = "ALTRA DESCRIZIONE"; },
                           [](const ArticleRecord&) { return QString(); }, AskOverwriteChangedElsewhere)
                               .written
                           ? 0
                           : 3;
            // The record just read goes along as the one shown. It equals the archive, so the
            // child's own save has no change elsewhere to ask about.
            return SetLastPurchasePrice("A1", Currency::FromDouble(theirs), &*read).written ? 0 : 4;
        });
        ASSERT_EQ(testsupport::ExitCode(other.Wait(std::chrono::seconds(30))), 0);
        Open(HandlePr, "pr");
        Open(HandleCiva, "civa");

        // An answer is set just for the cases that expect a question.
        if (c.answer) messages->Answer(c.answer);
        Click(pa, "command1");
        // Stored 12,55 and typed 9: "NO" leaves the other's 14, "SI" puts 9 over the 15, and with
        // no question 9 is written as well.
        EXPECT_EQ(Article("A1").LastPurchasePrice, c.stored);
        if (!c.answer) {
            EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
            // Both changes are in one record: the description from the other process and the price
            // typed here.
            EXPECT_EQ(Article("A1").Description, "ALTRA DESCRIZIONE");
        } else {
            ASSERT_EQ(messages->Count(), 1);
            EXPECT_EQ(messages->Last().style, MsgWarningDefaultNo);
            EXPECT_TRUE(messages->Last().text.contains(QStringLiteral("l'articolo «A1»")))
                << messages->Last().text.toStdString();
            // The other's prices are whole numbers, so the expected text can be made from the
            // integer: 14 gives "14,00".
            EXPECT_TRUE(messages->Last().text.contains(QStringLiteral("Prezzo ult. acquisto: %1,00").arg(int(c.theirPrice))))
                << messages->Last().text.toStdString();
            if (c.answer == MsgNo)  // the other's price shown, to start again from
                EXPECT_EQ(Field<QLabel>(pa, "Label4")->text(), QStringLiteral("%1,00").arg(int(c.theirPrice)));
        }
    }
    EXPECT_EQ(archiveBeeps, 0);
}
