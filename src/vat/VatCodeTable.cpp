#include "vat/VatCodeTable.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "archive/LoadedRecordRewrite.h"
#include "archive/MasterDataUses.h"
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

std::optional<VatCodeTwice> FindVatCodeTwice(const VatTable& rows)
{
    for (int i = 0; i < kVatSlotCount; ++i) {
        if (rows[i].code.isEmpty()) continue;
        for (int j = i + 1; j < kVatSlotCount; ++j)
            if (rows[j].code.toUpper() == rows[i].code.toUpper()) return VatCodeTwice{rows[i].code, i, j};
    }
    return std::nullopt;
}

QString VatCodeTwiceMessage(const VatCodeTwice& twice)
{
    return QStringLiteral("Il codice %1 risulterebbe nella riga %2 e nella riga %3 della tabella: un codice non può "
                          "ripetersi, la tabella non è stata registrata.")
        .arg(twice.code)
        .arg(twice.firstRow + 1)
        .arg(twice.secondRow + 1);
}

std::vector<QString> VatCodesRemoved(const std::array<std::string, kVatSlotCount>& before,
                                     const std::array<std::string, kVatSlotCount>& after)
{
    std::vector<QString> removed;
    for (const std::string& b : before) {
        const QString code = QString::fromStdString(b).trimmed();
        if (code.isEmpty()) continue;
        bool kept = false;
        for (const std::string& a : after)
            if (QString::fromStdString(a).trimmed().compare(code, Qt::CaseInsensitive) == 0) kept = true;
        bool listed = false;
        for (const QString& r : removed)
            if (r.compare(code, Qt::CaseInsensitive) == 0) listed = true;
        if (!kept && !listed) removed.push_back(code);
    }
    return removed;
}

QString VatCodeUseUnreadMessage(const QString& code)
{
    return QStringLiteral("Non è stato possibile verificare se il codice IVA «%1» è usato: la tabella non è stata "
                          "registrata.")
        .arg(code);
}

namespace {

// The table as one record for the shared save of a loaded record: element s
// of each field is slot s.
struct VatTableSnapshot {
    std::array<std::string, kVatSlotCount> Code;
    std::array<double, kVatSlotCount> Rate{};
    std::array<std::int16_t, kVatSlotCount> NonDeductible{};
    std::array<std::string, kVatSlotCount> Description;

    template <class V>
    void visitFields(V&& v)
    {
        v(Code); v(Rate); v(NonDeductible); v(Description);
    }
    bool operator==(const VatTableSnapshot&) const = default;

    void set(int s, const VatCodeRecord& r)
    {
        Code[s] = r.Code;
        Rate[s] = r.Rate;
        NonDeductible[s] = r.NonDeductible;
        Description[s] = r.Description;
    }
    VatCodeRecord slot(int s) const { return {Code[s], Rate[s], NonDeductible[s], Description[s]}; }
};

const LoadedRecordRules<VatTableSnapshot>& VatTableRules()
{
    using T = VatTableSnapshot;
    static const LoadedRecordRules<T> rules = [] {
        LoadedRecordRules<T> r;
        r.name(&T::Code, QStringLiteral("Codice"))
            .name(&T::Rate, QStringLiteral("Aliquota"))
            .name(&T::NonDeductible, QStringLiteral("Indetraibile"))
            .name(&T::Description, QStringLiteral("Descrizione"));
        r.rows(&T::Code, &T::Rate, &T::NonDeductible, &T::Description);
        r.group(&T::Code);
        return r;
    }();
    return rules;
}

// The table as stored now (inside the group): false after a reported failure.
bool ReadStoredSnapshot(VatTableSnapshot& stored, std::array<bool, kVatSlotCount>& present)
{
    for (int s = 0; s < kVatSlotCount; ++s) {
        std::string key = VatSlotKey(s).toStdString(), key2, primary;
        VatCodeRecord r;
        const VmxStatus status = VmxGet(HandleCiva, 0, VmxOp::Find, key, key2, primary, r);
        present[s] = status == VmxStat::Ok;
        if (status == VmxStat::NotFound) r = VatCodeRecord{};
        else if (status != VmxStat::Ok) {
            ArchiveStatus = status;
            ReportArchiveError(ArchiveOp::Read, kVatTableArchive, kVatTableFirstWritePosition + s);
            return false;
        }
        stored.set(s, r);
    }
    return true;
}

// One attempt: the slots read, merged and written in one group (their locks
// held by the caller).
LoadedRewrite WriteVatSlots(LoadedRecordSave<VatTableSnapshot>& save, const VatLoadedTable& loaded,
                            const VatTableSnapshot& mine, VatTableSnapshot& written, VatTableSnapshot& storedNow)
{
    VmxGroup group({HandleCiva});
    ArchiveStatus = group.Status();
    ReportArchiveError(ArchiveOp::Write, kVatTableArchive, kVatTableFirstWritePosition);
    if (ArchiveStatus != VmxStat::Ok) return LoadedRewrite::Failed;
    VatTableSnapshot stored;
    std::array<bool, kVatSlotCount> present{};
    if (!ReadStoredSnapshot(stored, present)) return LoadedRewrite::Failed;
    storedNow = stored;
    // A slot the window did not load is stored whole from its row.
    VatTableSnapshot loadedNow = stored;
    for (int s = 0; s < kVatSlotCount; ++s)
        if (loaded[s]) loadedNow.set(s, *loaded[s]);
    save.setLoaded(loadedNow);
    const LoadedRewrite merged = save.merge(stored, mine, written);
    if (merged != LoadedRewrite::Written) return merged;
    for (int s = 0; s < kVatSlotCount; ++s) {
        const int position = kVatTableFirstWritePosition + s;
        if (present[s] && stored.slot(s) == written.slot(s)) continue;
        WriteBufferCiva = written.slot(s);
        ArchiveStatus = VmxPut(HandleCiva, VatSlotKey(s).toStdString(), WriteBufferCiva, VmxMode::Store);
        ReportArchiveError(ArchiveOp::Write, kVatTableArchive, position);
        if (ArchiveStatus != VmxStat::Ok) {
            const int failed = ArchiveStatus;
            group.Rollback();
            ArchiveStatus = failed;
            return LoadedRewrite::Failed;
        }
    }
    ArchiveStatus = group.Commit();
    ReportArchiveError(ArchiveOp::Write, kVatTableArchive, kVatTableFirstWritePosition + kVatSlotCount - 1);
    if (ArchiveStatus != VmxStat::Ok) return LoadedRewrite::Failed;
    ArchiveStatus = VmxFlush(HandleCiva);
    return LoadedRewrite::Written;
}

}  // namespace

