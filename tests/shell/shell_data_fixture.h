/*
 * Gives a shell test real archives on disk, built anew in SetUp and reached through globals such
 * as DataFolder, CompanyCode and the archive handles. The chart of accounts and the company
 * registry stay open during the test, and the helpers for accounts and companies work through
 * those open handles. The parameter archive is only created here; its two helpers open and close
 * it on each call. TearDown puts the globals back, since they outlive the fixture object.
 */
#pragma once
// ShellTest with a fresh data folder and program folder: the parameter
// archive with its record "1", the company registry with company "AB", and
// the chart of accounts of "AB" 2017 open as after the company choice.
// Archive errors beep into a counter; the end of the program is counted.
#include "shell_fixture.h"

#include <QDir>
#include <QFile>
#include <string>

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "archive/PosHandOff.h"
#include "shell/Startup.h"
#include "test_support.h"

class ShellDataTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = QString::fromStdString(testsupport::FreshFolder("shell-" + name));
        // Set before the archives are created, because their paths are built from it. The text has
        // to end in "/": "param" is appended as it stands.
        DataFolder = folder;
        programFolder = folder + QStringLiteral("programma/");
        QDir().mkpath(programFolder);
        SetProgramFolder(programFolder);
        CompanyCode = QStringLiteral("AB");
        SetWorkingYear(QStringLiteral("2017"));
        // Both hooks capture this fixture, so TearDown must clear them before the object is
        // destroyed; one left behind would count into freed memory.
        SetArchiveErrorBeep([this] { ++archiveBeeps; });
        SetProgramEndHook([this] { ++programEndsAtOnce; });

        ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec(QStringLiteral("param")), DataFolder + "param"), 0);
        ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec(QStringLiteral("dataz")), DataFolder + "dataz"), 0);
        ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec(QStringLiteral("pc")), ArchiveFileName(QStringLiteral("pc"))),
                  0);
        OpenArchive(HandlePc, "pc", 1);
        OpenArchive(HandleDataz, "dataz", 1);
        ASSERT_EQ(ArchiveStatus, 0);
    }

    void TearDown() override
    {
        VmxClose(HandlePc);
        VmxClose(HandleDataz);
        // Zeroed so that the next test does not find the number of an archive already closed.
        HandlePc = 0;
        HandleDataz = 0;
        SetArchiveErrorBeep({});
        SetProgramEndHook({});
        SetProgramFolder(QString());
        ReadBufferParam = ParameterRecord{};
        ReadBufferDataz = CompanyRecord{};
        ArchiveStatus = 0;
        RevenueAccount.clear();
        PosPrintCommand.clear();
        ExcelProgramPath.clear();
        DocumentImageCapture = 0;
        DataFolder.clear();
        CompanyCode.clear();
        ShellTest::TearDown();
    }

    // Writes record "1" of `param` as another writer would.
    void StoreParameters(const ParameterRecord& record)
    {
        VmxHandle handle = 0;
        ASSERT_EQ(VmxOpen(EngineName(DataFolder + "param"), 0, 3, handle, ArchivePassword), 0);
        ASSERT_EQ(VmxPut(handle, "1", record, VmxMode::Store), 0);
        VmxClose(handle);
    }

    // Uses EXPECT because gtest's ASSERT needs a function returning void; after a failed read the
    // test still goes on and gets a record back.
    ParameterRecord StoredParameters()
    {
        ParameterRecord record;
        VmxHandle handle = 0;
        EXPECT_EQ(VmxOpen(EngineName(DataFolder + "param"), 0, 3, handle, ArchivePassword), 0);
        std::string key = "1", key2, primary;
        EXPECT_EQ(VmxGet(handle, 0, VmxOp::Find, key, key2, primary, record), 0);
        VmxClose(handle);
        return record;
    }

    void AddAccount(const char* code, const char* name, const char* kind)
    {
        AccountRecord account;
        account.AccountName = name;
        account.AccountKind = kind;
        ASSERT_EQ(VmxPut(HandlePc, code, account, VmxMode::Insert), 0);
    }

    // `storedPassword` goes into the record unchanged, so the caller passes it in the form the
    // archive holds.
    void AddCompany(const char* code, const char* name, const QString& storedPassword)
    {
        CompanyRecord company;
        company.Name = name;
        company.EverUsed = 1;
        company.InUse = 1;
        company.Password = storedPassword.toStdString();
        ASSERT_EQ(VmxPut(HandleDataz, code, company, VmxMode::Store), 0);
    }

    CompanyRecord StoredCompany(const char* code)
    {
        CompanyRecord company;
        std::string key = code, key2, primary;
        EXPECT_EQ(VmxGet(HandleDataz, 0, VmxOp::Find, key, key2, primary, company), 0);
        return company;
    }

    // Replaces a file already there. The QFile destructor flushes and closes it, so the content is
    // on disk on return.
    void WriteProgramFile(const QString& name, const QByteArray& content)
    {
        QFile file(programFolder + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Takes a whole path, unlike WriteProgramFile. A file that cannot be opened gives the same
    // empty array as an empty file.
    QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString folder;
    QString programFolder;
    int archiveBeeps = 0;
    int programEndsAtOnce = 0;
};
