#pragma once
// The deletion of one record of the chart of accounts and the checks that
// may refuse it: a predefined account (code below 50), a ledger that has
// accounts, an account that a row of the purchase, sales or takings VAT
// register names as counter-account, supplier or customer, and an account
// that due dates of customers or suppliers refer to, open or paid.
#include <QString>

enum class DeletionRefusal {
    None,
    Predefined,         // "Un conto predefinito non può essere annullato"
    LedgerHasAccounts,  // "Non può essere annullato - Risultano registrati conti associati"
    HasRegistrations,   // "Non può essere annullato - Risultano effettuate delle registrazioni"
    HasDueDates,        // "Non può essere annullato - Risultano registrate delle scadenze"
    RegistersUnreadable,  // a register or a due-date archive could not be opened (already reported)
};

// Shows the refusal's message (style 48); nothing for None and
// RegistersUnreadable.
void ShowDeletionRefusal(DeletionRefusal refusal);

// The code read as a number is below 50.
bool IsPredefinedAccount(const QString& code);
// Another record of the chart is filed under the ledger `ledgerCode`.
bool LedgerHasAccounts(const QString& ledgerCode);
// Why the account `code` may not go (None: it may). Opens and closes the
// three VAT registers and the due dates of customers and suppliers.
DeletionRefusal CheckAccountDeletion(const QString& code);
// Checks again and deletes, the checks and the deletion in one group, so
// that no row registered meanwhile is left without its account. The
// deletion is reported as "cancellazione dati", archive 1, position 221, the
// flush as "registrazione dati" at 222. None when the record was deleted.
DeletionRefusal DeleteAccount(const QString& code);
