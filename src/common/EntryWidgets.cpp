#include "common/EntryWidgets.h"

#include "common/EditPopup.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/ScreenFit.h"
#include "common/TabRows.h"
#include "common/VbFunctions.h"
#include "common/WindowSupport.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QHash>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

#include <utility>

// An amount field left (a focus leaving it, by `reason`) refuses a text it
// cannot read: true when it did. Any other widget: false.
bool RefuseUnreadableAmount(QWidget* field, Qt::FocusReason reason);

namespace {

constexpr const char* kNumericProperty = "zundoNumeric";
constexpr const char* kHintProperty = "zundoSearchHint";
constexpr const char* kPopupProperty = "zundoPopup";
constexpr const char* kFilteredProperty = "zundoFiltered";
constexpr const char* kRefusedProperty = "zundoRefusedCharacter";
constexpr const char* kFullProperty = "zundoFullField";
constexpr const char* kCancelProperty = "zundoCancelButton";

// What the operator has been told so far: messages shown and beeps sounded.
// A step that told him something and took the focus back refused.
int ToldCount()
{
    return ShownMessageCount() + SoundedBeepCount();
}

// Whether the focus just moved to `target` (from a field, by a key or a
// click) was refused by the field's exit check: the operator was told
// something since `toldBefore` (a message, a beep) and the focus is no
// longer on `target` in its window (taken back to the field). The window's
// own focus widget answers also while a message has just closed and the
// window is not yet active again.
bool FocusMoveRefused(const QPointer<QWidget>& target, int toldBefore)
{
    return !target || (ToldCount() != toldBefore && target->window()->focusWidget() != target);
}

// The checks a window leaves for later as a field is left (calls queued to
// the window, or to the field, as QTimer::singleShot(0, …) queues them) run
// now, before the click that left the field acts.
void RunChecksLeftForLater(QWidget* field)
{
    const QPointer<QWidget> left(field);
    for (QWidget* w = field ? field->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (qobject_cast<WorkWindow*>(w))
            QCoreApplication::sendPostedEvents(w, QEvent::MetaCall);
        if (w->isWindow())
            break;
    }
    if (left)
        QCoreApplication::sendPostedEvents(left, QEvent::MetaCall);
}

// A button whose text says it leaves the window without doing anything.
bool IsClosingButton(const QAbstractButton* button)
{
    const QString text = button->text().remove(QLatin1Char('&')).trimmed();
    return text.compare(QLatin1String("Annulla"), Qt::CaseInsensitive) == 0 ||
           text.compare(QLatin1String("Esci"), Qt::CaseInsensitive) == 0 ||
           text.compare(QLatin1String("Chiudi"), Qt::CaseInsensitive) == 0;
}

// What the text of `field` becomes when `typed` is typed at its caret (over
// its selection).
QString TextAfterTyping(const QLineEdit* field, const QString& typed)
{
    QString text = field->text();
    if (field->hasSelectedText()) {
        const int start = field->selectionStart();
        text.remove(start, field->selectedText().size());
        text.insert(start, typed);
    } else {
        text.insert(field->cursorPosition(), typed);
    }
    return text;
}

bool RefusedByValidator(const QLineEdit* field, QString text)
{
    int position = int(text.size());
    return field->validator() && field->validator()->validate(text, position) == QValidator::Invalid;
}

// When `field` cannot hold the character `typed` (its validator or its
// length refuses the text it would make): the beep and the message, and
// true. A field that is full (the character would fit on its own) gives
// `fullMessage` where there is one. A masked field places its characters
// by its mask and is left alone.
bool RefuseTypedText(QLineEdit* field, const QString& typed, const QString& message,
                     const QString& fullMessage = QString())
{
    if (message.isEmpty() || typed.isEmpty() || !typed.front().isPrint() || field->isReadOnly() ||
        !field->inputMask().isEmpty())
        return false;
    const QString after = TextAfterTyping(field, typed);
    const bool tooLong = after.size() > field->maxLength();
    if (!tooLong && !RefusedByValidator(field, after))
        return false;
    const bool full = tooLong || !RefusedByValidator(field, typed);
    const QString& shown = full && !fullMessage.isEmpty() ? fullMessage : message;
    Beep();
    ShowMessage(shown.contains(QLatin1String("%1")) ? shown.arg(typed) : shown, MsgWarning,
                QStringLiteral("Errore"));
    return true;
}

// The object that carries the field settings for `obj`: the object itself,
// or the control around it when `obj` is the viewport of a text box or the
// line edit inside a combo or spin box.
QWidget* FieldFor(QObject* obj, const char* property)
{
    auto* widget = qobject_cast<QWidget*>(obj);
    if (!widget)
        return nullptr;
    if (widget->property(property).isValid())
        return widget;
    QWidget* parent = widget->parentWidget();
    if (parent && parent->property(property).isValid())
        return parent;
    return nullptr;
}

void OpenFieldPopup(const QString& name)
{
    if (name == QLatin1String(kEditPopup))
        ShowEditPopup();
    else if (name == QLatin1String(kNotesPopup))
        ShowNotesPopup();
    else if (name == QLatin1String(kChartPopup))
        ShowChartPopup();
    else if (name == QLatin1String(kSheetPopup))
        ShowSheetPopup();
}

// An editable combo box entered by any way but a click shows its text
// selected, so that what the operator types replaces it.
void SelectComboText(QObject* obj, Qt::FocusReason reason)
{
    if (reason == Qt::MouseFocusReason || reason == Qt::PopupFocusReason ||
        reason == Qt::ActiveWindowFocusReason)
        return;
    auto* combo = qobject_cast<QComboBox*>(obj);
    if (combo && combo->isEditable() && combo->lineEdit())
        combo->lineEdit()->selectAll();
}

// One filter for the field conventions of every window: keypad comma, help
// line on focus, popup on right click.
class FieldFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* obj, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (auto* edit = qobject_cast<QLineEdit*>(obj)) {
                const QVariant message = edit->property(kRefusedProperty);
                if (message.isValid() && !IsKeypadDecimalKey(key) &&
                    !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
                    RefuseTypedText(edit, key->text(), message.toString(),
                                    edit->property(kFullProperty).toString()))
                    return true;
            }
            if (IsKeypadDecimalKey(key) && FieldFor(obj, kNumericProperty)) {
                QKeyEvent comma(QEvent::KeyPress, Qt::Key_Comma, Qt::NoModifier,
                                QStringLiteral(","));
                QCoreApplication::sendEvent(obj, &comma);
                return true;
            }
            break;
        }
        case QEvent::FocusIn:
            SelectComboText(obj, static_cast<QFocusEvent*>(event)->reason());
            if (QWidget* field = FieldFor(obj, kHintProperty)) {
                const int hint = field->property(kHintProperty).toInt();
                if (hint == int(SearchHint::F5))
                    ShowSearchHint();
                else if (hint == int(SearchHint::F5F6F7))
                    ShowSearchHintExtended();
            }
            break;
        case QEvent::FocusOut:
            if (QWidget* field = FieldFor(obj, kHintProperty)) {
                if (field->property(kHintProperty).toInt() != int(SearchHint::None))
                    ClearHelpLine();
            }
            break;
        case QEvent::ContextMenu:
            if (QWidget* field = FieldFor(obj, kPopupProperty)) {
                field->setFocus(Qt::MouseFocusReason);
                OpenFieldPopup(field->property(kPopupProperty).toString());
                return true;
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(obj, event);
    }
};

