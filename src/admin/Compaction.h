#pragma once
// Compaction of the chart of accounts `pc`, the documents `xx` and the
// articles `ma` of the current company and year, run by the index rebuild.
//
// Each archive is copied record by record into a temporary archive of the
// same layout (DataFolder & WorkingYear & CompanyCode & "temp" & suffix: one
// per company and year, never shared) and the temporary archive then
// replaces the archive through the engine, which builds the replacement
// aside, verifies it and renames it into place. The archive is replaced only
// after a complete copy: when any step failed (creation, open, a read, an
// insert, a close) or the copy holds fewer records than the archive, the
// archive keeps its own files untouched. The temporary archives stay in the
// data folder until the next compaction removes them.
#include <QString>

// The temporary archive of `suffix` for the current company and year.
QString CompactionTempName(const QString& suffix);

// Compacts one archive ("pc", "xx" or "ma"); true when it was replaced by
// its complete copy. Failures are reported as the index rebuild reports
// them; a copy that could not replace the archive is told to the operator
// (title "Errore (ric. indici)").
bool CompactArchive(const QString& suffix);

// `pc`, then `xx`, then `ma`. The archives must be closed.
void CompactArchives();

// A short Italian description of an engine status, for messages.
QString EngineFailureDescription(int status);
