#pragma once
// Posting rows to the VAT registers: "iv" (sales), "ia" (purchases) and "ic"
// (takings) of the company and year. Every subsystem that writes a register
// row (first-note entries, intra-EU purchases, document issue, and the ones
// to come) posts it here.
//
// A register row is stored under the number text (leading blank) of the next
// value of counter "iv" of `pr`, and the rows of one registration share a
// registration id, another value of the same counter as eight digits. When
// the number's key is taken already (rows stored outside the counter, an
// archive copied in), the following values are taken until one is free.
//
// Every call runs inside the caller's atomic group, on the register's handle
// the caller opened for it, with the caller holding the lock on counter "iv"
// (taken before the group began). Nothing is shown but the archive failure
// report, at the caller's positions; ArchiveStatus then holds the engine's
// status, and the caller rolls its group back.
#include "archive/PurchaseVatRecord.h"
#include "archive/SalesVatRecord.h"
#include "archive/TakingsVatRecord.h"
#include "isam/vmx.h"

#include <QString>
#include <cstdint>
#include <optional>

// Where a posting's steps are reported: the read and the rewrite of counter
// "iv" ("lettura dati" / "registrazione dati" of "progressivi") and the
// insert of the row ("registrazione dati" of the register).
struct VatPostingPositions {
    int counterRead;
    int counterWrite;
    int insert;  // unused by TakeVatRegistrationId
};

// A new registration id: the next value of counter "iv" as eight digits.
// Nothing when the counter could not be advanced (reported).
std::optional<QString> TakeVatRegistrationId(const VatPostingPositions& at);

// Inserts `row` into the open register under the next value of counter "iv"
// (under `first` instead when given: a number the caller took already),
// taking the following values while the key is taken. The row's
// registration id is the caller's. False on failure (reported).
bool PostVatRow(VmxHandle iv, const SalesVatRecord& row, const VatPostingPositions& at,
                std::optional<std::int32_t> first = std::nullopt);
bool PostVatRow(VmxHandle ia, const PurchaseVatRecord& row, const VatPostingPositions& at,
                std::optional<std::int32_t> first = std::nullopt);
bool PostVatRow(VmxHandle ic, const TakingsVatRecord& row, const VatPostingPositions& at,
                std::optional<std::int32_t> first = std::nullopt);

// A row that is a registration of its own (an amount outside VAT): one value
// of counter "iv" gives both its key and its registration id, and a taken
// key moves both on to the next value. On success `row` holds the
// registration id and `key` the primary key it is stored under.
bool PostVatRegistrationRow(VmxHandle iv, SalesVatRecord& row, const VatPostingPositions& at, std::string& key);
bool PostVatRegistrationRow(VmxHandle ia, PurchaseVatRecord& row, const VatPostingPositions& at, std::string& key);
bool PostVatRegistrationRow(VmxHandle ic, TakingsVatRecord& row, const VatPostingPositions& at, std::string& key);
