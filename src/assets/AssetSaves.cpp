/*
 * Checks and carries out the writes of fixed assets: registering, changing, storing a hand-made
 * plan and deleting. Each operation returns an AssetSave that tells the window the outcome, the
 * message to show and the field to go back to. Checks on the form's values come first, since they
 * need no archive; the archive is then opened and closed around each access through the shared
 * HandleBa. Changes to a loaded asset pass through RewriteLoadedAsset, which merges them with the
 * record as stored now and checks the result again, because another workstation may have written
 * in between.
 */
#include "assets/AssetSaves.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "assets/FixedAssetArchive.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "common/ValueLimits.h"

#include <algorithm>

// Returned by the check in RewriteLoadedAsset. It asks for the asset to be reopened because the
// window's plan was loaded before the other workstation's change.
QString AssetYearRegisteredElsewhereMessage()
{
    return QStringLiteral("Su un'altra postazione è stato registrato o annullato l'ammortamento di un anno del "
                          "bene: la variazione non è stata registrata. Chiudere e riaprire il bene per vedere il "
                          "piano come è ora.");
}

namespace asset_saves {
namespace {

AssetSave Refuse(const QString& message, const QString& title = QString())
{
    // Focus flags are left alone here; callers that want the cursor back on the date or the
    // description set them on the returned value.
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
    // Trimmed like the text AssetDescriptionTaken looks up, so the name checked is the name
    // stored. The other texts go in as typed. Flags such as Disposed and ManualPlan are not
    // touched, so a record copied from the loaded one keeps them.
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
    // No value means that the date can be stored; otherwise the refusal also sends the cursor back
    // to the date.
    if (IsStorableDate(f.purchaseDate)) return std::nullopt;
    AssetSave s = Refuse(InvalidDateMessage(), QStringLiteral("Errore"));
    s.focusDate = true;
    return s;
}

std::optional<QString> FormValueRefusal(const AssetForm& f)
{
    // The names are narrow literals with accented letters, read back by fromUtf8, so they must
    // reach the program as UTF-8.
    const struct {
        double v;
        const char* what;
    } values[] = {{f.amount, "l'importo"},
                  {f.alreadyDepreciated, "l'importo già ammortizzato"},
                  {f.amountToDepreciate, "l'importo da ammortizzare"}};
    // The first amount refused ends the loop. Either sign is accepted at this point; callers test
    // the difference between the amounts afterwards.
    for (const auto& v : values)
        if (auto m = AmountRefusal(v.v, ValueRule{QString::fromUtf8(v.what), ValueSign::Any, kAmountLimit})) return m;
    return std::nullopt;
}

}  // namespace
}  // namespace asset_saves

using namespace asset_saves;

std::optional<QString> AssetRateRefusal(double rate)
{
    // Both ends are allowed: 100 and 2 pass, 100.5 and 1.99 do not.
    if (rate > 100) return QStringLiteral("La percentuale non può essere maggiore del 100%");
    // Written as a negation so that a NaN, for which every ordered comparison is false, is refused
    // as well; `rate < 2` would let it through.
    if (!(rate >= 2)) return QStringLiteral("La percentuale non può essere minore del 2%");
    return std::nullopt;
}

bool AssetDescriptionTaken(const QString& description, const QString& ownNumber)
{
    const QString stored = description.trimmed();
    // A description of blanks trims to nothing and is not looked up: it counts as free.
    if (stored.isEmpty()) return false;
    // Opens and closes the archive itself, so the callers use it before their own OpenBa.
    OpenBa();
    const auto found = AssetByDescription(HandleBa, stored);
    CloseBa();
    // The asset that already carries the number `ownNumber` does not count as a clash, which lets
    // an asset keep its own description.
    return found.found() && QString::fromStdString(found.key) != ownNumber;
}

QString AssetDescriptionTakenMessage() { return QStringLiteral("Bene ammortizzabile già presente"); }

