/*
 * Fixes the customer kind for a shared registration window.
 */
#include "accounts/CustomerRegistration.h"

RCLIENTE::RCLIENTE(QWidget* parent) : AccountRegistrationWindow(kCustomerKind, parent) {}
