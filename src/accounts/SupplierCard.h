#pragma once
// The supplier card visforn "Scheda fornitore": the twin of the customer
// card for suppliers, with the due dates of `sf` and the supplier orders and
// goods receipts of `xx`.
#include "accounts/CustomerCard.h"

class visforn : public AccountCard {
    Q_OBJECT
public:
    explicit visforn(QWidget* parent = nullptr);
};

const AccountCardSpec& SupplierCardSpec();

// Opens a fresh supplier card on `name` (an open one is closed first).
void ShowSupplierCard(const QString& name);
