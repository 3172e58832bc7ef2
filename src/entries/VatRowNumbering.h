#pragma once
// Shared steps of the registrations that write rows of the VAT registers
// under numbers of counter "iv": the registration lock, the lookups that must
// succeed before anything is written, and the inserts that move on to the
// next number when a key is taken.
//
// Every writer here runs inside an atomic group that includes `pr`, so a
// counter advanced for a row that is then rolled back is rolled back too.
#include "archive/Archives.h"
#include "archive/Counters.h"
#include "common/RunState.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

// The counter locks of one registration, taken in the order given (always
// "iv" first) before the group begins and released when the object dies.
class RegistrationLocks {
public:
    RegistrationLocks() = default;
    ~RegistrationLocks();
    RegistrationLocks(const RegistrationLocks&) = delete;
    RegistrationLocks& operator=(const RegistrationLocks&) = delete;

    // Waits for the lock of `counter` (only while another process holds it);
    // a failure is reported at `position` and answers false.
    bool Take(const QString& counter, int position);
    void ReleaseAll();

private:
    QStringList m_held;
};

// The account named `name` (key 1 of `pc`): true with its code and record.
// A miss leaves ArchiveStatus with the status and reports nothing.
bool LookUpAccountByName(const QString& name, std::string& code, AccountRecord& account);

// The VAT code exactly as typed (key 1 of `civa`): true with its record.
bool FindVatCode(const QString& code, VatCodeRecord& vat);

// The rate of a VAT code as the registers store it: " 22", " 4", " 0".
QString VatRateText(double rate);

// True when `key` is a value of key `keyNumber` of the open archive.
template <class R>
bool KeyTaken(VmxHandle handle, int keyNumber, const std::string& key)
{
    std::string k = key, k2, pk;
    R record;
    return VmxGet(handle, keyNumber, VmxOp::Find, k, k2, pk, record) == VmxStat::Ok;
}

// Advances counter `counter` (inside the caller's group) and inserts `record`
// under the new value written as number text; a key already taken moves on to
// the following value. True with the number used; false with ArchiveStatus
// holding the failure (a counter failure is reported by the counter routine,
// an insert failure at `insertPosition` with the archive's number).
template <class R>
bool InsertUnderNextNumber(VmxHandle handle, const QString& counter, int readPosition, int writePosition,
                           int insertPosition, const R& record, std::int32_t& number);

// Every row of a register whose registration id (key `idKey`) is `id`,
// with its primary key; read only.
template <class R>
std::vector<std::pair<std::string, R>> RowsOfRegistration(VmxHandle handle, int idKey, const std::string& id);

// Deletes every row of registration `id` from an open register (inside the
// caller's group). False with ArchiveStatus on a failure (not reported).
template <class R>
bool DeleteRowsOfRegistration(VmxHandle handle, int idKey, const std::string& id, int& deleted);

// --- implementation of the templates -----------------------------------------

inline const std::string& RegistrationIdOf(const PurchaseVatRecord& r) { return r.RegistrationId; }
inline const std::string& RegistrationIdOf(const SalesVatRecord& r) { return r.RegistrationId; }
inline const std::string& RegistrationIdOf(const TakingsVatRecord& r) { return r.RegistrationId; }
inline const std::string& RegistrationIdOf(const EntryRowRecord& r) { return r.RegistrationId; }

bool AdvanceCounterForRow(const QString& counter, int readPosition, int writePosition, std::int32_t& value);
void ReportInsertFailure(int archiveNumber, int position);

template <class R>
bool InsertUnderNextNumber(VmxHandle handle, const QString& counter, int readPosition, int writePosition,
                           int insertPosition, const R& record, std::int32_t& number)
{
    for (;;) {
        if (!AdvanceCounterForRow(counter, readPosition, writePosition, number)) return false;
        ArchiveStatus = VmxPut(handle, NumberTextKey(number).toStdString(), record, VmxMode::Insert);
        if (ArchiveStatus == VmxStat::DuplicateKey) continue;
        if (ArchiveStatus != VmxStat::Ok) {
            ReportInsertFailure(R::kArchiveNumber, insertPosition);
            return false;
        }
        return true;
    }
}

template <class R>
std::vector<std::pair<std::string, R>> RowsOfRegistration(VmxHandle handle, int idKey, const std::string& id)
{
    std::vector<std::pair<std::string, R>> rows;
    std::string key = id, key2, pk;
    R record;
    int status = VmxGet(handle, idKey, VmxOp::Find, key, key2, pk, record);
    while (status == VmxStat::Ok && RegistrationIdOf(record) == id) {
        rows.emplace_back(pk, record);
        key.clear();
        status = VmxGet(handle, idKey, VmxOp::Next, key, key2, pk, record);
    }
    return rows;
}

template <class R>
bool DeleteRowsOfRegistration(VmxHandle handle, int idKey, const std::string& id, int& deleted)
{
    deleted = 0;
    for (const auto& row : RowsOfRegistration<R>(handle, idKey, id)) {
        ArchiveStatus = VmxDelete(handle, row.first);
        if (ArchiveStatus != VmxStat::Ok) return false;
        ++deleted;
    }
    return true;
}