FieldFilter* Filter()
{
    static FieldFilter* filter = new FieldFilter(QCoreApplication::instance());
    return filter;
}

// Installs the filter on the field and on the inner widgets that receive its
// events (viewport of a text box, line edit of a combo or spin box).
void WatchField(QWidget* field)
{
    if (!field || field->property(kFilteredProperty).toBool())
        return;
    field->setProperty(kFilteredProperty, true);
    field->installEventFilter(Filter());
    if (auto* area = qobject_cast<QAbstractScrollArea*>(field))
        area->viewport()->installEventFilter(Filter());
    if (auto* combo = qobject_cast<QComboBox*>(field)) {
        if (combo->lineEdit())
            combo->lineEdit()->installEventFilter(Filter());
    }
    if (qobject_cast<QAbstractSpinBox*>(field)) {
        if (auto* edit = field->findChild<QLineEdit*>())
            edit->installEventFilter(Filter());
    }
}

bool IsTextField(QWidget* w)
{
    if (qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
        qobject_cast<QAbstractSpinBox*>(w))
        return true;
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->isEditable();
    if (qobject_cast<QLineEdit*>(w)) {
        // The line edit inside a combo or spin box belongs to that control.
        QWidget* parent = w->parentWidget();
        return !(qobject_cast<QComboBox*>(parent) || qobject_cast<QAbstractSpinBox*>(parent));
    }
    return false;
}

// The working window a widget belongs to (the nearest one among its
// parents, not beyond a window of its own such as a dialog).
WorkWindow* OwningWorkWindow(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* window = qobject_cast<WorkWindow*>(w))
            return window;
        if (w->isWindow())
            return nullptr;
    }
    return nullptr;
}

// A button that Enter presses: push and tool buttons (check boxes and option
// buttons only toggle with Space).
QAbstractButton* EnterPressable(QWidget* widget)
{
    if (!qobject_cast<QPushButton*>(widget) && !qobject_cast<QToolButton*>(widget))
        return nullptr;
    auto* button = static_cast<QAbstractButton*>(widget);
    return button->isEnabled() && button->isVisible() ? button : nullptr;
}

// Enter in the working windows. A push or tool button with the focus is
// pressed at once. For any other control of a window with a default button,
// the key is delivered to the control (and on to its parents, as usual)
// here, and the default button is pressed afterwards unless the control
// moved the focus elsewhere (a field whose Enter moves to the next one).
class EnterKeyFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* obj, QEvent* event) override
    {
        if (m_delivering || event->type() != QEvent::KeyPress || !obj->isWidgetType())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        auto* widget = static_cast<QWidget*>(obj);
        if (widget != widget->window()->focusWidget())
            return false;  // the key travelling up to the parents
        WorkWindow* window = OwningWorkWindow(widget);
        if (!window)
            return false;
        if (QAbstractButton* button = EnterPressable(widget)) {
            button->click();
            return true;
        }
        if (!window->defaultButton())
            return false;
        QPointer<QWidget> field(widget);
        QPointer<WorkWindow> owner(window);
        m_delivering = true;
        QCoreApplication::sendEvent(widget, event);
        m_delivering = false;
        if (field && owner && field->window()->focusWidget() == field) {
            // The field stays entered while its Enter presses the button: a
            // text it cannot read is refused first, as on leaving it, and
            // the Enter that met the refusal presses nothing.
            if (RefuseUnreadableAmount(field, Qt::OtherFocusReason))
                return true;
            if (QPushButton* button = owner ? owner->defaultButton() : nullptr)
                button->click();
        }
        return true;
    }

