#pragma once
// RCLIENTE "Registrazione cliente": a new customer (kind "c", ledger
// "00001") under the next code of counter "conto", with the three
// percentages and "Automatico"; also copied into the next year's chart when
// that year exists. The window stays open, emptied for the next customer.
#include "accounts/AccountPanel.h"

class RCLIENTE : public AccountRegistrationWindow {
    Q_OBJECT
public:
    explicit RCLIENTE(QWidget* parent = nullptr);
};
