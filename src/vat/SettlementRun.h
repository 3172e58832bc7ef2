#pragma once
// One run of the periodic settlement or of the yearly summary: reads the VAT
// table, the balances and the three registers, computes the settlement
// (SettlementComputation.h) and stores the balance of a final run. Both
// settlement windows and the yearly summary window call it and show, print
// and preview what it answers. No window.
#include "vat/SettlementComputation.h"

#include <functional>
#include <vector>

// The VAT table by slot, read from "civa" (the shared handle when open,
// else a handle of its own); each failed read is reported at the position
// of its slot. `yearly` selects the positions of the yearly summary.
SettlementCodeTable ReadSettlementCodeTable(bool yearly);

// The rows of a register with a VAT code whose month `wanted` accepts, in
// primary-key order; an archive that cannot be opened (reported by its open
// routine) gives no row.
std::vector<SettlementRow> ReadPurchaseSettlementRows(const std::function<bool(const QString&)>& wanted);
std::vector<SettlementRow> ReadSalesSettlementRows(const std::function<bool(const QString&)>& wanted);
std::vector<SettlementRow> ReadTakingsSettlementRows(const std::function<bool(const QString&)>& wanted);

// What a run found, for the window to show: the messages (style 48, title
// "Errore") in the order they are shown, and the lines to print.
struct SettlementRunOutcome {
    bool refused = false;  // the takings amount was missing; nothing read, to print or to store
    // A final run did not get the registrations' lock on counter "iv" (a
    // failure reported, or the wait given up): nothing read, to print or
    // to store.
    bool notLocked = false;
    bool stored = false;   // a final run stored its balance
    QStringList messages;  // the refusal, or the refused ventilation base
    SettlementResult result;  // result.lines: the lines to print
};

// Reads the archives and computes, without reporting or storing (the run
// below reports). The company lines and the minimum debt come from the
// current company and parameters.
SettlementResult ComputeSettlementFromArchives(SettlementOptions options);

// A run: the refusal of a ventilation without a takings amount, else the
// settlement computed from the archives, each purchase code the VAT table
// lacks reported as a failed lookup. A final run of a month or quarter reads
// the registers and stores its balance as one step under the lock the
// registrations that post register rows hold (counter "iv"): a registration
// of the period lands wholly before the reading (and is counted) or wholly
// after the store. The lock is let go before anything is shown. Prints and
// previews nothing: the window shows the messages, prints the lines and
// shows the preview.
SettlementRunOutcome RunVatSettlement(SettlementOptions options);

// Stores the balance of a final run (result.storeSlot); true when stored,
// false when the run stores nothing or the store failed (reported).
bool StoreVatSettlement(const SettlementResult& result);

// The hook a test uses to act between the reading of the registers and the
// store of a final run; empty in the program.
void SetSettlementStoreHook(std::function<void()> hook);
