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
                                  const QString& city, const QString& vatNumber, const ChangedElsewhereQuestion& ask,
                                  CompanyRecord* kept)
{
    using C = CompanyRecord;
    LoadedRecordRules<C> rules;
    rules.name(&C::Name, QStringLiteral("Ragione sociale"))
        .name(&C::Address, QStringLiteral("Indirizzo"))
        .name(&C::City, QStringLiteral("Città"))
        .name(&C::VatNumber, QStringLiteral("Partita iva"));
    // The street and the city make one address: one changed here and the
    // other elsewhere would store an address nobody typed.
    rules.group(&C::Address, &C::City);
    LoadedRecordSave<C> save(loaded, rules, ask);
    bool nameTaken = false;
    // The name as it will be stored, under the registry lock.
    save.check = [&](const C& merged) -> std::optional<QString> {
        const QString mergedName = QString::fromStdString(merged.Name);
        nameTaken = mergedName != QString::fromStdString(loaded.Name) && CompanyNameRegistered(mergedName);
        if (nameTaken) return QStringLiteral("Ragione sociale già registrata");
        return std::nullopt;
    };
    // Only what the window changed goes over the entry as stored now: its
    // flags, its password and what another workstation saved meanwhile stay.
    CompanyRecord window = loaded;
    window.Name = Std(name);
    window.Address = Std(address);
    window.City = Std(city);
    window.VatNumber = Std(vatNumber);
    const LoadedRecordPlace place{HandleDataz, Std(CompanyCode), CompanyRecord::kArchiveNumber,
                                  kCompanyDataWritePosition, kCompanyDataReadPosition,
                                  QStringLiteral("l'azienda «") + QString::fromStdString(loaded.Name) +
                                      QStringLiteral("»")};
    save.setRecordName(place.record);
    CompanyRecord mine = window;
    const LoadedRewrite outcome = save.run(
        [&] {
            LoadedRewrite attempt = LoadedRewrite::Failed;
            mine = window;
            if (!WithRegistryLock(kCompanyDataWritePosition, [&] { attempt = save.rewrite(place, mine); }))
                return LoadedRewrite::Failed;
            return attempt;
        },
        &mine);
    switch (outcome) {
    case LoadedRewrite::Written:
        WriteBufferDataz = mine;
        ReadBufferDataz = mine;
        return CompanyDataChange::Saved;
    case LoadedRewrite::Kept:
        if (kept) *kept = mine;
        return CompanyDataChange::Kept;
    case LoadedRewrite::Refused:
        return nameTaken ? CompanyDataChange::NameTaken : CompanyDataChange::Failed;
    default:
        return CompanyDataChange::Failed;
    }
}
