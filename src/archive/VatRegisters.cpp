/*
 * Reads the VAT registers by walking one of their keys: Find places the handle on the first
 * matching row, Next moves on, and the walk stops when the compared field changes or the engine
 * answers anything but Ok. NotFound is the normal end and is turned into status Ok, while other
 * statuses are passed back with the rows gathered so far. Rows are returned with their primary
 * key, which is what deletion by registration works from.
 */
#include "archive/VatRegisters.h"

#include "archive/VatRegisterPosting.h"

#include "isam/vmx_record.h"

namespace {

// Left without a body on purpose of type checking: a record type with no specialization below
// fails to compile instead of walking the wrong key. The number returned must stay the key of
// RegistrationId in that register's layout.
template <class R>
constexpr int RegistrationIdKey();
template <>
constexpr int RegistrationIdKey<SalesVatRecord>() { return 14; }
template <>
constexpr int RegistrationIdKey<PurchaseVatRecord>() { return 15; }
template <>
constexpr int RegistrationIdKey<TakingsVatRecord>() { return 10; }

// Rows of key 2 (the invoice number or the protocol) equal to `number`: is
// one of them of a registration other than `exceptId`?
template <class R, class Number>
VatNumberTaken NumberTaken(VmxHandle handle, const std::string& number, const std::string& exceptId, Number field)
{
    VatNumberTaken answer;
    std::string key = number, key2, pk;
    R row;
    VmxStatus s = VmxGet(handle, 2, VmxOp::Find, key, key2, pk, row);
    // Next runs on into the following number, so the field itself is compared. With `exceptId`
    // "00000057" and three rows of one number under the ids 57, 57 and 81, the first two are
    // passed over and the third answers taken.
    while (s == VmxStat::Ok && row.*field == number) {
        if (exceptId.empty() || row.RegistrationId != exceptId) {
            answer.taken = true;
            return answer;
        }
        key = number;
        s = VmxGet(handle, 2, VmxOp::Next, key, key2, pk, row);
    }
    // `taken` is still false here even after a failure, so a caller must look at `status` before
    // relying on it.
    if (s != VmxStat::Ok && s != VmxStat::NotFound) answer.status = s;
    return answer;
}

}  // namespace

template <class R>
VatRegisterRows<R> VatRowsOfRegistration(VmxHandle handle, const std::string& registrationId)
{
    VatRegisterRows<R> out;
    constexpr int idKey = RegistrationIdKey<R>();
    std::string key = registrationId, key2, pk;
    R record;
    VmxStatus s = VmxGet(handle, idKey, VmxOp::Find, key, key2, pk, record);
    // The id is compared on each row because Next does not stop at the end of a registration.
    while (s == VmxStat::Ok && record.RegistrationId == registrationId) {
        out.rows.push_back({pk, record});
        s = VmxGet(handle, idKey, VmxOp::Next, key, key2, pk, record);
    }
    if (s != VmxStat::Ok && s != VmxStat::NotFound) out.status = s;
    return out;
}

template <class R>
VatRegisterRows<R> VatRowsInNumberOrder(VmxHandle handle)
{
    VatRegisterRows<R> out;
    if (!handle) {
        out.status = VmxStat::BadHandle;
        return out;
    }
    // Puts the handle before the first entry of key 2; without it, Next would go on from wherever
    // an earlier read left that handle.
    VmxBOF(handle, 2);
    std::string key, key2, pk;
    R record;
    VmxStatus s = VmxGet(handle, 2, VmxOp::Next, key, key2, pk, record);
    while (s == VmxStat::Ok) {
        out.rows.push_back({pk, record});
        s = VmxGet(handle, 2, VmxOp::Next, key, key2, pk, record);
    }
    // The loop ends only on a status other than Ok, so NotFound, the end of the register, is the
    // one left to exclude.
    if (s != VmxStat::NotFound) out.status = s;
    return out;
}

template <class R>
VatRegisterRead<R> VatRowByKey(VmxHandle handle, const std::string& key)
{
    VatRegisterRead<R> out;
    std::string k = key, k2, pk;
    R record;
    // Key 0 is the primary key; the other reads here go through secondary keys.
    const VmxStatus s = VmxGet(handle, 0, VmxOp::Find, k, k2, pk, record);
    if (s == VmxStat::Ok) out.row = std::move(record);
    else if (s != VmxStat::NotFound) out.status = s;
    return out;
}

template <class R>
VmxStatus DeleteVatRowsOfRegistration(VmxHandle handle, const std::string& registrationId)
{
    const VatRegisterRows<R> found = VatRowsOfRegistration<R>(handle, registrationId);
    // The rows were gathered before the first deletion, so no walk over the id key is under way
    // while its entries disappear.
    for (const auto& row : found.rows) {
        // A settled month a row leaves is told as one it enters.
        NotePostedVatMonth(row.record.Month);
        const VmxStatus s = VmxDelete(handle, row.key);
        // Rows deleted before this one are not put back here; that is left to the rollback of the
        // caller's group.
        if (s != VmxStat::Ok) return s;
    }
    return VmxStat::Ok;
}

VatNumberTaken SalesVatNumberTaken(VmxHandle iv, const std::string& numberKey, const std::string& exceptId)
{
    // The member pointer must name the field that key 2 indexes, since NumberTaken uses it to see
    // where the rows of one number end.
    return NumberTaken<SalesVatRecord>(iv, numberKey, exceptId, &SalesVatRecord::InvoiceNumber);
}

VatNumberTaken PurchaseVatProtocolTaken(VmxHandle ia, const std::string& protocolKey, const std::string& exceptId)
{
    return NumberTaken<PurchaseVatRecord>(ia, protocolKey, exceptId, &PurchaseVatRecord::Protocol);
}

// The template bodies are visible only here, so other sources link against these instances, and a
// new pairing of function and record type needs its own line. VatRowsInNumberOrder has none for
// takings, whose key 2 is the registration date and not a number.
template VatRegisterRows<SalesVatRecord> VatRowsOfRegistration<SalesVatRecord>(VmxHandle, const std::string&);
template VatRegisterRows<PurchaseVatRecord> VatRowsOfRegistration<PurchaseVatRecord>(VmxHandle, const std::string&);
template VatRegisterRows<TakingsVatRecord> VatRowsOfRegistration<TakingsVatRecord>(VmxHandle, const std::string&);
template VatRegisterRows<SalesVatRecord> VatRowsInNumberOrder<SalesVatRecord>(VmxHandle);
template VatRegisterRows<PurchaseVatRecord> VatRowsInNumberOrder<PurchaseVatRecord>(VmxHandle);
template VatRegisterRead<SalesVatRecord> VatRowByKey<SalesVatRecord>(VmxHandle, const std::string&);
template VatRegisterRead<PurchaseVatRecord> VatRowByKey<PurchaseVatRecord>(VmxHandle, const std::string&);
template VatRegisterRead<TakingsVatRecord> VatRowByKey<TakingsVatRecord>(VmxHandle, const std::string&);
template VmxStatus DeleteVatRowsOfRegistration<SalesVatRecord>(VmxHandle, const std::string&);
template VmxStatus DeleteVatRowsOfRegistration<PurchaseVatRecord>(VmxHandle, const std::string&);
template VmxStatus DeleteVatRowsOfRegistration<TakingsVatRecord>(VmxHandle, const std::string&);
