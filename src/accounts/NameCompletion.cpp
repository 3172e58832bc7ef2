#include "accounts/NameCompletion.h"

#include "accounts/AccountPanel.h"
#include "archive/Archives.h"
#include "common/RunState.h"
#include "shell/Parameters.h"

#include <QKeyEvent>
#include <QLineEdit>

bool NameCompletionSwitchedOn()
{
    return Parameters().AutoCompleteNames == 1;
}

namespace {

bool Proposed(const QStringList& kinds, const AccountRecord& r)
{
    return kinds.isEmpty() || kinds.contains(QString::fromStdString(r.AccountKind));
}

bool BeginsWith(const std::string& name, const QString& typed)
{
    const QString stored = QString::fromStdString(name);
    return stored.size() >= typed.size() && stored.left(typed.size()).toUpper() == typed.toUpper();
}

void ShowTyped(NameCompletionStep& step, const QString& text)
{
    step.text = text;
    step.selectionStart = int(text.size());
    step.selectionLength = 0;
}

// The stored name proposed for `typed`, or "" for none. The reads go through
// a buffer of their own: the shared read buffer of `pc` is left alone.
QString Lookup(const QString& typed, const QStringList& kinds, bool kindNameKey)
{
    const int keyNumber = kindNameKey ? 58 : 1;
    const QString kind = kindNameKey && !kinds.isEmpty() ? kinds.first() : QString();
    std::string key = (kind + typed).toStdString(), key2, primary;
    AccountRecord record;
    // A stored name equal to the typed text: nothing to propose.
    if (VmxGet(HandlePc, keyNumber, VmxOp::Find, key, key2, primary, record) == VmxStat::Ok &&
        (kindNameKey ? record.AccountKind == kind.toStdString() : Proposed(kinds, record)))
        return QString();
    // Start before the names that differ from the typed text only in letter
    // case or accents; the first of them may itself be the proposal.
    key = (kind + FoldedName(typed)).toStdString();
    if (VmxGet(HandlePc, keyNumber, VmxOp::Find, key, key2, primary, record) == VmxStat::Ok &&
        (kindNameKey ? record.AccountKind == kind.toStdString() : Proposed(kinds, record)) &&
        BeginsWith(record.AccountName, typed))
        return QString::fromStdString(record.AccountName);
    if (kindNameKey) {
        // One read: the entry right after kind & text. The kind is tested
        // because "cc" entries also begin with "c".
        if (VmxGet(HandlePc, keyNumber, VmxOp::Next, key, key2, primary, record) == VmxStat::Ok &&
            record.AccountKind == kind.toStdString() && BeginsWith(record.AccountName, typed))
            return QString::fromStdString(record.AccountName);
        return QString();
    }
    // The walk goes on past names that no longer begin with the text, to
    // the end of the index when nothing matches.
    while (VmxGet(HandlePc, keyNumber, VmxOp::Next, key, key2, primary, record) == VmxStat::Ok) {
        if (Proposed(kinds, record) && BeginsWith(record.AccountName, typed))
            return QString::fromStdString(record.AccountName);
    }
    return QString();
}

}  // namespace

NameCompletionStep CompleteAccountName(const QString& text, int selectionStart, QChar typed,
                                       const QStringList& kinds, bool kindNameKey)
{
    NameCompletionStep step;
    if (selectionStart < text.size()) return step;  // editing inside the text, or over a proposal
    QString t = text;
    const char16_t k = typed.unicode();
    if (k == 8) {
        if (t.isEmpty()) return step;
        t.chop(1);
        step.consumed = true;
        ShowTyped(step, t);
        return step;
    }
    if (k < 32 || k == 127) return step;  // Tab, Enter and the other control keys
    t += typed;
    step.consumed = true;
    ShowTyped(step, t);
    if (t.size() <= 2) return step;

    const int status = ArchiveStatus;
    const QString proposal = Lookup(t, kinds, kindNameKey);
    ArchiveStatus = status;
    if (!proposal.isEmpty()) {
        step.text = proposal;
        step.selectionStart = int(t.size());
        step.selectionLength = int(proposal.size() - t.size());
    }
    return step;
}

// ---------------------------------------------------------------- binding

NameCompletion::NameCompletion(QLineEdit* field, NameCompletionConfig config)
    : QObject(field), m_field(field), m_config(std::move(config))
{
    field->installEventFilter(this);
}

NameCompletion* NameCompletion::Attach(QLineEdit* field, NameCompletionConfig config)
{
    return new NameCompletion(field, std::move(config));
}

bool NameCompletion::eventFilter(QObject* obj, QEvent* event)
{
    if (obj != m_field || event->type() != QEvent::KeyPress) return QObject::eventFilter(obj, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && m_config.onEscape) {
        m_config.onEscape();
        return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_config.onEnter) {
        m_config.onEnter();
        return false;
    }
    if (!NameCompletionSwitchedOn()) return false;

    QChar typed;
    if (key->key() == Qt::Key_Backspace && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        typed = QChar(8);
    else if (key->text().size() == 1 && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        typed = key->text().at(0);
    else
        return false;  // keys without a character: arrows, Delete, function keys, shortcuts

    const int start = m_field->hasSelectedText() ? m_field->selectionStart() : m_field->cursorPosition();
    const NameCompletionStep step = CompleteAccountName(m_field->text(), start, typed, m_config.kinds,
                                                        m_config.kindNameKey);
    if (!step.consumed) return false;
    // The field's length limit holds for the completed text as for typing.
    if (step.selectionLength == 0 && step.text.size() > m_field->maxLength()) return true;
    m_field->setText(step.text);
    if (step.selectionLength > 0)
        m_field->setSelection(step.selectionStart, step.selectionLength);
    else
        m_field->setCursorPosition(step.selectionStart);
    return true;
}