VatTableWrite WriteVatCodeTable(const VatLoadedTable& loaded, const VatTable& rows, const ChangedElsewhereQuestion& ask)
{
    VatTableSnapshot mine;
    for (int s = 0; s < kVatSlotCount; ++s) mine.set(s, VatCodeRecordOf(rows[s]));
    VatTableSnapshot firstLoaded = mine;
    for (int s = 0; s < kVatSlotCount; ++s)
        if (loaded[s]) firstLoaded.set(s, *loaded[s]);
    LoadedRecordSave<VatTableSnapshot> save(firstLoaded, VatTableRules(), ask);
    save.setRecordName(QStringLiteral("la tabella dei codici IVA"));
    std::optional<VatCodeTwice> twice;
    VatTableSnapshot storedNow;
    save.check = [&](const VatTableSnapshot& merged) -> std::optional<QString> {
        VatTable table;
        for (int s = 0; s < kVatSlotCount; ++s) table[s] = VatTableRowOf(merged.slot(s));
        twice = FindVatCodeTwice(table);
        if (twice) return VatCodeTwiceMessage(*twice);
        // A code the table loses while a record names it: refused, so that
        // no article, document or register row names a code the table does
        // not hold (the settlement would leave its VAT out). The table's
        // lock keeps out every registration naming a code meanwhile.
        for (const QString& code : VatCodesRemoved(storedNow.Code, merged.Code)) {
            const MasterDataUseCheck use = VatCodeUser(code);
            if (use.user) return VatCodeInUseMessage(code, *use.user);
            // An archive that could not be read: refused (told after the
            // lock is let go, with no engine message while it is held).
            if (use.status != VmxStat::Ok) return VatCodeUseUnreadMessage(code);
        }
        return std::nullopt;
    };
    VatTableSnapshot written;
    const LoadedRewrite outcome = save.run([&] {
        // Every slot's lock before the group (a lock waited for inside a
        // group would hold up the other workstations).
        ArchiveStatus = VmxLockArchiveWait(HandleCiva);
        ReportArchiveError(ArchiveOp::Write, kVatTableArchive, kVatTableFirstWritePosition);
        if (ArchiveStatus != VmxStat::Ok) return LoadedRewrite::Failed;
        const LoadedRewrite attempt = WriteVatSlots(save, loaded, mine, written, storedNow);
        VmxUnlockArchive(HandleCiva);
        return attempt;
    });
    VatTableWrite result;
    switch (outcome) {
    case LoadedRewrite::Written:
        result.outcome = VatTableWrite::Outcome::Written;
        break;
    case LoadedRewrite::Kept:
        result.outcome = VatTableWrite::Outcome::Kept;
        for (int s = 0; s < kVatSlotCount; ++s) result.kept[s] = save.kept().slot(s);
        break;
    case LoadedRewrite::Refused:
        result.outcome = VatTableWrite::Outcome::Refused;
        result.refusal = save.refusal();
        break;
    default:
        break;
    }
    return result;
}
