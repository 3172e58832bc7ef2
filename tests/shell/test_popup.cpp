// The shared popup menus, the edit popup's clipboard commands and the help
// line.
#include "shell_fixture.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "common/EditPopup.h"
#include "common/EntryWidgets.h"
#include "shell/PopupMenus.h"

namespace {

// Checks the popup menus through the shell's main window: menus are fetched by name, items are
// found by the key in their action's data and triggered directly, and the outcome is read from the
// fields, the clipboard or the help label. The edit commands work on the field that was
// right-clicked, while other items run whatever command is registered under their key. The
// clipboard and that register outlive a single step, so tests set the clipboard first and remove
// their commands at the end. EditWindow supplies fields with different search hints and popups.
QStringList PopupItems(QMenu* menu)
{
    QStringList items;
    for (QAction* action : menu->actions())
        items << (action->isSeparator() ? QStringLiteral("-")
                                        : action->data().toString() + "=" + action->text());
    return items;
}

// Returns the first action with that key, or null if there is none. Callers use the result
// unchecked, so the key has to be in the menu.
QAction* Item(QMenu* menu, const QString& key)
{
    for (QAction* action : menu->actions()) {
        if (action->data().toString() == key)
            return action;
    }
    return nullptr;
}

// Sends just the context-menu event, without the mouse press that comes before it on a desktop.
// Focus therefore cannot come from a click, and the popup code has to give it to the field.
void RightClick(QWidget* field)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), field->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(field, &event);
}

// One field of each kind: name has no search hint, code has F5, article has F5 F6 F7, and notes
// has its own popup. The window is the parent of all four and deletes them, so the pointers are
// valid only while it lives.
class EditWindow : public WorkWindow {
public:
    EditWindow()
    {
        resize(400, 300);
        name = new QLineEdit(this);
        name->setObjectName("Text1");
        name->setGeometry(10, 10, 200, 24);
        code = new QLineEdit(this);
        code->setObjectName("Text2");
        code->setGeometry(10, 40, 200, 24);
        article = new QLineEdit(this);
        article->setObjectName("Text3");
        article->setGeometry(10, 70, 200, 24);
        notes = new QTextEdit(this);
        notes->setObjectName("RichTextBox1");
        notes->setGeometry(10, 100, 200, 80);
        SetSearchHint(code, SearchHint::F5);
        SetSearchHint(article, SearchHint::F5F6F7);
        SetFieldPopup(notes, kNotesPopup);
    }
    QLineEdit* name;
    QLineEdit* code;
    QLineEdit* article;
    QTextEdit* notes;
};

}  // namespace

// Whole lists are compared, so a moved item or separator fails as well as a changed text.
TEST_F(ShellTest, PopupsAreBuiltByNameWithTheirItems)
{
    PopupMenuControl* control = main->popupControl();
    EXPECT_EQ(control->objectName(), "XPPop1");
    EXPECT_EQ(control->popupNames(), QStringList({"PopMenu1", "PopMenu2", "PopMenu3", "PopMenu7"}));
    EXPECT_EQ(PopupItems(control->popup("PopMenu1")),
              QStringList({"popa=Taglia", "popb=Copia", "popc=Incolla", "-", "popd=Seleziona tutto"}));
    EXPECT_EQ(PopupItems(control->popup("PopMenu2")),
              QStringList({"pop2a=Grafico a barre", "pop2b=Grafico a linee", "pop2c=Copia",
                           "pop2d=Stampa"}));
    EXPECT_EQ(PopupItems(control->popup("PopMenu3")),
              QStringList({"pop3a=Inserisci cella (sposta a destra)",
                           "pop3b=Inserisci cella (sposta in basso)", "pop3c=Inserisci riga",
                           "pop3d=Inserisci colonna", "-", "pop3e=Elimina cella (sposta a sinistra)",
                           "pop3f=Elimina cella (sposta in alto)", "pop3g=Elimina riga",
                           "pop3h=Elimina colonna", "-", "pop3i=Altezza riga",
                           "pop3l=Larghezza colonna", "pop3m=Larghezza colonna automatica", "-",
                           "pop3n=Formato numero", "pop3o=Ordinamento", "pop3p=Somma automatica", "-",
                           "pop3r=Impostazioni stampa"}));
    EXPECT_EQ(PopupItems(control->popup("PopMenu7")),
              QStringList({"pop7a=Taglia", "pop7b=Copia", "pop7c=Incolla", "pop7d=Seleziona tutto", "-",
                           "pop7e=Font", "pop7f=Stampa", "pop7g=Parametri"}));
}

