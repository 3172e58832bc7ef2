#pragma once
// The rewrite of a record a window loaded earlier.
//
// A window reads a record into its controls, the operator changes some of
// them, and at "Registra" the record is written back. Meanwhile another
// workstation may have saved the same record. The rewrite therefore merges,
// field by field (and element by element of an array field): a field the
// window changed (its value differs from the one loaded) takes the window's
// value, every other field keeps the value stored now. So a change saved
// elsewhere in the meantime survives a save here of other fields, and the
// window's own changes are written.
//
// A merge must never store a record that no operator saw. When the other
// workstation changed a field this window changed too (to another value),
// or a field of a group of fields that hang together (LoadedRecordRules:
// an asset's amounts, rate and plan; the codes of a table) of which this
// window changed a field, nothing is written until the operator has
// answered a question naming the record and the other's values: overwrite
// with this window's values (the whole group from the window), or keep what
// is stored, which the window then shows. The question is the window's
// (ChangedElsewhereQuestion, AskOverwriteChangedElsewhere for every window);
// it is asked with no lock or group held, and the stored record is read
// again under the lock before the write. The record's own checks
// (LoadedRecordSave::check) run on the merged record as it will be stored,
// under the lock.
//
// Every window that loads a record and rewrites it whole keeps a copy of the
// record as it loaded it and saves through LoadedRecordSave.
#include "archive/ErrorReport.h"
#include "archive/LockSet.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "isam/vmx.h"
#include "isam/vmx_record.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace loadedrecord {

struct FieldAddresses {
    std::vector<const void*> fields;
    template <class T>
    void operator()(const T& value) { fields.push_back(&value); }
};

template <class T>
bool SameValue(const T& a, const T& b)
{
    if constexpr (std::is_same_v<T, double>) return std::memcmp(&a, &b, sizeof a) == 0;
    else return a == b;
}

// A value as the question shows it.
template <class T>
QString ValueText(const T& value)
{
    if constexpr (std::is_same_v<T, std::string>) {
        const QString text = QString::fromStdString(value).trimmed();
        return text.isEmpty() ? QStringLiteral("(vuoto)") : text;
    } else if constexpr (std::is_floating_point_v<T>) {
        return FormatAmount(value);
    } else {
        return QString::number(value);
    }
}

// Walks the result (a copy of the stored record) field by field and element
// by element, handing `visit` the field's index, the element (-1 for a plain
// field), the loaded and the window's value and the result's.
template <class Visit>
class ItemWalker {
public:
    ItemWalker(const FieldAddresses& loaded, const FieldAddresses& mine, Visit& visit)
        : m_loaded(loaded), m_mine(mine), m_visit(visit) {}

    template <class T>
    void operator()(T& out)
    {
        const std::size_t field = m_index++;
        const T& loaded = *static_cast<const T*>(m_loaded.fields[field]);
        const T& mine = *static_cast<const T*>(m_mine.fields[field]);
        if constexpr (vmxdetail::IsStdArray<T>::value) {
            for (std::size_t e = 0; e < out.size(); ++e) m_visit(field, int(e), loaded[e], mine[e], out[e]);
        } else {
            m_visit(field, -1, loaded, mine, out);
        }
    }

private:
    const FieldAddresses& m_loaded;
    const FieldAddresses& m_mine;
    Visit& m_visit;
    std::size_t m_index = 0;
};

template <class R, class Visit>
void WalkItems(const R& loaded, const R& mine, R& out, Visit&& visit)
{
    FieldAddresses loadedFields, mineFields;
    const_cast<R&>(loaded).visitFields(loadedFields);
    const_cast<R&>(mine).visitFields(mineFields);
    ItemWalker<std::remove_reference_t<Visit>> walker(loadedFields, mineFields, visit);
    out.visitFields(walker);
}

// One field (element) as a clash sees it.
struct Item {
    std::size_t field = 0;
    int element = -1;
    bool mineChanged = false;    // the window's value differs from the loaded one
    bool theirsChanged = false;  // the stored value differs from the loaded one
    bool differs = false;        // the window's value differs from the stored one
    QString theirs;              // the stored value as shown
};

