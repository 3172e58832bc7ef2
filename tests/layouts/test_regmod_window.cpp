// REGMOD from its menu key, driven with the keyboard: a shipped layout is
// loaded by leaving the name, changed and saved again, refusals beep with the focus on the field, the catalogue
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

TEST_F(RegmodWindowTest, AShippedLayoutOpensChangesAndIsSavedAgain)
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

    // The layout the window loaded is a stored layout: the save asks
    // first; "NO" writes nothing and leaves the window as it is, "SI" saves.
    EXPECT_EQ(CharacterLayouts().at("Fattura"), raw);
    messages->Clear();
    messages->Answer(MsgNo);
    Key(Qt::Key_R, Qt::AltModifier);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, "Il modulo risulta già registrato. Vuoi sovrascrivere?");
    EXPECT_EQ(messages->Last().style, MsgConfirmDefaultNo);
    EXPECT_EQ(CharacterLayouts().at("Fattura"), raw);
    EXPECT_EQ(combo->currentText(), "Fattura");
    EXPECT_EQ(w->form().headerLines[2], "INTESTAZIONE NUOVA [006]");
    messages->Answer(MsgYes);
    Key(Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(messages->Count(), 2);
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
        messages->Clear();
        messages->Answer(MsgYes);
        Key(Qt::Key_R, Qt::AltModifier);
        EXPECT_EQ(messages->Texts(), QStringList{"Il modulo risulta già registrato. Vuoi sovrascrivere?"});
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

namespace {

// The other workstation: loads the layout `name`, changes it and saves it
// through its own editor's save, in a process of its own (the caller's
// archives closed first).
void OtherWorkstationSaves(const QString& name, const std::function<void(CharacterLayoutRecord&)>& change)
{
    testsupport::Workstation other = testsupport::Workstation::Fork([&] {
        const std::optional<StoredCharacterLayout> loaded = FindCharacterLayout(name);
        if (!loaded) return 2;
        CharacterLayoutRecord record = loaded->record;
        change(record);
        const CharacterLayoutSaveResult saved =
            SaveLoadedCharacterLayout(name, *loaded, record, [](const ChangedElsewhere&) { return false; });
        return saved.outcome == CharacterLayoutSaveOutcome::Saved ? 0 : 3;
    });
    ASSERT_EQ(testsupport::ExitCode(other.Wait()), 0);
}

// Header line `number` of the window's layout retyped as `text`.
void SetHeaderLine(REGMOD* w, int number, const QString& text)
{
    Child<QSpinBox>(w, "Spin1")->setValue(number);
    Settle();
    Child<QLineEdit>(w, "RTESTA")->setText(text);
    Settle();
}

}  // namespace

// Two workstations change the layout "Fattura", loaded by both: each its own
// header line, and both lines are stored, without a question (the later save
// replaced the earlier one's line without a word). The same line changed on
// both asks, naming the layout, the line and the other's text: "NO" writes
// nothing and the window shows the other's line, "SI" stores this window's.
TEST_F(RegmodWindowTest, ALayoutChangedOnTwoWorkstationsKeepsBothChangesAndAsksAboutTheSameLine)
{
    REGMOD* w = Open();
    ASSERT_NE(w, nullptr);
    const CharacterLayoutRecord shipped =
        CharacterLayoutFromForm(CharacterLayoutFormOf(CharacterLayouts().at("Fattura")));
    ASSERT_GE(shipped.HeaderLineCount, 5);

    EnterName(w, "Fattura");
    CloseHandles();
    OtherWorkstationSaves("Fattura", [](CharacterLayoutRecord& r) { r.HeaderLines[3] = "RIGA TRE DELL'ALTRA"; });
    SetHeaderLine(w, 2, QStringLiteral("RIGA DUE DI QUESTA"));
    messages->Answer(MsgYes);
    Key(Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(messages->Texts(), QStringList{"Il modulo risulta già registrato. Vuoi sovrascrivere?"});
    CharacterLayoutRecord both = shipped;
    both.HeaderLines[2] = "RIGA DUE DI QUESTA";
    both.HeaderLines[3] = "RIGA TRE DELL'ALTRA";
    EXPECT_EQ(CharacterLayouts().at("Fattura"), both);
    EXPECT_EQ(Child<QComboBox>(w, "Combo1")->currentText(), "");  // saved: the window cleared

    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "SI" : "NO");
        messages->Clear();
        EnterName(w, "Fattura");
        const QString theirs = overwrite ? QStringLiteral("SECONDA ALTRA") : QStringLiteral("PRIMA ALTRA");
        CloseHandles();
        OtherWorkstationSaves("Fattura", [&](CharacterLayoutRecord& r) { r.HeaderLines[2] = theirs.toStdString(); });
        const CharacterLayoutRecord stored = CharacterLayouts().at("Fattura");
        SetHeaderLine(w, 2, QStringLiteral("MIA"));
        SetHeaderLine(w, 4, QStringLiteral("QUARTA MIA"));  // changed here only
        messages->Answer({MsgYes, overwrite ? MsgYes : MsgNo});
        Key(Qt::Key_R, Qt::AltModifier);
        ASSERT_EQ(messages->Count(), 2);
        EXPECT_EQ(messages->All()[0].text, "Il modulo risulta già registrato. Vuoi sovrascrivere?");
        EXPECT_EQ(messages->Last().style, MsgWarningDefaultNo);
        EXPECT_TRUE(messages->Last().text.contains(QStringLiteral("il modulo «Fattura»")))
            << messages->Last().text.toStdString();
        EXPECT_TRUE(messages->Last().text.contains(QStringLiteral("Testa, riga 2: ") + theirs))
            << messages->Last().text.toStdString();
        EXPECT_FALSE(messages->Last().text.contains(QStringLiteral("riga 4")));
        if (overwrite) {
            CharacterLayoutRecord expected = stored;
            expected.HeaderLines[2] = "MIA";
            expected.HeaderLines[4] = "QUARTA MIA";
            EXPECT_EQ(CharacterLayouts().at("Fattura"), expected);
        } else {
            EXPECT_EQ(CharacterLayouts().at("Fattura"), stored);
            // The window shows the layout as stored and saves it again from
            // there: the other's line stays, no question.
            EXPECT_EQ(w->form().headerLines[2], theirs);
            EXPECT_EQ(w->form().headerLines[4].toStdString(), stored.HeaderLines[4]);
            SetHeaderLine(w, 5, QStringLiteral("QUINTA MIA"));
            messages->Answer(MsgYes);
            Key(Qt::Key_R, Qt::AltModifier);
            EXPECT_EQ(messages->Count(), 3);
            CharacterLayoutRecord expected = stored;
            expected.HeaderLines[5] = "QUINTA MIA";
            EXPECT_EQ(CharacterLayouts().at("Fattura"), expected);
        }
    }
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(archiveBeeps, 0);
}