TEST_F(ShellTest, EditPopupActsOnTheFocusedField)
{
    Dispatcher::Register("b1", Dispatcher::OpenRule::Modeless, [] { return new EditWindow; });
    Dispatcher::Open("b1");
    // The window is opened by the key b1 but looked up by the window name mcfv. The cast is sound
    // because the factory registered above makes an EditWindow.
    auto* window = static_cast<EditWindow*>(Dispatcher::Instance("mcfv"));
    ASSERT_NE(window, nullptr);
    QLineEdit* field = window->name;
    field->setText("Mario Rossi");

    QMenu* popup = main->popupControl()->popup("PopMenu1");
    RightClick(field);
    ASSERT_TRUE(popup->isVisible());
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(main->popupControl()->target(), field);
    for (const char* key : {"popa", "popb", "popc", "popd"})
        EXPECT_TRUE(Item(popup, key)->isEnabled()) << key;

    // "Mario " takes positions 0 to 5, so five characters from 6 select "Rossi". Copying leaves
    // the selection in place, and the cut that follows depends on it.
    field->setSelection(6, 5);
    Item(popup, "popb")->trigger();  // copy
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Rossi");
    EXPECT_EQ(field->text(), "Mario Rossi");

    Item(popup, "popa")->trigger();  // cut
    EXPECT_EQ(field->text(), "Mario ");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Rossi");

    // With the cursor at the start, pasting "Rossi" before "Mario " gives "RossiMario ".
    field->setCursorPosition(0);
    Item(popup, "popc")->trigger();  // paste
    EXPECT_EQ(field->text(), "RossiMario ");

    Item(popup, "popd")->trigger();  // select all
    EXPECT_EQ(field->selectedText(), "RossiMario ");
    // Triggering an action from code does not close its menu, so it is hidden by hand before the
    // next one opens.
    popup->hide();

    // The notes box opens the notes popup instead.
    RightClick(window->notes->viewport());
    EXPECT_TRUE(main->popupControl()->popup("PopMenu7")->isVisible());
    EXPECT_TRUE(window->notes->hasFocus());
    main->popupControl()->popup("PopMenu7")->hide();
}

TEST(EditCommands, ClipboardRulesOnEveryKindOfTextControl)
{
    QLineEdit line;
    QTextEdit rich;
    QPlainTextEdit plain;
    QClipboard* clipboard = QGuiApplication::clipboard();

    // Gives the three controls one interface, so the same steps run on each although their classes
    // name these operations differently.
    struct Control {
        QWidget* widget;
        std::function<void(const QString&)> set;
        std::function<void(int, int)> select;
        std::function<QString()> text;
    };
    // Generic because the two text edits share no base class with a text cursor. textCursor()
    // returns a copy, so the selection takes effect only when it is set back. A length of 0 just
    // places the cursor.
    auto selectIn = [](auto* edit) {
        return [edit](int from, int length) {
            QTextCursor cursor = edit->textCursor();
            cursor.setPosition(from);
            cursor.setPosition(from + length, QTextCursor::KeepAnchor);
            edit->setTextCursor(cursor);
        };
    };
    const Control controls[] = {
        {&line, [&](const QString& t) { line.setText(t); }, [&](int f, int l) { line.setSelection(f, l); },
         [&] { return line.text(); }},
        {&rich, [&](const QString& t) { rich.setPlainText(t); }, selectIn(&rich),
         [&] { return rich.toPlainText(); }},
        {&plain, [&](const QString& t) { plain.setPlainText(t); }, selectIn(&plain),
         [&] { return plain.toPlainText(); }},
    };
    for (const Control& c : controls) {
        const char* kind = c.widget->metaObject()->className();
        // Cut and copy with nothing selected leave the clipboard empty.
        clipboard->setText("before");
        c.set("abc");
        c.select(1, 0);
        EditCopy(c.widget);
        EXPECT_EQ(clipboard->text(), "") << kind;
        clipboard->setText("before");
        EditCut(c.widget);
        EXPECT_EQ(clipboard->text(), "") << kind;
        EXPECT_EQ(c.text(), "abc") << kind;

        // Paste with an empty clipboard removes the selection.
        clipboard->clear();
        // Selects "ab" of "abc", so just "c" remains once the selection is replaced by nothing.
        c.select(0, 2);
        EditPaste(c.widget);
        EXPECT_EQ(c.text(), "c") << kind;

        // Paste replaces the selection with the clipboard's text.
        c.set("uno tre");
        clipboard->setText("due ");
        // Position 4 is just after "uno ", so "due " goes in before "tre".
        c.select(4, 0);
        EditPaste(c.widget);
        EXPECT_EQ(c.text(), "uno due tre") << kind;

        EditSelectAll(c.widget);
        EditCut(c.widget);
        EXPECT_EQ(c.text(), "") << kind;
        EXPECT_EQ(clipboard->text(), "uno due tre") << kind;
    }

    // Rich text moves as plain text.
    rich.setHtml("<b>grassetto</b> normale");
    // The text edit's own copy would add HTML to the clipboard. EditCopy must put plain text
    // there, and the check of the mime data would catch the difference.
    EditSelectAll(&rich);
    EditCopy(&rich);
    EXPECT_EQ(clipboard->text(), "grassetto normale");
    EXPECT_FALSE(clipboard->mimeData()->hasHtml());

    // Controls without text are left alone.
    QWidget other;
    // Unlike a text field with nothing selected, a plain widget or a null pointer must leave the
    // clipboard as it was.
    clipboard->setText("kept");
    EditCut(&other);
    EditCopy(nullptr);
    EXPECT_EQ(clipboard->text(), "kept");
}

