#pragma once
// The archive walks the customer card and the supplier card share: the due
// dates of one account (key 7 of `sd` or `sf`) and its documents of `xx`
// (key 26). Only the two cards include this.
#include "accounts/CardLines.h"
#include "archive/Archives.h"
#include "common/RunState.h"

#include <string>

// A number slot of a document as the cards show it: "#####" right-aligned in 6.
QString CardSlotNumber(const std::string& slot);

// Walks `xx` by key 26 over the documents of `code`, adding the lines that
// `lines` makes of each document and its key.
QStringList ReadDocumentsOf(const QString& code, QStringList (*lines)(const DocumentRecord&, const QString&));

// Walks a due-date archive by key 7 over the due dates of `code` that pass
// `filter`: a line each made by `line`, and the total of the listed amounts.
// `open` opens the archive that `handle` then names; `close` closes it.
template <class Record>
DueDateList ReadDueDatesOf(void (*open)(), void (*close)(), const VmxHandle& handle, const QString& code,
                           DueDateFilter filter, QString (*line)(const Record&))
{
    DueDateList list;
    open();
    if (ArchiveStatus != VmxStat::Ok) return list;
    const std::string account = code.toStdString();
    std::string key = account, key2, primary;
    Record r;
    // The code alone matches no whole key (code and due date): the find
    // leaves the walk just before the account's earliest due date.
    VmxGet(handle, 7, VmxOp::Find, key, key2, primary, r);
    while (VmxGet(handle, 7, VmxOp::Next, key, key2, primary, r) == VmxStat::Ok) {
        if (r.AccountCode != account) break;
        if (!PassesDueDateFilter(r.PaymentDate, filter)) continue;
        list.lines << line(r);
        list.total += Currency::FromDouble(r.Amount);
    }
    close();
    return list;
}
