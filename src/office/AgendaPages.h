#pragma once
// The pages of the agenda: one page of formatted text per day and user in the
// installation-wide archive `gg` (AgendaPageRecord), keyed by the day number
// in eight digits followed by the user name ("00042809amministratore" for
// 15 March 2017).
//
// These routines work on the handle the caller passes and report nothing:
// the window decides what a failure means to the operator.
#include "archive/AgendaPageRecord.h"
#include "isam/vmx.h"

#include <QDate>
#include <QString>
#include <optional>
#include <string>

// The days the agenda offers: 1 January 1995 to 31 December 2050.
inline constexpr int kFirstAgendaDay = 34700;
inline constexpr int kLastAgendaDay = 55153;

// Days from 30 December 1899 (day 0) to `date`.
int AgendaDayNumber(const QDate& date);
QDate AgendaDateOfDay(int day);
bool IsAgendaDay(int day);  // within the days the agenda offers

// The page key of `day` for `user`.
std::string AgendaPageKey(int day, const QString& user);

// Opens `gg` into `handle`. When the archive is missing it is created first
// (layout "$,$", key length 30) and opened again. `created` tells whether a
// creation happened; the answer is the status of the failing step (the
// creation's when it failed: `failedStep` is then ArchiveOp::Create, else
// ArchiveOp::Open), Ok when the archive is open.
struct AgendaOpening {
    VmxStatus status = VmxStat::Ok;
    int failedStep = 0;
    bool created = false;
};
AgendaOpening OpenAgendaArchive(VmxHandle& handle);

// The page of `day` for `user`, or nothing (a day without a page, or a read
// that failed: `status` tells which).
struct AgendaPageRead {
    std::optional<AgendaPageRecord> page;
    VmxStatus status = VmxStat::NotFound;
};
AgendaPageRead ReadAgendaPage(VmxHandle gg, int day, const QString& user);

// Writes the page of `day` for `user` as one record: stored (added or
// replaced) when its plain text is not empty, deleted when it is (a page the
// operator emptied leaves no old text behind; a page that was never stored
// is nothing to delete). Ok when the archive holds the page as given. A day
// the agenda does not offer (IsAgendaDay) is no page's: BadArgument, and
// nothing is written or deleted.
VmxStatus WriteAgendaPage(VmxHandle gg, int day, const QString& user, const AgendaPageRecord& page);

// The search of the pages from the day after (forward) or before (backward)
// `fromDay`, in key order, for the first page of `user` whose plain text
// holds `text` (upper and lower case alike). Pages of other users and pages
// under a day the agenda does not offer are passed over. A read failing
// otherwise than at the end of the archive ends the walk (`status`).
struct AgendaSearchHit {
    std::optional<int> day;
    AgendaPageRecord page;
    VmxStatus status = VmxStat::NotFound;  // of the read that ended the walk
};
AgendaSearchHit SearchAgendaPages(VmxHandle gg, int fromDay, const QString& user, const QString& text,
                                  bool forward);

// The plain text of a page as stored: lines separated by CR LF.
std::string AgendaPlainTextForStorage(const QString& boxText);
