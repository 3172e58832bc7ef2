#pragma once
// Name completion of the fields that name an account: after the third
// character the field proposes the first stored name of a suitable kind that
// begins with the typed text, with the untyped rest selected. It works only
// while the parameter "Completamento automatico descrizioni" is switched on.
//
// One component serves every such field of the program; what the fields
// differ in is its configuration:
//  - the kinds proposed (AccountKind values; none = every kind), which a
//    window may change while it is open (customers or suppliers by an
//    option button);
//  - the lookup: the walk of the name index (key 1) from the typed text to
//    the first name of a proposed kind that begins with it, or the lookup on
//    the kind-and-name key (58) with a single read after the typed text;
//  - what Esc and Enter do in the field (close the window, run the field's
//    leave check), handled first whether the completion is on or off.
//
// Per key typed at the end of the text T (switch on):
//  - Backspace takes the last character off T, without a lookup;
//  - Tab and Enter, and every other control key, go to the field as usual;
//  - any other character is appended to T; with up to 2 characters T is
//    shown as typed; from the third, a stored name of a proposed kind equal
//    to T leaves T as typed, else the first proposed name beginning with T
//    (compared in upper case) is shown with the rest selected, else T.
// A key typed while the caret is not at the end (a proposal is selected
// after the caret) is ordinary editing: it replaces the proposal, and the
// next key completes again.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QLineEdit;

struct NameCompletionConfig {
    QStringList kinds;          // kinds proposed; empty: every kind
    bool kindNameKey = false;   // lookup on key 58 (kind & name) with one read; one kind
    std::function<void()> onEscape;  // Esc in the field; empty: ordinary handling
    std::function<void()> onEnter;   // Enter, before the field handles it
};

// True while "Completamento automatico descrizioni" is switched on (read at
// every key, so a change of the parameters applies at once).
bool NameCompletionSwitchedOn();

// One key typed in a field holding `text`, with the selection (or caret, when
// nothing is selected) starting at `selectionStart`. `typed` is the key's
// character (QChar(8) Backspace, QChar(9) Tab, QChar(13) Enter).
struct NameCompletionStep {
    bool consumed = false;       // the field must not handle the key
    QString text;                // when consumed: the field's new text
    int selectionStart = 0;      //   the caret, or the start of the proposal
    int selectionLength = 0;     //   the proposal's length (0: none)
};
NameCompletionStep CompleteAccountName(const QString& text, int selectionStart, QChar typed,
                                       const QStringList& kinds, bool kindNameKey);

// Binds the completion to a field; the object lives as long as the field.
class NameCompletion : public QObject {
    Q_OBJECT
public:
    static NameCompletion* Attach(QLineEdit* field, NameCompletionConfig config);

    void setKinds(const QStringList& kinds) { m_config.kinds = kinds; }
    const NameCompletionConfig& config() const { return m_config; }

protected:
    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    NameCompletion(QLineEdit* field, NameCompletionConfig config);
    QLineEdit* m_field;
    NameCompletionConfig m_config;
};
