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
// Every window that loads a record and rewrites it whole keeps a copy of the
// record as it loaded it and saves through RewriteLoadedRecord.
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "isam/vmx.h"
#include "isam/vmx_record.h"

#include <QString>
#include <array>
#include <cstring>
#include <string>
#include <type_traits>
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

// Visits the result (a copy of the stored record) and takes, field by
// field, the window's value where it differs from the loaded one.
class Merger {
public:
    Merger(const FieldAddresses& loaded, const FieldAddresses& mine) : m_loaded(loaded), m_mine(mine) {}

    template <class T>
    void operator()(T& out)
    {
        const T& loaded = *static_cast<const T*>(m_loaded.fields[m_index]);
        const T& mine = *static_cast<const T*>(m_mine.fields[m_index]);
        ++m_index;
        if constexpr (vmxdetail::IsStdArray<T>::value) {
            for (std::size_t e = 0; e < out.size(); ++e)
                if (!SameValue(mine[e], loaded[e])) out[e] = mine[e];
        } else {
            if (!SameValue(mine, loaded)) out = mine;
        }
    }

private:
    const FieldAddresses& m_loaded;
    const FieldAddresses& m_mine;
    std::size_t m_index = 0;
};

}  // namespace loadedrecord

// The record to write: `stored` as it stands now, with every field (and
// array element) in which `mine` differs from `loaded` taken from `mine`.
template <class R>
R MergeChangedFields(const R& loaded, const R& mine, const R& stored)
{
    loadedrecord::FieldAddresses loadedFields, mineFields;
    const_cast<R&>(loaded).visitFields(loadedFields);
    const_cast<R&>(mine).visitFields(mineFields);
    R result = stored;
    loadedrecord::Merger merger(loadedFields, mineFields);
    result.visitFields(merger);
    return result;
}

// The text shown when the record a window loaded was deleted by another
// workstation before its save: `record` names it ("il cliente «ROSSI»").
inline QString LoadedRecordGoneMessage(const QString& record)
{
    return QStringLiteral("Un'altra postazione ha cancellato ") + record +
           QStringLiteral(" dopo la lettura in questa finestra: le modifiche non sono state registrate.");
}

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
    Written,  // the merged record is stored
    Gone,     // the record was deleted meanwhile: nothing written, the operator told
    Failed,   // an archive failure, reported; nothing written
};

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
// (VmxLockWait, or VmxLockArchiveWait for many records) before beginning the
// group: a lock waited for inside a group would hold up the other
// workstations, which take their locks first and then their groups. The lock
// is let go here once the record is written; the group's write lock keeps
// the others out until the caller commits.
template <class R, class Change>
LoadedRewrite RewriteStoredRecord(const LoadedRecordPlace& at, Change&& change, R* written = nullptr)
{
    const int lockPosition = at.lockPosition ? at.lockPosition : at.writePosition;
    ArchiveStatus = VmxLockWait(at.handle, at.key);
    if (ArchiveStatus != VmxStat::Ok) {
        ReportArchiveError(ArchiveOp::Read, at.archiveNumber, lockPosition);
        return LoadedRewrite::Failed;
    }
    LoadedRewrite outcome = LoadedRewrite::Failed;
    const bool ownGroup = !VmxInGroup();
    VmxStatus status = ownGroup ? VmxBeginGroup({at.handle}) : VmxStat::Ok;
    R stored{};
    if (status == VmxStat::Ok) {
        std::string key = at.key, key2, primaryKey;
        status = VmxGet(at.handle, 0, VmxOp::Find, key, key2, primaryKey, stored);
        if (status == VmxStat::NotFound) outcome = LoadedRewrite::Gone;
    }
    if (status == VmxStat::Ok) {
        change(stored);
        status = VmxPut(at.handle, at.key, stored, VmxMode::Replace);
        if (status == VmxStat::Ok && ownGroup) status = VmxCommitGroup();
        if (status == VmxStat::Ok) {
            if (written) *written = std::move(stored);
            outcome = LoadedRewrite::Written;
        }
    }
    if (ownGroup && VmxInGroup()) VmxRollbackGroup();
    VmxUnlock(at.handle, at.key);
    ArchiveStatus = status;
    if (outcome == LoadedRewrite::Gone) {
        if (at.tellGone) ShowMessage(LoadedRecordGoneMessage(at.record), MsgWarning, QStringLiteral("Attenzione"));
    }
    else if (outcome == LoadedRewrite::Failed) ReportArchiveError(ArchiveOp::Write, at.archiveNumber, at.writePosition);
    return outcome;
}

// Rewrites the record the window loaded as `loaded` and shows as `mine`:
// RewriteStoredRecord with the fields changed in the window
// (MergeChangedFields) written over the record stored now. On Written
// `mine` holds the record written.
template <class R>
LoadedRewrite RewriteLoadedRecord(const LoadedRecordPlace& at, const R& loaded, R& mine)
{
    return RewriteStoredRecord<R>(
        at, [&](R& stored) { stored = MergeChangedFields(loaded, mine, stored); }, &mine);
}
