#pragma once
// What a kill in the middle of the index rebuild's compaction or of the
// protocol renumbering leaves behind, and how the next entry into the company
// and year settles it and tells the operator.
//
// The compaction copies `pc`, `xx` and `ma` into temporary archives of the
// company and year (CompactionTempNameFor) and puts each whole copy in the
// archive's place by a rename: a kill leaves the archive whole, its old self
// or the whole copy, and the temporary archive (or what is left of it once
// its data file is in place) in the data folder. The renumbering writes its
// rows in one engine group and marks its run with a file beside the archives
// (RenumberingMarkerPath) holding only the count of the writes of `ia`
// before it: a kill leaves the marker, and the group is rolled back by the
// engine when `ia` is next opened.
//
// Both take the company and year alone, so once a workstation has entered
// them (EnterCompany) neither runs anywhere: SettleInterruptedWork then
// removes the compaction's leftovers and the marker. The names settled are
// made here from the company code and year; nothing read from a file names a
// file.
#include <QString>

// DataFolder & year & code & "temp" & suffix: the temporary archive of the
// compaction of `suffix` ("pc", "xx", "ma") for that company and year.
QString CompactionTempNameFor(const QString& suffix, const QString& year, const QString& code);

// The archives the compaction copies, in its order.
const char* const* CompactedSuffixes();  // "pc", "xx", "ma", nullptr

// DataFolder & year & code & "rinumerazione.jnl".
QString RenumberingMarkerPath(const QString& year, const QString& code);

// Marks the start of a renumbering of the current company and year: the
// marker is written (forced to the disk) before its group begins. Empty on
// success; otherwise the reason, in Italian, and the renumbering must not
// start.
QString MarkRenumberingStarted();
// Removes the marker once the group has ended (committed or rolled back).
void MarkRenumberingEnded();

// Settles what an interrupted compaction or renumbering of company `code`,
// year `year` left (see above) and answers what the operator is told of it,
// in one line ("" when nothing was found). Called once the workstation has
// entered the company and year, before their archives are opened.
QString SettleInterruptedWork(const QString& code, const QString& year);
