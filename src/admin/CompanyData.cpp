#include "admin/CompanyData.h"

#include "admin/NewCompany.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"


namespace {

constexpr int kCompanyDataReadPosition = 446;
constexpr int kCompanyDataWritePosition = 445;


}  // namespace

CompanyDataChange SaveCompanyData(const QString& loadedName, const QString& name, const QString& address,
                                  const QString& city, const QString& vatNumber)
{
    CompanyDataChange outcome = CompanyDataChange::Saved;
    const bool locked = WithRegistryLock(kCompanyDataWritePosition, [&] {
        const bool taken = CompanyNameRegistered(name);
        if (name != loadedName && taken) {
            outcome = CompanyDataChange::NameTaken;
            return;
        }
        // The flags and the password as stored now.
        std::string codeKey = Std(CompanyCode), codeKey2, codePrimary;
        CompanyRecord entry;
        ArchiveStatus = VmxGet(HandleDataz, 0, VmxOp::Find, codeKey, codeKey2, codePrimary, entry);
        ReportArchiveError(ArchiveOp::Read, CompanyRecord::kArchiveNumber, kCompanyDataReadPosition);
        if (ArchiveStatus != VmxStat::Ok)
            outcome = CompanyDataChange::Failed;
        else if (RewriteCompanyEntry(CompanyCode, entry, name, address, city, vatNumber, kCompanyDataWritePosition))
            ReadBufferDataz = entry;
        else
            outcome = CompanyDataChange::Failed;
    });
    return locked ? outcome : CompanyDataChange::Failed;
}
