#pragma once
// The fixed-asset archive `ba` of the company (shared by all its years):
// typed reads, the ordered walk, the numbering of a new asset under counter
// "ba" of the company and year, rewrite and delete.
//
// Every call works on the handle the caller passes (OpenBa creates the
// archive when it is missing and opens it on HandleBa; CloseBa closes it),
// answers the record or nothing with the engine's status, and leaves the
// shared buffers ReadBufferBa/WriteBufferBa alone. The reads report nothing
// (a miss is the caller's to judge). The writes first check the record's
// values and refuse, writing nothing, a value that is not a finite number or
// lies beyond what its field holds; engine failures of the writes are
// reported (archive 34 "beni amm.", archive 4 "progressivi" for the counter)
// at the positions the caller gives, and answered.
//
// Writes run inside a caller's atomic group when one is open on the handles
// they touch (`ba`, and `pr` for the numbering); RegisterNewAsset is the
// whole registration of a new asset in a group of its own.
#include "archive/ArchiveReads.h"
#include "archive/FixedAssetRecord.h"
#include "isam/vmx.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The primary key of an asset: the number on five digits ("00173").
QString AssetNumberKey(std::int32_t number);

// The largest number the five-digit key holds.
inline constexpr std::int32_t kLastAssetNumber = 99999;

// ---------------------------------------------------------------- reads

// The asset whose description is exactly `description` (key 1); the key of
// the answer is its number. An empty description is not looked up.
ArchiveRead<FixedAssetRecord> AssetByDescription(VmxHandle ba, const QString& description);
// The asset stored under the number `assetNumber` ("00042"). An empty number
// is not looked up.
ArchiveRead<FixedAssetRecord> AssetByNumber(VmxHandle ba, const QString& assetNumber);

// One asset of a walk: its number and its record.
struct AssetEntry {
    std::string number;
    FixedAssetRecord record;
};

// Hands every asset to `visit` in description order (from the first, or from
// the first description not lower than `from` when it is not empty) until
// `visit` answers false. Ok at the end of the archive or when stopped;
// another status when a read failed.
VmxStatus WalkAssetsByDescription(VmxHandle ba, const std::function<bool(const AssetEntry&)>& visit,
                                  const QString& from = QString());
// Every asset in description order.
std::vector<AssetEntry> AssetsInDescriptionOrder(VmxHandle ba);

// ---------------------------------------------------------------- value checks

// The refusal of a record about to be written: an amount, rate or plan value
// that is not a finite number or does not fit its field, a plan row index
// outside 0..60. Nothing when it may be written.
std::optional<QString> AssetRecordRefusal(const FixedAssetRecord& record);

// ---------------------------------------------------------------- writes

// What a write did: the refusal of a value (nothing written), a
// description another asset bears (RegisterNewAsset: nothing written), or
// the engine's status and the number the record is stored under.
struct AssetWrite {
    std::optional<QString> refusal;
    bool descriptionTaken = false;
    VmxStatus status = VmxStat::Ok;
    QString assetNumber;
    bool ok() const { return !refusal && !descriptionTaken && status == VmxStat::Ok; }
};

// Positions under which the numbering reports.
struct AssetNumberingPositions {
    int counterRead = 1150;
    int counterWrite = 1151;
    int insert = 1152;
};

// Stores `record` as a new asset: counter "ba" of `pr` (HandlePr) is read,
// raised by one and written, and the record inserted under the new number;
// when that number is taken (another year's counter gave it out) the
// counter is raised by 200 and then by one at a time until a free number is
// found. Runs inside the caller's group on `pr` and `ba`, with the counter's
// lock held by the caller. A failure is reported and answered; the caller
// rolls its group back.
AssetWrite InsertAssetUnderCounter(VmxHandle ba, const FixedAssetRecord& record,
                                   const AssetNumberingPositions& positions = {});

// The whole registration of a new asset on the open `ba` (and `pr`): value
// checks, lock on counter "ba", one group on `pr` and `ba` with the check
// that no asset bears the description (descriptionTaken), the numbering and
// the insert, commit, unlock. On any failure or refusal nothing is stored
// and the counter keeps its value.
AssetWrite RegisterNewAsset(VmxHandle ba, const FixedAssetRecord& record,
                            const AssetNumberingPositions& positions = {});

// Rewrites the stored asset `assetNumber` with `record` (after the value
// checks); a failure is reported as "registrazione dati" at `position`.
AssetWrite RewriteAsset(VmxHandle ba, const QString& assetNumber, const FixedAssetRecord& record, int position);

// Deletes the asset `assetNumber`; a failure is reported as "cancellazione
// dati" at `position`. The status.
VmxStatus DeleteAsset(VmxHandle ba, const QString& assetNumber, int position);

// ---------------------------------------------------------------- search list

// The descriptions of the asset search list for the typed text: the asset
// whose description is the text, when there is one, then up to `following`
// descriptions after the text in description order.
QStringList ReadAssetSearchList(VmxHandle ba, const QString& typed, int following = 101);