AssetSave RegisterAsset(const AssetForm& f)
{
    // Without a description there is nothing to register: a default AssetSave goes back, with no
    // message.
    if (f.description.isEmpty()) return AssetSave{};
    if (auto refused = PurchaseDateRefusal(f)) return *refused;
    if (auto m = FormValueRefusal(f)) return Refuse(*m, ValueRefusalTitle());
    // Compared as Currency, so amounts that agree to the ten-thousandth give exactly zero, with no
    // leftover from the binary doubles.
    const Currency difference = Currency::FromDouble(f.amount) - Currency::FromDouble(f.alreadyDepreciated);
    if (difference < Currency()) return Refuse(QStringLiteral("Importo da ammortizzare negativo"));
    if (difference.IsZero()) return Refuse(QStringLiteral("Importo da ammortizzare uguale a zero"));
    if (f.amountToDepreciate == 0) return AssetSave{};
    if (auto m = AssetRateRefusal(f.rate)) return Refuse(*m);
    if (f.fullyDepreciated && f.rate != 100)
        return Refuse(QStringLiteral("E' stato selezionato già ammortizzato al 100%, ma la percentuale di "
                                     "ammortamento inserita non corrisponde"));
    // An empty plan passes this test but is stopped below by its zero total, so a fully
    // depreciated asset that gets as far as the record has exactly one row.
    if (f.fullyDepreciated && f.plan.size() > 1)
        return Refuse(QStringLiteral("E' stato selezionato già ammortizzato al 100%, ma c'è una incongruenza nei dati"));
    const Currency total = PlanTotal(f.plan);
    if (total.IsZero()) return Refuse(QStringLiteral("Nessuna rata pianificata"));
    // The match must be exact: 1000.00 split into three quotas of 333.33 totals 999.99 and is
    // refused, while a last quota of 333.34 makes it pass.
    if (Currency::FromDouble(f.amountToDepreciate) != total)
        return Refuse(QStringLiteral("Il totale delle quote annuali non è uguale all'importo da ammortizzare"),
                      QStringLiteral("Attenzione"));
    // Must come before PlanToRecord, because the record's plan arrays have a fixed number of rows.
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
    // A new asset has no year registered. The clearing has to stay before the next line, which
    // marks the single row of a fully depreciated asset.
    r.PlanRegistered.fill(0);
    if (f.fullyDepreciated) r.PlanRegistered[0] = 1;

    OpenBa();
    // Has three results to tell apart: a refused value, a description already taken, or the write
    // itself, good or failed. The first two are handled before ok() is looked at.
    const AssetWrite w = RegisterNewAsset(HandleBa, r);
    CloseBa();
    if (w.refusal) return Refuse(*w.refusal, ValueRefusalTitle());
    if (w.descriptionTaken) {
        // Registered meanwhile on another workstation.
        AssetSave s = Refuse(AssetDescriptionTakenMessage());
        s.focusDescription = true;
        return s;
    }
    AssetSave s;
    // A failed write is reported by the outcome alone; no message is set here.
    s.outcome = w.ok() ? AssetSave::Outcome::Stored : AssetSave::Outcome::Failed;
    s.assetNumber = w.assetNumber;
    return s;
}

const LoadedRecordRules<FixedAssetRecord>& AssetRecordRules()
{
    using A = FixedAssetRecord;
    // Built on the first call and shared from then on, which is why a reference can be returned.
    static const LoadedRecordRules<A> rules = [] {
        LoadedRecordRules<A> r;
        // DescribePlanClash recognises the plan's entries by the opening words "Piano
        // ammortamento", common to the four plan captions below. Rewording them here means
        // changing the prefix there too.
        r.name(&A::Description, QStringLiteral("Descrizione"))
            .name(&A::Category, QStringLiteral("Categoria"))
            .name(&A::AssetClass, QStringLiteral("Classe"))
            .name(&A::PurchaseDate, QStringLiteral("Data"))
            .name(&A::DocumentRef, QStringLiteral("Documento"))
            .name(&A::Notes, QStringLiteral("Note"))
            .name(&A::Amount, QStringLiteral("Importo"))
            .name(&A::AlreadyDepreciated, QStringLiteral("Importo già ammort."))
            .name(&A::AmountToDepreciate, QStringLiteral("Importo da ammort."))
            .name(&A::RatePercent, QStringLiteral("%"))
            .name(&A::FirstYearHalved, QStringLiteral("Riduzione 50% primo anno"))
            .name(&A::PlanYear, QStringLiteral("Piano ammortamento, anno"))
            .name(&A::PlanRateAdjustment, QStringLiteral("Piano ammortamento, -Ri +Ac"))
            .name(&A::PlanTotalQuota, QStringLiteral("Piano ammortamento, totale"))
            .name(&A::PlanNote, QStringLiteral("Piano ammortamento, note"));
        // The plan is computed from the date's year, the amounts, the rate
        // and the halving: all of it hangs together.
        r.group(&A::PurchaseDate, &A::Amount, &A::AlreadyDepreciated, &A::AmountToDepreciate, &A::RatePercent,
                &A::FirstYearHalved, &A::LastPlanRow, &A::ManualPlan, &A::PlanYear, &A::PlanCost,
                &A::PlanOrdinaryRate, &A::PlanRateAdjustment, &A::PlanTotalRate, &A::PlanOrdinaryQuota,
                &A::PlanAcceleratedRate, &A::PlanAcceleratedQuota, &A::PlanTotalQuota, &A::PlanNote,
                &A::PlanRegistered);
        return r;
    }();
    return rules;
}