// True when every field and element of `a` equals that of `b` (amounts
// compared bit for bit, as the merge compares them).
template <class R>
bool SameRecord(const R& a, const R& b)
{
    bool same = true;
    R copy = b;
    WalkItems(a, a, copy, [&](std::size_t, int, const auto& l, const auto&, auto& other) {
        same = same && SameValue(l, other);
    });
    return same;
}

// (field, element): element 0 for a plain field.
using ItemKey = std::pair<std::size_t, int>;

}  // namespace loadedrecord

// The fields of a record as the question names them, and the groups of
// fields that hang together. Fields are given by their member
// (`&FixedAssetRecord::Amount`).
template <class R>
class LoadedRecordRules {
public:
    // The caption the operator knows the field by ("Tel."); the element of
    // an array field is named by its row ("Quota, riga 3": element 2 with
    // the rows counted from `firstRow` 1). A field without a name is told as
    // "altri dati" when no named field is.
    template <class T>
    LoadedRecordRules& name(T R::*member, const QString& caption, int firstRow = 1)
    {
        m_names[FieldIndex(member)] = {caption, firstRow, true};
        return *this;
    }
    // A field told by its caption alone, its value being no text to read
    // in a question (formatted notes).
    template <class T>
    LoadedRecordRules& nameWithoutValue(T R::*member, const QString& caption)
    {
        m_names[FieldIndex(member)] = {caption, 1, false};
        return *this;
    }
    // The same by the field's place in visitFields (0 the first), for a
    // record whose fields are reached by number.
    LoadedRecordRules& nameField(std::size_t index, const QString& caption)
    {
        m_names[index] = {caption, 1, true};
        return *this;
    }
    // Fields that hang together whole (every element of an array field): a
    // change here of any of them and a change elsewhere of any of them is a
    // clash, and an overwrite takes all of them from the window.
    template <class... T>
    LoadedRecordRules& group(T R::*... members)
    {
        m_groups.push_back({FieldIndex(members)...});
        return *this;
    }
    // Array fields whose elements of one row hang together (a row of a
    // table): a clash in one element takes the row's elements of all of
    // them from the window.
    template <class... T>
    LoadedRecordRules& rows(T R::*... members)
    {
        m_rows.push_back({FieldIndex(members)...});
        return *this;
    }

    struct Name {
        QString caption;
        int firstRow = 1;
        bool valueShown = true;
    };
    const std::map<std::size_t, Name>& names() const { return m_names; }
    const std::vector<std::vector<std::size_t>>& groups() const { return m_groups; }
    const std::vector<std::vector<std::size_t>>& rowGroups() const { return m_rows; }

    template <class T>
    static std::size_t FieldIndex(T R::*member)
    {
        R probe{};
        loadedrecord::FieldAddresses fields;
        probe.visitFields(fields);
        const void* address = &(probe.*member);
        for (std::size_t i = 0; i < fields.fields.size(); ++i)
            if (fields.fields[i] == address) return i;
        return fields.fields.size();  // not a field of the record: matches nothing
    }

private:
    std::map<std::size_t, Name> m_names;
    std::vector<std::vector<std::size_t>> m_groups;
    std::vector<std::vector<std::size_t>> m_rows;
};

// What another workstation changed since the load that the window's save
// would go over: the record ("il cliente «ROSSI»") and its fields with the
// values stored now ("Tel.: 0422 222222").
struct ChangedElsewhere {
    QString record;
    QStringList fields;
};

// The operator's answer: true to overwrite with the window's values, false
// to keep what is stored.
using ChangedElsewhereQuestion = std::function<bool(const ChangedElsewhere&)>;

// The question's text.
inline QString ChangedElsewhereText(const ChangedElsewhere& changed)
{
    QString text = QStringLiteral("Dopo la lettura in questa finestra un'altra postazione ha modificato ") +
                   changed.record + QStringLiteral(":\n");
    for (const QString& field : changed.fields) text += QStringLiteral("  ") + field + QLatin1Char('\n');
    text += QStringLiteral("\nSovrascrivere con i dati di questa finestra?\n"
                           "(NO: restano i dati registrati dall'altra postazione, mostrati nella finestra)");
    return text;
}

// The question every window asks, through the program's message responder,
// "NO" by default.
inline bool AskOverwriteChangedElsewhere(const ChangedElsewhere& changed)
{
    return ShowMessage(ChangedElsewhereText(changed), MsgWarningDefaultNo, QStringLiteral("Attenzione")) == MsgYes;
}

