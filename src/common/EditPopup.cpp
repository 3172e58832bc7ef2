/*
 * Passes popup requests and help-line texts to the main window through one global host pointer,
 * and carries out clipboard commands on whatever text control it is given. Each clipboard command
 * first looks for the editing widget behind the control, trying line edits, then rich text, then
 * plain text, and does nothing if there is none. Commands belonging to other windows sit in a
 * table by item key, filled by those windows and run on request.
 */
#include "common/EditPopup.h"

#include "common/EntryWidgets.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>

namespace {

// Not owned here: the host's own destructor resets it.
ShellHost* g_host = nullptr;

// Created on first use, so a command can be registered whatever order the program's static objects
// are built in.
QHash<QString, PopupCommand>& PopupCommands()
{
    static QHash<QString, PopupCommand> commands;
    return commands;
}

void OpenPopup(const char* name)
{
    if (!g_host)
        return;
    // The popup's commands act on the control that has the focus; give it
    // the focus again in case the click moved it.
    if (QWidget* active = QApplication::focusWidget())
        active->setFocus(Qt::PopupFocusReason);
    g_host->ShowPopup(QString::fromLatin1(name), QCursor::pos());
}

void SetHelp(const QString& text)
{
    if (g_host)
        g_host->SetHelpLine(text);
}

// The line edit that holds the text of `control`, or nullptr.
QLineEdit* LineEditOf(QWidget* control)
{
    if (!control)
        return nullptr;
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit;
    // A combo box that is not editable has no line edit, so the clipboard commands leave it alone.
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->isEditable() ? combo->lineEdit() : nullptr;
    // The spin box keeps its line edit accessor protected, so the edit is looked up among its
    // children.
    if (qobject_cast<QAbstractSpinBox*>(control))
        return control->findChild<QLineEdit*>();
    return nullptr;
}

// The rich or plain text box of `control` (also when `control` is its
// viewport), as a text cursor holder.
QTextEdit* TextEditOf(QWidget* control)
{
    // Tries the control and then its direct parent, no further: focus or a click may name the
    // viewport, whose parent is the text box.
    for (QWidget* w = control; w; w = w->parentWidget()) {
        if (auto* edit = qobject_cast<QTextEdit*>(w))
            return edit;
        if (w != control)
            break;
    }
    return nullptr;
}

QPlainTextEdit* PlainTextEditOf(QWidget* control)
{
    for (QWidget* w = control; w; w = w->parentWidget()) {
        if (auto* edit = qobject_cast<QPlainTextEdit*>(w))
            return edit;
        if (w != control)
            break;
    }
    return nullptr;
}

QString PlainSelection(const QTextCursor& cursor)
{
    // Qt separates the lines of a selection with its own Unicode characters; other programs expect
    // a newline on the clipboard.
    QString text = cursor.selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

// The selected text of a supported control; false when the control holds no
// text selection.
bool SelectedText(QWidget* control, QString* text)
{
    // True means the control is supported, not that something is selected: the text may be empty,
    // and callers must test for that.
    if (QLineEdit* edit = LineEditOf(control)) {
        *text = edit->selectedText();
        return true;
    }
    if (QTextEdit* edit = TextEditOf(control)) {
        *text = PlainSelection(edit->textCursor());
        return true;
    }
    if (QPlainTextEdit* edit = PlainTextEditOf(control)) {
        *text = PlainSelection(edit->textCursor());
        return true;
    }
    return false;
}

// Puts `text` in place of the selection, as plain text.
void ReplaceSelection(QWidget* control, const QString& text)
{
    if (QLineEdit* edit = LineEditOf(control)) {
        if (edit->isReadOnly())
            return;
        // An empty text still goes through when there is a selection, which is how EditCut deletes
        // it.
        if (edit->hasSelectedText() || !text.isEmpty())
            edit->insert(text);
        return;
    }
    if (QTextEdit* edit = TextEditOf(control)) {
        // A text cursor changes the document even when the box is read-only, so the test has to be
        // made here.
        if (edit->isReadOnly())
            return;
        // textCursor() returns a copy. Inserting through it changes the document, but the box's
        // own cursor moves to the end of the insertion only once the copy is set back.
        QTextCursor cursor = edit->textCursor();
        cursor.insertText(text);
        edit->setTextCursor(cursor);
        return;
    }
    if (QPlainTextEdit* edit = PlainTextEditOf(control)) {
        if (edit->isReadOnly())
            return;
        QTextCursor cursor = edit->textCursor();
        cursor.insertText(text);
        edit->setTextCursor(cursor);
    }
}

void PutOnClipboard(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    if (!text.isEmpty())
        clipboard->setText(text);
}

}  // namespace

ShellHost::~ShellHost()
{
    // Compared first, so destroying an old host does not remove a newer one installed since.
    if (g_host == this)
        g_host = nullptr;
}

void SetShellHost(ShellHost* host) { g_host = host; }
ShellHost* CurrentShellHost() { return g_host; }

void ShowEditPopup() { OpenPopup(kEditPopup); }
void ShowNotesPopup() { OpenPopup(kNotesPopup); }
void ShowChartPopup() { OpenPopup(kChartPopup); }
void ShowSheetPopup() { OpenPopup(kSheetPopup); }

void ClearHelpLine() { SetHelp(QString()); }
void ShowSearchHint() { SetHelp(QString::fromUtf8(kSearchHintText)); }
void ShowSearchHintExtended() { SetHelp(QString::fromUtf8(kSearchHintExtendedText)); }

void EditCut(QWidget* control)
{
    QString text;
    if (!SelectedText(control, &text))
        return;
    PutOnClipboard(text);
    // The text is on the clipboard before it is removed. In a read-only control the removal does
    // nothing, so cut acts as copy.
    if (!text.isEmpty())
        ReplaceSelection(control, QString());
}

void EditCopy(QWidget* control)
{
    QString text;
    if (!SelectedText(control, &text))
        return;
    PutOnClipboard(text);
}

void EditPaste(QWidget* control)
{
    // Called only to learn whether the control is supported; the selected text itself is not used.
    QString ignored;
    if (!SelectedText(control, &ignored))
        return;
    const QString pasted = QGuiApplication::clipboard()->text();
    // An amount field says why it cannot take the text, as for Ctrl+V.
    if (auto* amount = qobject_cast<AmountField*>(LineEditOf(control)); amount && !amount->isReadOnly() &&
                                                                          amount->refusePaste(pasted))
        return;
    // Read-only amount fields get this far too, but ReplaceSelection leaves them unchanged. With
    // no text on the clipboard, pasting deletes the selection.
    ReplaceSelection(control, pasted);
}

void EditSelectAll(QWidget* control)
{
    // Works on read-only controls as well, since selecting changes no text.
    if (QLineEdit* edit = LineEditOf(control)) {
        edit->selectAll();
        return;
    }
    if (QTextEdit* edit = TextEditOf(control)) {
        edit->selectAll();
        return;
    }
    if (QPlainTextEdit* edit = PlainTextEditOf(control))
        edit->selectAll();
}

void RegisterPopupCommand(const QString& key, PopupCommand command)
{
    // A second registration under the same key replaces the first, and removing the key then drops
    // whichever command is there, whoever registered it.
    PopupCommands().insert(key, std::move(command));
}

void UnregisterPopupCommand(const QString& key)
{
    PopupCommands().remove(key);
}

bool HasPopupCommand(const QString& key)
{
    // Reports that the key is present, even if an empty function was stored; RunPopupCommand
    // returns false for such an entry.
    return PopupCommands().contains(key);
}

bool RunPopupCommand(const QString& key)
{
    // Works on a copy, so a command may unregister or replace itself while it runs. An unknown key
    // yields an empty function, caught by the next test.
    const PopupCommand command = PopupCommands().value(key);
    if (!command)
        return false;
    command();
    return true;
}
