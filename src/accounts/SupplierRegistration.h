#pragma once
// regforn "Registrazione fornitore": a new supplier (kind "f", ledger
// "00002", no percentages) under the next code of counter "conto"; also
// copied into the next year's chart when that year exists. The window stays
// open, emptied for the next supplier.
#include "accounts/AccountPanel.h"

class regforn : public AccountRegistrationWindow {
    Q_OBJECT
public:
    explicit regforn(QWidget* parent = nullptr);
};
