#pragma once
// The conventions every working window follows, built once:
//
//  - WorkWindow: the base class of the working windows. When first shown it
//    centres itself (in the main window's MDI area, or on the screen when it
//    is a window of its own), or stands where setPlacement says, takes the
//    main window's window background (WindowBackgroundPicture()) when the
//    run-wide WindowBackgroundStyle is greater than 0, and gives every text
//    field the right-click edit popup. The pieces windows build alike (list
//    font, "OK"/"Annulla" row, date range check...) are in WindowKit.h.
//    Closing it closes the MDI frame around it as well. Give it its designed
//    size with resize(); the dispatcher fits the MDI frame around it.
//  - Enter, like Space, presses the push or tool button that has the focus.
//    Enter in any other control presses the window's default button
//    (QPushButton::setDefault), when it has one, after the control has had
//    the key, unless the control moved the focus (a field whose Enter moves
//    to the next field keeps doing just that).
//  - Access keys (Alt and the letter marked with "&" in a button's text, or
//    in a label's that leads to a buddy field) of the working window that
//    holds the focus come before the menu bar's: Alt+R presses "&Registra"
//    of the window rather than opening "&Registrazioni". Keys the window
//    does not use still reach the menu bar.
//  - Ctrl+PageDown and Ctrl+PageUp, from any control of the window, turn
//    to the next and previous page of its tab control (QTabWidget, rows of
//    tabs included), or of a bare tab bar (QTabBar of no tab control, a
//    strip whose sections the window shows itself), round from the last
//    page to the first, as a click on the tab would: the focus goes to the
//    tabs, where the arrow keys go on moving between pages. Tab reaches a
//    tab bar (and the rows of tabs).
//  - An editable combo box entered from the keyboard or by the program has
//    its text selected, so that typing replaces it (a click places the
//    cursor as usual).
//  - Numeric fields (AmountField, and any field passed to SetNumericField):
//    the numeric keypad's decimal key types a comma.
//  - DateField: the masked date field, "dd/mm/yyyy"; empty it reads
//    "__/__/____".
//  - AmountField: an amount with the Italian comma ("." thousands, ","
//    decimals); the keypad's decimal key types a comma. Entered by any way
//    but a click, its text is selected, so that typing replaces it; a
//    character it cannot hold, typed or pasted, is refused with a beep and
//    a message. A text it cannot read ("15.9") is refused as the field is
//    left, before the exit checks the window watches it with: they, and
//    whatever reads the field meanwhile, find the amount it held, and the
//    focus comes back to the field.
//  - A field whose exit check refuses what it holds (it tells the operator,
//    with a message or a beep, and takes the focus back) holds the operator
//    there: the key or click that left it does nothing more. An access key
//    presses no button, a click presses no button, chooses no row, opens no
//    list and changes no tab. A check the window leaves for later (posted)
//    runs before the key or click acts.
//  - Closing a window (its close box, Esc, its cancel button) never runs the
//    exit check of the field being left (WorkWindow::closing()). Every
//    button reading "Annulla", "Esci" or "Chiudi" is a cancel button.
//  - SetSearchHint: the help line shown while a field has the focus
//    ("F5 ricerca facilitata" or "F5 F6 F7 ricerca facilitata").
//  - SetFieldPopup: which popup a field opens on a right click.
//  - The wheel and the keys that scroll (InstallScrollRules, ScreenFit.h,
//    installed with the first working window): the wheel changes a list
//    box, spin box or other value control only once it has the focus, and
//    otherwise scrolls what holds it; Alt+PageDown/PageUp (with Shift:
//    across) scroll the area that holds the window.
//
// A typical window:
//
//   class MCFA : public WorkWindow {
//   public:
//       MCFA() {
//           setObjectName("MCFA"); setWindowTitle("Fattura acquisto");
//           auto* date = new DateField(this); date->setObjectName("Text2");
//           auto* total = new AmountField(this); total->setObjectName("Text7");
//           auto* supplier = new QLineEdit(this); supplier->setObjectName("Text1");
//           SetSearchHint(supplier, SearchHint::F5);
//       }
//   };

#include <functional>
#include <optional>

#include <QLineEdit>
#include <QWidget>

#include "common/Currency.h"
#include "common/WindowSupport.h"

class QAbstractButton;
class QKeyEvent;
class QPushButton;

