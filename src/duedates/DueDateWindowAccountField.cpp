#include "duedates/DueDateWindowAccountField.h"

#include "accounts/AccountPanel.h"
#include "accounts/NameCompletion.h"
#include "accounts/SearchLists.h"
#include "common/EditPopup.h"
#include "common/EntryWidgets.h"

#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>

void AttachDueDateAccountField(QLineEdit* field, std::function<QString()> kind, bool searchHint)
{
    field->setMaxLength(30);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    field->setFont(font);
    if (searchHint) SetSearchHint(field, SearchHint::F5);
    SetFieldPopup(field, kEditPopup);
    NameCompletion* completion = NameCompletion::Attach(field, NameCompletionConfig{{kind()}, false, {}, {}});
    OnFieldKey(field, [field, kind, completion](QKeyEvent* e) {
        // The kind may have changed since the last key.
        completion->setKinds({kind()});
        if (e->key() != Qt::Key_F5) return false;
        SearchFromField(field, kind() == QLatin1String("f") ? AccountSearch::Suppliers : AccountSearch::Customers);
        return true;
    });
}
