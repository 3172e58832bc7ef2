#pragma once
// The archives of the test company (DataFolder, CompanyCode and WorkingYear
// set by the fixture): their engine names, and whole records written and
// read on a handle of the test's own.
#include <gtest/gtest.h>

#include "archive/Archives.h"

#include <map>
#include <string>

namespace testsupport {

inline std::string ArchiveName(const char* suffix) { return EngineName(ArchiveFileName(QLatin1String(suffix))); }

// Stores `record` under `key` (added or replaced); a failure fails the test.
template <class R>
void PutRecord(const char* suffix, const std::string& key, const R& record)
{
    VmxHandle h = 0;
    ASSERT_EQ(VmxOpen(ArchiveName(suffix), 0, 3, h, ArchivePassword), VmxStat::Ok) << suffix;
    ASSERT_EQ(VmxPut(h, key, record, VmxMode::Store), VmxStat::Ok) << suffix << " " << key;
    VmxClose(h);
}

// Every record of the archive by primary key; empty when it cannot be opened.
template <class R>
std::map<std::string, R> ReadRecords(const char* suffix)
{
    std::map<std::string, R> out;
    VmxHandle h = 0;
    if (VmxOpen(ArchiveName(suffix), 0, 3, h, ArchivePassword) != VmxStat::Ok) return out;
    VmxBOF(h, 0);
    R r;
    std::string k, k2, pk;
    while (VmxGet(h, 0, VmxOp::Next, k, k2, pk, r) == VmxStat::Ok) out.emplace(pk, r);
    VmxClose(h);
    return out;
}

}  // namespace testsupport
