#pragma once
// Counters and numbering. Every new number is taken from a named counter of
// `pr` (company and year): the counter is locked, read, advanced by one,
// written back and flushed, then unlocked. A number once written back is
// never given back.
//
// A failed lock (other than a lock held by another process, which is waited
// for), a failed read or a failed write of a counter is reported and ends the
// numbering without writing anything: a counter is never written from a value
// it was not read with.
//
// Outside an atomic group each advance of a counter is a small group of its
// own, so that its read and write cannot interleave with another
// workstation's. Inside a registration's group the counter is advanced in
// that group; such a registration takes its counter locks before it begins
// the group (a lock waited for inside a group would keep other workstations
// from advancing their counters).
#include "isam/vmx.h"
#include "isam/vmx_record.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include "archive/LockSet.h"

#include <string>

// Shared keys of the document and stock movement routines.
extern QString WorkKey;          // ReadDocument's key; WriteStockMovement's new number
extern QString WorkKey2;         // RereadDocument's primary key
extern int DocumentKeyField;     // key number for ReadDocument
extern int DocumentReadStatus;   // status of the last ReadDocument (0 = found)

// Keys made from a counter value.
QString EightDigitKey(std::int64_t value);   // "00000152"
QString FiveDigitKey(std::int64_t value);    // "00152"
QString NumberTextKey(std::int64_t value);   // " 152" (number text)

// Adds the lock on the counter to `into` (the operation's one set) and takes
// it, waiting as LockSet::take waits. Any other answer is reported as
// "lettura dati" of "progressivi" at `position` and returned. The lock goes
// with the set.
int LockCounter(LockSet& into, const QString& name, int position);

// Reads the counter into ReadBufferPr, adds one, copies the value into
// WriteBufferPr and writes it back (mode 0), flushing `pr` when asked.
// True with the new value in `value`; on failure (reported at readPosition
// or writePosition) nothing is written and ArchiveStatus holds the status.
// The caller holds the counter's lock where the protocol asks for one.
bool AdvanceCounter(const QString& name, int readPosition, int writePosition, bool flush,
                    std::int32_t& value);

// Lock, advance, flush, unlock: the whole protocol for one number.
bool TakeCounterNumber(const QString& name, int readPosition, int writePosition, std::int32_t& value);

// An article code without blanks at either end, as stock movements store it.
std::string TrimmedArticleCode(const std::string& code);

// Stores WriteBufferMm in `mm` under the next number of counter "mm"
// (taking the following numbers while the key is taken), with the article
// code trimmed. WorkKey receives the number (empty when none could be
// taken); ArchiveStatus the status of the add. Opens and closes `mm`.
void WriteStockMovement();

// Called right after an add of the archive's write buffer answered 2 (key
// taken): stores the record under the next free number of its counter.
// The archive and `pr` are open; ArchiveStatus ends with the final add's
// status (not reported: the caller reports it).
void InsertTtWithNextNumber();
void InsertIaWithNextNumber();
void InsertIcWithNextNumber();
void InsertIvWithNextNumber();
void InsertSfWithNextNumber();
void InsertSdWithNextNumber();

// Adds WriteBufferXx under `documentKey` (opens and closes `xx`); a taken
// key is reported like any failure.
void WriteDocument(const QString& documentKey);
// Finds WorkKey by key DocumentKeyField into ReadBufferXx; the status goes to
// DocumentReadStatus and is not reported (opens and closes `xx`).
void ReadDocument();
// Reads the document WorkKey2 from the open `xx` into ReadBufferXx.
void RereadDocument();

// Inside a group (the caller holds the counter's lock): `insert` stores a
// record under a number of `counter`, the next value of the counter (the
// first try under `first` instead, when given), and is called again with
// the following values while it answers that the key is taken. The final
// insert is reported as "registrazione dati" of archive `archiveNumber` at
// `insertPosition`. False on failure, with ArchiveStatus set (a failed
// advance of the counter is reported at its positions).
bool InsertUnderNextNumber(const QString& counter, int readPosition, int writePosition, int archiveNumber,
                           int insertPosition, const std::function<VmxStatus(std::int32_t number)>& insert,
                           std::optional<std::int32_t> first = std::nullopt);

// The same for `record` stored in the open archive under the number text
// (leading blank) of the number.
template <class R>
bool InsertUnderCounter(VmxHandle handle, const R& record, const QString& counter, int readPosition,
                        int writePosition, int archiveNumber, int insertPosition,
                        std::optional<std::int32_t> first = std::nullopt)
{
    return InsertUnderNextNumber(
        counter, readPosition, writePosition, archiveNumber, insertPosition,
        [&](std::int32_t number) {
            return VmxPut(handle, NumberTextKey(number).toStdString(), record, VmxMode::Insert);
        },
        first);
}