private:
    bool m_delivering = false;
};

// The outermost working window a widget lies in, within its own window (a
// working window inside the main window's MDI area, or one of its own).
WorkWindow* OuterWorkWindow(QWidget* widget)
{
    WorkWindow* found = nullptr;
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* window = qobject_cast<WorkWindow*>(w))
            found = window;
        if (w->isWindow())
            break;
    }
    return found;
}

// The field each working window was left from for another window, whose
// exit check waits until the operator moves on inside the window.
QHash<const WorkWindow*, QPointer<QWidget>>& FieldsLeftForAnotherWindow()
{
    static QHash<const WorkWindow*, QPointer<QWidget>> fields;
    return fields;
}

// The exit checks of a working window's fields (event filters on the
// fields) run only while the operator moves within the window, as the entry
// handling does:
//  - When the focus leaves a field for another window (another window of
//    the MDI area, the menu bar), the focus event reaches the field itself
//    but not those checks, so that a check that fails cannot pull the
//    keyboard back from the window the operator went to. Back in the window,
//    the same field takes the focus again as it was left (no entry
//    handling either); when another field of the window takes it, the
//    left field's exit check runs first.
//  - While the window is being closed its fields get the focus events
//    without any check: closing or cancelling never runs a field's check.
// The help line follows the focus as usual.
//
// The access key of a cancel button presses it without taking the focus
// from the field being typed in.
//
// A click that moves the focus out of a field (onto a button, a list, a
// combo box, another field, a tab of a tab bar) acts only when the field's
// exit check accepted what it holds: when the check refused it (it told the
// operator, and took the focus back), the click is dropped, so that no button
// is pressed, no list row chosen, no popup opened and no tab changed (the tab
// bars of the working windows take the focus on a click for it).
class WindowFocusFilter : public QObject {
public:
    explicit WindowFocusFilter(QObject* parent) : QObject(parent), m_focus(QApplication::focusWidget()) {}

    bool eventFilter(QObject* obj, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            if (!obj->isWidgetType() || !event->spontaneous())
                return false;
            return pressAfterRefusal(static_cast<QWidget*>(obj));
        }
        if (type == QEvent::Shortcut) {
            if (obj->property(kCancelProperty).toBool()) {
                if (auto* button = qobject_cast<QAbstractButton*>(obj); button && button->isEnabled()) {
                    button->click();
                    return true;
                }
            }
            return false;
        }
        if ((type != QEvent::FocusIn && type != QEvent::FocusOut) || !obj->isWidgetType() || event == m_resent)
            return false;
        // Whatever moves the focus after a refused click's move, before its
        // press came, is no part of it.
        m_refusedClick = nullptr;
        auto* widget = static_cast<QWidget*>(obj);
        // The widget that last took the focus for real (the focus widget is
        // set before its focus events are sent): while the focus leaves it,
        // it is the one the focus event is for. A focus event sent by hand
        // to another widget is no move of the focus.
        QWidget* leaving = m_focus;
        if (type == QEvent::FocusIn && QApplication::focusWidget() == widget)
            m_focus = widget;
        WorkWindow* window = OuterWorkWindow(widget->parentWidget());
        if (window && window->closing()) {
            FieldsLeftForAnotherWindow().remove(window);
            return deliverToFieldOnly(obj, event);
        }
        if (type == QEvent::FocusOut) {
            // The focus widget is already the one the focus goes to.
            QWidget* next = QApplication::focusWidget();
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (window && leaving == widget && next && next != widget && !window->isAncestorOf(next)) {
                // A click on a spot of the window that takes no focus itself
                // (a label, a cancel button, the frame around it): the focus
                // goes no further than the frame, and the field keeps it,
                // as it was: nothing of its leaving runs.
                if (reason == Qt::MouseFocusReason && next->isAncestorOf(window) && widget->isVisible()) {
                    widget->setFocus(Qt::PopupFocusReason);
                    return true;
                }
                FieldsLeftForAnotherWindow().insert(window, widget);
                return deliverToFieldOnly(obj, event);
            }
            // A move within the window (or out of a field of no working
            // window): an amount field refuses a text it cannot read before
            // the exit checks the window watches it with read it.
            const int told = ToldCount();
            RefuseUnreadableAmount(widget, reason);
            if (!window || leaving != widget || reason != Qt::MouseFocusReason || !next)
                return false;
            // A click: its press comes once the field has been left. The
            // field's own handling and its exit checks run now, so that the
            // press knows whether they refused.
            const QPointer<QWidget> target(next);
            deliverNow(obj, event);
            RunChecksLeftForLater(widget);
            noteClick(target, told);
            return true;
        }
        if (!window)
            return false;
        // Focus in: back from another window.
        if (QApplication::focusWidget() != widget)
            return false;
        const QPointer<QWidget> left = FieldsLeftForAnotherWindow().take(window);
        if (!left)
            return false;
        if (left == widget)
            return deliverToFieldOnly(obj, event);
        // Another field: the one left runs its exit check first, now that the
        // operator moves inside the window.
        const QPointer<QWidget> entered(widget);
        const int told = ToldCount();
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(left, &out);
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
            noteClick(entered, told);
        // The check sent the focus elsewhere: this field is not entered.
        return !entered || QApplication::focusWidget() != entered;
    }