// The clash between the window's changes and the record stored now.
struct LoadedRecordClash {
    std::vector<loadedrecord::ItemKey> overwrite;  // taken from the window on an overwrite
    QStringList fields;                            // the other's values, as the question names them
    bool any() const { return !overwrite.empty(); }
};

template <class R>
LoadedRecordClash ClashOf(const R& loaded, const R& mine, const R& stored, const LoadedRecordRules<R>& rules)
{
    using loadedrecord::Item;
    std::vector<Item> items;
    R copy = stored;
    loadedrecord::WalkItems(loaded, mine, copy, [&](std::size_t field, int element, const auto& l, const auto& m,
                                                     auto& s) {
        Item item;
        item.field = field;
        item.element = element;
        item.mineChanged = !loadedrecord::SameValue(m, l);
        item.theirsChanged = !loadedrecord::SameValue(s, l);
        item.differs = !loadedrecord::SameValue(m, s);
        if (item.theirsChanged && item.differs) item.theirs = loadedrecord::ValueText(s);
        items.push_back(std::move(item));
    });
    std::vector<char> take(items.size(), 0), told(items.size(), 0);
    const auto inFields = [](const std::vector<std::size_t>& fields, std::size_t f) {
        return std::find(fields.begin(), fields.end(), f) != fields.end();
    };
    // The same field changed on both sides.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].mineChanged && items[i].theirsChanged && items[i].differs) take[i] = told[i] = 1;
    // A group changed on both sides.
    for (const auto& group : rules.groups()) {
        bool mineAny = false, theirsAny = false;
        for (const Item& item : items) {
            if (!inFields(group, item.field) || !item.differs) continue;
            mineAny = mineAny || item.mineChanged;
            theirsAny = theirsAny || item.theirsChanged;
        }
        if (!mineAny || !theirsAny) continue;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!inFields(group, items[i].field) || !items[i].differs) continue;
            take[i] = 1;
            if (items[i].theirsChanged) told[i] = 1;
        }
    }
    // A row of a table goes whole with any of its elements taken.
    for (const auto& row : rules.rowGroups()) {
        std::vector<int> rowsTaken;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (take[i] && items[i].element >= 0 && inFields(row, items[i].field)) rowsTaken.push_back(items[i].element);
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!inFields(row, items[i].field) || !items[i].differs) continue;
            if (std::find(rowsTaken.begin(), rowsTaken.end(), items[i].element) == rowsTaken.end()) continue;
            take[i] = 1;
            if (items[i].theirsChanged) told[i] = 1;
        }
    }
    LoadedRecordClash clash;
    bool unnamed = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!take[i]) continue;
        clash.overwrite.push_back({items[i].field, std::max(items[i].element, 0)});
        if (!told[i]) continue;
        const auto name = rules.names().find(items[i].field);
        if (name == rules.names().end()) {
            unnamed = true;
            continue;
        }
        QString caption = name->second.caption;
        if (items[i].element >= 0) caption += QStringLiteral(", riga %1").arg(items[i].element + name->second.firstRow);
        clash.fields << (name->second.valueShown ? caption + QStringLiteral(": ") + items[i].theirs : caption);
    }
    if (clash.fields.isEmpty() && unnamed) clash.fields << QStringLiteral("altri dati");
    return clash;
}

// The record to write: `stored` as it stands now, with every field (and
// array element) in which `mine` differs from `loaded` taken from `mine`,
// and with `overwrite` (an answered clash) every field of the clash too.
template <class R>
R MergeChangedFields(const R& loaded, const R& mine, const R& stored, const LoadedRecordClash* overwrite = nullptr)
{
    R result = stored;
    loadedrecord::WalkItems(loaded, mine, result, [&](std::size_t field, int element, const auto& l, const auto& m,
                                                       auto& out) {
        bool take = !loadedrecord::SameValue(m, l);
        if (!take && overwrite) {
            const loadedrecord::ItemKey key{field, std::max(element, 0)};
            take = std::find(overwrite->overwrite.begin(), overwrite->overwrite.end(), key) != overwrite->overwrite.end();
        }
        if (take) out = m;
    });
    return result;
}

