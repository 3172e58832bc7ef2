#pragma once
// VARCLI "Variazione cliente": loads a customer named in "text17" (typed,
// completed, or picked with F5 from the customer list) and rewrites it under
// its code. The code and the ledger and code never change; a new name must
// not be borne by another account ("Descrizione già registrata").
#include "accounts/AccountPanel.h"

class VARCLI : public AccountEditWindow {
    Q_OBJECT
public:
    explicit VARCLI(QWidget* parent = nullptr);
};

// Opens a new VARCLI on the customer `name` (an open one is closed first),
// as the document windows do.
void ShowCustomerEdit(const QString& name);