private:
    // Sends a focus event on to the field and its watchers at once.
    void deliverNow(QObject* obj, QEvent* event)
    {
        QEvent* const outer = std::exchange(m_resent, event);
        QCoreApplication::sendEvent(obj, event);
        m_resent = outer;
    }

    // A click moved the focus to `target` and the field left ran its exit
    // handling: when that refused the move, the click's press, which comes
    // next, is dropped.
    void noteClick(const QPointer<QWidget>& target, int toldBefore)
    {
        m_refusedClick = nullptr;
        if (target && FocusMoveRefused(target, toldBefore))
            m_refusedClick = target;
    }

    // True for a widget the click on `pressed` gave the focus to: the widget
    // itself or a parent of it, or the focus proxy of one of them.
    static bool ClickFocuses(const QWidget* pressed, const QWidget* target)
    {
        for (const QWidget* w = pressed; w; w = w->parentWidget()) {
            if (w == target || w->focusProxy() == target)
                return true;
            if (w->isWindow())
                break;
        }
        return false;
    }

    // The press of a click, after Qt moved the focus for it: true (the press
    // dropped) when the field left refused the move.
    bool pressAfterRefusal(QWidget* pressed)
    {
        const QPointer<QWidget> refused = std::exchange(m_refusedClick, nullptr);
        return refused && ClickFocuses(pressed, refused);
    }

    static bool deliverToFieldOnly(QObject* obj, QEvent* event)
    {
        if (QWidget* field = FieldFor(obj, kHintProperty)) {
            const int hint = field->property(kHintProperty).toInt();
            if (event->type() == QEvent::FocusOut && hint != int(SearchHint::None))
                ClearHelpLine();
            else if (event->type() == QEvent::FocusIn && hint == int(SearchHint::F5))
                ShowSearchHint();
            else if (event->type() == QEvent::FocusIn && hint == int(SearchHint::F5F6F7))
                ShowSearchHintExtended();
        }
        // QObject::event is public: the field's own handling only.
        static_cast<QObject*>(obj)->event(event);
        return true;
    }

    QPointer<QWidget> m_focus;  // the widget that last took the focus
    QPointer<QWidget> m_refusedClick;  // the target of a click refused (noteClick)
    QEvent* m_resent = nullptr;        // the focus event being delivered (deliverNow)
};

void InstallWindowFocusFilter()
{
    ApplicationFilter<WindowFocusFilter>();
}

EnterKeyFilter* EnterFilter()
{
    return ApplicationFilter<EnterKeyFilter>();
}

// The text of a control that carries an access key ("&Registra"): a button,
// or a label that leads to its buddy field.
QString AccessKeyText(QWidget* widget)
{
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->buddy() ? label->text() : QString();
    return QString();
}

// The controls of `window` whose access key is the key combination of
// `key` (Alt and a letter or digit): visible, enabled, of this window and
// not of a working window inside it.
QList<QWidget*> AccessKeyControls(WorkWindow* window, const QKeyEvent* key)
{
    QList<QWidget*> found;
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (!(modifiers & Qt::AltModifier) || (modifiers & (Qt::ControlModifier | Qt::MetaModifier)))
        return found;
    if (key->key() >= Qt::Key_Shift && key->key() <= Qt::Key_ScrollLock)
        return found;
    const QKeySequence pressed(QKeyCombination(Qt::AltModifier, Qt::Key(key->key())));
    const QList<QWidget*> children = window->findChildren<QWidget*>();
    for (QWidget* w : children) {
        const QString text = AccessKeyText(w);
        if (text.isEmpty() || !w->isVisible() || !w->isEnabled() || OwningWorkWindow(w) != window)
            continue;
        if (QKeySequence::mnemonic(text) == pressed)
            found << w;
    }
    return found;
}

// What an access key does: a button takes the focus and is pressed (as a
// click does), a label puts the focus into its buddy.
//
// The focus moves first, as a click moves it, so that the field being left
// runs its exit handling (also the part its window leaves for later) before
// the button's work: a field that moves the focus on when left must not move
// it after a registration has put it back on the first field. A field whose
// exit check refuses what it holds says so and takes the focus back: the
// button is then not pressed, so that the step it starts neither reads the
// refused value nor repeats the refusal with a second message. A button that
// closes the window ("&Annulla", "&Esci", "&Chiudi") takes no focus (it is a
// cancel button): a refused value never keeps the operator in a window.
void UseAccessKey(QWidget* control)
{
    QAbstractButton* button = qobject_cast<QAbstractButton*>(control);
    QWidget* focused = control;
    if (auto* label = qobject_cast<QLabel*>(control)) {
        focused = label->buddy();
        button = qobject_cast<QAbstractButton*>(focused);
    }
    const QPointer<QWidget> target(focused);
    const QPointer<QAbstractButton> guard(button);
    const bool takesFocus = qobject_cast<QLabel*>(control) ? focused->focusPolicy() != Qt::NoFocus
                                                           : bool(focused->focusPolicy() & Qt::ClickFocus);
    if (takesFocus && !focused->hasFocus()) {
        const int told = ToldCount();
        focused->setFocus(Qt::ShortcutFocusReason);
        // A check the window left for later (posted) runs before the key
        // acts on what the field holds.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!(button && IsClosingButton(button)) && FocusMoveRefused(target, told))
            return;
    }
    if (guard && guard->isVisible() && guard->isEnabled())
        guard->click();
}

