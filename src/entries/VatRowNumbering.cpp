/*
 * Keeps a registration's counter locks together until they are released or their holder is
 * destroyed, and wraps its lookups and counter steps, most answering a failure with false.
 */
#include "entries/VatRowNumbering.h"

#include "archive/Counters.h"
#include "archive/ErrorReport.h"
#include "common/VbFunctions.h"

RegistrationLocks::~RegistrationLocks() { ReleaseAll(); }

bool RegistrationLocks::Take(const QString& counter, int position)
{
    if (LockCounter(counter, position) != VmxStat::Ok) return false;
    // Recorded only once locked, so ReleaseAll never unlocks a counter this object failed to get.
    m_held.append(counter);
    return true;
}

void RegistrationLocks::ReleaseAll()
{
    // Unlocking may change the global status; restoring it lets the caller still read the error
    // that ended the registration.
    const int status = ArchiveStatus;
    while (!m_held.isEmpty()) UnlockCounter(m_held.takeLast());
    ArchiveStatus = status;
}

bool LookUpAccountByName(const QString& name, std::string& code, AccountRecord& account)
{
    std::string key = name.toStdString(), key2;
    code.clear();
    ArchiveStatus = VmxGet(HandlePc, 1, VmxOp::Find, key, key2, code, account);
    if (ArchiveStatus != VmxStat::Ok) code.clear();
    return ArchiveStatus == VmxStat::Ok;
}

bool FindVatCode(const QString& code, VatCodeRecord& vat)
{
    // An empty code counts as not found without a read.
    if (code.isEmpty()) return false;
    std::string key = code.toStdString(), key2, pk;
    const int status = VmxGet(HandleCiva, 1, VmxOp::Find, key, key2, pk, vat);
    return status == VmxStat::Ok;
}

QString VatRateText(double rate) { return Str(rate); }

bool AdvanceCounterForRow(const QString& counter, int readPosition, int writePosition, std::int32_t& value)
{
    return AdvanceCounter(counter, readPosition, writePosition, true, value);
}

void ReportInsertFailure(int archiveNumber, int position)
{
    ReportArchiveError(ArchiveOp::Write, archiveNumber, position);
}