// True for the numeric keypad's decimal key (with or without Num Lock's
// period/comma meaning), which the numeric fields turn into a comma.
bool IsKeypadDecimalKey(const QKeyEvent* event);

// Marks a field (a line edit, spin box, editable combo box...) as numeric:
// the keypad's decimal key then types a comma in it. AmountField is numeric
// by itself.
void SetNumericField(QWidget* field);

// The help line a field shows while it has the focus; the line is emptied
// when the field loses it.
enum class SearchHint { None, F5, F5F6F7 };
void SetSearchHint(QWidget* field, SearchHint hint);

// A line edit whose validator or length refuses a typed character: the
// character is refused with a beep and `message` (its "%1" replaced by the
// character) instead of being dropped without a word, so that the digits
// typed after it never shift into its place. Where the field is full (the
// character would be taken on its own), `fullMessage` says so instead, when
// given. AmountField does it by itself.
void SetRefusedCharacterMessage(QLineEdit* field, const QString& message, const QString& fullMessage = QString());

// Puts the focus into `field` as an entry into it. Right after a modal
// window (a message, the print window) the field's window is not yet the
// active one: the field then takes the focus only when its window comes
// back to the front, which is no entry, so `entered` (the field's entry
// handling) runs here instead.
void FocusAsEntry(QWidget* field, const std::function<void()>& entered);

// Selects the whole text of a field that has just been given a proposed
// value on entry, so that what the operator types replaces it: at once, and
// again once the event that brought the focus has been handled (a click
// would otherwise leave the caret where it fell).
void SelectProposedValue(QLineEdit* field);

// The popup a field opens on a right click: kEditPopup ("PopMenu1", the
// default of every text field in a WorkWindow), kNotesPopup, kChartPopup,
// kSheetPopup, or "" for none. Call it for fields outside a WorkWindow, or
// to change the default (the notes boxes, the chart, the sheet).
void SetFieldPopup(QWidget* field, const char* popupName);

class WorkWindow : public QWidget {
    Q_OBJECT
public:
    explicit WorkWindow(QWidget* parent = nullptr);

    // Applies the conventions to the fields created after the first show
    // (the first show applies them to those that exist then).
    void applyFieldConventions();

    // The visible, enabled default button of the window, or nullptr.
    QPushButton* defaultButton() const;

    // True from an accepted close until the window is shown again. While it
    // closes, the focus leaving its fields reaches the fields themselves but
    // not the exit checks the window watches them with (event filters):
    // closing or cancelling a window never runs a field's exit check.
    bool closing() const { return m_closing; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Called once, at the end of the window's first showing (after the
    // default placing): windows that place themselves or put the focus in
    // their opening field do it here.
    virtual void firstShown() {}
    // Where the first show places the window (PlaceWindow) in place of the
    // default centring: windows that stand elsewhere say so in their
    // constructor, e.g. setPlacement(WindowTop::Fraction(8)).
    void setPlacement(WindowTop top) { m_placement = top; }
    // Esc anywhere in the window closes it (the windows that say so).
    void setClosesOnEscape(bool on) { m_closesOnEscape = on; }
    // The button that closes the window without doing anything ("&Annulla"):
    // a click or its access key closes the window without taking the focus
    // from the field being typed in, so that the field's exit check does not
    // run (see closing()).
    void setCancelButton(QAbstractButton* button);

private:
    void place();
    void applyBackground();
    std::optional<WindowTop> m_placement;
    bool m_shownOnce = false;
    bool m_closesOnEscape = false;
    bool m_closing = false;
};

// The masked date field. The mask keeps "__/__/____" in view; digits replace
// the blanks from left to right. Whether entered from the keyboard, moved
// into by the program or given a value (setValue) the caret stands on the
// first position: "0312" typed into "__/__/2026" gives "03/12/2026".
class DateField : public QLineEdit {
    Q_OBJECT
public:
    explicit DateField(QWidget* parent = nullptr);

    static const QString& EmptyText();  // "__/__/____"