// The working window a key (pressed, or asked about before the shortcuts)
// goes to: the one owning the control with the focus that receives it;
// nullptr for any other event and for the key travelling up to the parents.
WorkWindow* KeyForWorkWindow(QObject* obj, QEvent* event, QWidget*& widget)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !obj->isWidgetType())
        return nullptr;
    widget = static_cast<QWidget*>(obj);
    if (widget != widget->window()->focusWidget())
        return nullptr;
    return OwningWorkWindow(widget);
}

// Access keys (Alt and a letter) in the working windows. The menu bar's
// titles have access keys of their own ("&Registrazioni", "&Azienda"), and
// the window's "&Registra" and "&Annulla" would share them: the key goes to
// the working window that holds the focus when one of its controls carries
// it, and to the menu bar otherwise. The key is claimed when Qt asks whether
// the focus wants it (before the shortcuts are looked up) and used when it
// arrives. Two controls of the window with the same key take the focus in
// turn, as Qt does with its own ambiguous keys.
class AccessKeyFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* obj, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        QWidget* widget = nullptr;
        WorkWindow* window = KeyForWorkWindow(obj, event, widget);
        if (!window)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const QList<QWidget*> controls = AccessKeyControls(window, key);
        if (controls.isEmpty())
            return false;
        event->accept();
        if (type == QEvent::ShortcutOverride)
            return true;
        if (key->isAutoRepeat())
            return true;
        if (controls.size() == 1) {
            UseAccessKey(controls.front());
            return true;
        }
        const qsizetype at = controls.indexOf(widget);
        QWidget* next = controls.at((at + 1) % controls.size());
        next->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
};

AccessKeyFilter* AccessFilter()
{
    return ApplicationFilter<AccessKeyFilter>();
}

// The widget that takes the keys of a tab control's tabs: its rows of tabs
// or its tab bar (the tab control's focus proxy), when shown.
QWidget* TabKeysWidget(QTabWidget* tabs)
{
    QWidget* keys = tabs->focusProxy() ? tabs->focusProxy() : tabs->tabBar();
    return keys && keys->isVisible() ? keys : nullptr;
}

// The tabs Ctrl+PageDown turns: a tab control's (its rows of tabs or its
// tab bar), or a bare tab bar of the window, a strip whose sections the
// window shows itself.
struct PageTabs {
    QTabBar* bar = nullptr;   // holds the tabs and the chosen one
    QWidget* keys = nullptr;  // takes the focus as a click on a tab does
};

PageTabs PageTabsOf(QTabWidget* tabs)
{
    QWidget* keys = TabKeysWidget(tabs);
    return keys ? PageTabs{tabs->tabBar(), keys} : PageTabs{};
}

// A tab bar that belongs to no tab control, shown.
bool IsBareTabBar(const QWidget* widget)
{
    const auto* bar = qobject_cast<const QTabBar*>(widget);
    return bar && bar->isVisible() && !qobject_cast<const QTabWidget*>(bar->parentWidget());
}

// The tabs whose pages Ctrl+PageDown turns with the focus on `widget`: the
// tab control (or bare tab bar) the focus is in (its page or its tabs; the
// innermost of one inside another's page), else the first of the window's
// own tab controls that stands in no other's page, else its first bare tab
// bar.
PageTabs PageKeysTabs(QWidget* widget, WorkWindow* window)
{
    for (QWidget* w = widget; w && w != window; w = w->parentWidget()) {
        if (IsBareTabBar(w))
            return {static_cast<QTabBar*>(w), w};
        auto* tabs = qobject_cast<QTabWidget*>(w);
        if (auto* rows = qobject_cast<TabRows*>(w))
            tabs = rows->tabControl();
        if (tabs && TabKeysWidget(tabs))
            return PageTabsOf(tabs);
    }
    const QList<QTabWidget*> all = window->findChildren<QTabWidget*>();
    for (QTabWidget* tabs : all) {
        if (OwningWorkWindow(tabs) != window || !TabKeysWidget(tabs))
            continue;
        bool inPage = false;
        for (QWidget* w = tabs->parentWidget(); w && w != window && !inPage; w = w->parentWidget())
            inPage = qobject_cast<QTabWidget*>(w) != nullptr;
        if (!inPage)
            return PageTabsOf(tabs);
    }
    const QList<QTabBar*> bars = window->findChildren<QTabBar*>();
    for (QTabBar* bar : bars) {
        if (OwningWorkWindow(bar) == window && IsBareTabBar(bar))
            return {bar, bar};
    }
    return {};
}

