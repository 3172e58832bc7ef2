#include "accounts/SupplierChange.h"

#include "common/RunState.h"
#include "shell/Dispatcher.h"

varforn::varforn(QWidget* parent) : AccountEditWindow(kSupplierKind, parent) {}

void ShowSupplierChange(const QString& name)
{
    delete Dispatcher::Instance(QStringLiteral("varforn"));
    AccountToOpen = name;
    Dispatcher::Open(QStringLiteral("h3"));
}
