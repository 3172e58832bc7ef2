#pragma once
// The follow beside the windows: a job of a print that records nothing (a
// report, labels) still pending or printing when the short follow after
// its hand-over ends. Nothing waits for it and no window is held: a timer
// reads the job by its id now and then, each reading on a thread of its
// own under the print system's whole-call deadline, until the job ends
// or has not moved for the follow's limit (PrintJobWaitLimitMs). A job
// printed ends the follow without a word; a job the print system fails
// (aborted, cancelled at the printer, stopped for a reason of its own) is
// cancelled where it still stands and told, naming the document, the printer
// and the reason; a printer that needs a hand is waited for without a word. The word waits while
// the window's thread works (AliveWhileWorking) or waits for another
// workstation (LockWaitInProgress), a lock is held, or a print
// that records may follow the job itself (see EndFollowBeside).
#include "print/PrintHooks.h"

// Starts the follow of `job` (nothing without an application object).
void FollowJobBeside(const HandedJob& job);
// Ends the follow of `job` without a word: a print that records follows it
// itself (FollowHandedJob). While such a print's watch is alive
// (PrintJobWatched) a failure waits to be told, so that it is told once.
void EndFollowBeside(const HandedJob& job);
// The jobs followed beside now, and those among them found failed and
// waiting to be told.
int JobsFollowedBeside();
int JobFailuresWaitingBeside();
// Ends every follow beside without a word (the print server changed, the
// end of a test).
void EndFollowsBeside();
// How often a job followed beside is read (ms; 0: the program's own, a
// second and a half).
void SetJobFollowBesideEveryMs(int ms);