// Turns to the next (step 1) or previous (-1) enabled page, round from the
// last to the first, as a click on its tab does: the focus goes to the tabs
// first, so that the field being left runs its exit check (also the part
// its window leaves for later), and a field that refuses what it holds keeps
// its page.
void TurnPage(const PageTabs& tabs, int step)
{
    const QPointer<QTabBar> guard(tabs.bar);
    const int count = tabs.bar->count();
    int next = -1;
    for (int i = 1; i < count && next < 0; ++i) {
        const int at = ((tabs.bar->currentIndex() + step * i) % count + count) % count;
        if (tabs.bar->isTabEnabled(at) && tabs.bar->isTabVisible(at))
            next = at;
    }
    if (!tabs.bar->isEnabled() || next < 0)
        return;
    const QPointer<QWidget> keys(tabs.keys);
    if (keys && !keys->hasFocus()) {
        const int told = ToldCount();
        keys->setFocus(Qt::ShortcutFocusReason);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (FocusMoveRefused(keys, told))
            return;
    }
    if (guard)
        guard->setCurrentIndex(next);
}

// Ctrl+PageDown and Ctrl+PageUp in the working windows turn to the next and
// previous page of the tab control (rows of tabs included) or of the bare
// tab bar from any control of the window, as the desktop's tab controls do;
// the key is claimed before the control that has the focus sees it (a list
// would page down).
class PageKeyFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* obj, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !obj->isWidgetType())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier ||
            (key->key() != Qt::Key_PageDown && key->key() != Qt::Key_PageUp))
            return false;
        QWidget* widget = nullptr;
        WorkWindow* window = KeyForWorkWindow(obj, event, widget);
        const PageTabs tabs = window ? PageKeysTabs(widget, window) : PageTabs{};
        if (!tabs.bar)
            return false;
        event->accept();
        if (type == QEvent::KeyPress)
            TurnPage(tabs, key->key() == Qt::Key_PageDown ? 1 : -1);
        return true;
    }
};

QString DecimalsMask(int decimals)
{
    QString mask = QStringLiteral("###,###,##0");
    if (decimals > 0)
        mask += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return mask;
}

}  // namespace

bool IsKeypadDecimalKey(const QKeyEvent* event)
{
    if (!event || !(event->modifiers() & Qt::KeypadModifier))
        return false;
    return event->key() == Qt::Key_Period || event->key() == Qt::Key_Comma;
}

void SetNumericField(QWidget* field)
{
    if (!field)
        return;
    field->setProperty(kNumericProperty, true);
    WatchField(field);
}

void FocusAsEntry(QWidget* field, const std::function<void()>& entered)
{
    field->setFocus(Qt::OtherFocusReason);
    if (QApplication::focusWidget() != field && entered)
        entered();
}

void SetRefusedCharacterMessage(QLineEdit* field, const QString& message, const QString& fullMessage)
{
    if (!field)
        return;
    field->setProperty(kRefusedProperty, message);
    field->setProperty(kFullProperty, fullMessage);
    WatchField(field);
}

void SelectProposedValue(QLineEdit* field)
{
    if (!field)
        return;
    field->selectAll();
    QTimer::singleShot(0, field, [guard = QPointer<QLineEdit>(field)] {
        if (guard && guard->hasFocus())
            guard->selectAll();
    });
}

void SetSearchHint(QWidget* field, SearchHint hint)
{
    if (!field)
        return;
    field->setProperty(kHintProperty, int(hint));
    WatchField(field);
}

void SetFieldPopup(QWidget* field, const char* popupName)
{
    if (!field)
        return;
    field->setProperty(kPopupProperty, QString::fromLatin1(popupName ? popupName : ""));
    WatchField(field);
}

// ---------------------------------------------------------------- WorkWindow

WorkWindow::WorkWindow(QWidget* parent) : QWidget(parent)
{
    EnterFilter();
    AccessFilter();
    ApplicationFilter<PageKeyFilter>();
    InstallWindowFocusFilter();
    InstallScrollRules();
}

void WorkWindow::setCancelButton(QAbstractButton* button)
{
    if (!button)
        return;
    // Tab still reaches it; a click does not take the focus.
    button->setFocusPolicy(Qt::TabFocus);
    button->setProperty(kCancelProperty, true);
}

void WorkWindow::keyPressEvent(QKeyEvent* event)
{
    if (m_closesOnEscape && event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

QPushButton* WorkWindow::defaultButton() const
{
    const QList<QPushButton*> buttons = findChildren<QPushButton*>();
    for (QPushButton* button : buttons) {
        if (button->isDefault() && button->isVisible() && button->isEnabled() &&
            OwningWorkWindow(button) == this)
            return button;
    }
    return nullptr;
}


void WorkWindow::applyFieldConventions()
{
    const QList<QWidget*> children = findChildren<QWidget*>();
    for (QWidget* w : children) {
        // A click on a tab leaves the field being typed in within the window,
        // so that its exit check runs (and may refuse) before the tab changes.
        if (auto* bar = qobject_cast<QTabBar*>(w); bar && !(bar->focusPolicy() & Qt::ClickFocus))
            bar->setFocusPolicy(Qt::StrongFocus);
        // A button that leaves the window leaves it whatever a field holds.
        auto* button = qobject_cast<QAbstractButton*>(w);
        if (button && !button->property(kCancelProperty).isValid() && IsClosingButton(button) &&
            OwningWorkWindow(button) == this)
            setCancelButton(button);
        if (!IsTextField(w))
            continue;
        if (!w->property(kPopupProperty).isValid())
            SetFieldPopup(w, kEditPopup);
    }
}

void WorkWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_closing = false;
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    applyFieldConventions();
    applyBackground();
    place();
    firstShown();
}

void WorkWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (!event->isAccepted())
        return;
    m_closing = true;
    // Closing the window closes its MDI frame too (it would otherwise stay
    // behind, empty). When the frame is what is closing, the queued close
    // finds it gone.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        frame->hide();
        QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
    }
}

