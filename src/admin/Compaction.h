#pragma once
// Compaction of the chart of accounts `pc`, the documents `xx` and the
// articles `ma` of the current company and year, run by the index rebuild.
//
// Each archive is copied record by record, in groups of a thousand records,
// into a temporary archive of the same layout (DataFolder & WorkingYear &
// CompanyCode & "temp" & suffix: one per company and year, never shared),
// on handles of the compaction's own; the window is kept alive between the
// groups, never inside one. The temporary archive, checked whole, then takes
// the archive's place by a rename (VmxPutArchiveInPlace): the records are
// written once, and after a kill at any point the archive is its old self or
// the whole copy. The archive is replaced only after a complete copy: when
// any step failed (creation, open, a read, an insert, a close), the copy
// holds fewer records than the archive or the archive was written meanwhile,
// the archive keeps its own files untouched. The temporary archive is gone when the compaction ends (in
// place, or removed); what a kill leaves of it is removed, and the operator
// told, when the company and year are next entered (SettleInterruptedWork,
// archive/InterruptedWork.h).
#include <QString>
#include <QStringList>

#include <functional>

// The temporary archive of `suffix` for the current company and year.
QString CompactionTempName(const QString& suffix);

// How far the compaction of one archive has gone: `done` of its `total`
// records copied into the temporary archive (phase 0), then checked in the
// copy by the engine before it takes the archive's place (phase 1).
struct CompactionStep {
    QString suffix;
    int phase = 0;
    long long done = 0;
    long long total = 0;
};
using CompactionProgress = std::function<void(const CompactionStep&)>;

// Compacts one archive ("pc", "xx" or "ma"); true when it was replaced by
// its complete copy. Failures are reported as the index rebuild reports
// them; a copy that could not replace the archive is told to the operator
// (title "Errore (ric. indici)"). The records go into the temporary archive
// in groups of a thousand; `progress` is told after each record (it must
// not turn the event loop: a group is open) and, while the engine checks the
// copy and puts it in place (beside the window's thread when the window is
// kept alive, common/StayAlive.h), every tenth of a second.
bool CompactArchive(const QString& suffix, const CompactionProgress& progress = {});

// The archives compacted, in order: `pc`, `xx`, `ma`.
const QStringList& CompactedArchives();

// Each of CompactedArchives() in order. The archives must be closed. How
// many were not replaced by their complete copy (each told as it failed).
int CompactArchives(const CompactionProgress& progress = {});

// A short Italian description of an engine status, for messages (an archive
// refused as no archive of this program is named, with why).
QString EngineFailureDescription(int status);
