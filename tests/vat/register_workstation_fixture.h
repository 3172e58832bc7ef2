#pragma once
// A registration made on a second workstation (a forked child sharing the
// data folder), as every registration that posts VAT register rows makes
// it: counter "iv" locked first, the row and its registration id posted in
// one atomic group, committed, the lock let go.
#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/VatRegisterPosting.h"
#include "common/RunState.h"
#include "test_support.h"

#include <unistd.h>

#include <functional>
#include <string>

namespace registerworkstation {

// One row of `month` (2024) in the register of Row (SalesVatRecord or
// PurchaseVatRecord).
template <typename Row>
Row RegisteredRow(const char* month, double taxable, const char* code, double vat)
{
    Row r;
    r.Month = month;
    r.InvoiceDate = std::string("10/") + month + "/2024";
    r.RegistrationDate = r.InvoiceDate;
    r.Taxable = taxable;
    r.VatCode = code;
    r.VatRate = code;
    r.VatAmount = vat;
    return r;
}

// In the child: tells 's' before asking for the lock, 'l' once it holds
// it; commits at once, or once file `holdUntil` exists when it is named
// (the other process's mark that it waits for the lock, LockWaitMark; 98
// when it never comes); then, still under the lock, runs `landed` (whose
// answer is the child's exit code, 0 without it), lets the lock go and tells
// 'w'. A failure ends the child with 90 and above.
template <typename Row>
int RegisterRow(const Row& row, const std::function<int()>& landed = {}, const std::string& holdUntil = {})
{
    alarm(60);
    // Each process opens its own archives.
    HandlePr = 0;
    if (VmxOpen(EngineName(ArchiveFileName(QStringLiteral("pr"))), 0, 3, HandlePr, ArchivePassword) != VmxStat::Ok)
        return 90;
    VmxHandle reg = 0;
    if (VmxOpen(EngineName(ArchiveFileName(QLatin1String(Row::kSuffix))), 0, 3, reg, ArchivePassword) !=
        VmxStat::Ok)
        return 91;
    testsupport::TellParent('s');
    LockSet locks;
    if (LockCounter(locks, QStringLiteral("iv"), 244) != VmxStat::Ok) return 92;
    testsupport::TellParent('l');
    {
        VmxGroup group({reg, HandlePr});
        if (group.Status() != VmxStat::Ok) return 93;
        const std::optional<QString> id = TakeVatRegistrationId({244, 245, 0});
        if (!id) return 94;
        Row posted = row;
        posted.RegistrationId = id->toStdString();
        if (!PostVatRow(reg, posted, {244, 245, 246})) return 95;
        if (!holdUntil.empty() && !testsupport::WaitForFile(holdUntil)) return 98;
        if (group.Commit() != VmxStat::Ok) return 96;
    }
    const int answer = landed ? landed() : 0;
    locks.release();
    testsupport::TellParent('w');
    return answer;
}

}  // namespace registerworkstation