void WorkWindow::place()
{
    if (m_placement) {
        PlaceWindow(this, *m_placement);
        return;
    }
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        QMdiArea* area = frame->mdiArea();
        if (!area)
            return;
        const QSize space = area->viewport()->size();
        const QSize size = frame->size();
        frame->move(qMax(0, (space.width() - size.width()) / 2),
                    qMax(0, (space.height() - size.height()) / 2));
        return;
    }
    if (isWindow())
        CentreOnScreen(this);
}

void WorkWindow::applyBackground()
{
    ApplyWindowBackground(this);
}

// ----------------------------------------------------------------- DateField

namespace {
const QString& DateInputMask()
{
    static const QString mask = QStringLiteral("00/00/0000;_");
    return mask;
}
}  // namespace

DateField::DateField(QWidget* parent) : QLineEdit(parent)
{
    setInputMask(DateInputMask());
}

void DateField::setMaskOnEntry()
{
    m_maskOnEntry = true;
    setInputMask(QString());
    clear();
}

void DateField::putMaskOn()
{
    if (!m_maskOnEntry)
        return;
    m_maskOnEntry = false;
    setInputMask(DateInputMask());
}

const QString& DateField::EmptyText()
{
    static const QString text = QStringLiteral("__/__/____");
    return text;
}

bool DateField::IsUntouched(const QString& text)
{
    return text == DateMask || text == EmptyText();
}

QString DateField::value() const
{
    return displayText();
}

void DateField::setValue(const QString& text)
{
    if (text.isEmpty() || text == EmptyText()) {
        clear();
    } else {
        putMaskOn();
        setText(text);
    }
    // A value set while the field is entered (the year proposed on entry)
    // leaves the caret where the typing starts.
    setCursorPosition(0);
}

void DateField::focusInEvent(QFocusEvent* event)
{
    putMaskOn();
    QLineEdit::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    const bool backWithWindow = reason == Qt::ActiveWindowFocusReason && m_focusedWhenDeactivated;
    m_focusedWhenDeactivated = false;
    if (reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason && !backWithWindow) {
        deselect();
        setCursorPosition(0);
    }
}

void DateField::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || hasSelectedText())
        return;
    if (IsUntouched(displayText()))
        setCursorPosition(0);
    else if (cursorPosition() >= displayText().size())
        selectAll();
}

void DateField::focusOutEvent(QFocusEvent* event)
{
    m_focusedWhenDeactivated =
        event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
    QLineEdit::focusOutEvent(event);
}

bool DateField::isEmpty() const
{
    const QString shown = displayText();
    for (QChar c : shown) {
        if (c.isDigit())
            return false;
    }
    return true;
}

bool DateField::isComplete() const
{
    int digits = 0;
    for (QChar c : displayText()) {
        if (c.isDigit())
            ++digits;
    }
    return digits == 8;
}

// --------------------------------------------------------------- AmountField

namespace {

// How a text stands against the shape of an amount field.
enum class AmountShape { Fits, WrongCharacter, TooManyDecimals, TooManyWholeDigits };

// A sign, digits with "." between the groups, "," and the decimals. The
// grouping is checked when the amount is read; the digits are counted here.
AmountShape AmountShapeOf(const QString& text, int decimals, int wholeDigits)
{
    auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    qsizetype i = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    int whole = 0;
    for (; i < text.size() && (isDigit(text[i]) || text[i] == QLatin1Char('.')); ++i)
        if (isDigit(text[i]))
            ++whole;
    int fraction = 0;
    if (i < text.size() && text[i] == QLatin1Char(',')) {
        if (decimals == 0)
            return AmountShape::WrongCharacter;
        for (++i; i < text.size() && isDigit(text[i]); ++i)
            ++fraction;
    }
    if (i != text.size())
        return AmountShape::WrongCharacter;
    if (fraction > decimals)
        return AmountShape::TooManyDecimals;
    if (whole > wholeDigits)
        return AmountShape::TooManyWholeDigits;
    return AmountShape::Fits;
}

class AmountValidator : public QValidator {
public:
    AmountValidator(const AmountField* field) : QValidator(const_cast<AmountField*>(field)), m_field(field) {}

    State validate(QString& input, int&) const override
    {
        return AmountShapeOf(input, m_field->decimals(), m_field->wholeDigits()) == AmountShape::Fits ? Acceptable
                                                                                                    : Invalid;
    }

private:
    const AmountField* m_field;
};

}  // namespace

AmountField::AmountField(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new AmountValidator(this));
    // The refusal of a text the field cannot read runs before the exit
    // checks of any window that watches the field.
    InstallWindowFocusFilter();
    // The operator's edits come with textEdited, just before textChanged;
    // any other change is the program's, which the field takes back to.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) { m_edited = text; });
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { textSet(text); });
}

