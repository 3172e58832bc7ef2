#include "entries/EntryWindowAccountField.h"

#include "accounts/AccountPanel.h"
#include "accounts/NameCompletion.h"
#include "accounts/SearchLists.h"
#include "common/EditPopup.h"
#include "common/EntryWidgets.h"
#include "common/RunState.h"
#include "entries/EntryWrite.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {

AccountSearch SearchListOfKind(const QString& kind)
{
    if (kind == QLatin1String("c")) return AccountSearch::Customers;
    if (kind == QLatin1String("f")) return AccountSearch::Suppliers;
    return AccountSearch::Accounts;
}

}  // namespace

bool CheckAccountNameField(QLineEdit* field, const QString& kind, EntryAccount* found)
{
    const QString name = field->text();
    if (name.isEmpty()) return true;
    const std::optional<EntryAccount> account = ReadEntryAccountByName(name);
    if (!account || account->kind != kind) {
        AccountsBeep();
        field->setFocus();
        return false;
    }
    if (found) *found = *account;
    return true;
}

void AttachAccountNameField(QLineEdit* field, const QString& kind, std::function<void(const EntryAccount&)> accepted)
{
    field->setMaxLength(30);
    SetSearchHint(field, SearchHint::F5);
    NameCompletion::Attach(field, NameCompletionConfig{{kind}, false, {}, {}});
    OnFieldKey(field, [field, kind](QKeyEvent* e) {
        if (e->key() != Qt::Key_F5) return false;
        SearchFromField(field, SearchListOfKind(kind));
        return true;
    });
    OnFieldLeft(field, [field, kind, accepted] {
        ClearHelpLine();
        EntryAccount account;
        if (field->text().isEmpty()) return;
        if (CheckAccountNameField(field, kind, &account) && accepted) accepted(account);
    });
}
