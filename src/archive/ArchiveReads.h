#pragma once
// Typed reads of the archives that several folders share: the chart of
// accounts `pc`, the VAT table `civa`, the articles `ma`, the payment
// conditions `cpag`, the parameters `param`, the counters `pr` and the bank
// accounts `cc`.
//
// Every call reads on the handle the caller passes (`pc` and `pr` are open
// from the company choice on, `civa` for the whole run; `ma`, `cpag` and
// `param` as the caller opens them) into a record of its own, and answers
// an ArchiveRead: the record or nothing, its primary key and the engine's
// status. A call opens and closes nothing, reports nothing, and leaves the
// shared read and write buffers and ArchiveStatus as they were: what a miss
// or a failure means is the caller's to say.
#include "archive/AccountRecord.h"
#include "archive/ArticleRecord.h"
#include "archive/BankAccountRecord.h"
#include "archive/CounterRecord.h"
#include "archive/ParameterRecord.h"
#include "archive/PaymentConditionRecord.h"
#include "archive/VatCodeRecord.h"
#include "isam/vmx.h"

#include <QString>
#include <optional>
#include <string>

template <class R>
struct ArchiveRead {
    std::optional<R> record;                // the record read; nothing on a miss or a failure
    std::string key;                        // its primary key (empty without a record)
    VmxStatus status = VmxStat::NotFound;   // the engine's status; VmxStat::Ok exactly when found
    bool found() const { return record.has_value(); }
};

// ---------------------------------------------------------------- accounts

// The account whose name is `name` (key 1 of `pc`). An empty name is not
// looked up (NotFound).
ArchiveRead<AccountRecord> AccountByName(VmxHandle pc, const QString& name);
// The account of the five-digit `code` (primary key). An empty code is not
// looked up (NotFound).
ArchiveRead<AccountRecord> AccountByCode(VmxHandle pc, const QString& code);

// ---------------------------------------------------------------- VAT codes

// The VAT code an operator typed (key 1 of `civa`), matched without regard
// to case: "e" finds the code "E". A code stored exactly as typed is
// preferred, so that a table holding both "e" and "E" gives each its own.
// The record carries the code as the table holds it, and that is the code
// the registrations store. An empty code is not looked up (NotFound).
ArchiveRead<VatCodeRecord> VatCodeByCode(VmxHandle civa, const QString& typed);

// The 25 slots of the VAT table, by primary key: slot 0 is "0", the others
// two digits ("01".."24").
inline constexpr int kVatSlotCount = 25;
QString VatSlotKey(int slot);
// The record of one slot (an empty slot is a record with an empty code).
ArchiveRead<VatCodeRecord> VatCodeBySlot(VmxHandle civa, int slot);

// ---------------------------------------------------------------- articles

// The indexes an article is found by.
enum class ArticleKey { Code = 0, SupplierCode = 2, Barcode = 3 };
// The article whose code, supplier code or barcode is `text` (key as given).
// An empty text is not looked up (NotFound).
ArchiveRead<ArticleRecord> ArticleByKey(VmxHandle ma, ArticleKey key, const QString& text);

// ---------------------------------------------------------------- payment conditions

// The payment condition whose description is exactly `description` (key 1
// of `cpag`; a description the index matches but spelled otherwise is
// NotFound). An empty description is not looked up (NotFound).
ArchiveRead<PaymentConditionRecord> PaymentConditionByDescription(VmxHandle cpag, const QString& description);

// ---------------------------------------------------------------- parameters

// The parameters of the installation: the single record "1" of `param`.
ArchiveRead<ParameterRecord> ParametersRecord(VmxHandle param);

// ---------------------------------------------------------------- counters

// The counter `name` of `pr` ("iv", "conto", "regia1"...), as stored; the
// read takes no lock and advances nothing (Counters.h numbers).
ArchiveRead<CounterRecord> CounterByName(VmxHandle pr, const QString& name);

// ---------------------------------------------------------------- bank accounts

// The bank account (or the cash account) of the five-digit `code` (primary
// key of `cc`). An empty code is not looked up (NotFound).
ArchiveRead<BankAccountRecord> BankAccountByCode(VmxHandle cc, const QString& code);
