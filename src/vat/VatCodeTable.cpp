#include "vat/VatCodeTable.h"

#include "archive/ElementListMerge.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "archive/LoadedRecordRewrite.h"
#include "archive/LockSet.h"
#include "archive/MasterDataUses.h"
#include "common/RunState.h"
#include "common/StayAlive.h"
#include "common/LockWaitWindow.h"
#include "common/VbFunctions.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <climits>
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

// The rows merged by their code rather than by slot: a code is the same row
// wherever it stands in the table as loaded (`loaded`), in the window
// (`mine`) and as stored now (`stored`), so that a code the window moved is
// a move, never a removal and an addition.
//
// What a row holds: changed on one side only, that side's change, field by
// field; changed on both sides differently (or deleted on one side and
// changed on the other, or added on both with other values) it is named in
// `clash` and the window's row taken; deleted on both, gone. A code added on
// either side is kept.
//
// Where a row stands: a slot the window did not load is stored as the
// window has it; a code the window moved, or added, goes to the window's
// row; any other code stays where it is stored now (where another
// workstation may have moved or added it). A code the window placed in a
// row that another workstation filled meanwhile goes to the next empty one.
struct VatRowMerge {
    VatTableSnapshot merged;
    QStringList clash;
    bool room = true;  // false: a code found no empty row
};