std::optional<QString> StoredAssetRefusal(const FixedAssetRecord& r, const QString& number)
{
    // Needs HandleBa already open, because the description lookup further down uses it directly.
    // The checks repeat those made on the form since the record is now a merge: fields acceptable
    // on each workstation may not be acceptable together.
    if (r.Disposed == 1) return QStringLiteral("Bene già dismesso");
    // A form filled with just the three amounts, so that FormValueRefusal applies the same limits
    // to a stored record.
    AssetForm values;
    values.amount = r.Amount;
    values.alreadyDepreciated = r.AlreadyDepreciated;
    values.amountToDepreciate = r.AmountToDepreciate;
    if (auto m = FormValueRefusal(values)) return m;
    const Currency difference = Currency::FromDouble(r.Amount) - Currency::FromDouble(r.AlreadyDepreciated);
    if (difference < Currency()) return QStringLiteral("Importo da ammortizzare negativo");
    // Covers both ways of having nothing to depreciate: equal amounts, or a zero stored in the
    // field itself.
    if (difference.IsZero() || r.AmountToDepreciate == 0) return QStringLiteral("Importo da ammortizzare uguale a zero");
    if (auto m = AssetRateRefusal(r.RatePercent)) return m;
    const DepreciationPlan plan = PlanFromRecord(r);
    // Unlike a new registration, the plan's total has to differ from zero but is not compared with
    // the amount to depreciate.
    if (PlanTotal(plan).IsZero()) return QStringLiteral("Nessuna rata pianificata");
    if (auto m = PlanLengthRefusal(plan)) return m;
    if (auto m = AssetRecordRefusal(r)) return m;
    const auto named = AssetByDescription(HandleBa, QString::fromStdString(r.Description));
    // ChangeAsset compares a refusal with this exact text to put the cursor back on the
    // description, so the two strings must stay identical.
    if (named.found() && QString::fromStdString(named.key) != number) return QStringLiteral("Descrizione già registrata");
    return std::nullopt;
}

