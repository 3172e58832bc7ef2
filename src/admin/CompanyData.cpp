#include "admin/CompanyData.h"

#include "admin/NewCompany.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"


namespace {

constexpr int kReadPosition = 446;
constexpr int kWritePosition = 445;

std::string Std(const QString& text) { return text.toStdString(); }

}  // namespace

CompanyDataChange SaveCompanyData(const QString& loadedName, const QString& name, const QString& address,
                                  const QString& city, const QString& vatNumber)
{
    CompanyDataChange outcome = CompanyDataChange::Saved;
    const bool locked = WithRegistryLock(kWritePosition, [&] {
        const bool taken = CompanyNameRegistered(name);
        if (name != loadedName && taken) {
            outcome = CompanyDataChange::NameTaken;
            return;
        }
        // The flags and the password as stored now.
        std::string codeKey = Std(CompanyCode), codeKey2, codePrimary;
        CompanyRecord entry;
        ArchiveStatus = VmxGet(HandleDataz, 0, VmxOp::Find, codeKey, codeKey2, codePrimary, entry);
        ReportArchiveError(ArchiveOp::Read, CompanyRecord::kArchiveNumber, kReadPosition);
        if (ArchiveStatus != VmxStat::Ok)
            outcome = CompanyDataChange::Failed;
        else if (RewriteCompanyEntry(CompanyCode, entry, name, address, city, vatNumber, kWritePosition))
            ReadBufferDataz = entry;
        else
            outcome = CompanyDataChange::Failed;
    });
    return locked ? outcome : CompanyDataChange::Failed;
}
