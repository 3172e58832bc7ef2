// REGMOD from its menu key, driven with the keyboard: a shipped layout is
// loaded by leaving the name, changed and saved again (after the overwrite
// question), refusals beep with the focus on the field, the catalogue
// appends codes to the box last left, and only "SI" deletes a layout.
#include "layouts_fixture.h"

#include "layouts/CharacterLayouts.h"
#include "shell/InstalledLayouts.h"

#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QToolButton>

namespace {

void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Sends a key to the field that has the focus, as the operator's keyboard.
void Key(int key, Qt::KeyboardModifiers modifiers = {})
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key(key), modifiers);
    Settle();
}

void Type(const QString& text)
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClicks(focus, text);
    Settle();
}

QString FocusName()
{
    QWidget* focus = QApplication::focusWidget();
    while (focus && focus->objectName().isEmpty()) focus = focus->parentWidget();
    return focus ? focus->objectName() : QString();
}

QStringList NameItems(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

void DoubleClickLine(QListWidget* list, const QString& code)
{
    const auto items = list->findItems(code, Qt::MatchContains);
    ASSERT_EQ(items.size(), 1) << code.toStdString();
    list->scrollToItem(items.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
    Settle();
}

}  // namespace

class RegmodWindowTest : public LayoutsTest {
protected:
    REGMOD* Open()
    {
        auto* w = OpenFromMenu<REGMOD>("sva1", "REGMOD");
        if (w) Settle();
        return w;
    }

    // Types a name into the empty name field and leaves it with Tab.
    static void EnterName(REGMOD* w, const QString& name)
    {
        auto* combo = Child<QComboBox>(w, "Combo1");
        combo->setFocus();
        Settle();
        QTest::keyClick(combo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(combo, name);
        Key(Qt::Key_Tab);
    }
};

TEST_F(RegmodWindowTest, AShippedLayoutOpensChangesAndIsSavedAfterTheOverwriteQuestion)
{
    REGMOD* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Registrazione modulo (Tipo 1)");
    auto* combo = Child<QComboBox>(w, "Combo1");
    EXPECT_EQ(FocusName(), "Combo1");
    QStringList names;
    for (const auto& [name, record] : CharacterLayouts()) names << QString::fromStdString(name);
    EXPECT_EQ(NameItems(combo), names);
    EXPECT_TRUE(Child<QListWidget>(w, "List1")->isVisible());
    EXPECT_FALSE(Child<QListWidget>(w, "List2")->isVisible());

    const CharacterLayoutRecord raw = CharacterLayouts().at("Fattura");
    // (An empty line of the shipped layout comes back as one blank.)
    const CharacterLayoutRecord shipped = CharacterLayoutFromForm(CharacterLayoutFormOf(CharacterLayouts().at("Fattura")));
    EnterName(w, "Fattura");
    EXPECT_EQ(FocusName(), "text2");
    EXPECT_EQ(Child<QLineEdit>(w, "text2")->text(), QString::number(shipped.LineLength));
    EXPECT_EQ(Child<QLineEdit>(w, "text3")->text(), QString::number(shipped.HeaderLineCount));
    EXPECT_EQ(Child<QLineEdit>(w, "text4")->text(), QString::number(shipped.BodyLinesPerPage));
    EXPECT_EQ(Child<QLineEdit>(w, "text5")->text(), QString::number(shipped.TailLineCount));
    auto* header = Child<QLineEdit>(w, "RTESTA");
    auto* body = Child<QLineEdit>(w, "RCENTRO");
    auto* tail = Child<QLineEdit>(w, "RCODA");
    EXPECT_EQ(header->text().toStdString(), shipped.HeaderLines[1]);
    EXPECT_EQ(body->text().toStdString(), shipped.BodyLine);
    EXPECT_EQ(tail->text().toStdString(), shipped.TailLines[1]);
    auto* spin = Child<QSpinBox>(w, "Spin1");
    EXPECT_EQ(spin->maximum(), shipped.HeaderLineCount);
    EXPECT_EQ(Child<QLabel>(w, "Label1")->text(), "1");

    // Through the counts to the header box; its second line is retyped.
    for (int i = 0; i < 4; ++i) Key(Qt::Key_Tab);
    EXPECT_EQ(FocusName(), "RTESTA");
    Key(Qt::Key_Tab);
    EXPECT_EQ(FocusName(), "Spin1");
    Key(Qt::Key_Up);
    EXPECT_EQ(Child<QLabel>(w, "Label1")->text(), "2");
    EXPECT_EQ(header->text().toStdString(), shipped.HeaderLines[2]);
    Key(Qt::Key_Backtab);
    EXPECT_EQ(FocusName(), "RTESTA");
    Key(Qt::Key_A, Qt::ControlModifier);
    Type(QStringLiteral("INTESTAZIONE NUOVA [006]"));
    Key(Qt::Key_Tab);
    Key(Qt::Key_Down);
    EXPECT_EQ(header->text().toStdString(), shipped.HeaderLines[1]);

    // "NO" to the overwrite question: nothing changes, the window keeps it.
    messages->Answer(MsgNo);
    Key(Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(messages->Last().text, "Il modulo risulta già registrato. Vuoi sovrascrivere?");
    EXPECT_EQ(messages->Last().style, 292);
    EXPECT_EQ(messages->Last().title, "Zundo");
    EXPECT_EQ(CharacterLayouts().at("Fattura"), raw);
    EXPECT_EQ(combo->currentText(), "Fattura");

    messages->Answer(MsgYes);
    Key(Qt::Key_R, Qt::AltModifier);
    CharacterLayoutRecord expected = shipped;
    expected.HeaderLines[2] = "INTESTAZIONE NUOVA [006]";
    EXPECT_EQ(CharacterLayouts().at("Fattura"), expected);
    EXPECT_EQ(CharacterLayouts().size(), names.size());
    // The window is cleared, its boxes take one character until a line
    // length is typed again.
    EXPECT_EQ(FocusName(), "Combo1");
    EXPECT_EQ(combo->currentText(), "");
    for (const char* name : {"text2", "text3", "text4", "text5", "RTESTA", "RCENTRO", "RCODA"})
        EXPECT_EQ(Child<QLineEdit>(w, name)->text(), "") << name;
    EXPECT_EQ(spin->maximum(), 1);
    header->setFocus();
    Type(QStringLiteral("ABC"));
    EXPECT_EQ(header->text(), "A");
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(archiveBeeps, 0);
}

// Every shipped layout loads and saves back unchanged (but for its empty
// lines, which are stored as one blank, and print alike).
TEST_F(RegmodWindowTest, EveryShippedLayoutSavesBackUnchanged)
{
    REGMOD* w = Open();
    ASSERT_NE(w, nullptr);
    auto before = CharacterLayouts();
    for (auto& [name, record] : before) record = CharacterLayoutFromForm(CharacterLayoutFormOf(record));
    ASSERT_EQ(before.size(), InstalledCharacterLayouts().size());
    for (const auto& [name, record] : before) {
        SCOPED_TRACE(name);
        EnterName(w, QString::fromStdString(name));
        messages->Answer(MsgYes);
        Key(Qt::Key_R, Qt::AltModifier);
        EXPECT_EQ(messages->PendingAnswers(), 0);
    }
    EXPECT_EQ(CharacterLayouts(), before);
    EXPECT_EQ(beeps, 0);
}

// A new layout: each refusal beeps and puts the focus on its field; the
// saved layout has blanks where nothing was typed and joins the name list.
TEST_F(RegmodWindowTest, RefusalsBeepWithTheFocusOnTheFieldAndANewLayoutIsAdded)
{
    REGMOD* w = Open();
    ASSERT_NE(w, nullptr);
    auto* combo = Child<QComboBox>(w, "Combo1");
    Key(Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(FocusName(), "Combo1");

    EnterName(w, "Nuovo modulo");
    EXPECT_EQ(FocusName(), "text2");
    Key(Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(FocusName(), "text2");

    struct Step {
        const char* field;
        const char* refused;
        const char* accepted;
    };
    const Step steps[] = {{"text2", "151", "60"}, {"text3", "51", "2"}, {"text4", "81", "10"}, {"text5", "51", "1"}};
    int expectedBeeps = 2;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.field);
        ASSERT_EQ(FocusName(), s.field);
        Type(QLatin1String(s.refused));
        Key(Qt::Key_Tab);
        EXPECT_EQ(beeps, ++expectedBeeps);
        EXPECT_EQ(FocusName(), s.field);
        Key(Qt::Key_A, Qt::ControlModifier);
        Type(QLatin1String(s.accepted));
        Key(Qt::Key_Tab);
        EXPECT_EQ(beeps, expectedBeeps);
    }
    EXPECT_EQ(Child<QSpinBox>(w, "Spin1")->maximum(), 2);
    EXPECT_EQ(Child<QSpinBox>(w, "Spin3")->maximum(), 1);
    // The header box takes 60 characters from the keyboard.
    EXPECT_EQ(FocusName(), "RTESTA");
    Type(QString(70, QLatin1Char('x')));
    EXPECT_EQ(Child<QLineEdit>(w, "RTESTA")->text(), QString(60, QLatin1Char('x')));
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_Delete);

    // A count of 0 is refused at the save.
    auto* bodyCount = Child<QLineEdit>(w, "text4");
    bodyCount->setFocus();
    Key(Qt::Key_A, Qt::ControlModifier);
    Type(QStringLiteral("0"));
    Key(Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(beeps, ++expectedBeeps);
    EXPECT_EQ(FocusName(), "text4");
    EXPECT_EQ(CharacterLayouts().count("Nuovo modulo"), 0u);
    Key(Qt::Key_A, Qt::ControlModifier);
    Type(QStringLiteral("10"));

    Key(Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(messages->Count(), 0);  // a new name: no question
    ASSERT_EQ(CharacterLayouts().count("Nuovo modulo"), 1u);
    const CharacterLayoutRecord r = CharacterLayouts().at("Nuovo modulo");
    EXPECT_EQ(r.LineLength, 60);
    EXPECT_EQ(r.HeaderLineCount, 2);
    EXPECT_EQ(r.BodyLinesPerPage, 10);
    EXPECT_EQ(r.TailLineCount, 1);
    EXPECT_EQ(r.BodyLine, "  ");
    for (size_t i = 1; i <= 50; ++i) {
        EXPECT_EQ(r.HeaderLines[i], " ") << i;
        EXPECT_EQ(r.TailLines[i], " ") << i;
    }
    EXPECT_TRUE(NameItems(combo).contains("Nuovo modulo"));
    EXPECT_EQ(archiveBeeps, 0);
}

// Codes go to the end of the box last left, not beyond what its line holds
// in the record; before any box was left a choice inserts nothing. The
// order button switches the two lists.
TEST_F(RegmodWindowTest, CatalogueChoicesAppendToTheBoxLastLeft)
{
    REGMOD* w = Open();
    ASSERT_NE(w, nullptr);
    auto* byCaption = Child<QListWidget>(w, "List1");
    auto* byCode = Child<QListWidget>(w, "List2");
    auto* body = Child<QLineEdit>(w, "RCENTRO");
    DoubleClickLine(byCaption, "[006]");
    EXPECT_EQ(w->lastTextArea(), 0);
    EXPECT_EQ(body->text(), "");

    EnterName(w, "Con codici");
    Type(QStringLiteral("20"));  // columns
    body->setFocus();
    Settle();
    Type(QStringLiteral("N."));
    DoubleClickLine(byCaption, "[006]");
    EXPECT_EQ(w->lastTextArea(), 2);
    EXPECT_EQ(body->text(), "N.[006]");

    Child<QToolButton>(w, "CSCmdBtn1")->click();
    Settle();
    EXPECT_FALSE(byCaption->isVisible());
    EXPECT_TRUE(byCode->isVisible());
    EXPECT_EQ(byCode->item(0)->text().mid(46, 5), "[001]");
    DoubleClickLine(byCode, "[001]");
    EXPECT_EQ(body->text(), "N.[006][001]" + QString(35, QLatin1Char(' ')));  // past the 20 columns

    auto* tail = Child<QLineEdit>(w, "RCODA");
    tail->setFocus();
    Settle();
    DoubleClickLine(byCode, "[007]");
    EXPECT_EQ(tail->text(), "[007]" + QString(5, QLatin1Char(' ')));
    Child<QToolButton>(w, "CSCmdBtn1")->click();
    Settle();
    EXPECT_TRUE(byCaption->isVisible());
    EXPECT_FALSE(byCode->isVisible());
}

// Only "SI" deletes: "NO" and a question closed without an answer keep the
// layout; after the deletion the name list is read again.
TEST_F(RegmodWindowTest, OnlyYesDeletesALayout)
{
    REGMOD* w = Open();
    ASSERT_NE(w, nullptr);
    auto* combo = Child<QComboBox>(w, "Combo1");
    const auto before = CharacterLayouts();
    ASSERT_EQ(before.count("Offerta"), 1u);
    EnterName(w, "Offerta");
    for (int answer : {MsgClosed, MsgNo}) {
        SCOPED_TRACE(answer);
        messages->Answer(answer);
        Key(Qt::Key_E, Qt::AltModifier);
        EXPECT_EQ(messages->Last().text, "Conferma cancellazione del modulo selezionato");
        EXPECT_EQ(messages->Last().style, 292);
        EXPECT_EQ(messages->Last().title, "Zundo");
        EXPECT_EQ(CharacterLayouts(), before);
        EXPECT_EQ(combo->currentText(), "Offerta");
    }
    messages->Answer(MsgYes);
    Key(Qt::Key_E, Qt::AltModifier);
    EXPECT_EQ(CharacterLayouts().count("Offerta"), 0u);
    EXPECT_EQ(CharacterLayouts().size(), before.size() - 1);
    EXPECT_FALSE(NameItems(combo).contains("Offerta"));
    EXPECT_EQ(combo->currentText(), "");
    EXPECT_EQ(Child<QLineEdit>(w, "text2")->text(), "");
    EXPECT_EQ(FocusName(), "Combo1");

    // An empty name asks nothing.
    const int shown = messages->Count();
    Key(Qt::Key_E, Qt::AltModifier);
    EXPECT_EQ(messages->Count(), shown);
}
