#pragma once
// Freeing a protocol number of the purchase VAT register: every row whose
// protocol is the number given or higher moves up by one.
#include <QString>

struct PurchaseRenumberOutcome {
    bool done = false;
    bool beepOnly = false;     // a number out of range: a beep and nothing else
    QString message;           // a refusal shown with style 48, title "Errore"
    bool archiveFailure = false;
    int rowsShifted = 0;
};

// Renumbers under the lock of counter "prot1", as one group: every row is
// shifted or none. Refuses a number that is not registered, and a shift that
// would carry the highest protocol past 99999.
PurchaseRenumberOutcome RenumberPurchaseProtocols(long long number);
