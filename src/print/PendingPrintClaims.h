#pragma once
// Keeping and dropping a pending final print's file, and the claims that
// let one workstation alone settle a job (print/PendingFinalPrints.h).
//
// The claims this process holds: for each pending file it keeps (its job
// sent or followed here) or settles, an open description of the file
// holding a lock on the whole of it. Another process (on this workstation
// or another) finds the lock and leaves the file alone; the lock ends when
// the file is let go, and with the process: a file a program killed
// meanwhile left is free for the next to settle. A file a print in progress
// keeps (`busy`) is not settled here either.
#include "print/PendingPrintFile.h"

#include <QString>

#include <mutex>

// Saves the entry whole (a token made for it when it has none, and a mark
// for its job): empty on success, else the reason. The process keeps it as
// its own, from before it takes its name, until dropped or let go.
QString KeepPendingFinalPrint(PendingFinalPrint& print);
// Removes the entry's file and lets go of its claim: empty, or the reason.
QString DropPendingFinalPrint(const PendingFinalPrint& print);

// The print folder's own steps (the keeping of a print in progress and the
// settlement).

// The claims and the entries a print keeps are brought up to date from the
// submission's own thread too (Create-Job's answer, FinalPrintKeeping::
// Created): one at a time.
std::recursive_mutex& PendingClaimsMutex();
// What a claim of a pending file came to.
enum class PendingClaim { Taken, Elsewhere, Gone };
// Claims the pending file `path`: Elsewhere when another process holds it,
// or a print in progress here keeps it; Gone when it is no longer there.
PendingClaim ClaimPendingFile(const QString& path);
// Lets go of the claim of `path`, when held.
void LetGoPendingFile(const QString& path);
// The claim of `path`, when held, is a print in progress's: not settled
// here while it lasts.
void MarkPendingFileBusy(const QString& path);
// Notes the mark of an entry whose outcome is settled, then drops it:
// killed in between, the entry left is dropped as settled. A mark that
// cannot be noted leaves the entry where it is (its record is found made
// at its next settlement): the reason, or empty once dropped.
QString DropSettledPendingPrint(const PendingFinalPrint& p);
