#pragma once
// The VAT balances of the company and year (record "1" of "si"): reading
// them, and changing one slot. A change runs under the record's lock, inside
// one atomic group, on the record read again just before the write, so that
// the other slots keep what other windows or workstations stored meanwhile.
// No window.
#include "archive/LoadedRecordRewrite.h"
#include "vat/SettlementComputation.h"

#include <QString>
#include <optional>

// Reads the thirteen balances; a failed open or read is reported (the read
// as "lettura dati" of "saldi iva" at `position`) and answers nothing.
std::optional<SettlementBalances> ReadVatBalances(int position);

// A balance is a finite number up to 999.999.999,99 either side of 0 (a
// credit or a debt). The message, or nothing.
std::optional<QString> VatBalanceRefusal(double amount);

// Sets slot `slot` (1..13) to `amount` and leaves the other twelve as they
// are stored. Failures are reported (the re-read at `readPosition`, the
// write and the commit at `writePosition`) and nothing is written. True when
// stored. An amount VatBalanceRefusal refuses opens nothing and answers false.
bool StoreVatBalanceSlot(int slot, double amount, int readPosition, int writePosition);

// The save of a window that showed slot `slot` at `shown` and lets the
// operator change it (the shared save's rule for one value): as
// StoreVatBalanceSlot, but a slot another workstation changed since to a
// third value is written over only when `ask` answers true. The question is
// asked with every lock let go, naming `naming.record` and each of
// `naming.fields` followed by the other's value; "NO" writes nothing and
// hands the stored value back in `kept` (Kept).
enum class VatBalanceSave { Written, Kept, Failed };
VatBalanceSave SaveShownVatBalanceSlot(int slot, double shown, double amount, const ChangedElsewhere& naming,
                                       const ChangedElsewhereQuestion& ask, double& kept, int readPosition,
                                       int writePosition);

// The hook a crash test uses to stop the process between the write and the
// commit of a change; empty in the program.
void SetVatBalanceWriteHook(std::function<void()> hook);
