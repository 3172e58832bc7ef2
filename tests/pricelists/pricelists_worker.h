#pragma once
// The other workstation of the tests with two processes: this test program
// started again (never a fork of a process that may have painted), running
// PricelistsChildWorker.Run with its orders in the environment.
#include "test_support.h"

#include <string>

inline constexpr const char* kPricelistsWorkerVariable = "ZUNDO_PRICELISTS_WORKER";

// `order`: "stock <rounds>" registers that many loads of one unit, in turn
// on the articles "A1", "A2", "A3"; "offer" registers offers without end,
// all articles at 10 % and then all at 20 %, by turns; "swap" swaps the
// lists 3 and 7 without end; "recalc" recalculates list 4 of every article
// at +100 % and then at -50 %, by turns, without end.
inline testsupport::Workstation StartPricelistsWorkstation(const std::string& folder, const std::string& order)
{
    return testsupport::Workstation::Spawn("PricelistsChildWorker.Run",
                                           {std::string(kPricelistsWorkerVariable) + "=" + folder + "|" + order});
}
