#pragma once
// An amount outside VAT registered into one of the three VAT registers: one
// row without taxable amount and VAT, under a number of counter "iv" that is
// both its key and its registration id. A revision reads the row without
// changing it; its "Registra" deletes the old row and writes the new one in
// one group (the register may change), its deletion is one group.
#include "common/Currency.h"

#include <QString>
#include <optional>
#include <string>

enum class NonVatRegister { Purchases = 1, Sales = 2, Takings = 3 };

struct NonVatEntry {
    NonVatRegister reg = NonVatRegister::Purchases;
    QString date;     // "dd/mm/yyyy"
    QString causale;
    QString account;  // the counter-account's name; empty: none
    QString amountText;
    Currency amount;
};

enum class NonVatField { Account, Causale, Amount, Date };

struct NonVatRefusal {
    QString message;
    int style = 48;
    QString title;
    NonVatField field = NonVatField::Amount;
    bool question = false;  // the operator may answer yes and go on
};

// The checks of "Registra" in order. The missing account is a question
// (style 292) unless `withoutAccountAccepted`.
std::optional<NonVatRefusal> CheckNonVat(const NonVatEntry& entry, bool withoutAccountAccepted);

// The row being revised: its register, registration id and primary key.
struct NonVatOrigin {
    NonVatRegister reg = NonVatRegister::Purchases;
    std::string registrationId;
    std::string primaryKey;
};

struct NonVatOutcome {
    bool written = false;
    std::optional<NonVatRefusal> refusal;  // not yet shown
    std::string registrationId;
    std::string primaryKey;
    QString settledNotice;  // into a month settled as final: the words to tell (or "")
};

// The amount first (a finite number up to 999.999.999,99 either side of 0),
// then the date (a date of the working year, else "La data inserita non è
// valida"), the checks, account lookup (a name not found refuses, reported as the archive
// error of the account read), then one group: counter "iv" under its lock,
// the row (and, for a revision, the deletion of the old row).
NonVatOutcome RegisterNonVat(const NonVatEntry& entry, bool withoutAccountAccepted,
                             const NonVatOrigin* revised = nullptr);

struct NonVatLoaded {
    bool found = false;
    NonVatEntry entry;
    NonVatOrigin origin;
};
// The first row of the registration in the register; read only.
NonVatLoaded LoadNonVat(NonVatRegister reg, const std::string& registrationId);

// Deletes the row of a revision ("Elimina"); false on a failure (reported).
bool DeleteNonVat(const NonVatOrigin& origin);

// "1", "2", "3" as the selector hands the register over; anything else is
// the purchase register.
NonVatRegister NonVatRegisterOfKey(const QString& key);
