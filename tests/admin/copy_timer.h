#pragma once
// For the tests of the copies that run with the window kept alive (the new
// year, the chart copy): many accounts to copy, and a timer ticking while a
// copy runs that notes whether it met an engine write group open.
#include "archive/AccountRecord.h"
#include "archive/Archives.h"
#include "common/StayAlive.h"
#include "isam/vmx.h"
#include "isam/vmx_record.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QTimer>

#include <functional>
#include <string>

namespace copytimer {

// Many accounts of kind "m" in `pc` (open on HandlePc), stored in one group:
// enough for the copy to run past the twentieth of a second after which the
// window's loop turns.
inline void AddManyAccounts(int count)
{
    ASSERT_EQ(VmxBeginGroup({HandlePc}), 0);
    for (int i = 0; i < count; ++i) {
        AccountRecord a;
        a.AccountName = "Conto " + std::to_string(i);
        a.AccountKind = "m";
        a.LedgerCode = "00001";
        ASSERT_EQ(VmxPut(HandlePc, std::to_string(10000 + i), a, VmxMode::Insert), 0);
    }
    ASSERT_EQ(VmxCommitGroup(), 0);
}

// Runs `work` with the window kept alive and a timer due at every turn of
// the loop: the ticks seen, and those that met an open write group.
struct TicksDuring {
    int ticks = 0;
    int inGroup = 0;
};
inline TicksDuring TimerDuring(const std::function<void()>& work)
{
    TicksDuring seen;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&seen] {
        ++seen.ticks;
        if (VmxInGroup()) ++seen.inGroup;
    });
    timer.start();
    {
        AliveWhileWorking alive;
        work();
    }
    timer.stop();
    return seen;
}

}  // namespace copytimer
