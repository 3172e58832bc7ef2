#pragma once
// Typed reads of the VAT registers: "iv" (sales), "ia" (purchases) and "ic"
// (takings) of the company and year. Each read works on a register handle
// the caller opened (inside its registration's group, or for a look of its
// own), opens and closes nothing, leaves the shared buffers and
// ArchiveStatus alone, and answers a value with the engine's status. A key
// that is not there is an answer (status Ok), not a failure.
#include "archive/PurchaseVatRecord.h"
#include "archive/SalesVatRecord.h"
#include "archive/TakingsVatRecord.h"
#include "isam/vmx.h"

#include <optional>
#include <string>
#include <vector>

// A register row with the primary key it is stored under.
template <class R>
struct VatRegisterRow {
    std::string key;
    R record;
};

// The rows a read found, and the status that ended it: Ok, or the failure
// that cut the walk short (the rows found before it are kept).
template <class R>
struct VatRegisterRows {
    std::vector<VatRegisterRow<R>> rows;
    VmxStatus status = VmxStat::Ok;
};

// One row, or nothing, with the status.
template <class R>
struct VatRegisterRead {
    std::optional<R> row;
    VmxStatus status = VmxStat::Ok;
};

// Whether a number is taken, with the status (on a failure: not taken).
struct VatNumberTaken {
    bool taken = false;
    VmxStatus status = VmxStat::Ok;
};

// The rows of one registration id, in the order of the id's key ("iv" key
// 14, "ia" key 15, "ic" key 10). R is SalesVatRecord, PurchaseVatRecord or
// TakingsVatRecord.
template <class R>
VatRegisterRows<R> VatRowsOfRegistration(VmxHandle handle, const std::string& registrationId);

// Every row of the register in the order of key 2 (the invoice number or
// the protocol), from the first; rows of one number come in the engine's
// order. A failure ends the walk: the rows read before it are kept and the
// status is answered. R is SalesVatRecord or PurchaseVatRecord.
template <class R>
VatRegisterRows<R> VatRowsInNumberOrder(VmxHandle handle);

// The row stored under a primary key.
template <class R>
VatRegisterRead<R> VatRowByKey(VmxHandle handle, const std::string& key);

// Whether the sales register holds the invoice number (five digits, key 2)
// in a registration other than `exceptId` (any registration when empty).
VatNumberTaken SalesVatNumberTaken(VmxHandle iv, const std::string& numberKey, const std::string& exceptId = {});

// Whether the purchase register holds the protocol (five digits, key 2) in a
// registration other than `exceptId` (any registration when empty).
VatNumberTaken PurchaseVatProtocolTaken(VmxHandle ia, const std::string& protocolKey,
                                        const std::string& exceptId = {});

// Inside the caller's group: deletes every row of a registration. The first
// failed deletion ends it and is answered (not reported).
template <class R>
VmxStatus DeleteVatRowsOfRegistration(VmxHandle handle, const std::string& registrationId);
