/*
 * Ties the common account edit window to the supplier kind.
 */
#include "accounts/SupplierChange.h"

varforn::varforn(QWidget* parent) : AccountEditWindow(kSupplierKind, parent) {}

void ShowSupplierChange(const QString& name)
{
    OpenOnAccount("varforn", "h3", name);
}
