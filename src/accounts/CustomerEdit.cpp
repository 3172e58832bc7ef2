#include "accounts/CustomerEdit.h"

#include "common/RunState.h"
#include "shell/Dispatcher.h"

VARCLI::VARCLI(QWidget* parent) : AccountEditWindow(kCustomerKind, parent) {}

void ShowCustomerEdit(const QString& name)
{
    delete Dispatcher::Instance(QStringLiteral("VARCLI"));
    AccountToOpen = name;
    // The window's own key: the menu key "g3" empties AccountToOpen first.
    Dispatcher::Open(QStringLiteral("VARCLI"));
}
