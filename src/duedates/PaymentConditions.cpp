/*
 * Turns the operator's choices into a payment condition record and keeps such records in the
 * `cpag` archive, stored under a numeric text key and found by their description. An insert looks
 * for a free key and writes within one group, while a delete first takes a lock and searches for
 * accounts that still name the condition. Each routine that works on the archive opens it, tests
 * the shared ArchiveStatus, and closes it again on every path where the opening succeeded.
 * Outcomes go back as enum values, so the caller decides what to show.
 */
#include "duedates/PaymentConditions.h"

#include "accounts/AccountArchive.h"
#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/DeletedMeanwhile.h"
#include "archive/ErrorReport.h"
#include "archive/LoadedRecordRewrite.h"
#include "archive/LockSet.h"
#include "archive/MasterDataUses.h"
#include "common/RunState.h"
#include "isam/vmx_record.h"

namespace {

// Bounds the key search of InsertPaymentCondition, so that a full table ends the loop.
constexpr int kMaxPaymentConditions = 2000;

// Pads to four digits: 7 becomes "0007", and the text order of the keys is also their numeric
// order.
QString PaymentConditionKey(int n) { return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')); }

}  // namespace

PaymentConditionRecord PaymentConditionFromChoices(const PaymentConditionChoices& c)
{
    PaymentConditionRecord r;
    r.Description = c.description.toStdString();
    // Leaving here keeps PaymentType empty, which the conditions window reads back as its
    // description-only box.
    if (c.descriptionOnly) return r;
    r.PaymentType = c.bankReceipt ? "rb" : "rd";
    r.Instalments = static_cast<std::int16_t>(c.instalments);
    r.FirstDelayMonths = static_cast<std::int16_t>(c.delayOption);
    r.DayRule = static_cast<std::int16_t>(c.dayRule);
    // Month end gives 1, the 15th gives 2 and neither gives 0; if both flags were set, month end
    // would win.
    r.AugustRule = static_cast<std::int16_t>(c.augustToMonthEnd ? 1 : (c.augustDecemberTo15th ? 2 : 0));
    r.SkipAugust = static_cast<std::int16_t>(c.skipAugust ? 1 : 0);
    return r;
}

QStringList PaymentConditionDescriptions() { return ReadPaymentConditions(); }

std::optional<PaymentConditionRecord> LoadPaymentCondition(const QString& description)
{
    OpenCpag();
    if (ArchiveStatus != VmxStat::Ok) return std::nullopt;
    ArchiveRead<PaymentConditionRecord> read = PaymentConditionByDescription(HandleCpag, description);
    // ReportArchiveError is passed no status, so the outcome of the read goes into ArchiveStatus
    // before the call.
    ArchiveStatus = read.status;
    ReportArchiveError(ArchiveOp::Read, PaymentConditionRecord::kArchiveNumber, 1149);
    CloseCpag();
    return std::move(read.record);
}

PaymentConditionInsert InsertPaymentCondition(const PaymentConditionRecord& record, QString* keyUsed)
{
    if (record.Description.empty()) return PaymentConditionInsert::EmptyDescription;
    OpenCpag();
    if (ArchiveStatus != VmxStat::Ok) return PaymentConditionInsert::Failed;

    // The description's check, the choice of the key and the insert in one
    // group: no other workstation's condition lands in between, so a
    // description is never stored twice.
    VmxGroup group{HandleCpag};
    if (group.Status() != VmxStat::Ok) {
        ArchiveStatus = group.Status();
        ReportArchiveError(ArchiveOp::Write, PaymentConditionRecord::kArchiveNumber, 1146);
        CloseCpag();
        return PaymentConditionInsert::Failed;
    }
    std::string key = record.Description, key2, primary;
    PaymentConditionRecord probe;
    if (VmxGet(HandleCpag, 1, VmxOp::Find, key, key2, primary, probe) == VmxStat::Ok) {
        // The group is ended by hand before the close, because its destructor runs only when the
        // function returns, after CloseCpag.
        group.Rollback();
        CloseCpag();
        return PaymentConditionInsert::DescriptionTaken;
    }

    // The lowest key not in use; a key that cannot be read counts as in use.
    int n = 1;
    // With "0001" and "0002" stored, the third lookup answers NotFound and n stays 3. A gap left
    // by a deletion is filled the same way.
    for (; n <= kMaxPaymentConditions; ++n) {
        std::string k = PaymentConditionKey(n).toStdString(), k2, pk;
        if (VmxGet(HandleCpag, 0, VmxOp::Find, k, k2, pk, probe) == VmxStat::NotFound) break;
    }
    if (n > kMaxPaymentConditions) {
        // Every key is taken: the insert meets the last one and is refused.
        n = kMaxPaymentConditions;
    }
    const QString newKey = PaymentConditionKey(n);
    WriteBufferCpag = record;
    ArchiveStatus = VmxPut(HandleCpag, newKey.toStdString(), WriteBufferCpag, VmxMode::Insert);
    // The commit runs only after a good put and its status replaces the put's, so `stored` is true
    // only for a committed record.
    if (ArchiveStatus == VmxStat::Ok) ArchiveStatus = group.Commit();
    const bool stored = ArchiveStatus == VmxStat::Ok;
    ReportArchiveError(ArchiveOp::Write, PaymentConditionRecord::kArchiveNumber, 1146);
    if (!stored) group.Rollback();
    CloseCpag();
    if (!stored) return PaymentConditionInsert::Failed;
    if (keyUsed) *keyUsed = newKey;
    return PaymentConditionInsert::Inserted;
}

QString PaymentConditionInsertMessage(PaymentConditionInsert result)
{
    switch (result) {
    case PaymentConditionInsert::EmptyDescription:
        return QStringLiteral("Non è stata inserita la descrizione");
    case PaymentConditionInsert::DescriptionTaken:
        return QStringLiteral("Descrizione già registrata");
    default:
        return QString();
    }
}

PaymentConditionDelete DeletePaymentCondition(const QString& description, QString* refusal)
{
    if (description == QLatin1String(kDefaultPaymentCondition)) return PaymentConditionDelete::Protected;
    // A failure is told once the lock is let go.
    LoadedRecordNotice told;
    // The end of the lambda releases the lock before told.tell() runs, and its early returns all
    // still reach that call.
    const PaymentConditionDelete outcome = [&] {
        // The lock of the registrations and cards naming the condition: one
        // under way is waited for, and then its account is found below.
        const PaymentConditionLock lock(description);
        if (lock.status() != VmxStat::Ok) {
            ArchiveStatus = lock.status();
            told.noteFailure(ArchiveOp::Delete, PaymentConditionRecord::kArchiveNumber, 1147);
            return PaymentConditionDelete::Failed;
        }
        // A user that was found refuses the deletion whatever the status says. The status counts
        // only when none was found, because a failed search does not prove the condition unused.
        const MasterDataUseCheck use = PaymentConditionUser(description);
        if (use.heldAlone) {
            if (refusal) *refusal = PaymentConditionHeldAloneMessage(description, *use.heldAlone);
            return PaymentConditionDelete::InUse;
        }
        if (use.user) {
            if (refusal) *refusal = PaymentConditionInUseMessage(description, *use.user);
            return PaymentConditionDelete::InUse;
        }
        if (use.status != VmxStat::Ok) {
            ArchiveStatus = use.status;
            told.noteFailure(ArchiveOp::Read, AccountRecord::kArchiveNumber, 1147);
            return PaymentConditionDelete::Failed;
        }
        OpenCpag();
        if (ArchiveStatus != VmxStat::Ok) return PaymentConditionDelete::Failed;
        std::string key = description.toStdString(), key2, primary;
        PaymentConditionRecord record;
        // The record found must carry exactly the description asked for before its primary key is
        // used to delete it.
        if (VmxGet(HandleCpag, 1, VmxOp::Find, key, key2, primary, record) != VmxStat::Ok ||
            record.Description != description.toStdString()) {
            CloseCpag();
            return PaymentConditionDelete::Failed;
        }
        ArchiveStatus = VmxDelete(HandleCpag, primary);
        const bool deleted = ArchiveStatus == VmxStat::Ok;
        told.noteFailure(ArchiveOp::Delete, PaymentConditionRecord::kArchiveNumber, 1147);
        CloseCpag();
        return deleted ? PaymentConditionDelete::Deleted : PaymentConditionDelete::Failed;
    }();
    told.tell();
    return outcome;
}
