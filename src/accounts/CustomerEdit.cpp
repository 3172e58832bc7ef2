#include "accounts/CustomerEdit.h"

VARCLI::VARCLI(QWidget* parent) : AccountEditWindow(kCustomerKind, parent) {}

void ShowCustomerEdit(const QString& name)
{
    // The window's own key: the menu key "g3" empties AccountToOpen first.
    OpenOnAccount("VARCLI", "VARCLI", name);
}