// The text shown when the record a window loaded was deleted by another
// workstation before its save: `record` names it ("il cliente «ROSSI»").
inline QString LoadedRecordGoneMessage(const QString& record)
{
    return QStringLiteral("Un'altra postazione ha cancellato ") + record +
           QStringLiteral(" dopo la lettura in questa finestra: le modifiche non sono state registrate.");
}

// The text shown when a window that found no record at its load (its first
// save) finds one stored meanwhile by another workstation: nothing is
// written, and the window shows what the other stored.
inline QString LoadedRecordAddedMessage(const QString& record)
{
    return QStringLiteral("Un'altra postazione ha registrato ") + record +
           QStringLiteral(" dopo la lettura in questa finestra: le modifiche non sono state registrate. "
                          "La finestra mostra ora i dati registrati dall'altra postazione.");
}

// What a save has to tell the operator once it is over: the record deleted
// or added meanwhile, an archive failure. A save never shows it while a
// lock or an engine group is held (every other workstation's write to the
// archive would wait for the operator): it is noted here, and told once the
// caller's group is committed or rolled back and its locks are let go
// (LoadedRecordSave::run tells it after the attempt).
struct LoadedRecordNotice {
    QString message;         // shown as a warning
    int status = 0;          // an archive failure to report (0: none)
    int operation = 0;
    int archiveNumber = 0;
    int position = 0;

    bool empty() const { return message.isEmpty() && status == 0; }
    // Notes ArchiveStatus as a failure of `op` at `pos` (nothing for 0).
    void noteFailure(int op, int archive, int pos)
    {
        if (ArchiveStatus == 0 || status != 0) return;
        status = ArchiveStatus;
        operation = op;
        archiveNumber = archive;
        position = pos;
    }
    // Shows it (ReportArchiveError for a failure, which leaves ArchiveStatus
    // at the failure's status) and forgets it.
    void tell()
    {
        const LoadedRecordNotice notice = *this;
        *this = LoadedRecordNotice{};
        if (notice.status != 0) {
            ArchiveStatus = notice.status;
            ReportArchiveError(notice.operation, notice.archiveNumber, notice.position);
        }
        if (!notice.message.isEmpty()) ShowMessage(notice.message, MsgWarning, QStringLiteral("Attenzione"));
    }
};

// Where a loaded record is written back and how its failures are reported.
struct LoadedRecordPlace {
    VmxHandle handle = 0;
    std::string key;          // the record's primary key
    int archiveNumber = 0;    // of the error reporter
    int writePosition = 0;    // a failed read or rewrite
    int lockPosition = 0;     // a failed lock (0: writePosition)
    QString record;           // names the record to the operator ("il cliente «ROSSI»")
    bool tellGone = true;     // false: a missing record is only answered (Gone), for a
                              // change of a record the caller did not load (a typed code)
};

enum class LoadedRewrite {
    Written,           // the merged record is stored
    Gone,              // the record was deleted meanwhile: nothing written, the operator told
    Failed,            // an archive failure, reported; nothing written
    ChangedElsewhere,  // a clash the operator has not answered: nothing written (LoadedRecordSave asks)
    Kept,              // the operator kept what is stored: nothing written
    Refused,           // the record's own checks refused the merged record: nothing written
    AddedMeanwhile,    // a first save found the record stored meanwhile: nothing written, the
                       // operator told (LoadedRecordAddedMessage)
};

