/*
 * Hangs handlers on a line edit so that F5 and completion merely help to fill in a name, while one
 * test on leaving, EntryAccountNameAccepted, judges it.
 */
#include "entries/EntryAccountField.h"

#include "accounts/AccountArchive.h"
#include "accounts/AccountPanel.h"
#include "accounts/NameCompletion.h"
#include "accounts/SearchLists.h"
#include "common/EditPopup.h"
#include "common/EntryWidgets.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

bool EntryAccountNameAccepted(const QString& name, const QString& kind)
{
    // A blank field may be left freely; whether a name is required is decided later, in
    // CheckEntry.
    if (name.isEmpty()) return true;
    AccountRecord account;
    return FindAccountByName(name, nullptr, &account) && QString::fromStdString(account.AccountKind) == kind;
}

void AttachEntryAccountField(QLineEdit* field, const QString& kind, AccountSearch picker)
{
    field->setMaxLength(30);
    SetSearchHint(field, SearchHint::F5);
    NameCompletion::Attach(field, NameCompletionConfig{{kind}, false, {}, {}});
    OnFieldKey(field, [field, picker](QKeyEvent* e) {
        if (e->key() != Qt::Key_F5) return false;
        SearchFromField(field, picker);
        return true;  // the name is checked when the field is left
    });
    QPointer<QLineEdit> guarded(field);
    OnFieldLeft(field, [guarded, kind] {
        // The field may be gone by the time this runs, hence the QPointer. A hidden window is
        // skipped, so a wrong name does not hold up closing.
        if (!guarded || !guarded->window()->isVisible()) return;
        ClearHelpLine();
        if (EntryAccountNameAccepted(guarded->text(), kind)) return;
        AccountsBeep();
        guarded->setFocus();
    });
}
