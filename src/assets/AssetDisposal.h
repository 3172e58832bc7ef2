#pragma once
// The disposal of a fixed asset: the asset found by its description is
// marked disposed of, with the disposal date and note; nothing else of the
// record changes, and the disposal is final.
#include "archive/FixedAssetRecord.h"

#include <QString>
#include <functional>

// Why a disposal is refused before the question: the asset is disposed of
// already, or the date comes before its purchase date.
enum class DisposalCheck { Allowed, AlreadyDisposed, BeforePurchase };
DisposalCheck CheckDisposal(const FixedAssetRecord& asset, const QString& disposalDate);

// The asset as the disposal stores it.
FixedAssetRecord DisposedAsset(const FixedAssetRecord& asset, const QString& disposalDate, const QString& notes);

// What a disposal on the archive came to.
enum class DisposalResult {
    DateRefused,      // the disposal date is none IsStorableDate takes
    NotFound,         // no asset has the description
    AlreadyDisposed,
    BeforePurchase,
    Declined,         // the operator did not confirm
    Refused,          // a value of the record cannot be written (see refusal)
    WriteFailed,      // the engine failed; reported at position 1154
    Done,
};

struct DisposalOutcome {
    DisposalResult result = DisposalResult::NotFound;
    QString refusal;
};

// Disposes of the asset named `description` on `ba` (opened and closed
// here): refuses a disposal date IsStorableDate refuses before opening
// anything (DateRefused, InvalidDateMessage() in `refusal`), looks it up,
// checks it, asks `confirm` (the only question) and rewrites it in one
// group, reading it again inside the group so that a
// disposal made meanwhile by another workstation is not written twice.
DisposalOutcome DisposeOfAsset(const QString& description, const QString& disposalDate, const QString& notes,
                               const std::function<bool()>& confirm);