namespace loadedrecord {

// The locked attempt of every save of a loaded record, written once: the
// record's lock (`lockHandle`, `key`, waited for until granted), then the
// caller's group when one is open or a group of its own over `handles`;
// `step` reads the record stored now and writes or deletes it, or declines
// (answering anything but Written), leaving the engine's status of a failed
// step in its argument; the group of its own is committed only once
// written and rolled back otherwise; the lock is let go. Answers the step's
// outcome (Failed when the lock, the group or the write failed; `lockFailed`
// tells the lock); `status` receives the engine's status. Nothing is shown.
template <class Step>
LoadedRewrite LockedAttempt(VmxHandle lockHandle, const std::string& key, const std::vector<VmxHandle>& handles,
                            VmxStatus& status, bool& lockFailed, Step&& step)
{
    lockFailed = false;
    // A set of its own, after whatever the caller holds (a caller that holds
    // this very lock in its own set keeps it: this set leaves it alone).
    LockSet locks;
    locks.add(lockHandle, LockRank::Alone, key);
    status = locks.take();
    if (status != VmxStat::Ok) {
        lockFailed = true;
        return LoadedRewrite::Failed;
    }
    LoadedRewrite outcome = LoadedRewrite::Failed;
    const bool ownGroup = !VmxInGroup();
    status = ownGroup ? VmxBeginGroup(handles) : VmxStat::Ok;
    if (status == VmxStat::Ok) {
        outcome = step(status);
        if (outcome == LoadedRewrite::Written) {
            if (status == VmxStat::Ok && ownGroup) status = VmxCommitGroup();
            if (status != VmxStat::Ok) outcome = LoadedRewrite::Failed;
        }
    }
    if (ownGroup && VmxInGroup()) VmxRollbackGroup();
    locks.release();
    return outcome;
}

// LockedAttempt on the record under `at.key` of `at.handle`: `step` is
// handed whether the record is stored and the record found; a failure is
// noted in `notice` (the lock as a read at the lock position, a read or a
// write at the write position) and ArchiveStatus holds the engine's status.
template <class R, class Step>
LoadedRewrite LockedAttemptAt(const LoadedRecordPlace& at, LoadedRecordNotice& notice, Step&& step)
{
    VmxStatus status = VmxStat::Ok;
    bool lockFailed = false;
    const LoadedRewrite outcome =
        LockedAttempt(at.handle, at.key, {at.handle}, status, lockFailed, [&](VmxStatus& stepStatus) {
            std::string key = at.key, key2, primaryKey;
            R stored{};
            stepStatus = VmxGet(at.handle, 0, VmxOp::Find, key, key2, primaryKey, stored);
            if (stepStatus != VmxStat::Ok && stepStatus != VmxStat::NotFound) return LoadedRewrite::Failed;
            const bool found = stepStatus == VmxStat::Ok;
            stepStatus = VmxStat::Ok;
            return step(found, stored, stepStatus);
        });
    ArchiveStatus = status;
    if (outcome == LoadedRewrite::Failed) {
        if (lockFailed)
            notice.noteFailure(ArchiveOp::Read, at.archiveNumber, at.lockPosition ? at.lockPosition : at.writePosition);
        else
            notice.noteFailure(ArchiveOp::Write, at.archiveNumber, at.writePosition);
    }
    ArchiveStatus = status;
    return outcome;
}

// RewriteStoredRecord with a change that may decline the write (answering
// anything but Written): nothing is then written and its answer returned.
// What is to be told goes to `notice`; without one it is told at the end.
template <class R, class Change>
LoadedRewrite RewriteStoredRecordIf(const LoadedRecordPlace& at, Change&& change, R* written,
                                    LoadedRecordNotice* notice = nullptr)
{
    LoadedRecordNotice own;
    LoadedRecordNotice& told = notice ? *notice : own;
    R result{};
    const LoadedRewrite outcome = LockedAttemptAt<R>(at, told, [&](bool found, R& stored, VmxStatus& status) {
        if (!found) {
            status = VmxStat::NotFound;
            return LoadedRewrite::Gone;
        }
        const LoadedRewrite changed = change(stored);
        if (changed != LoadedRewrite::Written) return changed;
        status = VmxPut(at.handle, at.key, stored, VmxMode::Replace);
        result = stored;
        return LoadedRewrite::Written;
    });
    if (outcome == LoadedRewrite::Written && written) *written = std::move(result);
    if (outcome == LoadedRewrite::Gone && at.tellGone) told.message = LoadedRecordGoneMessage(at.record);
    if (!notice) {
        const int status = ArchiveStatus;
        own.tell();
        ArchiveStatus = status;
    }
    return outcome;
}

// The first save of a record the window found missing at its load: under
// the record's lock, inside the caller's group or one of its own, `record`
// is inserted when `at.key` is still free (`check` first, when given, on
// the record as it will be stored). A record stored meanwhile is never
// overwritten: AddedMeanwhile, `stored` receives it and the operator is told
// through `notice`.
template <class R>
LoadedRewrite InsertFirstRecordIf(const LoadedRecordPlace& at, const R& record,
                                  const std::function<std::optional<QString>(const R&)>& check, QString* refusal,
                                  R* stored, LoadedRecordNotice& notice)
{
    return LockedAttemptAt<R>(at, notice, [&](bool found, R& now, VmxStatus& status) {
        if (found) {
            if (stored) *stored = std::move(now);
            notice.message = LoadedRecordAddedMessage(at.record);
            return LoadedRewrite::AddedMeanwhile;
        }
        if (check) {
            if (std::optional<QString> refused = check(record)) {
                if (refusal) *refusal = *refused;
                return LoadedRewrite::Refused;
            }
        }
        status = VmxPut(at.handle, at.key, record, VmxMode::Insert);
        return LoadedRewrite::Written;
    });
}

}  // namespace loadedrecord

