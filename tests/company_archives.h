#pragma once
// The archives of the test company (DataFolder, CompanyCode and WorkingYear
// set by the fixture): their engine names, and whole records written and
// read on a handle of the test's own.
#include <gtest/gtest.h>

#include "archive/Archives.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

inline std::string ArchiveName(const char* suffix) { return EngineName(ArchiveFileName(QLatin1String(suffix))); }

// A key of an archive held by this process as another workstation's
// registration holds it, for as long as the object lives: taken at once
// without a wait, so that what this process then registers itself takes
// its own locks in their order (the key held here is granted to it again).
class KeyHeldHere {
public:
    KeyHeldHere(const char* suffix, std::string key) : m_key(std::move(key))
    {
        EXPECT_EQ(VmxOpen(ArchiveName(suffix), 0, 3, m_handle, ArchivePassword), VmxStat::Ok) << suffix;
        m_status = VmxLock(m_handle, m_key);
    }
    ~KeyHeldHere()
    {
        VmxUnlock(m_handle, m_key);
        VmxClose(m_handle);
    }
    KeyHeldHere(const KeyHeldHere&) = delete;
    KeyHeldHere& operator=(const KeyHeldHere&) = delete;
    VmxStatus status() const { return m_status; }

private:
    std::string m_key;
    VmxHandle m_handle = 0;
    VmxStatus m_status = VmxStat::BadHandle;
};

// Stores `record` under `key` (added or replaced): the status.
template <class R>
VmxStatus StoreRecord(const char* suffix, const std::string& key, const R& record)
{
    VmxHandle h = 0;
    VmxStatus s = VmxOpen(ArchiveName(suffix), 0, 3, h, ArchivePassword);
    if (s != VmxStat::Ok) return s;
    s = VmxPut(h, key, record, VmxMode::Store);
    VmxClose(h);
    return s;
}

// Stores `record` under `key` (added or replaced); a failure fails the test.
template <class R>
void PutRecord(const char* suffix, const std::string& key, const R& record)
{
    VmxHandle h = 0;
    ASSERT_EQ(VmxOpen(ArchiveName(suffix), 0, 3, h, ArchivePassword), VmxStat::Ok) << suffix;
    ASSERT_EQ(VmxPut(h, key, record, VmxMode::Store), VmxStat::Ok) << suffix << " " << key;
    VmxClose(h);
}

// Every record of the archive with its primary key, in the archive's key
// order; empty when it cannot be opened.
template <class R>
std::vector<std::pair<std::string, R>> RecordList(const char* suffix)
{
    std::vector<std::pair<std::string, R>> out;
    VmxHandle h = 0;
    if (VmxOpen(ArchiveName(suffix), 0, 3, h, ArchivePassword) != VmxStat::Ok) return out;
    VmxBOF(h, 0);
    R r;
    std::string k, k2, pk;
    while (VmxGet(h, 0, VmxOp::Next, k, k2, pk, r) == VmxStat::Ok) out.emplace_back(pk, r);
    VmxClose(h);
    return out;
}

// Every record of the archive by primary key; empty when it cannot be opened.
template <class R>
std::map<std::string, R> ReadRecords(const char* suffix)
{
    std::map<std::string, R> out;
    for (auto& [key, record] : RecordList<R>(suffix)) out.emplace(key, record);
    return out;
}

// The value of counter `name` in `pr` (open on HandlePr); -1 when missing.
inline std::int32_t CounterValue(const char* name)
{
    CounterRecord c;
    std::string key = name, key2, pk;
    return VmxGet(HandlePr, 0, VmxOp::Find, key, key2, pk, c) == VmxStat::Ok ? c.Value : -1;
}

// Sets counter `name` in `pr` (open on HandlePr); a failure fails the test.
inline void SetCounterValue(const char* name, std::int32_t value)
{
    CounterRecord c;
    c.Value = value;
    ASSERT_EQ(VmxPut(HandlePr, name, c, VmxMode::Store), VmxStat::Ok) << name;
}

}  // namespace testsupport
