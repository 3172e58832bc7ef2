#include "assets/AssetSaves.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "archive/LoadedRecordRewrite.h"
#include "assets/FixedAssetArchive.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "common/ValueLimits.h"

namespace asset_saves {
namespace {

AssetSave Refuse(const QString& message, const QString& title = QString())
{
    AssetSave s;
    s.outcome = AssetSave::Outcome::Refused;
    s.message = message;
    s.title = title;
    s.beep = true;
    return s;
}

// The fields of the form in the record (the plan apart).
void FillRecord(const AssetForm& f, FixedAssetRecord& r)
{
    r.Description = f.description.trimmed().toStdString();
    r.Category = f.category.toStdString();
    r.AssetClass = f.assetClass.toStdString();
    r.PurchaseDate = f.purchaseDate.toStdString();
    r.DocumentRef = f.documentRef.toStdString();
    r.Notes = f.notes.toStdString();
    r.Amount = f.amount;
    r.AlreadyDepreciated = f.alreadyDepreciated;
    r.AmountToDepreciate = f.amountToDepreciate;
    r.RatePercent = f.rate;
    r.FirstYearHalved = f.firstYearHalved ? 1 : 0;
}

// The purchase date, as every save of the form stores it.
std::optional<AssetSave> PurchaseDateRefusal(const AssetForm& f)
{
    if (IsStorableDate(f.purchaseDate)) return std::nullopt;
    AssetSave s = Refuse(InvalidDateMessage(), QStringLiteral("Errore"));
    s.focusDate = true;
    return s;
}

std::optional<QString> FormValueRefusal(const AssetForm& f)
{
    const struct {
        double v;
        const char* what;
    } values[] = {{f.amount, "l'importo"},
                  {f.alreadyDepreciated, "l'importo già ammortizzato"},
                  {f.amountToDepreciate, "l'importo da ammortizzare"}};
    for (const auto& v : values)
        if (auto m = AmountRefusal(v.v, ValueRule{QString::fromUtf8(v.what), ValueSign::Any, kAmountLimit})) return m;
    return std::nullopt;
}

}  // namespace
}  // namespace asset_saves

using namespace asset_saves;

std::optional<QString> AssetRateRefusal(double rate)
{
    if (rate > 100) return QStringLiteral("La percentuale non può essere maggiore del 100%");
    if (!(rate >= 2)) return QStringLiteral("La percentuale non può essere minore del 2%");
    return std::nullopt;
}

bool AssetDescriptionTaken(const QString& description, const QString& ownNumber)
{
    const QString stored = description.trimmed();
    if (stored.isEmpty()) return false;
    OpenBa();
    const auto found = AssetByDescription(HandleBa, stored);
    CloseBa();
    return found.found() && QString::fromStdString(found.key) != ownNumber;
}

QString AssetDescriptionTakenMessage() { return QStringLiteral("Bene ammortizzabile già presente"); }

AssetSave RegisterAsset(const AssetForm& f)
{
    if (f.description.isEmpty()) return AssetSave{};
    if (auto refused = PurchaseDateRefusal(f)) return *refused;
    if (auto m = FormValueRefusal(f)) return Refuse(*m, ValueRefusalTitle());
    const Currency difference = Currency::FromDouble(f.amount) - Currency::FromDouble(f.alreadyDepreciated);
    if (difference < Currency()) return Refuse(QStringLiteral("Importo da ammortizzare negativo"));
    if (difference.IsZero()) return Refuse(QStringLiteral("Importo da ammortizzare uguale a zero"));
    if (f.amountToDepreciate == 0) return AssetSave{};
    if (auto m = AssetRateRefusal(f.rate)) return Refuse(*m);
    if (f.fullyDepreciated && f.rate != 100)
        return Refuse(QStringLiteral("E' stato selezionato già ammortizzato al 100%, ma la percentuale di "
                                     "ammortamento inserita non corrisponde"));
    if (f.fullyDepreciated && f.plan.size() > 1)
        return Refuse(QStringLiteral("E' stato selezionato già ammortizzato al 100%, ma c'è una incongruenza nei dati"));
    const Currency total = PlanTotal(f.plan);
    if (total.IsZero()) return Refuse(QStringLiteral("Nessuna rata pianificata"));
    if (Currency::FromDouble(f.amountToDepreciate) != total)
        return Refuse(QStringLiteral("Il totale delle quote annuali non è uguale all'importo da ammortizzare"),
                      QStringLiteral("Attenzione"));
    if (auto m = PlanLengthRefusal(f.plan)) return Refuse(*m);
    // The description field's check, made again whatever started the
    // registration (the values above need no archive and come first).
    if (AssetDescriptionTaken(f.description)) {
        AssetSave s = Refuse(AssetDescriptionTakenMessage());
        s.focusDescription = true;
        return s;
    }

    FixedAssetRecord r;
    FillRecord(f, r);
    PlanToRecord(f.plan, r, true);
    r.PlanRegistered.fill(0);
    if (f.fullyDepreciated) r.PlanRegistered[0] = 1;

    OpenBa();
    const AssetWrite w = RegisterNewAsset(HandleBa, r);
    CloseBa();
    if (w.refusal) return Refuse(*w.refusal, ValueRefusalTitle());
    AssetSave s;
    s.outcome = w.ok() ? AssetSave::Outcome::Stored : AssetSave::Outcome::Failed;
    s.assetNumber = w.assetNumber;
    return s;
}

