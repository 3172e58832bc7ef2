/*
 * Registers a company by filling a free entry that already exists in the registry, rather than
 * adding one. RegisterNewCompany holds the registry lock while it checks the name, walks the
 * registry for a free code, lets the caller claim that code and rewrites the entry. ArchiveStatus
 * carries the result between these steps, so a walk's ending must be examined before another
 * engine call replaces it.
 */
#include "admin/NewCompany.h"

#include "admin/ArchiveSet.h"
#include "admin/WindowParts.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "archive/LockSet.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"

#include <QApplication>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace {

constexpr int kRegistryWritePosition = 654;


// One walk of the registry in code order; `accept` decides on an entry.
template <class Accept>
QString WalkRegistry(int& count, Accept accept)
{
    // Starts before the first entry, so the first Next reads it.
    ArchiveStatus = VmxBOF(HandleDataz, 0);
    if (ArchiveStatus != VmxStat::Ok) return QString();
    for (;;) {
        std::string key, key2, code;
        CompanyRecord entry;
        ArchiveStatus = VmxGet(HandleDataz, 0, VmxOp::Next, key, key2, code, entry);
        // An empty answer means either that the entries ran out or that a read failed;
        // ArchiveStatus tells the two apart.
        if (ArchiveStatus != VmxStat::Ok) return QString();
        // Counted before the test, so the accepted entry is included: a match on the fifth entry
        // gives 5.
        ++count;
        if (accept(entry)) return QString::fromStdString(code);
    }
}

}  // namespace

QString FindFreeCompanyCode(int& count)
{
    count = 0;
    // A code never given out...
    QString code = WalkRegistry(count, [](const CompanyRecord& e) { return e.Name.empty() && e.EverUsed == 0; });
    // A real read failure ends the search here with its status intact for the caller. NotFound
    // only means that no unused code is left, and leads on to the freed ones.
    if (!code.isEmpty() || (ArchiveStatus != VmxStat::Ok && ArchiveStatus != VmxStat::NotFound))
        return code;
    // ...else one given out once and freed.
    code = WalkRegistry(count, [](const CompanyRecord& e) { return e.Name.empty(); });
    return code;
}

bool WithRegistryLock(int position, const std::function<void()>& body)
{
    LockSet locks;
    locks.add(HandleDataz, LockRank::Alone, CompanyRegistryLockKey);
    ArchiveStatus = locks.take();
    ReportArchiveError(ArchiveOp::Write, CompanyRecord::kArchiveNumber, position);
    // ArchiveStatus then still holds the lock's failure.
    if (ArchiveStatus != VmxStat::Ok) return false;
    body();
    locks.release();  // keeps ArchiveStatus
    return true;
}

bool CompanyNameRegistered(const QString& name)
{
    std::string key = Std(name), key2, primaryKey;
    CompanyRecord found;
    // Index 1 is searched by name, while the walks follow index 0 in code order.
    return VmxGet(HandleDataz, 1, VmxOp::Find, key, key2, primaryKey, found) == VmxStat::Ok;
}

bool RewriteCompanyEntry(const QString& code, CompanyRecord& entry, const QString& name, const QString& address,
                         const QString& city, const QString& vatNumber, int position)
{
    // Only these four fields change, in the caller's own record and even if the write then fails.
    // The flags and the rest are written as passed in, so a caller renaming a company must hand
    // over the entry as read.
    entry.Name = Std(name);
    entry.Address = Std(address);
    entry.City = Std(city);
    entry.VatNumber = Std(vatNumber);
    WriteBufferDataz = entry;
    ArchiveStatus = VmxPut(HandleDataz, Std(code), WriteBufferDataz, VmxMode::Replace);
    ReportArchiveError(ArchiveOp::Write, CompanyRecord::kArchiveNumber, position);
    return ArchiveStatus == VmxStat::Ok;
}

CompanyRegistration RegisterNewCompany(const QString& name, const QString& address, const QString& city,
                                       const QString& vatNumber, QString& code,
                                       const std::function<bool(const QString& code)>& claim)
{
    code.clear();
    CompanyRegistration outcome = CompanyRegistration::Registered;
    const bool locked = WithRegistryLock(kRegistryWritePosition, [&] {
        if (CompanyNameRegistered(name)) {
            outcome = CompanyRegistration::NameTaken;
            return;
        }
        int count = 0;
        const QString freeCode = FindFreeCompanyCode(count);
        // Tested before the empty code, because a failed walk also returns an empty code and would
        // otherwise be taken for a full registry.
        if (ArchiveStatus != VmxStat::Ok && ArchiveStatus != VmxStat::NotFound) {
            ReportArchiveError(ArchiveOp::Read, CompanyRecord::kArchiveNumber, kRegistryWritePosition);
            outcome = CompanyRegistration::Failed;
        } else if (freeCode.isEmpty() || count == CompanyRegistryLimit) {
            outcome = CompanyRegistration::RegistryFull;
        } else if (claim && !claim(freeCode)) {
            // The claim comes before the write, so a refusal leaves the entry free and needs no
            // undoing.
            outcome = CompanyRegistration::Refused;
        } else {
            CompanyRecord entry;
            // Starting from a blank record drops whatever a freed entry still held. With EverUsed
            // at 1, the first walk passes over this code once it is freed, so codes never given
            // out go first.
            entry.EverUsed = 1;
            entry.InUse = 1;
            if (RewriteCompanyEntry(freeCode, entry, name, address, city, vatNumber, kRegistryWritePosition))
                code = freeCode;
            else
                outcome = CompanyRegistration::Failed;
        }
    });
    // Without the lock the body never ran and `outcome` still reads Registered, hence the
    // override.
    return locked ? outcome : CompanyRegistration::Failed;
}
