#include "vat/VatCodeTable.h"

#include "archive/ElementListMerge.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "archive/LoadedRecordRewrite.h"
#include "archive/LockSet.h"
#include "archive/MasterDataUses.h"
#include "common/RunState.h"
#include "common/StayAlive.h"
#include "common/VbFunctions.h"

#include <algorithm>
#include <optional>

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
        r.group(&T::Code);  // rows are merged by code (MergeVatTableRows) before the fields
        return r;
    }();
    return rules;
}

bool SameVatCode(const std::string& a, const std::string& b)
{
    return !a.empty() && QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

QString VatRowText(const VatCodeRecord& r)
{
    const QString description = QString::fromStdString(r.Description).trimmed();
    return QStringLiteral("«%1» aliquota %2%3")
        .arg(QString::fromStdString(r.Code).trimmed(), FormatAmount(r.Rate),
             description.isEmpty() ? QString() : QStringLiteral(", «%1»").arg(description));
}

// The rows merged by their code rather than by slot: a row the window
// loaded is the stored row of the same code wherever it stands now; a row
// added on either side is kept (the window's in its slot when free, else
// in the first free one), so that two workstations each adding a code keep
// both. A row changed here goes over the stored row of its code; one
// changed (or deleted) on both sides differently is named in `clash`, the
// window's taken. `loaded` becomes the stored table and `mine` the merge
// (see LoadedRecordSave::mergeLists). False when an addition finds no free
// slot.
bool MergeVatTableRows(VatTableSnapshot& loaded, VatTableSnapshot& mine, const VatTableSnapshot& stored,
                       QStringList& clash)
{
    VatTableSnapshot out = stored;
    const auto storedSlotOf = [&](const std::string& code) {
        for (int t = 0; t < kVatSlotCount; ++t)
            if (SameVatCode(stored.Code[t], code)) return t;
        return -1;
    };
    const auto met = [&](const VatCodeRecord& was, const std::optional<VatCodeRecord>& window,
                         const std::optional<VatCodeRecord>& theirs) {
        const auto named = [](const VatCodeRecord& r) { return r.Code.empty() ? std::optional<VatCodeRecord>() : std::optional(r); };
        clash << ElementClashLine(QStringLiteral("Codice IVA"),
                                  ElementListClash<VatCodeRecord>{was, window ? named(*window) : std::nullopt, theirs},
                                  VatRowText);
    };
    std::vector<std::pair<int, VatCodeRecord>> toPlace;
    for (int s = 0; s < kVatSlotCount; ++s) {
        const VatCodeRecord l = loaded.slot(s), m = mine.slot(s);
        if (m == l) continue;
        if (l.Code.empty()) {
            // Added here (over an empty row).
            if (m.Code.empty()) {
                if (out.Code[s].empty()) out.set(s, m);
                continue;
            }
            const int t = storedSlotOf(m.Code);
            if (t < 0) {
                toPlace.push_back({s, m});
            } else if (!(stored.slot(t) == m)) {
                met(m, m, stored.slot(t));
                out.set(t, m);
            }
            continue;
        }
        const int t = storedSlotOf(l.Code);
        if (t >= 0 && stored.slot(t) == m) continue;
        if (t < 0 && m.Code.empty()) continue;  // deleted on both
        if (t < 0) {
            met(l, m, std::nullopt);
            if (!m.Code.empty()) toPlace.push_back({s, m});
            continue;
        }
        // The row of the code: field by field, whole when deleted here or
        // when a field changed on both sides.
        const VatCodeRecord theirs = stored.slot(t);
        VatCodeRecord row = theirs;
        bool both = m.Code.empty() && !(theirs == l);
        const auto field = [&](auto member) {
            if (m.*member == l.*member) return;
            row.*member = m.*member;
            if (!(theirs.*member == l.*member) && !(theirs.*member == m.*member)) both = true;
        };
        field(&VatCodeRecord::Code);
        field(&VatCodeRecord::Rate);
        field(&VatCodeRecord::NonDeductible);
        field(&VatCodeRecord::Description);
        if (both) {
            met(l, m, theirs);
            row = m;
        }
        out.set(t, m.Code.empty() ? m : row);
    }
    bool room = true;
    for (const auto& [s, m] : toPlace) {
        // Its own row when free, else the next empty one.
        int slot = -1;
        for (int k = 0; k < kVatSlotCount && slot < 0; ++k)
            if (out.Code[(s + k) % kVatSlotCount].empty()) slot = (s + k) % kVatSlotCount;
        if (slot < 0) {
            room = false;
            continue;
        }
        out.set(slot, m);
    }
    loaded = stored;
    mine = out;
    return room;
}

// The table as stored now: false after a failure, noted in `told`.
bool ReadStoredSnapshot(VatTableSnapshot& stored, std::array<bool, kVatSlotCount>& present, LoadedRecordNotice& told)
{
    for (int s = 0; s < kVatSlotCount; ++s) {
        std::string key = VatSlotKey(s).toStdString(), key2, primary;
        VatCodeRecord r;
        const VmxStatus status = VmxGet(HandleCiva, 0, VmxOp::Find, key, key2, primary, r);
        present[s] = status == VmxStat::Ok;
        if (status == VmxStat::NotFound) r = VatCodeRecord{};
        else if (status != VmxStat::Ok) {
            ArchiveStatus = status;
            told.noteFailure(ArchiveOp::Read, kVatTableArchive, kVatTableFirstWritePosition + s);
            return false;
        }
        stored.set(s, r);
    }
    return true;
}

// The codes of `before` that `after` no longer holds (articlesToo) or holds
// with another rate or deduction, each once, letter case and outer blanks
// ignored.
std::vector<VatCodeAsked> VatCodesChanged(const VatTableSnapshot& before, const VatTableSnapshot& after)
{
    std::vector<VatCodeAsked> out;
    for (int s = 0; s < kVatSlotCount; ++s) {
        const QString code = QString::fromStdString(before.Code[s]).trimmed();
        if (code.isEmpty()) continue;
        int kept = -1;
        for (int t = 0; t < kVatSlotCount && kept < 0; ++t)
            if (QString::fromStdString(after.Code[t]).trimmed().compare(code, Qt::CaseInsensitive) == 0) kept = t;
        if (kept >= 0 && after.Rate[kept] == before.Rate[s] && after.NonDeductible[kept] == before.NonDeductible[s])
            continue;
        const bool removed = kept < 0;
        const auto same = [&](const VatCodeAsked& a) { return a.code.compare(code, Qt::CaseInsensitive) == 0; };
        if (auto it = std::find_if(out.begin(), out.end(), same); it != out.end())
            it->articlesToo = it->articlesToo || removed;
        else
            out.push_back(VatCodeAsked{code, removed});
    }
    return out;
}

// One attempt: the slots read, merged and written in one group. Nothing is
// shown meanwhile: a failure is noted in `told`.
LoadedRewrite WriteVatSlots(LoadedRecordSave<VatTableSnapshot>& save, const VatLoadedTable& loaded,
                            const VatTableSnapshot& mine, VatTableSnapshot& written, VatTableSnapshot& storedNow,
                            LoadedRecordNotice& told)
{
    VmxGroup group({HandleCiva});
    ArchiveStatus = group.Status();
    told.noteFailure(ArchiveOp::Write, kVatTableArchive, kVatTableFirstWritePosition);
    if (ArchiveStatus != VmxStat::Ok) return LoadedRewrite::Failed;
    VatTableSnapshot stored;
    std::array<bool, kVatSlotCount> present{};
    if (!ReadStoredSnapshot(stored, present, told)) return LoadedRewrite::Failed;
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
        if (ArchiveStatus != VmxStat::Ok) {
            told.noteFailure(ArchiveOp::Write, kVatTableArchive, position);
            const int failed = ArchiveStatus;
            group.Rollback();
            ArchiveStatus = failed;
            return LoadedRewrite::Failed;
        }
    }
    ArchiveStatus = group.Commit();
    told.noteFailure(ArchiveOp::Write, kVatTableArchive, kVatTableFirstWritePosition + kVatSlotCount - 1);
    if (ArchiveStatus != VmxStat::Ok) return LoadedRewrite::Failed;
    ArchiveStatus = VmxFlush(HandleCiva);
    return LoadedRewrite::Written;
}

