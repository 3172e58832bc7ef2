/*
 * Readies the surroundings of a program start without starting anything: SetUp makes the folders
 * and replaces the questions put to the printer and the company choice with fixed answers. It
 * creates and opens no archive; a test calls Install() when it wants an installed program, and can
 * leave it out to start from empty folders. The record helpers work on a file through a handle of
 * their own, apart from the global handles that CloseAll() releases.
 */
#pragma once
// ShellTest with a program folder and a data folder (its name holds a
// comma) prepared by the installation step ("rr" in the program folder
// points at the data folder), archive errors beeping into a counter, the end
// of the program counted, a printer that offers "Courier New", and the
// start-up notices recorded.
#include "shell_fixture.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <string>

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "shell/CompanyChoiceWindow.h"
#include "shell/Installation.h"
#include "shell/ShellParameters.h"
#include "shell/Startup.h"
#include "test_support.h"

class StartupTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = QString::fromStdString(testsupport::FreshFolder("startup-" + name));
        dataFolder = folder + QStringLiteral("dati, prova/");  // "rr" keeps the comma
        programFolder = folder + QStringLiteral("programma/");
        QDir().mkpath(dataFolder);
        QDir().mkpath(programFolder);
        year = QString::number(QDate::currentDate().year());
        SetProgramFolder(programFolder);
        SetProgramEndHook([this] { ++programEndsAtOnce; });
        SetArchiveErrorBeep([this] { ++archiveBeeps; });
        // A reference to the global hooks: these assignments take effect at once, and TearDown
        // replaces the whole set with a default one.
        StartupHooks& hooks = CurrentStartupHooks();
        hooks.printerAvailable = [] { return true; };
        hooks.printerHasFont = [](const QString& name) { return name == QLatin1String("Courier New"); };
        // Answers as a choice already made, so no window waits for the operator.
        hooks.companyChoice = [] { return true; };
        SetStartupNoticeHook([this](const QString& window, bool modal) {
            // A notice of window "X" is recorded as "X", or as "X modale" when modal, so one
            // comparison checks both.
            notices << window + (modal ? QStringLiteral(" modale") : QString());
        });
        SetCompanyPasswordHook({});
    }

    void TearDown() override
    {
        // Comes first, while the folder and company globals still describe the open archives.
        CloseAll();
        SetProgramEndHook({});
        SetArchiveErrorBeep({});
        SetProgramFolder(QString());
        SetStartupNoticeHook({});
        SetCompanyPasswordHook({});
        CurrentStartupHooks() = StartupHooks{};
        ReadBufferParam = ParameterRecord{};
        ReadBufferDataz = CompanyRecord{};
        WriteBufferPr = CounterRecord{};
        ArchiveStatus = 0;
        BackupChosenAtExit = 0;
        RevenueAccount.clear();
        DataFolder.clear();
        CompanyCode.clear();
        WorkingYear.clear();
        ShellTest::TearDown();
    }

    // The installation in the data folder and "rr" pointing at it.
    void Install()
    {
        // A failed installation stops here with the failed names in the message, and "rr" is not
        // written.
        const InstallationReport report = CreateInstallation(dataFolder, year);
        ASSERT_TRUE(report.ok()) << report.failed.join(QLatin1Char(' ')).toStdString();
        ASSERT_TRUE(WriteRrFile(programFolder, dataFolder));
    }

    void CloseAll()
    {
        // Goes through pointers so that the globals themselves are zeroed. Handles at 0 are
        // skipped, so a second call does nothing.
        for (VmxHandle* handle : {&HandleDataz, &HandleCiva, &HandlePr, &HandleCt, &HandlePc}) {
            if (*handle)
                VmxClose(*handle);
            *handle = 0;
        }
    }

    // Does not fail the test by itself: `status` receives the code of the opening, or of the
    // search if the opening gave 0. Without `status`, a missing record looks like a blank one.
    template <class R>
    R ReadRecord(const QString& fileName, const std::string& primaryKey, int* status = nullptr)
    {
        R record{};
        VmxHandle handle = 0;
        int s = VmxOpen(EngineName(fileName), 0, 3, handle, ArchivePassword);
        if (s == 0) {
            std::string key = primaryKey, key2, primary;
            s = VmxGet(handle, 0, VmxOp::Find, key, key2, primary, record);
            VmxClose(handle);
        }
        if (status)
            *status = s;
        return record;
    }

    // `fileName` is used as given, with no folder put before it. R has to be the record type of
    // that archive.
    template <class R>
    void WriteRecord(const QString& fileName, const std::string& primaryKey, const R& record)
    {
        VmxHandle handle = 0;
        ASSERT_EQ(VmxOpen(EngineName(fileName), 0, 3, handle, ArchivePassword), 0);
        ASSERT_EQ(VmxPut(handle, primaryKey, record, VmxMode::Store), 0);
        VmxClose(handle);
    }

    static void WriteText(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // Empty also when the file cannot be opened.
    static QByteArray ReadText(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString folder;
    QString dataFolder;
    QString programFolder;
    QString year;
    // In the order shown, for the whole test.
    QStringList notices;
    // Counts the global end hook, apart from the base's `programEnds`, which counts the end asked
    // through the main window.
    int programEndsAtOnce = 0;
    int archiveBeeps = 0;
};
