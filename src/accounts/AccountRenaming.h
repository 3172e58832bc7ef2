#pragma once
// The change of an account's name: only the name changes; code, kind,
// ledger and every other field stay as stored.
#include "accounts/AccountArchive.h"
#include <QString>

inline constexpr const char* kMsgNoDescription = "Non è stata inserita la descrizione";

// Renames the account `code`, loaded by the window as `loaded`, to `newName`
// (stored without leading and trailing blanks). EmptyName for a blank name,
// NoAccount for an empty code, NameTaken when another account bears the
// name. Only the name is written over the account as stored now
// (SaveChangedAccount), so what another workstation saved meanwhile in its
// other fields stays; a name changed there too since the load is asked
// about through `ask` (Kept: nothing written, `stored` receives the account
// as stored, for the window to show). Gone when the account was deleted
// meanwhile (nothing written, the operator told); Failed when the rewrite
// fails (reported as "registrazione dati", archive 1, at position 199, the
// flush at 200).
AccountSaveResult ChangeAccountName(const QString& code, const AccountRecord& loaded, const QString& newName,
                                    const ChangedElsewhereQuestion& ask, AccountRecord* stored = nullptr);
