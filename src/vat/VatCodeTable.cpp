#include "vat/VatCodeTable.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "archive/LoadedRecordRewrite.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"

namespace {

constexpr int kVatTableArchive = VatCodeRecord::kArchiveNumber;
constexpr int kVatTableFirstWritePosition = 139;

}  // namespace

std::optional<VatCodeRecord> ReadVatSlot(int slot, int position)
{
    ArchiveRead<VatCodeRecord> read = VatCodeBySlot(HandleCiva, slot);
    ArchiveStatus = read.status;
    ReportArchiveError(ArchiveOp::Read, kVatTableArchive, position);
    return std::move(read.record);
}

std::array<std::optional<VatCodeRecord>, kVatSlotCount> ReadVatCodeTable(int firstPosition)
{
    std::array<std::optional<VatCodeRecord>, kVatSlotCount> table;
    for (int s = 0; s < kVatSlotCount; ++s) table[s] = ReadVatSlot(s, firstPosition + s);
    return table;
}

VatTableRow VatTableRowOf(const std::optional<VatCodeRecord>& record)
{
    VatTableRow row;
    if (!record || record->Code.empty()) return row;
    row.code = QString::fromStdString(record->Code);
    row.rate = record->Rate;
    row.nonDeductible = record->NonDeductible == 100;
    row.description = QString::fromStdString(record->Description);
    return row;
}

VatCodeRecord VatCodeRecordOf(const VatTableRow& row)
{
    VatCodeRecord r;
    r.Code = row.code.toStdString();
    r.Rate = row.rate;
    r.NonDeductible = row.nonDeductible ? 100 : 0;
    r.Description = row.description.toStdString();
    return r;
}

std::optional<VatCodeRepeat> FindRepeatedVatCode(const VatTable& rows)
{
    std::array<QString, kVatSlotCount> upper;
    for (int i = 0; i < kVatSlotCount; ++i) upper[i] = rows[i].code.toUpper();
    for (int j = 0; j < kVatSlotCount; ++j) {
        if (rows[j].code.isEmpty()) continue;
        int count = 0;
        for (int i = 0; i < kVatSlotCount; ++i)
            if (upper[i] == upper[j]) ++count;
        if (count > 1) return VatCodeRepeat{j, count};
    }
    return std::nullopt;
}

QString RepeatedVatCodeMessage(const QString& code, int count)
{
    return QStringLiteral("Il codice ") + code + QStringLiteral(" è stato inserito ") + Str(count) +
           QStringLiteral(" volte");
}

namespace {

// The 25 slots written in one group (their locks held by the caller).
bool WriteVatSlots(const VatLoadedTable& loaded, const VatTable& rows)
{
    VmxGroup group({HandleCiva});
    ArchiveStatus = group.Status();
    ReportArchiveError(ArchiveOp::Write, kVatTableArchive, kVatTableFirstWritePosition);
    if (ArchiveStatus != VmxStat::Ok) return false;
    for (int s = 0; s < kVatSlotCount; ++s) {
        const int position = kVatTableFirstWritePosition + s;
        const std::string key = VatSlotKey(s).toStdString();
        if (loaded[s]) {
            // Only what the row changed goes over the slot as stored now.
            VatCodeRecord mine = VatCodeRecordOf(rows[s]);
            const LoadedRecordPlace place{HandleCiva, key, kVatTableArchive, position, 0,
                                          QStringLiteral("il codice IVA della riga %1").arg(s + 1)};
            if (RewriteLoadedRecord(place, *loaded[s], mine) != LoadedRewrite::Written) {
                const int failed = ArchiveStatus;
                group.Rollback();
                ArchiveStatus = failed;
                return false;
            }
            WriteBufferCiva = mine;
            continue;
        }
        // A slot that was not there when the window loaded.
        WriteBufferCiva = VatCodeRecordOf(rows[s]);
        ArchiveStatus = VmxPut(HandleCiva, key, WriteBufferCiva, VmxMode::Store);
        ReportArchiveError(ArchiveOp::Write, kVatTableArchive, position);
        if (ArchiveStatus != VmxStat::Ok) {
            const int failed = ArchiveStatus;
            group.Rollback();
            ArchiveStatus = failed;
            return false;
        }
    }
    ArchiveStatus = group.Commit();
    ReportArchiveError(ArchiveOp::Write, kVatTableArchive, kVatTableFirstWritePosition + kVatSlotCount - 1);
    if (ArchiveStatus != VmxStat::Ok) return false;
    ArchiveStatus = VmxFlush(HandleCiva);
    return true;
}

}  // namespace

bool WriteVatCodeTable(const VatLoadedTable& loaded, const VatTable& rows)
{
    // Every slot's lock before the group (a lock waited for inside a group
    // would hold up the other workstations).
    ArchiveStatus = VmxLockArchiveWait(HandleCiva);
    ReportArchiveError(ArchiveOp::Write, kVatTableArchive, kVatTableFirstWritePosition);
    if (ArchiveStatus != VmxStat::Ok) return false;
    const bool written = WriteVatSlots(loaded, rows);
    VmxUnlockArchive(HandleCiva);
    return written;
}
