/*
 * Guards a field that takes an account name: the attached handler checks it on leaving, and
 * CheckAccountNameField does the look-up by name and compares the kind.
 */
#include "entries/EntryWindowAccountField.h"

#include "accounts/AccountPanel.h"
#include "accounts/SearchLists.h"
#include "common/EditPopup.h"
#include "common/EntryWidgets.h"
#include "common/RunState.h"
#include "entries/EntryWrite.h"

#include <QLineEdit>

bool CheckAccountNameField(QLineEdit* field, const QString& kind, EntryAccount* found)
{
    const QString name = field->text();
    if (name.isEmpty()) return true;
    const std::optional<EntryAccount> account = ReadEntryAccountByName(name);
    if (!EntryAccountOfKind(account, kind)) {
        AccountsBeep();
        field->setFocus();
        return false;
    }
    if (found) *found = *account;
    return true;
}

void AttachAccountNameField(QLineEdit* field, const QString& kind, std::function<void(const EntryAccount&)> accepted)
{
    // The kind is captured by value, because these handlers run long after this call has returned.
    AttachAccountNameSearch(field, [kind] { return kind; });
    OnFieldLeft(field, [field, kind, accepted] {
        ClearHelpLine();
        EntryAccount account;
        if (field->text().isEmpty()) return;
        // A refused name, or no callback given, ends here; the account found goes to the callback
        // by reference.
        if (CheckAccountNameField(field, kind, &account) && accepted) accepted(account);
    });
}
