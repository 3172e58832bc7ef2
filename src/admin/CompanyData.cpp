#include "admin/CompanyData.h"

#include "admin/NewCompany.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "archive/LoadedRecordRewrite.h"
#include "common/Messages.h"
#include "common/RunState.h"


namespace {

constexpr int kCompanyDataReadPosition = 446;
constexpr int kCompanyDataWritePosition = 445;


}  // namespace

CompanyDataChange SaveCompanyData(const CompanyRecord& loaded, const QString& name, const QString& address,
                                  const QString& city, const QString& vatNumber)
{
    CompanyDataChange outcome = CompanyDataChange::Saved;
    const bool locked = WithRegistryLock(kCompanyDataWritePosition, [&] {
        const bool taken = CompanyNameRegistered(name);
        if (name != QString::fromStdString(loaded.Name) && taken) {
            outcome = CompanyDataChange::NameTaken;
            return;
        }
        // Only what the window changed goes over the entry as stored now:
        // its flags, its password and what another workstation saved
        // meanwhile stay.
        CompanyRecord mine = loaded;
        mine.Name = Std(name);
        mine.Address = Std(address);
        mine.City = Std(city);
        mine.VatNumber = Std(vatNumber);
        const LoadedRecordPlace place{HandleDataz, Std(CompanyCode), CompanyRecord::kArchiveNumber,
                                      kCompanyDataWritePosition, kCompanyDataReadPosition,
                                      QStringLiteral("l'azienda «") + QString::fromStdString(loaded.Name) +
                                          QStringLiteral("»")};
        if (RewriteLoadedRecord(place, loaded, mine) == LoadedRewrite::Written) {
            WriteBufferDataz = mine;
            ReadBufferDataz = mine;
        } else {
            outcome = CompanyDataChange::Failed;
        }
    });
    return locked ? outcome : CompanyDataChange::Failed;
}
