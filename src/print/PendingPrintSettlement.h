#pragma once
// The settlement of the final prints a program ended meanwhile left
// pending: at the entry into the company and when their window opens again
// (print/PendingFinalPrints.h tells who settles which entry, and how).
#include "print/FinalPrintDecision.h"
#include "print/PendingPrintFile.h"

#include <QString>

#include <functional>

// The days after which an entry whose sender has not met it again (its
// workstation retired, renamed, reinstalled) is offered to any other
// workstation's operator: counted on that workstation's own clock from when
// it first met the entry (kept in its own notes), never against the
// sender's clock, and never while the print server still holds its job.
constexpr int kSenderAwayDays = 30;

// Settles the pending prints of `kind` (see above): `record` records one
// (FinalRecord; it tells a Changed itself). An entry the print system does
// not answer about stays, said nothing; one not recorded stays, told.
// While one settlement runs (its questions open), another asked meanwhile
// (a window opened under the question) does nothing; a file held by another
// process or by a print in progress here is left alone.
void SettlePendingFinalPrints(const QString& kind, const std::function<FinalRecord(const PendingFinalPrint&)>& record);

// What a kind's owner knows of its entries: whether their words (`data`)
// are its own, each within the limits of the window that made them
// (checked before anything of the entry is used: one that is not is told as
// unreadable and left where it is); empty, or why an entry needs no record
// any more (its month printed and recorded again since: dropped, told in
// these words); and the record itself.
struct PendingFinalPrintOwner {
    std::function<bool(const QString& data)> readable;
    std::function<QString(const PendingFinalPrint&)> superseded;
    std::function<FinalRecord(const PendingFinalPrint&)> record;
};
void SettlePendingFinalPrints(const QString& kind, const PendingFinalPrintOwner& owner);

// The settlement of the kinds whose owner does it outside its window: the
// owner's folder installs it once (its window registrations), and the entry
// into a company and year runs each one that has a print pending
// (SettleCompanyPendingFinalPrints), with no lock held.
void SetPendingFinalPrintSettler(const QString& kind, std::function<void()> settle);
void SettleCompanyPendingFinalPrints();