// A new layout is inserted, never written over one stored meanwhile: a name
// free when the name field was left and registered on another workstation
// before the save is refused with a message, the other's layout kept and
// the window's drawing too. A name the window never looked up that is
// stored asks the overwrite question: "NO" keeps the stored layout, "SI"
// replaces it. A loaded layout deleted meanwhile is not created again.
TEST_F(RegmodWindowTest, ANewLayoutNeverOverwritesOneStoredMeanwhile)
{
    REGMOD* w = Open();
    ASSERT_NE(w, nullptr);
    auto* combo = Child<QComboBox>(w, "Combo1");
    EnterName(w, "Nuovo");
    const char* counts[4] = {"80", "2", "10", "2"};
    const char* fields[4] = {"text2", "text3", "text4", "text5"};
    for (int i = 0; i < 4; ++i) Child<QLineEdit>(w, fields[i])->setText(QString::fromLatin1(counts[i]));
    SetHeaderLine(w, 1, QStringLiteral("DI QUESTA"));

    CharacterLayoutRecord theirs = CharacterLayoutFromForm(CharacterLayoutFormOf(CharacterLayouts().at("Offerta")));
    CloseHandles();
    testsupport::Workstation other = testsupport::Workstation::Fork([&] {
        return InsertCharacterLayout(QStringLiteral("Nuovo"), theirs).outcome == CharacterLayoutSaveOutcome::Saved ? 0
                                                                                                                    : 3;
    });
    ASSERT_EQ(testsupport::ExitCode(other.Wait()), 0);

    Key(Qt::Key_R, Qt::AltModifier);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, LayoutCreatedMeanwhileMessage(QStringLiteral("il modulo «Nuovo»")));
    EXPECT_EQ(CharacterLayouts().at("Nuovo"), theirs);
    EXPECT_EQ(combo->currentText(), "Nuovo");
    EXPECT_EQ(w->form().headerLines[1], "DI QUESTA");

    // Saved again without leaving the name: the window has not looked the
    // name up since, and asks before replacing the stored layout.
    for (const int answer : {MsgNo, MsgYes}) {
        messages->Clear();
        messages->Answer(answer);
        w->Registra();
        ASSERT_EQ(messages->Count(), 1);
        EXPECT_EQ(messages->Last().text, "Il modulo risulta già registrato. Vuoi sovrascrivere?");
        EXPECT_EQ(messages->Last().style, 292);
        EXPECT_EQ(CharacterLayouts().at("Nuovo").HeaderLines[1], answer == MsgYes ? "DI QUESTA" : theirs.HeaderLines[1]);
    }
    EXPECT_EQ(combo->currentText(), "");

    // Loaded here, deleted there: nothing written, the operator told.
    messages->Clear();
    EnterName(w, "Nuovo");
    CloseHandles();
    testsupport::Workstation deleting =
        testsupport::Workstation::Fork([] { return DeleteCharacterLayout(QStringLiteral("Nuovo")) ? 0 : 3; });
    ASSERT_EQ(testsupport::ExitCode(deleting.Wait()), 0);
    SetHeaderLine(w, 2, QStringLiteral("ANCORA"));
    messages->Answer(MsgYes);
    Key(Qt::Key_R, Qt::AltModifier);
    ASSERT_EQ(messages->Count(), 2);
    EXPECT_EQ(messages->Last().text, LoadedRecordGoneMessage(QStringLiteral("il modulo «Nuovo»")));
    EXPECT_EQ(CharacterLayouts().count("Nuovo"), 0u);
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(archiveBeeps, 0);
}