    // The text as the operator sees it, blanks included: "__/__/____" when
    // empty, "12/03/2017" when complete.
    QString value() const;
    // Sets the text; "" or "__/__/____" empties the field; "__/__/2017"
    // presets the year.
    void setValue(const QString& text);
    bool isEmpty() const;     // no digit typed
    // True for a text nothing was typed into: empty ("__/__/____") or the
    // working year's proposal alone (DateMask, "__/__/2024"). A field left
    // so takes its default (today, the first date of a range...).
    static bool IsUntouched(const QString& text);
    bool isComplete() const;  // all eight digits typed
    // The field shows nothing, not even its blanks, until it first gets the
    // focus or a value; from then on it is the masked field. value() is ""
    // while it shows nothing.
    void setMaskOnEntry();

protected:
    // Entered by any way but a click, the caret goes to the first position,
    // so that the digits typed fill the mask from the day on (a proposed
    // year or date is typed over, not appended to). So also when the program
    // moved the focus here while another window (a message) was in front:
    // the field then gets its focus only when its window comes back to the
    // front.
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // A click into a field nothing was typed into puts the caret on the first
    // position, wherever it falls; a click past the end of a date selects it
    // whole, to be typed over: at the end the digits typed would be lost.
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The field had the focus when its window went to the back: getting it
    // back with the window is no entry.
    bool m_focusedWhenDeactivated = false;
    // Shows nothing until the mask is put on (setMaskOnEntry).
    bool m_maskOnEntry = false;
    void putMaskOn();
};

// An amount typed with the Italian comma. The text may carry "." as the
// thousands separator; on leaving the field a readable amount is shown again
// as "###,###,##0.00" (with decimals() decimals).
class AmountField : public QLineEdit {
    Q_OBJECT
public:
    explicit AmountField(QWidget* parent = nullptr);

    // The most whole digits a field takes unless told otherwise: any amount
    // of that many digits, with up to five decimals, fits the money type.
    static constexpr int kDefaultWholeDigits = 14;

    void setDecimals(int decimals);  // 2 by default, at most 5
    int decimals() const { return m_decimals; }
    // The digits before the comma the field takes (those its stored field
    // holds): a further digit is refused with a message that says so.
    // 1 to kDefaultWholeDigits.
    void setWholeDigits(int digits);
    int wholeDigits() const { return m_wholeDigits; }

    // The amount of the text; an empty field is 0. `ok` is false when the
    // text is not an amount (a lone "-" or ",", "." out of its place). Such
    // a text does not outlive the operator's leaving the field: it is
    // refused with a message and the field takes back what it held (when
    // entered, or as last set by the program). Until then the amount is the
    // one the field takes back, never 0 in its stead.
    Currency amount(bool* ok = nullptr) const;
    void setAmount(const Currency& value);
    // The text the amount is read from: the field's own, or while that is
    // no amount, the one the field takes back when left.
    QString heldText() const;

    // True while the field, left for another field of its window with a
    // text it could not read, is about to take the focus back: an exit check
    // of its window running meanwhile sends the focus nowhere else (the
    // field it would send it to would be left again at once, its own exit
    // check running for nothing).
    bool takingFocusBack() const { return m_takeFocusBack; }

    // A text pasted at the caret (Ctrl+V, the edit popup's "Incolla") that
    // the field cannot hold: refused with a beep and the message a typed
    // character gets, and true. Called by the field itself and the popup.
    bool refusePaste(const QString& pasted);

    // The text of an amount with `decimals` decimals and Italian separators
    // ("###,###,##0.00" for 2).
    static QString AmountText(const Currency& value, int decimals);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Run on the field's leaving ahead of anyone who watches it (the working
    // windows' focus handling, an Enter that presses the default button).
    friend bool RefuseUnreadableAmount(QWidget* field, Qt::FocusReason reason);
    // The message refusing `typed` where it would make `after` ("%1" stands
    // for the refused character): the rule the text breaks.
    QString refusalMessage(const QString& after) const;
    bool refuseTyped(const QString& typed);
    // The text that is no amount refused, when the field is left by
    // `reason`: true when it was.
    bool refuseOnLeaving(Qt::FocusReason reason);
    void refuseUnreadableText();
    // Puts the focus back after a refusal on leaving for another field.
    void takeFocusBack();
    void textSet(const QString& text);
    int m_decimals = 2;
    int m_wholeDigits = kDefaultWholeDigits;
    // The amount text the field takes back: the text when the operator
    // entered the field, or the one the program set last.
    QString m_kept;
    std::optional<QString> m_edited;  // the text the operator's edit just made
    // Refused as it was left for another field of its window: the focus
    // comes back once the leaving has run (RefuseUnreadableAmount).
    bool m_takeFocusBack = false;
};
