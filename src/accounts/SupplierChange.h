#pragma once
// varforn "Variazione scheda fornitore": loads a supplier named in "text17"
// (typed, completed, or picked with F5 from the supplier list) and rewrites
// it under its code, keeping the fields the window does not show. A new
// name must not be borne by another account ("Descrizione già registrata").
#include "accounts/AccountPanel.h"

class varforn : public AccountEditWindow {
    Q_OBJECT
public:
    explicit varforn(QWidget* parent = nullptr);
};

// Opens a new varforn on the supplier `name` (an open one is closed first),
// as the document windows do.
void ShowSupplierChange(const QString& name);
