/*
 * Ties the common account registration window to the supplier kind.
 */
#include "accounts/SupplierRegistration.h"

regforn::regforn(QWidget* parent) : AccountRegistrationWindow(kSupplierKind, parent) {}
