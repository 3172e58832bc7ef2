#pragma once
// The set-up most fixtures share: company "AB", working year 2024, in a
// fresh data folder with the company's archive set; messages scripted and
// archive-error beeps counted. After each test the shared handles are closed
// and the run-wide values cleared. A fixture adds its own records in its
// SetUp after StartCompany, and its own clean-up before CompanySetUp's
// TearDown. CompanyTest adds helpers for records and counters; windows'
// tests use CompanyWindowTest (company_window_fixture.h).
#include <gtest/gtest.h>

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "company_archives.h"
#include "test_support.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>

namespace testsupport {

class CompanySetUp : public ::testing::Test {
protected:
    // The run-wide values of a process working on company "AB" of 2024 in
    // `dataFolder` on `today` ("dd/mm/yyyy"; empty leaves the day as it is):
    // plain window background, parameters and search values cleared. Child
    // processes call it too.
    static void EnterCompany(const std::string& dataFolder, const char* today)
    {
        DataFolder = QString::fromStdString(dataFolder);
        CompanyCode = QStringLiteral("AB");
        SetWorkingYear(QStringLiteral("2024"));
        if (today && *today) Today = QString::fromLatin1(today);
        WindowBackgroundStyle = 0;
        SearchText.clear();
        ReadBufferParam = ParameterRecord{};
    }

    // Creates the company's archive set and, empty, the installation's
    // archives named (e.g. "civa", "cpag").
    static void CreateArchives(std::initializer_list<const char*> installation = {})
    {
        for (const ArchiveSpec* spec : CompanyArchiveSet()) CreateSetArchive(*spec, WorkingYear, CompanyCode, 1);
        for (const char* suffix : installation)
            ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec(QLatin1String(suffix)), ArchiveFileName(QLatin1String(suffix))),
                      VmxStat::Ok)
                << suffix;
    }

    // Opens an archive on its shared handle, as the program does.
    static void Open(VmxHandle& handle, const char* suffix)
    {
        ASSERT_EQ(VmxOpen(Name(suffix), 0, 3, handle, ArchivePassword), VmxStat::Ok) << suffix;
    }

    // Closes every shared handle left open.
    static void CloseHandles()
    {
        for (VmxHandle* h :
             {&HandleDataz, &HandleCiva, &HandleParam, &HandleCpag, &HandleModulo, &HandleModulo2, &HandleModulo2c,
              &HandleModulo2r, &HandleParnot, &HandleGg, &HandleNn, &HandleSsmod, &HandleBa, &HandleFx, &HandleNx,
              &HandlePc, &HandleCt, &HandlePr, &HandleIv, &HandleIa, &HandleIc, &HandleSi, &HandleXx, &HandleMa,
              &HandleMm, &HandleSd, &HandleSf, &HandleTt, &HandleCc, &HandleCx}) {
            if (*h) VmxClose(*h);
            *h = 0;
        }
        ArchiveStatus = 0;
    }

    // The whole set-up: a fresh folder "<prefix>_<test name>", the company
    // entered on `today`, messages scripted, archive-error beeps counted,
    // the archive set and the installation's archives named created.
    void StartCompany(const char* prefix, const char* today, std::initializer_list<const char*> installation = {})
    {
        StartInstallation(prefix, today, {});
        CreateArchives(installation);
        ArchiveStatus = 0;
    }

    // As StartCompany, without the company's archive set: only the
    // installation's archives named are created.
    void StartInstallation(const char* prefix, const char* today, std::initializer_list<const char*> installation)
    {
        folder = FreshFolder(std::string(prefix) + "_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        EnterCompany(folder, today);
        messages = std::make_unique<ScriptedMessages>();
        archiveBeeps = 0;
        SetArchiveErrorBeep([this] { ++archiveBeeps; });
        for (const char* suffix : installation)
            ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec(QLatin1String(suffix)), ArchiveFileName(QLatin1String(suffix))),
                      VmxStat::Ok)
                << suffix;
        ArchiveStatus = 0;
    }

    void TearDown() override
    {
        CloseHandles();
        SetArchiveErrorBeep({});
        messages.reset();
        DataFolder.clear();
        CompanyCode.clear();
        WorkingYear.clear();
        ReadBufferParam = ParameterRecord{};
    }

    static std::string Name(const char* suffix) { return ArchiveName(suffix); }

    std::string folder;
    std::unique_ptr<ScriptedMessages> messages;
    int archiveBeeps = 0;
};

// CompanySetUp with helpers that write and read whole records and the
// counters.
class CompanyTest : public CompanySetUp {
protected:
    // Stores `record` under `key` (added or replaced): the status.
    template <class R>
    static VmxStatus WriteRecord(const char* suffix, const std::string& key, const R& record)
    {
        return StoreRecord(suffix, key, record);
    }

    // Stores `record` under `key` (added or replaced); a failure fails the test.
    template <class R>
    static void Put(const char* suffix, const std::string& key, const R& record)
    {
        PutRecord(suffix, key, record);
    }

    // Every record of the archive by primary key.
    template <class R>
    static std::map<std::string, R> Rows(const char* suffix)
    {
        return ReadRecords<R>(suffix);
    }

    // The value of counter `name` in `pr` (open on HandlePr); -1 when missing.
    static std::int32_t Counter(const char* name) { return CounterValue(name); }
    static void SetCounter(const char* name, std::int32_t value) { SetCounterValue(name, value); }
};

// In a workstation started by a test with orders "<data folder>|<order>":
// company "AB" of 2024 in that folder with its articles open (HandlePr),
// archive errors without a sound. The words of the order, or none when the
// articles do not open.
inline QStringList OpenWorkstationCompany(const std::string& orders)
{
    const auto bar = orders.find('|');
    DataFolder = QString::fromStdString(orders.substr(0, bar));
    CompanyCode = QStringLiteral("AB");
    SetWorkingYear(QStringLiteral("2024"));
    SetArchiveErrorBeep([] {});
    OpenArchive(HandlePr, "pr", 1);
    if (ArchiveStatus) return {};
    return QString::fromStdString(orders.substr(bar + 1)).split(' ');
}

}  // namespace testsupport