namespace asset_saves {
namespace {

QString AssetNamed(const FixedAssetRecord& loaded)
{
    // Uses the description as loaded, the one the user opened, even if the window has since
    // changed it.
    return QStringLiteral("il bene ammortizzabile «") + QString::fromStdString(loaded.Description) +
           QStringLiteral("»");
}

QString RowCount(int rows)
{
    // The singular is for exactly one row; zero takes the plural, "0 righe".
    return rows == 1 ? QStringLiteral("1 riga") : QStringLiteral("%1 righe").arg(rows);
}

// Rows `from` to `to` (counted from 1) of `plan` as lost ("le righe da 5 a
// 6 del piano di questa finestra vanno perse").
QString RowsLost(int from, int to, const QString& plan)
{
    if (from == to) return QStringLiteral("la riga %1 del %2 va persa").arg(from).arg(plan);
    return QStringLiteral("le righe da %1 a %2 del %3 vanno perse").arg(from).arg(to).arg(plan);
}

// The question's lines about the plan: the other workstation's plan row by
// row (its year, total and whether the year is registered), and the rows of
// one plan the other lacks, which an answer would drop.
void DescribePlanClash(const FixedAssetRecord& stored, const FixedAssetRecord& mine, QStringList& fields)
{
    const QString planCaption = QStringLiteral("Piano ammortamento");
    // The general entries about the plan go in any case, even when the two plans turn out equal;
    // the row-by-row account below takes their place. remove_if just moves the kept entries
    // forward, and erase then shortens the list.
    fields.erase(std::remove_if(fields.begin(), fields.end(),
                                [&](const QString& field) { return field.startsWith(planCaption); }),
                 fields.end());
    const DepreciationPlan theirs = PlanFromRecord(stored);
    const DepreciationPlan own = PlanFromRecord(mine);
    bool same = theirs == own;
    // The registered flags are compared apart because they are held in the record, not in the plan
    // rows. `same` is true on entry only if the plans are equal, so both have at least
    // `theirs.size()` rows.
    for (std::size_t i = 0; same && i < theirs.size(); ++i)
        same = stored.PlanRegistered[i] == mine.PlanRegistered[i];
    if (same) return;
    fields << QStringLiteral("Piano ammortamento dell'altra postazione (%1, totale %2):")
                  .arg(RowCount(static_cast<int>(theirs.size())))
                  .arg(FormatAmount(PlanTotal(theirs).ToDouble()));
    for (std::size_t i = 0; i < theirs.size(); ++i) {
        QString row = QStringLiteral("  riga %1: anno %2, totale %3")
                          .arg(i + 1)
                          .arg(theirs[i].year)
                          .arg(FormatAmount(theirs[i].totalQuota));
        if (stored.PlanRegistered[i] == 1) row += QStringLiteral(" (ammortamento registrato)");
        fields << row;
    }
    // NO keeps the other workstation's plan and SI writes this window's, so the longer plan loses
    // its tail. With 6 rows here and 4 there, the line says that with NO rows 5 to 6 of this
    // window's plan are lost. Equal lengths add no line.
    const int theirRows = static_cast<int>(theirs.size()), ownRows = static_cast<int>(own.size());
    if (ownRows > theirRows)
        fields << QStringLiteral("Con NO ") + RowsLost(theirRows + 1, ownRows, QStringLiteral("piano di questa finestra")) +
                      QStringLiteral(" (il piano dell'altra postazione ha %1).").arg(RowCount(theirRows));
    else if (theirRows > ownRows)
        fields << QStringLiteral("Con SI ") + RowsLost(ownRows + 1, theirRows, QStringLiteral("piano dell'altra postazione")) +
                      QStringLiteral(" (il piano di questa finestra ha %1).").arg(RowCount(ownRows));
}

// The asset `number`, loaded as `loaded`, rewritten with the window's
// record `mine` through the shared save of a loaded record, under the
// checks of the asset as stored (`extra` first, when given).
AssetSave RewriteLoadedAsset(const QString& number, const FixedAssetRecord& loaded, FixedAssetRecord& mine,
                             const ChangedElsewhereQuestion& ask, int position,
                             const std::function<std::optional<QString>(const FixedAssetRecord&)>& extra = {})
{
    OpenBa();
    LoadedRecordSave<FixedAssetRecord> save(loaded, AssetRecordRules(), ask);
    // Runs on the merged record, while the archive is open, and a returned text stops the save. It
    // captures local variables by reference, which holds because rewrite is called before this
    // function returns.
    save.check = [&](const FixedAssetRecord& merged) -> std::optional<QString> {
        if (extra)
            if (auto refusal = extra(merged)) return refusal;
        // The years registered are the yearly depreciation's: a year
        // registered or cancelled on another workstation since the load is
        // never undone by this window's values (an overwrite of the plan).
        const ArchiveRead<FixedAssetRecord> stored = AssetByNumber(HandleBa, number);
        if (stored.found()) {
            for (std::size_t i = 0; i < merged.PlanRegistered.size(); ++i) {
                const auto now = stored.record->PlanRegistered[i];
                // Refuses when the flag changed elsewhere and the merge would put another value:
                // loaded 0, now 1, merged 0. If the merge carries the new 1 it passes, and so does
                // a flag changed by this window alone, where stored and loaded still agree.
                if (now != loaded.PlanRegistered[i] && merged.PlanRegistered[i] != now)
                    return AssetYearRegisteredElsewhereMessage();
            }
        }
        return StoredAssetRefusal(merged, number);
    };
    // The other's plan named by its rows. A year registered or cancelled
    // there meanwhile is never asked about: the check above refuses the
    // overwrite, so the save tells why instead of asking.
    save.describeClash = DescribePlanClash;
    const LoadedRecordPlace place{HandleBa, number.toStdString(), FixedAssetRecord::kArchiveNumber, position, 0,
                                  AssetNamed(loaded)};
    // `mine` is passed as a modifiable record: on Kept it goes back to the caller as rewrite left
    // it.
    const LoadedRewrite outcome = save.rewrite(place, mine);
    CloseBa();
    AssetSave s;
    s.assetNumber = number;
    switch (outcome) {
    case LoadedRewrite::Written:
        s.outcome = AssetSave::Outcome::Stored;
        break;
    case LoadedRewrite::Kept:
        s.outcome = AssetSave::Outcome::Kept;
        s.kept = mine;
        break;
    case LoadedRewrite::Refused:
        // Refuse builds a new AssetSave over `s`, so the asset number set before the switch is
        // lost and has to be put back.
        s = Refuse(save.refusal());
        s.assetNumber = number;
        break;
    // Any other result counts as a failed write, so a value added to LoadedRewrite is not taken
    // for success.
    default:
        s.outcome = AssetSave::Outcome::Failed;
        break;
    }
    return s;
}

}  // namespace
}  // namespace asset_saves