// Changes the record stored under `at.key`: under the record's lock (asked
// until granted) reads it, lets `change` alter it and rewrites it
// (VmxMode::Replace, never an insert), then lets go of the lock. The read
// and the write run inside the caller's group when one is open (the caller
// commits), else inside a group of their own, so that no other workstation
// writes between them. On Written `written` (when given) receives the
// record stored. A record deleted meanwhile is not created again: the
// operator is told, naming it (`at.record`), and nothing is written.
// Failures are reported (a lock as a read at lockPosition, a read or a write
// at writePosition); ArchiveStatus holds the engine's status.
//
// A caller that runs it inside a group of its own takes the record's lock
// (in a LockSet: a key, or the whole archive for many records) before
// beginning the group: a lock waited for inside a group would hold up the other
// workstations, which take their locks first and then their groups. The lock
// stays the caller's, let go when its set is; a lock taken here alone is let
// go once the record is written, the group's write lock keeping the others
// out until the caller commits.
//
// What is to be told (the record gone, a failure) is shown at the end, once
// the record's lock and the group of its own are let go; a caller that
// holds a lock or a group of its own around it passes `notice` and tells it
// (LoadedRecordNotice::tell) once it has let go of them.
template <class R, class Change>
LoadedRewrite RewriteStoredRecord(const LoadedRecordPlace& at, Change&& change, R* written = nullptr,
                                  LoadedRecordNotice* notice = nullptr)
{
    return loadedrecord::RewriteStoredRecordIf<R>(
        at,
        [&](R& stored) {
            change(stored);
            return LoadedRewrite::Written;
        },
        written, notice);
}

// One save of a record the window loaded as `loaded`, from the question to
// the write.
//
//   LoadedRecordSave<AccountRecord> save(loaded, rules, AskOverwriteChangedElsewhere);
//   save.check = [](const AccountRecord& merged) -> std::optional<QString> { … };
//   switch (save.rewrite(place, mine)) { … }
//
// rewrite() runs in a group of its own, or inside the caller's group; a
// caller that holds locks and a group around it runs its whole attempt
// through run(), which asks the question once the attempt let go of them and
// runs the attempt again with the answer:
//
//   save.run([&] { lock; group; …; auto o = save.rewrite(place, mine); …commit when Written…; unlock; return o; });
//
// Outcomes: Written (`mine` holds the record written); Kept (the operator
// kept what is stored: `mine` holds the stored record, for the window to
// show it); Refused (`check` refused the merged record: refusal() says why;
// also, without a question, when a clash's overwrite is a record `check`
// refuses: "SI" could not be stored); Gone and Failed as
// RewriteStoredRecord; AddedMeanwhile (insert(): `mine` holds the record
// another workstation stored).
//
// Nothing is shown while a lock or group is held: what is to be told (the
// record gone or added meanwhile, an archive failure of the save) is kept in
// notice() and run() tells it after the attempt, which let go of every lock
// and group. A caller that runs rewrite() inside a group of its own without
// run() (or sets holdNotice) tells it itself (tellNotice()) once its group
// is over and its locks let go.
template <class R>
class LoadedRecordSave {
public:
    LoadedRecordSave(const R& loaded, const LoadedRecordRules<R>& rules, ChangedElsewhereQuestion ask)
        : m_loaded(loaded), m_rules(rules), m_ask(std::move(ask)) {}

    // The record's own checks, on the record as it will be stored (under
    // the lock): the refusal, or nothing.
    std::function<std::optional<QString>(const R& merged)> check;