TEST_F(ShellTest, PopupItemsRunTheCommandsRegisteredForThem)
{
    QStringList ran;
    // Registered before the menu is shown, because an item is enabled only if there is a command
    // behind it. The lambdas refer to the local list, so they must be unregistered before this
    // test returns.
    RegisterPopupCommand("pop3c", [&] { ran << "pop3c"; });
    RegisterPopupCommand("pop2a", [&] { ran << "pop2a"; });

    main->ShowPopup("PopMenu3", QPoint(50, 50));
    QMenu* sheet = main->popupControl()->popup("PopMenu3");
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_TRUE(Item(sheet, "pop3c")->isEnabled());
    EXPECT_FALSE(Item(sheet, "pop3d")->isEnabled());  // nothing behind it
    Item(sheet, "pop3c")->trigger();
    sheet->hide();

    // Runs a command by its key without showing a menu, and gives the second entry in the list
    // checked below.
    main->DispatchPopupCommand("pop2a");
    main->DispatchPopupCommand("pop2b");  // nothing registered: nothing happens
    main->DispatchPopupCommand("nothing");
    EXPECT_EQ(ran, QStringList({"pop3c", "pop2a"}));

    // The notes popup's clipboard items are always there.
    main->ShowPopup("PopMenu7", QPoint(50, 50));
    QMenu* notes = main->popupControl()->popup("PopMenu7");
    EXPECT_TRUE(Item(notes, "pop7b")->isEnabled());
    // No command is registered for pop7g, so it is disabled, while the clipboard item above needs
    // no registration.
    EXPECT_FALSE(Item(notes, "pop7g")->isEnabled());
    notes->hide();

    UnregisterPopupCommand("pop3c");
    UnregisterPopupCommand("pop2a");
}

TEST_F(ShellTest, HelpLineFollowsTheFieldsWithSearchLists)
{
    Dispatcher::Register("b1", Dispatcher::OpenRule::Modeless, [] { return new EditWindow; });
    Dispatcher::Open("b1");
    auto* window = static_cast<EditWindow*>(Dispatcher::Instance("mcfv"));
    ASSERT_NE(window, nullptr);
    QLabel* help = main->findChild<QLabel*>("Label1");
    // The label found by name and the one the main window hands out must be the same widget, so
    // the texts checked below are those the operator sees.
    ASSERT_EQ(help, main->helpLabel());

    window->code->setFocus();
    EXPECT_EQ(help->text(), "F5 ricerca facilitata");
    window->article->setFocus();
    EXPECT_EQ(help->text(), "F5 F6 F7 ricerca facilitata");
    window->name->setFocus();  // a field without a search list clears it
    EXPECT_EQ(help->text(), "");

    // Called directly with the focus still on the name field, so these set the line whatever field
    // has the focus.
    ShowSearchHint();
    EXPECT_EQ(help->text(), "F5 ricerca facilitata");
    ShowSearchHintExtended();
    EXPECT_EQ(help->text(), "F5 F6 F7 ricerca facilitata");
    ClearHelpLine();
    EXPECT_EQ(help->text(), "");
}

TEST_F(ShellTest, ShowEditPopupOpensAtTheMouseEvenWithoutAFocusedField)
{
    // Drops any focus left from opening the shell. Both branches of the conditional must be void,
    // hence the odd last operand.
    QApplication::focusWidget() ? QApplication::focusWidget()->clearFocus() : void();
    ShowEditPopup();
    QMenu* popup = main->popupControl()->popup("PopMenu1");
    EXPECT_TRUE(popup->isVisible());
    popup->hide();
    // The chart popup opens in the same state, with no field focused.
    ShowChartPopup();
    EXPECT_TRUE(main->popupControl()->popup("PopMenu2")->isVisible());
    main->popupControl()->popup("PopMenu2")->hide();
}