AssetSave ChangeAsset(const AssetForm& f, const QString& loadedNumber, const FixedAssetRecord& loaded,
                      const ChangedElsewhereQuestion& ask)
{
    const QString loadedDescription = QString::fromStdString(loaded.Description);
    // With no asset loaded, or no description, there is nothing to change: a default AssetSave
    // goes back without a message.
    if (f.description.isEmpty() || loadedNumber.isEmpty()) return AssetSave{};
    if (auto refused = PurchaseDateRefusal(f)) return *refused;
    if (auto m = FormValueRefusal(f)) return Refuse(*m, ValueRefusalTitle());
    const Currency difference = Currency::FromDouble(f.amount) - Currency::FromDouble(f.alreadyDepreciated);
    if (difference < Currency()) return Refuse(QStringLiteral("Importo da ammortizzare negativo"));
    if (difference.IsZero() || f.amountToDepreciate == 0)
        return Refuse(QStringLiteral("Importo da ammortizzare uguale a zero"));
    if (auto m = AssetRateRefusal(f.rate)) return Refuse(*m);

    // The lookup is skipped when the name differs from the loaded one just in case, as in
    // "Furgone" and "FURGONE". StoredAssetRefusal looks the description up again at the write, for
    // a name taken in the meantime.
    if (f.description.toUpper() != loadedDescription.toUpper() && AssetDescriptionTaken(f.description, loadedNumber)) {
        AssetSave s = Refuse(QStringLiteral("Descrizione già registrata"), QStringLiteral("Errore"));
        s.focusDescription = true;
        return s;
    }
    if (PlanTotal(f.plan).IsZero()) return Refuse(QStringLiteral("Nessuna rata pianificata"));
    if (auto m = PlanLengthRefusal(f.plan)) return Refuse(*m);

    OpenBa();
    const auto stored = AssetByNumber(HandleBa, loadedNumber);
    CloseBa();
    // Tells the user at once, before any question about clashing changes. An asset that is not
    // found goes on to the rewrite, and StoredAssetRefusal tests the disposal again on the merged
    // record.
    if (stored.found() && stored.record->Disposed == 1) return Refuse(QStringLiteral("Bene già dismesso"));
    // Only what the window changed goes over the asset as stored now: the
    // years registered and the fields changed meanwhile elsewhere stay.
    FixedAssetRecord r = loaded;
    FillRecord(f, r);
    PlanToRecord(f.plan, r, true);
    // Rows the new plan no longer has lose their registered flag: a plan cut from 6 rows to 4
    // clears indexes 4 and 5. The rows that remain keep the flags they were loaded with.
    for (int i = static_cast<int>(f.plan.size()); i < FixedAssetRecord::kPlanRows; ++i) r.PlanRegistered[size_t(i)] = 0;
    // Tests this window's own record before the rewrite, so that a value that cannot be stored is
    // refused without opening the archive again.
    if (auto refusal = AssetRecordRefusal(r)) return Refuse(*refusal, ValueRefusalTitle());
    AssetSave s = RewriteLoadedAsset(loadedNumber, loaded, r, ask, 1153);
    // Reached when the description was free at the lookup above but taken by the time of the
    // write. The refusal then gets the same title and focus as the earlier one.
    if (s.outcome == AssetSave::Outcome::Refused && s.message == QStringLiteral("Descrizione già registrata")) {
        s.title = QStringLiteral("Errore");
        s.focusDescription = true;
    }
    return s;
}

