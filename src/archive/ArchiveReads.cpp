/*
 * Turns a key text into one typed record, its primary key and the engine's status. The lookups by
 * text pass through a guard that answers an empty text without asking the engine, then through one
 * shared find into local variables; the lookups by slot and by the fixed key "1" go to that find
 * directly. Two lookups add a step of their own: the VAT code walks the index after a miss, and
 * the payment condition rejects a match that is spelled otherwise.
 */
#include "archive/ArchiveReads.h"

#include "isam/vmx_record.h"

namespace {

// One find on `keyNumber`, into a record of the call's own.
template <class R>
ArchiveRead<R> FindRecord(VmxHandle handle, int keyNumber, const std::string& text)
{
    ArchiveRead<R> read;
    if (handle == 0) {
        read.status = VmxStat::BadHandle;
        return read;
    }
    R record;
    std::string key = text, key2, primary;
    read.status = VmxGet(handle, keyNumber, VmxOp::Find, key, key2, primary, record);
    if (read.status == VmxStat::Ok) {
        // Filled on Ok alone, so that `found()` and the status cannot disagree.
        read.record = std::move(record);
        read.key = std::move(primary);
    }
    return read;
}

template <class R>
ArchiveRead<R> FindByText(VmxHandle handle, int keyNumber, const QString& text)
{
    if (text.isEmpty()) return ArchiveRead<R>{};
    return FindRecord<R>(handle, keyNumber, text.toStdString());
}

}  // namespace

ArchiveRead<AccountRecord> AccountByName(VmxHandle pc, const QString& name)
{
    return FindByText<AccountRecord>(pc, 1, name);
}

ArchiveRead<AccountRecord> AccountByCode(VmxHandle pc, const QString& code)
{
    return FindByText<AccountRecord>(pc, 0, code);
}

ArchiveRead<VatCodeRecord> VatCodeByCode(VmxHandle civa, const QString& typed)
{
    ArchiveRead<VatCodeRecord> read = FindByText<VatCodeRecord>(civa, 1, typed);
    // Only a plain miss goes on to the walk; a hit or an engine error is answered as it stands.
    // With "E" in the table, a typed "e" that the find misses is met by the comparison below.
    if (read.found() || typed.isEmpty() || read.status != VmxStat::NotFound) return read;
    // The table holds 25 codes at most: a walk over its code index finds
    // the one that differs only in case.
    read.status = VmxBOF(civa, 1);
    if (read.status != VmxStat::Ok) return read;
    VatCodeRecord record;
    std::string key, key2, primary;
    while ((read.status = VmxGet(civa, 1, VmxOp::Next, key, key2, primary, record)) == VmxStat::Ok) {
        if (!record.Code.empty() &&
            QString::fromStdString(record.Code).compare(typed, Qt::CaseInsensitive) == 0) {
            read.record = std::move(record);
            read.key = std::move(primary);
            return read;
        }
    }
    read.status = VmxStat::NotFound;
    return read;
}

QString VatSlotKey(int slot)
{
    if (slot == 0) return QStringLiteral("0");
    // Padded to two digits: slot 7 gives "07", slot 12 gives "12".
    return QStringLiteral("%1").arg(slot, 2, 10, QLatin1Char('0'));
}

ArchiveRead<VatCodeRecord> VatCodeBySlot(VmxHandle civa, int slot)
{
    return FindRecord<VatCodeRecord>(civa, 0, VatSlotKey(slot).toStdString());
}

ArchiveRead<ArticleRecord> ArticleByKey(VmxHandle ma, ArticleKey key, const QString& text)
{
    return FindByText<ArticleRecord>(ma, static_cast<int>(key), text);
}

ArchiveRead<PaymentConditionRecord> PaymentConditionByDescription(VmxHandle cpag, const QString& description)
{
    ArchiveRead<PaymentConditionRecord> read = FindByText<PaymentConditionRecord>(cpag, 1, description);
    // Record, key and status are reset together, so the caller sees an ordinary miss.
    if (read.found() && read.record->Description != description.toStdString()) {
        read.record.reset();
        read.key.clear();
        read.status = VmxStat::NotFound;
    }
    return read;
}

ArchiveRead<ParameterRecord> ParametersRecord(VmxHandle param)
{
    return FindRecord<ParameterRecord>(param, 0, "1");
}

ArchiveRead<CounterRecord> CounterByName(VmxHandle pr, const QString& name)
{
    return FindByText<CounterRecord>(pr, 0, name);
}

ArchiveRead<BankAccountRecord> BankAccountByCode(VmxHandle cc, const QString& code)
{
    return FindByText<BankAccountRecord>(cc, 0, code);
}
