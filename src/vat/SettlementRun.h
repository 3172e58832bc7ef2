#pragma once
// One run of the periodic settlement or of the yearly summary: reads the VAT
// table, the balances and the three registers, computes the settlement
// (SettlementComputation.h), prints it on the print window's surface, stores
// the balance of a final run and shows the preview. Both settlement windows
// and the yearly summary window call it. No window of its own.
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

struct SettlementRunOutcome {
    bool refused = false;  // the takings amount was missing; nothing read or printed
    SettlementResult result;
    bool stored = false;   // a final run stored its balance
};

// Reads the archives and computes, without printing, reporting or storing
// (the run below does those). The company lines and the minimum debt come
// from the current company and parameters.
SettlementResult ComputeSettlementFromArchives(SettlementOptions options);

// The whole run. Options about the company heading lines and the minimum
// debt are filled from the current company and parameters here.
SettlementRunOutcome RunVatSettlement(SettlementOptions options, bool preview);
