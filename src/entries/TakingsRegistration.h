#pragma once
// The takings of a day: the VAT of a line (from the taxable amount or split
// out of a VAT-inclusive amount), the checks of the lines, and the
// registration into the takings VAT register `ic` with the typed lines in
// `tt`, as one atomic group. A revision reads a registration without changing
// it; its "Registra" deletes the old rows and writes the new registration in
// one group, its deletion is one group of its own.
#include "archive/Records.h"
#include "common/Currency.h"
#include "entries/EntryWrite.h"

#include <QString>
#include <array>
#include <optional>
#include <string>
#include <vector>

inline constexpr int kTakingsLines = 9;
// A code of non-deductible VAT has no place among the takings: the "codiva"
// fields refuse it on leaving, the registration refuses it as well.
inline constexpr bool kTakingsRefusesNonDeductible = true;

// One line of the window, texts as shown and values as read.
struct TakingsLine {
    QString account;     // revenue account's name
    QString amountText;  // the amount field as shown
    Currency amount;
    QString vatCode;
    QString vatText;     // the VAT field as shown (empty for 0)
    Currency vat;
    // The code and rate the window worked the VAT out with (unset: read at
    // the registration).
    std::optional<EntryComputedRate> computedWith;
};

struct TakingsEntry {
    QString date;         // "dd/mm/yyyy"
    QString description;  // "Corrispettivo" by default
    std::array<TakingsLine, kTakingsLines> lines;
};

// VAT of a taxable amount: half a cent goes up (toward zero for a negative
// amount); 10,25 at 22 gives 2,26, -10,25 at 22 gives -2,25.
Currency TakingsVatOf(Currency taxable, double rate);

// Splits a VAT-inclusive amount into taxable amount and VAT whose sum is the
// amount: 100,00 at 22 gives 81,97 + 18,03; 10,06 at 22 gives 8,24 + 1,82.
struct VatSplit {
    Currency taxable;
    Currency vat;
};
VatSplit SplitVatInclusive(Currency gross, double rate);

// The field a refusal puts the focus on.
enum class TakingsField { Account, Amount, VatCode, Date };

struct TakingsRefusal {
    QString message;
    QString title;       // "Errore"
    int line = -1;       // -1: not a line's
    TakingsField field = TakingsField::Amount;
};

// The checks of the lines, line by line; the first that fails.
std::optional<TakingsRefusal> CheckTakingsLines(const TakingsEntry& entry);

// The amounts of the lines: each amount and VAT, and their sum, finite and
// up to 999.999.999,99 either side of 0. RegisterTakings runs it first.
std::optional<TakingsRefusal> CheckTakingsAmounts(const TakingsEntry& entry);

// The rows the registration writes, before the numbers are given out.
struct TakingsPlan {
    std::vector<TakingsVatRecord> registerRows;  // RegistrationId left empty
    std::vector<EntryRowRecord> typedRows;       // RegistrationId left empty
    std::vector<EntryNamedAccount> accounts;     // the lines' accounts (row: the line), checked under the lock
    EntryNamed named;                            // the lines' VAT codes (row: the line), checked under the lock
};

// Looks up the accounts and VAT codes of the lines with an amount (`pc` and
// `civa` open) and builds the rows. A line whose account or VAT code is not
// found refuses the registration: the account failure is reported as the
// archive error of the account read, the VAT code with a message. An
// account that is no "cc" account and a code of non-deductible VAT (which
// the fields refuse on leaving) are refused with a message.
std::optional<TakingsRefusal> PlanTakings(const TakingsEntry& entry, TakingsPlan& plan);

struct TakingsOutcome {
    bool written = false;
    std::optional<TakingsRefusal> refusal;  // a refusal with its message (not yet shown)
    std::string registrationId;             // of the new registration
    QString settledNotice;                  // into a month settled as final: the words to tell (or "")
};

// Registers the entry (the amounts, CheckTakingsAmounts, then the checks,
// the date (a date of the working year, else "La data inserita non è
// valida"), lookups, then one group: counter "iv" taken
// under its lock for the registration id and each row, counter "dati" for
// each typed row). When `revisedId` is not empty, the rows of that
// registration are deleted in the same group. Nothing is written on a refusal
// or failure; archive failures are reported as they happen, refusals are
// left to the caller to show.
TakingsOutcome RegisterTakings(const TakingsEntry& entry, const std::string& revisedId = {});

// A registration as the revision window shows it; read only.
struct TakingsLoaded {
    bool found = false;         // the register holds rows of the id
    TakingsEntry entry;         // date and description from the first row, lines from `tt`
    int registerRows = 0;
};
TakingsLoaded LoadTakings(const std::string& registrationId);

// Whether the takings register holds rows of registration `registrationId`
// (a failed read answers true).
bool TakingsRegistrationStored(const std::string& registrationId);

// Deletes the register rows of a registration in one group ("Elimina").
// The typed rows stay. Not written on a failure (reported); written out of
// a month a final settlement covers, the words to tell (SettledMonthNotice).
EntryWriteResult DeleteTakings(const std::string& registrationId);
