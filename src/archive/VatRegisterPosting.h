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

struct LoadedRecordNotice;

#include <QString>
#include <QStringList>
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

// ------------------------------------------- months already settled

// The counter of `pr` whose value is the last month (1..12) of the working
// year that a final VAT settlement recorded covers (0: none yet). Written by
// the final settlement under counter "iv", read by the registrations.
inline constexpr const char* kFinalSettlementCounter = "liqdef";

// Records, inside the caller's hold on counter "iv", that a final settlement
// covering the months up to `lastMonth` was recorded (the counter never goes
// back). False on failure, reported at the positions given, or noted in
// `told` for a caller that tells it once it let go of counter "iv".
bool RecordSettledMonth(int lastMonth, int readPosition, int writePosition, LoadedRecordNotice* told = nullptr);

// The months ("01".."12") of the register rows posted or taken out by this
// process since the last ForgetPostedVatMonths, each once: a registration,
// a cancellation or a deletion forgets them before its group and asks
// SettledMonthNotice after its commit. A row taken out is noted by
// NotePostedVatMonth (its month field).
void ForgetPostedVatMonths();
QStringList PostedVatMonths();
void NotePostedVatMonth(const std::string& month);

// What put rows into a settled month or took them out of it, for the words
// of SettledMonthNotice.
enum class SettledMonthChange {
    Registration,  // "... ripeterla per comprendere questa registrazione."
    Cancellation,  // a document cancelled: "... per escludere le righe del documento annullato."
    Deletion,      // a registration deleted: "... per escludere la registrazione eliminata."
};

// After a registration's commit, with no lock held: when a final settlement
// has been recorded for a month of `months` (or a later one), the words to
// tell its operator: "La liquidazione definitiva di dicembre è già stata
// registrata: ripeterla per comprendere questa registrazione." (the first
// such month), told alike, in its own words, after a cancellation or a
// deletion that took rows out of it. Empty otherwise, or when `pr` cannot
// be read.
QString SettledMonthNotice(const QStringList& months, SettledMonthChange change = SettledMonthChange::Registration);