    // How the question names what the other workstation changed, when the
    // rules' list of fields does not say it well enough: `fields` (the
    // rules' lines) rewritten from the record stored now and the window's.
    std::function<void(const R& stored, const R& mine, QStringList& fields)> describeClash;

    // Lists within the record merged by their elements (ElementListMerge.h)
    // rather than slot by slot: given the record as loaded, the window's and
    // the one stored now, the list fields of `loaded` are set to the stored
    // ones and those of `mine` to the merge (the window's element on a
    // clash), so that the field-by-field merge finds them merged; `clash`
    // receives the elements met on both sides, as the question names them.
    std::function<void(R& loaded, R& mine, const R& stored, QStringList& clash)> mergeLists;

    // True: run() leaves what is to be told in notice() for the caller.
    bool holdNotice = false;

    // The record to store over `stored` in `merged` (Written), or why not:
    // ChangedElsewhere (a clash to ask about: the caller lets go of its
    // locks and group and returns), Refused. For a caller that reads and
    // writes the record itself, under its lock.
    LoadedRewrite merge(const R& stored, const R& window, R& merged)
    {
        R loaded = m_loaded;
        R mine = window;
        QStringList listClash;
        if (mergeLists) mergeLists(loaded, mine, stored, listClash);
        const LoadedRecordClash clash = ClashOf(loaded, mine, stored, m_rules);
        const bool met = clash.any() || !listClash.isEmpty();
        if (met && !(m_overwriteSeen && loadedrecord::SameRecord(*m_overwriteSeen, stored))) {
            // No question whose "SI" the record's checks would refuse: the
            // operator is told why instead, nothing written.
            if (check) {
                if (auto refusal = check(MergeChangedFields(loaded, mine, stored, &clash))) {
                    m_refusal = *refusal;
                    return LoadedRewrite::Refused;
                }
            }
            m_pending = stored;
            m_pendingFields = clash.fields;
            if (describeClash) describeClash(stored, mine, m_pendingFields);
            m_pendingFields += listClash;
            return LoadedRewrite::ChangedElsewhere;
        }
        merged = MergeChangedFields(loaded, mine, stored, clash.any() ? &clash : nullptr);
        if (check) {
            if (auto refusal = check(merged)) {
                m_refusal = *refusal;
                return LoadedRewrite::Refused;
            }
        }
        return LoadedRewrite::Written;
    }

    // One attempt for run() over a record read and written its own way
    // (over several archives, or a record shown otherwise than stored):
    // under the lock of `key` on `lockHandle`, in one group of `handles`,
    // `read` gives the record stored now (NotFound: deleted meanwhile, Gone),
    // the window's `mine` is merged over it and `write` stores the merge; the
    // group is committed only once written, and group and lock are let go
    // before anything is told. `failed` receives the engine's status of a
    // failure (Ok for every other outcome).
    LoadedRewrite lockedAttempt(VmxHandle lockHandle, const std::string& key, const std::vector<VmxHandle>& handles,
                                const R& mine, const std::function<VmxStatus(R& stored)>& read,
                                const std::function<VmxStatus(const R& merged)>& write, VmxStatus& failed)
    {
        bool lockFailed = false;
        return loadedrecord::LockedAttempt(lockHandle, key, handles, failed, lockFailed, [&](VmxStatus& status) {
            R stored{};
            status = read(stored);
            if (status == VmxStat::NotFound) {
                status = VmxStat::Ok;
                return LoadedRewrite::Gone;
            }
            if (status != VmxStat::Ok) return LoadedRewrite::Failed;
            R merged;
            const LoadedRewrite attempt = merge(stored, mine, merged);
            if (attempt == LoadedRewrite::Written) status = write(merged);
            return attempt;
        });
    }

    // The record stored under `at.key` rewritten with the window's record
    // `mine` merged over it, asking the operator about a clash.
    LoadedRewrite rewrite(const LoadedRecordPlace& at, R& mine)
    {
        // Inside run()'s attempt (a caller holding a lock of its own) one
        // attempt only: run() asks once the caller let go of its lock.
        if (VmxInGroup() || m_running) return rewriteOnce(at, mine);
        return run([&] { return rewriteOnce(at, mine); }, &mine);
    }

