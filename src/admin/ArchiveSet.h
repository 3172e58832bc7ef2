#pragma once
// The archive set of a company and year: the eighteen archives a new company
// receives (fifteen of its first year, three of the company), created from
// the catalogue (archive/Archives.h) and filled with what a new archive holds.
#include "isam/vmx.h"

#include <QString>

// Creates the eighteen archives of the set for `year` (four digits) and the
// company `code`, then writes their initial records: record "1" of `ct`,
// `si` and `fx`, the cash account "99999" of `cc` and the 68 counters of
// `pr` (NewArchiveSetCounters()). Every archive is created first; the
// records are then written as one atomic group, so they are either all there
// or none is. Reads DataFolder only, nothing of the current company and year.
//
// A failed creation is reported ("creazione archivi", the archive's number)
// and the routine goes on with the next archive; a failed open, write or
// close of the initial records is reported and the group rolled back.
// Returns true when every archive was created and filled; ArchiveStatus
// holds the status of the last engine call.
bool CreateArchiveSet(const QString& year, const QString& code);

// True when the `ct` of that year and company opens: the year exists.
bool YearArchivesExist(const QString& year, const QString& code);

// True when `handle` is an open archive.
bool IsArchiveOpen(VmxHandle handle);
