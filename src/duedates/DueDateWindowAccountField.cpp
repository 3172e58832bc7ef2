/*
 * Gives an account field its list font, edit menu and name search; `kind` is handed on as a
 * function, not evaluated here.
 */
#include "duedates/DueDateWindowAccountField.h"

#include "accounts/SearchLists.h"
#include "common/EditPopup.h"
#include "common/EntryWidgets.h"
#include "common/WindowKit.h"

#include <QLineEdit>

void AttachDueDateAccountField(QLineEdit* field, std::function<QString()> kind, bool searchHint)
{
    field->setFont(ListFont());
    SetFieldPopup(field, kEditPopup);
    AttachAccountNameSearch(field, std::move(kind), searchHint ? SearchHint::F5 : SearchHint::None);
}
