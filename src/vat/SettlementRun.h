#pragma once
// One run of the periodic settlement or of the yearly summary: reads the VAT
// table, the balances and the three registers, computes the settlement
// (SettlementComputation.h) and stores the balance of a final run. Both
// settlement windows and the yearly summary window call it and show, print
// and preview what it answers. No window.
#include "vat/SettlementComputation.h"

#include <functional>
#include <optional>
#include <vector>

// The VAT table by slot, read from "civa" (the shared handle when open,
// else a handle of its own); each failed read is reported at the position
// of its slot. `yearly` selects the positions of the yearly summary.
SettlementCodeTable ReadSettlementCodeTable(bool yearly);

// The rows of a register with a VAT code whose month `wanted` accepts, in
// primary-key order; an archive that cannot be opened (reported by its open
// routine) gives no row. `whole`, when given, tells whether the register
// was read to its end; when it was not, no row is given.
using SettlementRowsWanted = std::function<bool(const QString&)>;
std::vector<SettlementRow> ReadPurchaseSettlementRows(const SettlementRowsWanted& wanted, bool* whole = nullptr);
std::vector<SettlementRow> ReadSalesSettlementRows(const SettlementRowsWanted& wanted, bool* whole = nullptr);
std::vector<SettlementRow> ReadTakingsSettlementRows(const SettlementRowsWanted& wanted, bool* whole = nullptr);

// What a run found, for the window to show: the messages (style 48, title
// "Errore") in the order they are shown, and the lines to print.
struct SettlementRunOutcome {
    bool refused = false;  // the takings amount was missing; nothing read, to print or to store
    // A final run did not get the registrations' lock on counter "iv" (a
    // failure reported, or the wait given up): nothing read, to print or
    // to store.
    bool notLocked = false;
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
// the registers under the lock the registrations that post register rows
// hold (counter "iv"), so that a registration of the period is wholly in
// the reading or wholly out of it; the lock is let go before anything is
// shown. Stores nothing (a final run is recorded once it is printed, by
// RecordFinalSettlement), prints and previews nothing: the window shows the
// messages, prints the lines and shows the preview.
SettlementRunOutcome RunVatSettlement(SettlementOptions options);

// Whether a run is final: "Definitiva" on a month or quarter.
bool IsFinalSettlement(const SettlementOptions& options);

// What became of a final run printed.
enum class FinalSettlementRecord {
    Stored,         // its balance was stored
    NothingStored,  // nothing to store (a debt paid in the period, or no balances read)
    Changed,        // the registers no longer give what was printed: nothing stored
    NotRecorded,    // the lock was not had (reported, or the wait given up) or the store failed (reported)
};

// Records a final run once its print is done: under counter "iv", the
// settlement is computed again from the registers and the balances as they
// stand now; only when it gives what was printed (`printed`, the run's
// result) is the balance of the period stored. Registrations of the period
// made on any workstation between the run and the end of its print (which
// the paper does not show) leave the balance as it was: Changed.
FinalSettlementRecord RecordFinalSettlement(const SettlementOptions& options, const SettlementResult& printed);

// A final run whose print is followed is kept in the data folder until its
// outcome is recorded (print/PendingFinalPrints.h): its options and what it
// printed, in words of its own (a digest of the lines and of the store).
QString FinalSettlementPendingData(const SettlementOptions& options, const SettlementResult& printed);
// Whether `data` are such words, every option within the limits of the
// window's own field: checked before anything of an entry is used.
bool IsPendingFinalSettlementData(const QString& data);
// Records the run kept as `data` as RecordFinalSettlement does, the options
// set; nothing (and no record) when `data` are not such words.
std::optional<FinalSettlementRecord> RecordPendingFinalSettlement(const QString& data, SettlementOptions* options);

// The message of a final run that the registers changed under its print,
// naming its month ("del mese di Marzo") or quarter ("del 1° trimestre").
QString FinalSettlementChangedMessage(const SettlementOptions& options);

// The question asked before a final run whose print reached no printer (the
// preview closed unprinted, the printer choice cancelled, the print system
// not answering) is recorded all the same: "SI" records it.
QString FinalSettlementUnprintedQuestion(const SettlementOptions& options);
// What the question for a run whose job is still in the print system asks
// to record: "la liquidazione definitiva del mese di marzo".
QString FinalSettlementRecordedWhat(const SettlementOptions& options);

// The name of a run's print job: "Liquidazione IVA marzo 2024", "Liquidazione
// IVA 1° trimestre 2024", "Liquidazione IVA annuale 2024".
QString SettlementJobTitle(const SettlementOptions& options);

// Stores the balance of a final run (result.storeSlot); true when stored,
// false when the run stores nothing or the store failed (reported).
bool StoreVatSettlement(const SettlementResult& result);

// The hook a test uses to act, under the lock, between the second reading
// of the registers (after the print) and the store of a final run; empty in
// the program.
void SetSettlementStoreHook(std::function<void()> hook);