AssetSave ChangeAsset(const AssetForm& f, const QString& loadedNumber, const FixedAssetRecord& loaded)
{
    const QString loadedDescription = QString::fromStdString(loaded.Description);
    if (f.description.isEmpty() || loadedNumber.isEmpty()) return AssetSave{};
    if (auto refused = PurchaseDateRefusal(f)) return *refused;
    if (auto m = FormValueRefusal(f)) return Refuse(*m, ValueRefusalTitle());
    const Currency difference = Currency::FromDouble(f.amount) - Currency::FromDouble(f.alreadyDepreciated);
    if (difference < Currency()) return Refuse(QStringLiteral("Importo da ammortizzare negativo"));
    if (difference.IsZero() || f.amountToDepreciate == 0)
        return Refuse(QStringLiteral("Importo da ammortizzare uguale a zero"));
    if (auto m = AssetRateRefusal(f.rate)) return Refuse(*m);

    if (f.description.toUpper() != loadedDescription.toUpper() && AssetDescriptionTaken(f.description, loadedNumber)) {
        AssetSave s = Refuse(QStringLiteral("Descrizione già registrata"), QStringLiteral("Errore"));
        s.focusDescription = true;
        return s;
    }
    if (PlanTotal(f.plan).IsZero()) return Refuse(QStringLiteral("Nessuna rata pianificata"));
    if (auto m = PlanLengthRefusal(f.plan)) return Refuse(*m);

    OpenBa();
    const auto stored = AssetByNumber(HandleBa, loadedNumber);
    if (stored.found() && stored.record->Disposed == 1) {
        CloseBa();
        return Refuse(QStringLiteral("Bene già dismesso"));
    }
    // Only what the window changed goes over the asset as stored now: the
    // years registered and the fields changed meanwhile elsewhere stay.
    FixedAssetRecord r = loaded;
    FillRecord(f, r);
    PlanToRecord(f.plan, r, true);
    for (int i = static_cast<int>(f.plan.size()); i < FixedAssetRecord::kPlanRows; ++i) r.PlanRegistered[size_t(i)] = 0;
    if (auto refusal = AssetRecordRefusal(r)) {
        CloseBa();
        return Refuse(*refusal, ValueRefusalTitle());
    }
    const LoadedRecordPlace place{HandleBa, loadedNumber.toStdString(), FixedAssetRecord::kArchiveNumber, 1153, 0,
                                  QStringLiteral("il bene ammortizzabile «") + loadedDescription +
                                      QStringLiteral("»")};
    const LoadedRewrite outcome = RewriteLoadedRecord(place, loaded, r);
    CloseBa();
    AssetSave s;
    s.outcome = outcome == LoadedRewrite::Written ? AssetSave::Outcome::Stored : AssetSave::Outcome::Failed;
    s.assetNumber = loadedNumber;
    return s;
}

AssetSave StoreManualPlan(const DepreciationPlan& plan, const QString& loadedNumber, const QString& loadedDescription)
{
    if (loadedNumber.isEmpty() || loadedDescription.isEmpty()) return AssetSave{};
    if (plan.empty()) return Refuse(QStringLiteral("Nessuna rata pianificata"));
    if (auto m = PlanLengthRefusal(plan)) return Refuse(*m);
    OpenBa();
    const auto stored = AssetByNumber(HandleBa, loadedNumber);
    if (!stored.found() || QString::fromStdString(stored.record->Description) != loadedDescription) {
        CloseBa();
        return Refuse(QStringLiteral("Il bene ammortizzabile non è più registrato"));
    }
    if (stored.record->Disposed == 1) {
        CloseBa();
        return Refuse(QStringLiteral("Bene già dismesso"));
    }
    const auto setPlan = [&](FixedAssetRecord& r) {
        r.ManualPlan = 1;
        PlanToRecord(plan, r, false);
    };
    FixedAssetRecord checked = *stored.record;
    setPlan(checked);
    if (auto refusal = AssetRecordRefusal(checked)) {
        CloseBa();
        return Refuse(*refusal, ValueRefusalTitle());
    }
    // The plan goes over the asset as stored at the write, under its lock.
    const LoadedRecordPlace place{HandleBa, loadedNumber.toStdString(), FixedAssetRecord::kArchiveNumber, 1159, 0,
                                  QStringLiteral("il bene ammortizzabile «") + loadedDescription +
                                      QStringLiteral("»")};
    const LoadedRewrite outcome = RewriteStoredRecord<FixedAssetRecord>(place, setPlan);
    CloseBa();
    AssetSave s;
    s.outcome = outcome == LoadedRewrite::Written ? AssetSave::Outcome::Stored : AssetSave::Outcome::Failed;
    s.assetNumber = loadedNumber;
    return s;
}

AssetSave DeleteAssetByDescription(const QString& description)
{
    if (description.isEmpty()) return AssetSave{};
    OpenBa();
    const auto found = AssetByDescription(HandleBa, description);
    AssetSave s;
    s.outcome = AssetSave::Outcome::Failed;
    if (!found.found()) {
        ArchiveStatus = found.status;
        ReportArchiveError(ArchiveOp::Delete, FixedAssetRecord::kArchiveNumber, 9221);
        CloseBa();
        return s;
    }
    const VmxStatus deleted = DeleteAsset(HandleBa, QString::fromStdString(found.key), 9221);
    CloseBa();
    if (deleted != VmxStat::Ok) return s;
    LogMessage = QStringLiteral("Cancellato dai beni ammortizzabili ") + description;
    AppendToLog();
    s.outcome = AssetSave::Outcome::Stored;
    s.assetNumber = QString::fromStdString(found.key);
    return s;
}
