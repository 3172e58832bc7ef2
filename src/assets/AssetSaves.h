#pragma once
// The saves of the fixed-asset windows over plain values: the registration
// of a new asset, the change of a stored one, its manual plan and its
// deletion. Each checks what the operator typed in the order the windows
// ask, writes nothing on a refusal, and answers what the window shows.
#include "archive/LoadedRecordRewrite.h"
#include "assets/DepreciationPlan.h"

#include <QString>
#include <optional>

// The fields of the registration and change windows.
struct AssetForm {
    QString description;  // as typed (stored trimmed)
    QString category;
    QString assetClass;
    QString purchaseDate;  // "dd/mm/yyyy"
    QString documentRef;
    QString notes;
    double amount = 0;
    double alreadyDepreciated = 0;
    double amountToDepreciate = 0;
    double rate = 0;
    bool firstYearHalved = false;
    bool fullyDepreciated = false;  // registration only: "Già ammortizzato al 100%"
    DepreciationPlan plan;
};

// What a save did. Nothing: no message, nothing written (an empty
// description). Refused: `message` (with `title`) shown, nothing written.
// Failed: the archive failed (already reported), nothing written. Stored.
// Kept: another workstation changed what the window changed and the
// operator kept what it stored: nothing written, `kept` holds the asset as
// stored, for the window to show.
struct AssetSave {
    enum class Outcome { Nothing, Refused, Failed, Stored, Kept };
    Outcome outcome = Outcome::Nothing;
    QString message;
    QString title;
    bool beep = false;            // a refusal without a message beeps all the same
    bool focusDescription = false;
    bool focusDate = false;       // the purchase date was refused
    QString assetNumber;
    FixedAssetRecord kept;
    bool stored() const { return outcome == Outcome::Stored; }
};

// The refusal of a depreciation rate below 2 or above 100 (or not a
// number), as the "%" field and the saves give it, or nothing.
std::optional<QString> AssetRateRefusal(double rate);

// True when an asset other than `ownNumber` (none: any asset) bears the
// description (as stored: trimmed); opens and closes `ba`. The description
// field of the registration checks it on leaving, and the registration and
// the change check it again before writing: a second asset of one
// description could never be reached by its description.
bool AssetDescriptionTaken(const QString& description, const QString& ownNumber = QString());
// The message of a description taken, as the registration window gives it.
QString AssetDescriptionTakenMessage();

// Registers a new asset (opens and closes `ba`; `pr` open on HandlePr). A
// purchase date that IsStorableDate refuses is refused first, with
// InvalidDateMessage() (title "Errore", `focusDate`); a description another
// asset bears is refused with AssetDescriptionTakenMessage, the focus on the
// description; a rate that
// AssetRateRefusal refuses is refused with its message.
AssetSave RegisterAsset(const AssetForm& form);

// How the saves of an asset name its fields and which fields hang together:
// the depreciation (purchase date, cost, amounts, rate, first-year halving
// and every plan row and flag) is one group, so that a change of the cost on
// one workstation and of the rate or the plan on another never merge into a
// plan computed from neither.
const LoadedRecordRules<FixedAssetRecord>& AssetRecordRules();

// The checks of an asset as it will be stored (under its lock, after the
// merge with what another workstation stored): amounts and rate, the plan
// (not empty, not too long, values that fit), not disposed of, and a
// description that no other asset than `number` bears. The refusal, or
// nothing. The archive `ba` is open on HandleBa.
std::optional<QString> StoredAssetRefusal(const FixedAssetRecord& asset, const QString& number);

// The refusal of a change whose plan would undo a year's depreciation
// registered or cancelled on another workstation since the asset was loaded.
QString AssetYearRegisteredElsewhereMessage();

// Rewrites the asset `loadedNumber`, loaded by the window as `loaded`, with
// the form: only the fields the form changed are written over the asset as
// stored now (LoadedRecordSave with AssetRecordRules), so its registered
// years, its manual flag and what another workstation changed meanwhile
// stay; a change elsewhere of what the window changed (or of the
// depreciation group) is asked about through `ask` before anything is
// written (Kept when the operator keeps it); an asset deleted meanwhile is
// not written again (the operator is told); the merged asset is refused as
// StoredAssetRefusal refuses it (an asset disposed of meanwhile, a
// description another asset bears); and before any of that the form is
// refused as RegisterAsset refuses it (purchase date, values, rate).
AssetSave ChangeAsset(const AssetForm& form, const QString& loadedNumber, const FixedAssetRecord& loaded,
                      const ChangedElsewhereQuestion& ask);

// Stores `plan` as the manual plan of the asset `loadedNumber`, loaded as
// `loaded`: the rows and the manual flag, merged over the asset as stored
// as ChangeAsset merges (a change elsewhere of the depreciation group asked
// about through `ask`). Refused when the asset is no more the one loaded
// (deleted, renamed, disposed of) or the merged asset is refused by
// StoredAssetRefusal.
AssetSave StoreManualPlan(const DepreciationPlan& plan, const QString& loadedNumber, const FixedAssetRecord& loaded,
                          const ChangedElsewhereQuestion& ask);

// Deletes the asset described `description` and logs it: Stored when
// deleted, Failed when the asset was not found or the delete failed
// (reported; nothing logged).
AssetSave DeleteAssetByDescription(const QString& description);
