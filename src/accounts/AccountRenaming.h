#pragma once
// The change of an account's name: only the name changes; code, kind,
// ledger and every other field stay as stored.
#include "accounts/AccountArchive.h"
#include <QString>

inline constexpr const char* kMsgNoDescription = "Non è stata inserita la descrizione";

// Renames the account `code` to `newName` (stored without leading and
// trailing blanks). EmptyName for a blank name, NoAccount for an empty code,
// NameTaken when another account bears the name; Failed when the account is
// gone or the rewrite fails (reported as "registrazione dati", archive 1, at
// position 199, the flush at 200). The account is read right before the
// save; a name changed elsewhere between that read and the write is asked
// about through `ask` (Kept: nothing written).
AccountSaveResult ChangeAccountName(const QString& code, const QString& newName, const ChangedElsewhereQuestion& ask);
