#pragma once
// Final prints sent and not yet recorded. A caller that records a print (a
// register's final print, a final VAT settlement) keeps each job it hands
// over in a small file of the data folder, saved whole, BEFORE the document
// is sent ("being sent": the server, the queue, the title, the workstation
// and its user, and a mark made for that print alone, which the job's name
// carries), then with the job's id and job-uuid as soon as Create-Job
// answered, before the document goes. The entry
// lives until its outcome is recorded: the month recorded, the job proved
// failed or cancelled by the program, or the operator saying it did not
// print. A server that does not answer, a cancel the server refuses, a lock
// wait given up, a record refused while the job is still queued: the entry
// stays and the operator is told when it will be settled.
//
// A job is known by its mark and its job-uuid, once had, wherever it waits:
// what a program ended meanwhile left is looked for on every print server
// the settling workstation reaches (the one it was sent to under the name
// it was sent to, unless that is another computer's own; the one the
// desktop names now; the machine's own), and read only on an answer that
// carries its mark or its uuid (a job sent and not answered is looked for
// by its mark alone), never judged by the name a server is reached under.
// Only the server it was sent to can say it no longer knows the job. No
// clock is compared with another.
// The server's word decides before anything is asked, dropped or offered:
// printed, recorded; failed, cancelled or aborted, told; still in the queue
// (held, pending, printing, stopped at the printer), told where it stands
// with the choice to cancel it (NO, the default, leaves it: the entry stays
// until it prints or ends), by whoever meets it. What only the sender can
// settle (a job the server no longer knows, another server's, or one under
// its id the sender cannot identify, asked whether it came out) is settled
// by the computer, installation and user that sent it
// (print/SenderIdentity.h): any other leaves the entry to them, tells its
// operator once a session who holds it and why, asks nothing and drops
// nothing, until it has met the entry for kSenderAwayDays without its
// sender meeting it: then it is offered to that operator, whose NO leaves
// it to its sender (its job may wait where that workstation cannot look).
//
// An entry is a file anyone who writes the data folder may have written:
// every field is checked before any is used, and one out of shape is told
// and left where it is, never acted on. A settled entry's mark is noted
// whole before the entry goes; marks that cannot be read stop every
// settlement until they can.
//
// One workstation settles a job: the process that keeps a file (sending or
// following its job) or settles it holds a lock on it from before the file
// takes its name (the save's own descriptor and lock carried over) to its
// end; another finds it held and leaves it without a word. The lock ends
// with the process, so a file a program killed meanwhile left is free for
// the next to settle. One job is one entry: copies of an entry (a restored
// backup, a copied data folder) carry the same mark and are settled as one,
// and dropped with it.
//
// The work is in five parts, each with its header:
//   print/PendingPrintFile.h        an entry's file: its fields, its shape,
//                                   the folder's listing, the settled marks;
//   print/PendingPrintClaims.h      keeping and dropping an entry's file, and
//                                   the claims that let one workstation alone
//                                   settle it;
//   print/FinalPrintKeeping.h       the jobs of a print in progress kept;
//   print/FinalPrintDecision.h      what becomes of a print once done, and
//                                   what the operator is told of it;
//   print/PendingPrintSettlement.h  the settlement of what a program ended
//                                   meanwhile left.
#include "print/FinalPrintDecision.h"
#include "print/FinalPrintKeeping.h"
#include "print/PendingPrintClaims.h"
#include "print/PendingPrintFile.h"
#include "print/PendingPrintSettlement.h"
#include "print/PrintHooks.h"
#include "print/SenderIdentity.h"
