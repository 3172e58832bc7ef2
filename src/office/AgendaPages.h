#pragma once
// The pages of the agenda: one page of formatted text per day and user in the
// installation-wide archive `gg` (AgendaPageRecord), keyed by the day number
// in eight digits followed by the user name ("00042809amministratore" for
// 15 March 2017).
//
// These routines work on the handle the caller passes and report nothing:
// the window decides what a failure means to the operator.
#include "archive/AgendaPageRecord.h"
#include "archive/LoadedRecordRewrite.h"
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

// How the operator is told of the page of `day` ("la pagina dell'agenda del
// 15/03/2017").
QString AgendaPageNamed(int day);

// Saves `page` as the page of `day` for `user` that the window loaded as
// `loaded` (nothing: no page at the load), through LoadedRecordSave: the
// page goes over the one stored now when only this window changed it; a
// page another workstation saved meanwhile is asked about through `ask`
// first. A first save inserts the page and never goes over one stored
// meanwhile elsewhere (AddedMeanwhile). A page whose plain text is empty
// is deleted (an emptied page leaves no old text behind), but only while
// the page stored is still the one loaded: one changed elsewhere meanwhile
// is asked about first ("NO" keeps it, Kept), one stored meanwhile where
// none was loaded is kept (AddedMeanwhile); a page already gone is nothing
// to delete (Written). What is to be told is left in `notice` for the
// window, to tell once no lock or group is held. `loaded` follows: the page
// stored now (Written, Kept, AddedMeanwhile; nothing once deleted) or
// nothing (Gone: the next save is a first one). A day the agenda does not
// offer (IsAgendaDay) is no page's: Failed with ArchiveStatus BadArgument,
// nothing written or deleted, nothing to tell.
LoadedRewrite SaveAgendaPage(VmxHandle gg, int day, const QString& user, std::optional<AgendaPageRecord>& loaded,
                             const AgendaPageRecord& page, const ChangedElsewhereQuestion& ask,
                             LoadedRecordNotice& notice);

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