void AmountField::textSet(const QString& text)
{
    if (m_edited && *m_edited == text) {
        m_edited.reset();
        return;
    }
    m_edited.reset();
    Currency value;
    m_kept = ParseItalianAmount(text, value) ? text : QString();
}

void AmountField::setDecimals(int decimals)
{
    m_decimals = qBound(0, decimals, 5);
}

void AmountField::setWholeDigits(int digits)
{
    m_wholeDigits = qBound(1, digits, kDefaultWholeDigits);
}

Currency AmountField::amount(bool* ok) const
{
    Currency value;
    const bool read = ParseItalianAmount(text(), value);
    if (ok)
        *ok = read;
    if (read)
        return value;
    return ParseItalianAmount(m_kept, value) ? value : Currency();
}

QString AmountField::heldText() const
{
    Currency value;
    return ParseItalianAmount(text(), value) ? text() : m_kept;
}

void AmountField::setAmount(const Currency& value)
{
    setText(AmountText(value, m_decimals));
    m_kept = text();
}

QString AmountField::AmountText(const Currency& value, int decimals)
{
    return Format(value, DecimalsMask(decimals));
}

QString AmountField::refusalMessage(const QString& after) const
{
    QString rule;
    if (AmountShapeOf(after, m_decimals, m_wholeDigits) == AmountShape::TooManyWholeDigits)
        rule = m_decimals == 0 ? QStringLiteral("il campo accetta un numero intero di al massimo %1 cifre.")
                                     .arg(m_wholeDigits)
                               : QStringLiteral("il campo accetta al massimo %1 cifre prima della virgola.")
                                     .arg(m_wholeDigits);
    else if (m_decimals == 0)
        rule = QStringLiteral("il campo accetta un numero intero, senza decimali.");
    else
        rule = QStringLiteral("il campo accetta un numero con al massimo %1 decimali dopo la virgola.").arg(m_decimals);
    return QStringLiteral("Il carattere \"%1\" non è ammesso: ") + rule;
}

bool AmountField::refuseTyped(const QString& typed)
{
    return RefuseTypedText(this, typed, refusalMessage(TextAfterTyping(this, typed)));
}

bool AmountField::refusePaste(const QString& pasted)
{
    if (pasted.size() < 2)
        return refuseTyped(pasted);
    QString message = refusalMessage(TextAfterTyping(this, pasted));
    message.replace(QStringLiteral("Il carattere \"%1\""), QStringLiteral("Il testo incollato \"%1\""));
    return RefuseTypedText(this, pasted, message);
}

void AmountField::keyPressEvent(QKeyEvent* event)
{
    if (IsKeypadDecimalKey(event)) {
        if (!refuseTyped(QStringLiteral(",")))
            insert(QStringLiteral(","));
        event->accept();
        return;
    }
    if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
        refuseTyped(event->text())) {
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste) && !isReadOnly() && refusePaste(QGuiApplication::clipboard()->text())) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void AmountField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    // Back from a popup or another window the field is still the one it
    // was entered as.
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
        m_kept = heldText();
    // Entered from the keyboard or moved to by the window: the value is
    // selected, so that what is typed replaces it (a click places the caret).
    if (reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason &&
        reason != Qt::ActiveWindowFocusReason)
        selectAll();
}

// A text that is no amount is not left for the window to read as 0: the
// field takes back what it held when entered, and says why.
void AmountField::refuseUnreadableText()
{
    const QString typed = text();
    setText(m_kept);
    Beep();
    ShowMessage(QStringLiteral("\"%1\" non è un importo: la virgola precede i decimali e il punto separa "
                               "solo le migliaia, a gruppi di tre cifre (1.234,56).")
                    .arg(typed),
                MsgWarning, QStringLiteral("Errore"));
}

bool AmountField::refuseOnLeaving(Qt::FocusReason reason)
{
    bool ok = false;
    amount(&ok);
    if (ok || text().trimmed().isEmpty())
        return false;
    // Not while a popup or another window takes the focus for a moment,
    // nor while the field's window closes.
    if (isReadOnly() || !isVisible() || reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
        return false;
    refuseUnreadableText();
    return true;
}

void AmountField::takeFocusBack()
{
    WorkWindow* outer = OuterWorkWindow(this);
    if (!isVisible() || !isEnabled() || (outer && outer->closing()))
        return;
    if (QApplication::focusWidget() != this)
        setFocus(Qt::OtherFocusReason);
}

bool RefuseUnreadableAmount(QWidget* field, Qt::FocusReason reason)
{
    auto* amount = qobject_cast<AmountField*>(field);
    if (!amount || !amount->refuseOnLeaving(reason))
        return false;
    // Left for another field of its window (the focus is already on its way
    // there): the operator is held at the field once the checks of its
    // leaving have run.
    amount->m_takeFocusBack = !amount->hasFocus();
    return true;
}

void AmountField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (std::exchange(m_takeFocusBack, false)) {
        takeFocusBack();
        return;
    }
    // Refused already when the field was left within a working window. Left
    // for another window, the refusal does not pull the operator back.
    if (refuseOnLeaving(event->reason()) || text().trimmed().isEmpty())
        return;
    bool ok = false;
    const Currency value = amount(&ok);
    if (ok) {
        const QString shown = AmountText(value, m_decimals);
        if (shown != text())
            setText(shown);
    }
}