// How many times a save whose codes changed otherwise on another
// workstation between its walk and its write walks again.
constexpr int kVatTableSaveRounds = 3;

}  // namespace

QString VatTableChangedMeanwhileMessage()
{
    return QStringLiteral("La tabella dei codici IVA è stata cambiata più volte su un'altra postazione durante la "
                          "registrazione: la tabella non è stata registrata, riprovare.");
}

VatTableWrite WriteVatCodeTable(const VatLoadedTable& loaded, const VatTable& rows, const ChangedElsewhereQuestion& ask)
{
    VatTableSnapshot mine;
    for (int s = 0; s < kVatSlotCount; ++s) mine.set(s, VatCodeRecordOf(rows[s]));
    VatTableSnapshot firstLoaded = mine;
    for (int s = 0; s < kVatSlotCount; ++s)
        if (loaded[s]) firstLoaded.set(s, *loaded[s]);
    VatTableWrite result;
    // The codes' locks are let go before the operator is asked about the
    // other workstation's change (their registrations would wait on the
    // reading); an overwrite then takes them and walks again, and the save
    // remembers the answer for the record it was given on.
    std::optional<VatCodeLocks> locks;
    bool askedAfterLettingGo = false;
    LoadedRecordSave<VatTableSnapshot> save(firstLoaded, VatTableRules(), [&](const ChangedElsewhere& clash) {
        locks.reset();
        askedAfterLettingGo = true;
        return ask(clash);
    });
    save.setRecordName(QStringLiteral("la tabella dei codici IVA"));
    save.holdNotice = true;
    bool room = true;
    save.mergeLists = [&](VatTableSnapshot& was, VatTableSnapshot& window, const VatTableSnapshot& stored,
                          QStringList& clash) { room = MergeVatTableRows(was, window, stored, clash); };
    for (int round = 1; round <= kVatTableSaveRounds;) {
        askedAfterLettingGo = false;
        // The codes the save may remove or retax, from the table stored now
        // and as the window loaded it (read with no lock).
        LoadedRecordNotice told;
        VatTableSnapshot before;
        std::array<bool, kVatSlotCount> present{};
        if (!ReadStoredSnapshot(before, present, told)) {
            // The table cannot be read: told as its first write failing.
            LoadedRecordNotice failed;
            failed.noteFailure(ArchiveOp::Write, kVatTableArchive, kVatTableFirstWritePosition);
            failed.tell();
            return result;
        }
        std::vector<VatCodeAsked> asked = VatCodesChanged(before, mine);
        for (const VatCodeAsked& a : VatCodesChanged(firstLoaded, mine)) asked.push_back(a);
        // Their locks first, which every registration and card naming one
        // of them takes: such a registration either is stored before the
        // walk below (and found by it) or waits for the save. A registration
        // naming any other code goes on meanwhile.
        std::vector<std::string> codes;
        for (const VatCodeAsked& a : asked) codes.push_back(a.code.toStdString());
        locks.emplace(codes);
        if (locks->status() != VmxStat::Ok) {
            ArchiveStatus = locks->status();
            locks.reset();
            ReportArchiveError(ArchiveOp::Write, kVatTableArchive, kVatTableFirstWritePosition);
            return result;
        }
        // Who names them, in one walk of every company and year, with the
        // window alive and outside any group.
        VatCodeUses uses;
        if (!asked.empty()) {
            // A long step under the codes' locks: a registration naming one
            // of them waits for it holding nothing, never cut into a refusal.
            AliveWhileWorking alive;
            locks->markLongStep(true, LongStepKind::VatTableSave);
            RunBeside([&] { uses = VatCodeUsers(asked); });
            locks->markLongStep(false);
        }

        bool walkedOther = false;
        QString refusedCode;
        VatTableSnapshot storedNow;
        save.check = [&](const VatTableSnapshot& merged) -> std::optional<QString> {
            if (!room)
                return QStringLiteral("La tabella dei codici IVA non ha righe libere per i codici aggiunti in questa "
                                      "finestra: la tabella non è stata registrata.");
            VatTable table;
            for (int s = 0; s < kVatSlotCount; ++s) table[s] = VatTableRowOf(merged.slot(s));
            if (const auto twice = FindVatCodeTwice(table)) return VatCodeTwiceMessage(*twice);
            // A code the table loses, or whose rate or deduction changes,
            // while a record names it: refused, so that no record names a
            // code the table does not hold (the settlement would leave its
            // VAT out) or taxed at a rate the table no longer gives.
            for (const VatCodeAsked& c : VatCodesChanged(storedNow, merged)) {
                const auto walked = std::find_if(asked.begin(), asked.end(), [&](const VatCodeAsked& a) {
                    return a.code.compare(c.code, Qt::CaseInsensitive) == 0 && a.articlesToo == c.articlesToo;
                });
                if (walked == asked.end()) {
                    // The table changed on another workstation since the
                    // walk: walked again for what it changes now.
                    walkedOther = true;
                    return VatTableChangedMeanwhileMessage();
                }
                if (const auto user = uses.userOf(c.code)) {
                    refusedCode = c.code;
                    return c.articlesToo ? VatCodeInUseMessage(c.code, *user) : VatCodeRateInUseMessage(c.code, *user);
                }
                // An archive that could not be read: refused.
                if (uses.status != VmxStat::Ok) return VatCodeUseUnreadMessage(c.code);
            }
            return std::nullopt;
        };
        VatTableSnapshot written;
        const LoadedRewrite outcome = save.run([&] {
            // Overwrite answered: the locks are taken and the codes walked
            // again first.
            if (askedAfterLettingGo) return LoadedRewrite::Failed;
            return WriteVatSlots(save, loaded, mine, written, storedNow, told);
        });
        // Told once every lock is let go.
        locks.reset();
        told.tell();
        save.tellNotice();
        if (askedAfterLettingGo && outcome != LoadedRewrite::Kept) continue;
        if (walkedOther && round++ < kVatTableSaveRounds) continue;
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
            result.refusedCode = refusedCode;
            break;
        default:
            break;
        }
        return result;
    }
    return result;
}
