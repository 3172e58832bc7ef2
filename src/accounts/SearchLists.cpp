/*
 * Reads account names from the chart's name index, offers them in a modal list and writes the
 * picked one into the field that asked. The typed text travels in the shared SearchText:
 * SearchFromField sets it and the AccountSearchList constructor reads it, so it must be set before
 * the window is built. The modal windows run through ExecModal, which blocks in exec() or, while a
 * ScriptedModals object is alive, shows the window and lets its driver act on it.
 */
#include "accounts/SearchLists.h"

#include "accounts/AccountPanel.h"
#include "accounts/NameCompletion.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/RunState.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"
#include "shell/Parameters.h"
#include "platform/OperatorWait.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

const SearchListSpec& SearchListSpecOf(AccountSearch which)
{
    // Static, because references to them are returned and must outlive the call.
    static const SearchListSpec all{"ricerca1", {}, true};
    static const SearchListSpec customers{"ricerca2", {QStringLiteral("c")}, false};
    static const SearchListSpec suppliers{"ricerca3", {QStringLiteral("f")}, false};
    static const SearchListSpec accounts{"ricerca5", {QStringLiteral("cc")}, false};
    switch (which) {
    case AccountSearch::All: return all;
    case AccountSearch::Customers: return customers;
    case AccountSearch::Suppliers: return suppliers;
    case AccountSearch::Accounts: return accounts;
    }
    return all;
}

int SearchListRows()
{
    const int rows = Parameters().SearchListMaxRows;
    return rows > 0 ? rows : 0;
}

QStringList ReadSearchList(const SearchListSpec& spec, const QString& start, int rows)
{
    QStringList names;
    auto listed = [&spec](const AccountRecord& r) {
        return spec.kinds.isEmpty() || spec.kinds.contains(QString::fromStdString(r.AccountKind));
    };

    ArchiveStatus = VmxBOF(HandlePc, 1);
    ReportArchiveError(ArchiveOp::Read, AccountRecord::kArchiveNumber, 1105);

    std::string key = start.toStdString(), key2, primary;
    AccountRecord record;
    ArchiveStatus = VmxGet(HandlePc, 1, VmxOp::Find, key, key2, primary, record);
    // This name comes on top of the rows counted below: with rows = 3, a listed name that matches
    // exactly gives up to four names.
    if (ArchiveStatus == VmxStat::Ok) {
        if (listed(record)) names << QString::fromStdString(record.AccountName);
    } else {
        // No such name: start before the names that differ from the typed
        // text only in letter case or accents.
        key = FoldedName(start).toStdString();
        ArchiveStatus = VmxGet(HandlePc, 1, VmxOp::Find, key, key2, primary, record);
        if (ArchiveStatus == VmxStat::Ok && listed(record)) names << QString::fromStdString(record.AccountName);
    }
    // After a find, hit or miss, the next read gives the first name that
    // follows the typed text.
    key = start.toStdString();
    if (spec.fixedReads) {
        // The bound is inclusive: rows = 0 still makes one read. A failed read adds no name but
        // uses up its turn.
        for (int i = 0; i <= rows; ++i) {
            ArchiveStatus = VmxGet(HandlePc, 1, VmxOp::Next, key, key2, primary, record);
            if (ArchiveStatus == VmxStat::Ok) names << QString::fromStdString(record.AccountName);
        }
    } else {
        int added = 0;
        // Only listed names count. For kind "c" with rows = 2, records of kinds f, c, cc, c take
        // four reads; when few names match, the walk runs to the end of the index.
        while (added < rows) {
            ArchiveStatus = VmxGet(HandlePc, 1, VmxOp::Next, key, key2, primary, record);
            if (ArchiveStatus != VmxStat::Ok) break;
            if (!listed(record)) continue;
            names << QString::fromStdString(record.AccountName);
            ++added;
        }
    }
    // A miss or the end of the index is a normal way to finish here, so the shared status must not
    // carry it on to the caller.
    ArchiveStatus = VmxStat::Ok;
    return names;
}

// ---------------------------------------------------------------- the window

ChoiceListDialog::ChoiceListDialog(const QString& name, QWidget* parent) : QDialog(parent)
{
    setObjectName(name);
    setWindowTitle(QString());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    // The filter sees Enter and Esc before the list widget does; keyPressEvent covers the keys
    // that reach the dialog itself.
    m_list->installEventFilter(this);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { pick(); });
}

void ChoiceListDialog::pick()
{
    QListWidgetItem* item = m_list->currentItem();
    // An entry can be current without being selected, and an empty list has no current entry. Both
    // give "" although the dialog is accepted, so callers must go by choice(), not by the result
    // code.
    m_choice = item && item->isSelected() ? item->text() : QString();
    accept();
}

void ChoiceListDialog::cancel()
{
    m_choice.clear();
    reject();
}

bool ChoiceListDialog::eventFilter(QObject* obj, QEvent* event)
{
    if (obj == m_list && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            pick();
            // Consuming the key keeps it from travelling on to keyPressEvent, which would pick a
            // second time.
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            cancel();
            return true;
        }
    }
    return QDialog::eventFilter(obj, event);
}

void ChoiceListDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        pick();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    QDialog::keyPressEvent(event);
}

AccountSearchList::AccountSearchList(const SearchListSpec& spec, QWidget* parent)
    : ChoiceListDialog(QLatin1String(spec.windowName), parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list());
    resize(320, 360);
    ApplyWindowBackground(this);

    // Names are shown exactly as stored ("&" included): the list control
    // takes no access keys.
    list()->addItems(ReadSearchList(spec, SearchText, SearchListRows()));
    // Makes the first name current and selected, as pick() requires, so Enter takes it at once.
    if (list()->count() > 0) list()->setCurrentRow(0);
    list()->setFocus();
}

ricerca1::ricerca1(QWidget* parent) : AccountSearchList(SearchListSpecOf(AccountSearch::All), parent) {}
ricerca2::ricerca2(QWidget* parent) : AccountSearchList(SearchListSpecOf(AccountSearch::Customers), parent) {}
ricerca3::ricerca3(QWidget* parent) : AccountSearchList(SearchListSpecOf(AccountSearch::Suppliers), parent) {}
ricerca5::ricerca5(QWidget* parent) : AccountSearchList(SearchListSpecOf(AccountSearch::Accounts), parent) {}

QString ShowSearchList(AccountSearch which)
{
    QWidget* parent = QApplication::activeWindow();
    switch (which) {
    case AccountSearch::All: {
        ricerca1 list(parent);
        ExecModal(list);
        // choice() refers to a member of the dialog; the returned QString is copied before the
        // dialog is destroyed.
        return list.choice();
    }
    case AccountSearch::Customers: {
        ricerca2 list(parent);
        ExecModal(list);
        return list.choice();
    }
    case AccountSearch::Suppliers: {
        ricerca3 list(parent);
        ExecModal(list);
        return list.choice();
    }
    case AccountSearch::Accounts: {
        ricerca5 list(parent);
        ExecModal(list);
        return list.choice();
    }
    }
    return QString();
}

QString ShowSearchList(const SearchListSpec& spec)
{
    AccountSearchList list(spec, QApplication::activeWindow());
    ExecModal(list);
    return list.choice();
}

QString SearchFromField(QLineEdit* field, AccountSearch which)
{
    SearchText = field->text();
    field->clear();
    field->setText(ShowSearchList(which));
    // Returns what the field holds, not the raw choice: setText cuts a name longer than the
    // field's maximum length.
    return field->text();
}

QString SearchFromField(QLineEdit* field, const SearchListSpec& spec)
{
    SearchText = field->text();
    field->clear();
    field->setText(ShowSearchList(spec));
    return field->text();
}

void AttachAccountNameSearch(QLineEdit* field, std::function<QString()> kind, SearchHint hint)
{
    field->setMaxLength(30);
    // Wide enough for a name of that length, whatever the window's design.
    WidenForCharacters(field, field->maxLength());
    if (hint != SearchHint::None) SetSearchHint(field, hint);
    NameCompletion* completion = NameCompletion::Attach(field, NameCompletionConfig{{kind()}, false, {}, {}});
    // Captures by value, since the handler outlives this call. The completion object is a child of
    // the field, so its pointer stays valid as long as the field does.
    OnFieldKey(field, [field, kind, completion](QKeyEvent* e) {
        // The kind may have changed since the last key.
        const QString now = kind();
        // Stands before the F5 test so that ordinary keys refresh the kinds too; below it, the
        // completion would go on proposing names of the former kind.
        completion->setKinds({now});
        if (e->key() != Qt::Key_F5) return false;
        SearchFromField(field, now == QLatin1String("c")   ? AccountSearch::Customers
                               : now == QLatin1String("f") ? AccountSearch::Suppliers
                                                           : AccountSearch::Accounts);
        return true;
    });
}

// ---------------------------------------------------------------- modal windows

namespace {
// The innermost living ScriptedModals, not owned; null means windows really block.
ScriptedModals* g_scripted = nullptr;
}

int ExecModal(QDialog& dialog)
{
    NoteWaitingStep(QStringLiteral("modal window ") + dialog.objectName());
    if (!g_scripted) return dialog.exec();
    ScriptedModals* scripted = g_scripted;
    scripted->m_shown << dialog.objectName();
    // show(), unlike exec(), does not reset the result, so a dialog run before would keep its old
    // code if the driver merely hid it.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    if (scripted->m_driver) scripted->m_driver(dialog);
    // accept() and reject() hide the dialog, so a visible one was left open. With an empty driver,
    // each window is therefore rejected at once.
    if (dialog.isVisible()) dialog.reject();
    return dialog.result();
}

// Saves the active object before the body replaces it. The objects form a stack through m_previous
// and must be destroyed in reverse order of creation, as nested scopes do.
ScriptedModals::ScriptedModals(Driver driver) : m_driver(std::move(driver)), m_previous(g_scripted)
{
    g_scripted = this;
}

ScriptedModals::~ScriptedModals()
{
    g_scripted = m_previous;
}
