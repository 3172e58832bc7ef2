#pragma once
// Reads shared by the registrations of the VAT registers that the entry
// write helper (EntryWrite.h) does not offer: whether a number is taken in a
// register, the rows of one registration, and their deletion inside a
// registration's group.
#include "archive/Archives.h"
#include "common/RunState.h"

#include <string>
#include <utility>
#include <vector>

inline const std::string& RegistrationIdOf(const PurchaseVatRecord& r) { return r.RegistrationId; }
inline const std::string& RegistrationIdOf(const SalesVatRecord& r) { return r.RegistrationId; }
inline const std::string& RegistrationIdOf(const TakingsVatRecord& r) { return r.RegistrationId; }
inline const std::string& RegistrationIdOf(const EntryRowRecord& r) { return r.RegistrationId; }

// True when `key` is a value of key `keyNumber` of the open archive.
template <class R>
bool KeyTaken(VmxHandle handle, int keyNumber, const std::string& key)
{
    std::string k = key, k2, pk;
    R record;
    return VmxGet(handle, keyNumber, VmxOp::Find, k, k2, pk, record) == VmxStat::Ok;
}

// Every row of a register whose registration id (key `idKey`) is `id`,
// with its primary key, in the order of that key; read only.
template <class R>
std::vector<std::pair<std::string, R>> RowsOfRegistration(VmxHandle handle, int idKey, const std::string& id)
{
    std::vector<std::pair<std::string, R>> rows;
    std::string key = id, key2, pk;
    R record;
    int status = VmxGet(handle, idKey, VmxOp::Find, key, key2, pk, record);
    while (status == VmxStat::Ok && RegistrationIdOf(record) == id) {
        rows.emplace_back(pk, record);
        status = VmxGet(handle, idKey, VmxOp::Next, key, key2, pk, record);
    }
    return rows;
}

// Deletes every row of registration `id` from an open register (inside the
// caller's group). False with ArchiveStatus on a failure (not reported).
template <class R>
bool DeleteRowsOfRegistration(VmxHandle handle, int idKey, const std::string& id)
{
    for (const auto& row : RowsOfRegistration<R>(handle, idKey, id)) {
        ArchiveStatus = VmxDelete(handle, row.first);
        if (ArchiveStatus != VmxStat::Ok) return false;
    }
    return true;
}