AssetSave StoreManualPlan(const DepreciationPlan& plan, const QString& loadedNumber, const FixedAssetRecord& loaded,
                          const ChangedElsewhereQuestion& ask)
{
    const QString loadedDescription = QString::fromStdString(loaded.Description);
    if (loadedNumber.isEmpty() || loadedDescription.isEmpty()) return AssetSave{};
    // Just the empty plan is caught here; a plan whose rows total zero is refused later by
    // StoredAssetRefusal.
    if (plan.empty()) return Refuse(QStringLiteral("Nessuna rata pianificata"));
    if (auto m = PlanLengthRefusal(plan)) return Refuse(*m);
    const QString gone = QStringLiteral("Il bene ammortizzabile non è più registrato");
    OpenBa();
    const auto stored = AssetByNumber(HandleBa, loadedNumber);
    CloseBa();
    // The number alone does not prove that it is the same asset: a record whose description
    // differs from the loaded one, even in case, is treated as gone.
    if (!stored.found() || QString::fromStdString(stored.record->Description) != loadedDescription)
        return Refuse(gone);
    if (stored.record->Disposed == 1) return Refuse(QStringLiteral("Bene già dismesso"));
    // Starts from the loaded record and changes the plan and its manual mark, so the merge sees no
    // other field as changed by this window.
    FixedAssetRecord mine = loaded;
    mine.ManualPlan = 1;
    PlanToRecord(plan, mine, false);
    if (auto refusal = AssetRecordRefusal(mine)) return Refuse(*refusal, ValueRefusalTitle());
    // The plan goes over the asset as stored at the write, under its lock.
    return RewriteLoadedAsset(loadedNumber, loaded, mine, ask, 1159,
                              [&](const FixedAssetRecord& merged) -> std::optional<QString> {
                                  // The window leaves the description as loaded, so a difference
                                  // in the merged record means that another workstation renamed
                                  // the asset after the check above.
                                  if (QString::fromStdString(merged.Description) != loadedDescription) return gone;
                                  return std::nullopt;
                              });
}

AssetSave DeleteAssetByDescription(const QString& description)
{
    if (description.isEmpty()) return AssetSave{};
    OpenBa();
    const auto found = AssetByDescription(HandleBa, description);
    AssetSave s;
    // Failed is set in advance, so both early returns below carry it; Stored replaces it once the
    // record is gone.
    s.outcome = AssetSave::Outcome::Failed;
    if (!found.found()) {
        // The lookup's status goes into the shared ArchiveStatus before the error is reported, and
        // the archive is closed after the report.
        ArchiveStatus = found.status;
        ReportArchiveError(ArchiveOp::Delete, FixedAssetRecord::kArchiveNumber, 9221);
        CloseBa();
        return s;
    }
    // Deletes by the key just found, within the same opening of the archive as the lookup.
    const VmxStatus deleted = DeleteAsset(HandleBa, QString::fromStdString(found.key), 9221);
    CloseBa();
    if (deleted != VmxStat::Ok) return s;
    // Logged after the deletion has succeeded, so the log holds no entry for a failed one.
    // AppendToLog takes no argument: the text must be in the shared LogMessage first.
    LogMessage = QStringLiteral("Cancellato dai beni ammortizzabili ") + description;
    AppendToLog();
    s.outcome = AssetSave::Outcome::Stored;
    s.assetNumber = QString::fromStdString(found.key);
    return s;
}