VatRowMerge MergeVatTableRows(const VatLoadedTable& loaded, const VatTableSnapshot& mine,
                              const VatTableSnapshot& stored)
{
    VatRowMerge out;
    std::array<bool, kVatSlotCount> forced{};
    VatTableSnapshot was;  // the rows loaded; a slot not loaded holds no code
    for (int s = 0; s < kVatSlotCount; ++s) {
        forced[s] = !loaded[s].has_value();
        if (loaded[s]) was.set(s, *loaded[s]);
    }
    const auto slotOf = [](const VatTableSnapshot& t, const std::string& code, const std::array<bool, kVatSlotCount>* skip) {
        for (int s = 0; s < kVatSlotCount; ++s)
            if ((!skip || !(*skip)[s]) && SameVatCode(t.Code[s], code)) return s;
        return -1;
    };
    const auto named = [](const VatCodeRecord& r) {
        return r.Code.empty() ? std::optional<VatCodeRecord>() : std::optional<VatCodeRecord>(r);
    };
    const auto met = [&](const VatCodeRecord& was, const std::optional<VatCodeRecord>& window,
                         const std::optional<VatCodeRecord>& theirs) {
        out.clash << ElementClashLine(QStringLiteral("Codice IVA"),
                                      ElementListClash<VatCodeRecord>{was, window ? named(*window) : std::nullopt, theirs},
                                      VatRowText);
    };

    // A row to place: where it wants to stand, and how firmly (0: a slot not
    // loaded, 1: where it is stored now, 2: where the window put it).
    struct Placed {
        VatCodeRecord row;
        int slot = -1;
        int firmness = 0;
    };
    std::vector<Placed> rows;
    std::array<bool, kVatSlotCount> storedTaken{};  // stored rows accounted for by a code merged below
    std::vector<std::string> seen;
    const auto seenBefore = [&](const std::string& code) {
        for (const std::string& c : seen)
            if (SameVatCode(c, code)) return true;
        seen.push_back(code);
        return false;
    };
    // Every code of the window, then every code loaded.
    std::vector<std::string> codes;
    for (int s = 0; s < kVatSlotCount; ++s)
        if (!mine.Code[s].empty() && !seenBefore(mine.Code[s])) codes.push_back(mine.Code[s]);
    for (int s = 0; s < kVatSlotCount; ++s)
        if (!was.Code[s].empty() && !seenBefore(was.Code[s])) codes.push_back(was.Code[s]);
    for (const std::string& code : codes) {
        const int li = slotOf(was, code, &forced);
        const int mi = slotOf(mine, code, nullptr);
        const int si = slotOf(stored, code, nullptr);
        if (si >= 0) storedTaken[si] = true;
        const std::optional<VatCodeRecord> l = li >= 0 ? std::optional(was.slot(li)) : std::nullopt;
        const std::optional<VatCodeRecord> m = mi >= 0 ? std::optional(mine.slot(mi)) : std::nullopt;
        const std::optional<VatCodeRecord> t = si >= 0 ? std::optional(stored.slot(si)) : std::nullopt;
        if (mi >= 0 && forced[mi]) {
            rows.push_back({*m, mi, 0});  // stored as the window has it
            continue;
        }
        if (l && m && t) {
            // Field by field; the window's whole row when a field changed on
            // both sides differently.
            VatCodeRecord row = *t;
            bool both = false;
            const auto field = [&](auto member) {
                if ((*m).*member == (*l).*member) return;
                row.*member = (*m).*member;
                if (!((*t).*member == (*l).*member) && !((*t).*member == (*m).*member)) both = true;
            };
            field(&VatCodeRecord::Code);
            field(&VatCodeRecord::Rate);
            field(&VatCodeRecord::NonDeductible);
            field(&VatCodeRecord::Description);
            if (both) {
                met(*l, m, t);
                row = *m;
            }
            // Moved here: the window's row; else where it is stored now.
            if (li != mi || forced[si]) rows.push_back({row, mi, 2});
            else rows.push_back({row, si, 1});
        } else if (l && m) {
            // Deleted there: gone, unless changed here (a row left as the
            // window showed it is not changed).
            if (*m == *l || *m == VatCodeRecordOf(VatTableRowOf(*l))) continue;
            met(*l, m, std::nullopt);
            rows.push_back({*m, mi, 2});
        } else if (l && t) {
            // Deleted here: gone, unless changed there.
            if (!(*t == *l)) met(*l, std::nullopt, t);
        } else if (m && t) {
            // Added on both sides: once, where it is stored.
            if (!(*m == *t)) met(*m, m, t);
            if (forced[si]) rows.push_back({*m, mi, 2});
            else rows.push_back({*m, si, 1});
        } else if (m) {
            rows.push_back({*m, mi, 2});  // added here
        }
    }
    // The rows stored now that no code of the window or of the load names
    // (added on another workstation) stay where they are, unless in a slot
    // the window did not load.
    for (int s = 0; s < kVatSlotCount; ++s)
        if (!storedTaken[s] && !stored.Code[s].empty() && !forced[s]) rows.push_back({stored.slot(s), s, 1});

    std::array<bool, kVatSlotCount> taken{};
    VatTableSnapshot& merged = out.merged;
    std::vector<const Placed*> moved;
    for (int firmness = 0; firmness <= 2; ++firmness) {
        for (const Placed& p : rows) {
            if (p.firmness != firmness) continue;
            if (taken[p.slot] || (firmness > 0 && forced[p.slot])) {
                moved.push_back(&p);
                continue;
            }
            taken[p.slot] = true;
            merged.set(p.slot, p.row);
        }
    }
    for (const Placed* p : moved) {
        int slot = -1;
        for (int k = 1; k < kVatSlotCount && slot < 0; ++k) {
            const int s = (p->slot + k) % kVatSlotCount;
            if (!taken[s] && !forced[s]) slot = s;
        }
        if (slot < 0) {
            out.room = false;
            continue;
        }
        taken[slot] = true;
        merged.set(slot, p->row);
    }
    // An empty row: as the window has it when empty there (a row emptied
    // keeps what else was typed in it), else as stored when empty there.
    for (int s = 0; s < kVatSlotCount; ++s) {
        if (taken[s]) continue;
        if (forced[s] || mine.Code[s].empty()) merged.set(s, mine.slot(s));
        else if (stored.Code[s].empty()) merged.set(s, stored.slot(s));
        else merged.set(s, VatCodeRecord{});
    }
    return out;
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
LoadedRewrite WriteVatSlots(LoadedRecordSave<VatTableSnapshot>& save, const VatTableSnapshot& mine, VatTableSnapshot& written, VatTableSnapshot& storedNow,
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
    // The rows are merged by their code (MergeVatTableRows, through
    // mergeLists), from the table as stored now.
    save.setLoaded(stored);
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

// Waits, with nothing held, while another workstation's operation holds
// `scope` alone: the wait window names it, "Annulla" gives up (false).
bool WaitWhileHeldAlone(const CompanyUseScope& scope)
{
    QString text = CompanyHeldAloneText(scope) + QStringLiteral(": attendere o annullare.");
    QElapsedTimer clock;
    clock.start();
    bool waited = true;
    while (CompanyHeldAloneElsewhere(scope)) {
        if (!LockWaitTick(int(std::min<qint64>(clock.elapsed(), INT_MAX)), text)) {
            waited = false;
            break;
        }
        QThread::msleep(50);
    }
    LockWaitEnded();
    return waited;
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

QString VatTableWalkWords(int done, int total)
{
    QString text = QStringLiteral("Ricerca dei codici IVA in uso in tutte le aziende e gli anni");
    if (total > 0) text += QStringLiteral(": archivio %1 di %2").arg(std::clamp(done, 0, total)).arg(total);
    return text + QStringLiteral("…");
}

VatTableWrite WriteVatCodeTable(const VatLoadedTable& loaded, const VatTable& rows, const ChangedElsewhereQuestion& ask,
                                const WalkWords& walking)
{
    VatTableSnapshot mine;
    for (int s = 0; s < kVatSlotCount; ++s) mine.set(s, VatCodeRecordOf(rows[s]));
    VatTableWrite result;
    // The codes' locks are let go before the operator is asked about the
    // other workstation's change (their registrations would wait on the
    // reading); an overwrite then takes them and walks again, and the save
    // remembers the answer for the record it was given on.
    std::optional<VatCodeLocks> locks;
    bool askedAfterLettingGo = false;
    LoadedRecordSave<VatTableSnapshot> save(mine, VatTableRules(), [&](const ChangedElsewhere& clash) {
        locks.reset();
        askedAfterLettingGo = true;
        return ask(clash);
    });
    save.setRecordName(QStringLiteral("la tabella dei codici IVA"));
    save.holdNotice = true;
    bool room = true;
    save.mergeLists = [&](VatTableSnapshot& was, VatTableSnapshot& window, const VatTableSnapshot& stored,
                          QStringList& clash) {
        VatRowMerge merge = MergeVatTableRows(loaded, window, stored);
        room = merge.room;
        clash = merge.clash;
        was = stored;
        window = merge.merged;
    };
    for (int round = 1; round <= kVatTableSaveRounds;) {
        askedAfterLettingGo = false;
        // The codes this save removes or retaxes: those the table stored now
        // (read with no lock) would lose or see retaxed by the merge. A code
        // another workstation added or changed meanwhile is not among them.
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
        const std::vector<VatCodeAsked> asked = VatCodesChanged(before, MergeVatTableRows(loaded, mine, before).merged);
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
            WalkCount count;
            RunBeside([&] { uses = VatCodeUsers(asked, &count); },
                      [&] {
                          if (walking) walking(count.done.load(), count.total.load());
                      });
            locks->markLongStep(false);
        }

        if (uses.heldAlone) {
            // A company held alone by another workstation's operation (its
            // index rebuild): not entered; waited for with nothing held, then
            // walked again.
            locks.reset();
            if (!WaitWhileHeldAlone(*uses.heldAlone)) return result;  // given up: nothing written, nothing told
            continue;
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
                    return a.code.compare(c.code, Qt::CaseInsensitive) == 0 && (a.articlesToo || !c.articlesToo);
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
            return WriteVatSlots(save, mine, written, storedNow, told);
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