    // The first save of a record the window found missing at its load:
    // `mine` inserted under `at.key` when the key is still free (`check` on
    // it first); AddedMeanwhile when another workstation stored the record
    // meanwhile (nothing written, `mine` receives the stored record, the
    // operator told after the attempt). Never a rewrite of a stored record.
    LoadedRewrite insert(const LoadedRecordPlace& at, R& mine)
    {
        if (VmxInGroup() || m_running) return insertOnce(at, mine);
        return run([&] { return insertOnce(at, mine); }, &mine);
    }

    // The save of a window that may have found its record missing at its
    // load: a rewrite over `loaded`, or the first save (insert) when nothing
    // was loaded. Afterwards `loaded` is the record as stored now (nothing
    // once it was deleted meanwhile), so the window's next save starts from
    // it.
    LoadedRewrite saveOver(const LoadedRecordPlace& at, R& mine, std::optional<R>& loaded)
    {
        const LoadedRewrite outcome = loaded ? rewrite(at, mine) : insert(at, mine);
        switch (outcome) {
        case LoadedRewrite::Written:
        case LoadedRewrite::Kept:
        case LoadedRewrite::AddedMeanwhile: loaded = mine; break;
        case LoadedRewrite::Gone: loaded.reset(); break;
        default: break;
        }
        return outcome;
    }

    // Runs `attempt` until it meets no clash left to ask about: after an
    // attempt that met one (and let go of every lock and group), the
    // operator is asked, naming `at.record`; an overwrite runs the attempt
    // again, a keep answers Kept (`mine`, when given, receives the stored
    // record). What the save has to tell is told once the attempt is over.
    LoadedRewrite run(const std::function<LoadedRewrite()>& attempt, R* mine = nullptr)
    {
        for (;;) {
            m_pending.reset();
            m_running = true;
            const LoadedRewrite outcome = attempt();
            m_running = false;
            if (!m_pending) {
                if (outcome == LoadedRewrite::AddedMeanwhile && mine) *mine = m_kept;
                if (!holdNotice) m_notice.tell();
                return outcome;
            }
            if (!m_ask(ChangedElsewhere{m_record, m_pendingFields})) {
                m_kept = *m_pending;
                if (mine) *mine = *m_pending;
                ArchiveStatus = VmxStat::Ok;
                return LoadedRewrite::Kept;
            }
            m_overwriteSeen = *m_pending;
        }
    }

    // The record as the window loaded it, for a caller that learns it only
    // under the lock (a slot the window did not load takes the stored one).
    void setLoaded(const R& loaded) { m_loaded = loaded; }
    // How the record is named in the question (rewrite() takes it from its
    // place).
    void setRecordName(const QString& record) { m_record = record; }
    const QString& refusal() const { return m_refusal; }
    // After Kept and AddedMeanwhile: the record as stored.
    const R& kept() const { return m_kept; }
    // What is still to be told to the operator (see holdNotice).
    const LoadedRecordNotice& notice() const { return m_notice; }
    void tellNotice() { m_notice.tell(); }

private:
    LoadedRewrite rewriteOnce(const LoadedRecordPlace& at, R& mine)
    {
        m_record = at.record;
        const R window = mine;
        return loadedrecord::RewriteStoredRecordIf<R>(
            at, [&](R& stored) { return merge(R(stored), window, stored); }, &mine, &m_notice);
    }

    LoadedRewrite insertOnce(const LoadedRecordPlace& at, R& mine)
    {
        m_record = at.record;
        R stored{};
        const LoadedRewrite outcome =
            loadedrecord::InsertFirstRecordIf<R>(at, mine, check, &m_refusal, &stored, m_notice);
        if (outcome == LoadedRewrite::AddedMeanwhile) {
            m_kept = stored;
            mine = std::move(stored);
        }
        return outcome;
    }

    R m_loaded;
    LoadedRecordRules<R> m_rules;
    ChangedElsewhereQuestion m_ask;
    QString m_record;
    std::optional<R> m_pending;
    QStringList m_pendingFields;
    std::optional<R> m_overwriteSeen;
    bool m_running = false;  // inside run()'s attempt
    R m_kept{};
    QString m_refusal;
    LoadedRecordNotice m_notice;
};
