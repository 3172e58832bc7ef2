#pragma once
// A small data folder for the company and year administration tests: the
// registry with "Azienda di prova" (AB) and "Azienda AAAAAAAAA" (AC), and the
// archive set of AB for 2017, its `ct`, `pc` and `pr` open as the program
// keeps them after the company choice. Messages are scripted, beeps silent.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QString>

#include <map>
#include <string>

#include "admin/ArchiveSet.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "isam/vmx.h"
#include "isam/vmx_record.h"
#include "shell/Registry.h"
#include "record_fixture.h"
#include "test_support.h"

namespace setup {

// Every record of an archive by primary key; `status` gets the open's status.
template <class R>
std::map<std::string, R> ReadAll(const QString& fileName, VmxStatus* status = nullptr)
{
    std::map<std::string, R> out;
    VmxHandle h = 0;
    const VmxStatus s = VmxOpen(EngineName(fileName), 0, 3, h, ArchivePassword);
    if (status) *status = s;
    if (s != VmxStat::Ok) return out;
    VmxBOF(h, 0);
    for (;;) {
        std::string key, key2, primary;
        R record;
        if (VmxGet(h, 0, VmxOp::Next, key, key2, primary, record) != VmxStat::Ok) break;
        out.emplace(primary, record);
    }
    VmxClose(h);
    return out;
}

template <class R>
VmxStatus Put(const QString& fileName, const std::string& key, const R& record)
{
    return admintest::PutRecord(fileName, key, record);
}

inline bool ArchiveFilesExist(const QString& fileName)
{
    return QFileInfo::exists(fileName + ".ISD") && QFileInfo::exists(fileName + ".ISM") &&
           QFileInfo::exists(fileName + ".ISF");
}

// The number of records of an archive; -1 when it does not open.
inline long long RecordCount(const QString& fileName)
{
    VmxHandle h = 0;
    if (VmxOpen(EngineName(fileName), 0, 3, h, ArchivePassword) != VmxStat::Ok) return -1;
    VmxArchiveInfo info;
    const long long n = VmxInfo(h, info) == VmxStat::Ok ? info.recordCount : -1;
    VmxClose(h);
    return n;
}

inline bool IsOpen(VmxHandle h) { return VmxLayoutOf(h) != nullptr; }

class SetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetArchiveErrorBeep([] {});
        DataFolder = QString::fromStdString(testsupport::FreshFolder(FolderName()));
        CompanyCode = QStringLiteral("AB");
        SetWorkingYear(QStringLiteral("2017"));
        Today = QStringLiteral("15/03/2017");
        ASSERT_EQ(BuildCompanyRegistry(DataFolder + QStringLiteral("dataz")), 0);
        OpenArchive(HandleDataz, "dataz", 1);
        ASSERT_EQ(ArchiveStatus, 0);
        ASSERT_TRUE(CreateArchiveSet(QStringLiteral("2017"), QStringLiteral("AB")));
        OpenCurrentYear();
        messages.Clear();
    }

    void TearDown() override
    {
        for (VmxHandle* h : {&HandlePc, &HandlePr, &HandleCt, &HandleDataz, &HandleMa, &HandleCc, &HandleCx})
            if (IsOpen(*h)) VmxClose(*h);
        SetArchiveErrorBeep({});
    }

    virtual std::string FolderName() const { return "admin-setup"; }

    void OpenCurrentYear()
    {
        OpenArchive(HandlePc, "pc", 1);
        OpenArchive(HandlePr, "pr", 1);
        OpenArchive(HandleCt, "ct", 1);
        ASSERT_EQ(ArchiveStatus, 0);
    }

    CompanyRecord RegistryEntry(const std::string& code)
    {
        std::string key = code, key2, primary;
        CompanyRecord entry;
        EXPECT_EQ(VmxGet(HandleDataz, 0, VmxOp::Find, key, key2, primary, entry), 0);
        return entry;
    }

    void PutRegistryEntry(const std::string& code, const CompanyRecord& entry)
    {
        ASSERT_EQ(VmxPut(HandleDataz, code, entry, VmxMode::Replace), 0);
    }

    // Year archive name of the current company.
    static QString YearFile(const QString& year, const char* suffix)
    {
        return DataFolder + year + CompanyCode + QLatin1String(suffix);
    }

    ScriptedMessages messages;
};

}  // namespace setup
