// The other workstation of the admin tests whose work starts threads
// (spawned_workstation.h): AdminWorkstation.Run does nothing in a test run
// of its own, and the order given in the environment in a started one.
#include "spawned_workstation.h"

#include "admin/Backup.h"
#include "admin/BackupWindow.h"
#include "admin/Compaction.h"
#include "admin/IndexRebuild.h"
#include "admin/IndexRebuildWindow.h"
#include "archive/Archives.h"
#include "archive/CompanyUse.h"
#include "archive/ErrorReport.h"
#include "archive/FileSteps.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "isam/vmx.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace adminworkstation {

using namespace std::chrono_literals;

void KillHere()
{
    ::kill(::getpid(), SIGKILL);
}

int Backup(const QStringList& words)
{
    if (words.size() != 3) return 2;
    const std::string step = words[2].toStdString();
    bool isNumber = false;
    const int number = words[2].toInt(&isNumber);
    int count = 0;
    SetFileStepHook([&](const char* name) {
        if (isNumber ? ++count == number : step == name) KillHere();
    });
    return WriteBackupZip(words[1], SelectBackupFiles(BackupPatterns("2017", "AB", false)));
}

int BackupWindow(const QStringList& words)
{
    if (words.size() != 3) return 2;
    ScriptedMessages shown;
    BACK1 w;
    w.show();
    if (!w.EnterFolder(words[1])) return 3;
    w.RunBackup();
    QFile answer(words[2]);
    if (!answer.open(QIODevice::WriteOnly)) return 4;
    answer.write(shown.Texts().join('\n').toUtf8());
    return answer.flush() ? 0 : 4;
}

// As test_compaction.cpp's CompactionKill: killed in `phase` (0: after `at`
// records told; 1: once the check's count reached `at` hundredths of it,
// short of its end; 2: at the step `step` of the putting in place). 3 when
// the mark never came.
int Compaction(const QStringList& words)
{
    if (words.size() != 4) return 2;
    const int phase = words[1].toInt();
    const long long at = words[2].toLongLong();
    const std::string step = words[3].toStdString();
    // The caller (the index rebuild) has closed the archives.
    for (VmxHandle h : {HandleCt, HandlePc, HandlePr}) VmxClose(h);
    HandleCt = HandlePc = HandlePr = 0;
    std::atomic<bool> checking{false};
    if (phase == 2)
        VmxSetPutInPlaceStepHook([&](const char* name) {
            if (step == name) KillHere();
        });
    if (phase == 1)
        // The check of the copy counts its work on the engine's thread,
        // short of the whole until it has answered.
        VmxSetWorkHook([&](long long done, long long total) {
            if (checking && total > 0 && done < total && done * 100 >= at * total) KillHere();
        });
    CompactArchive(QStringLiteral("xx"), [&](const CompactionStep& s) {
        if (s.phase != phase) return;
        if (phase == 0 && s.done >= at) KillHere();
        if (phase == 1 && s.done == 0) checking = true;
    });
    return 3;
}

int Rebuild(const QStringList& words)
{
    if (words.size() != 2) return 2;
    const std::string go = words[1].toStdString();
    // As the program outside the company, its year's archives closed.
    if (!EnterInstallation().isEmpty()) return 4;
    CloseStandingArchives(kBackupArchivePositions);
    IndexRebuildTools tools = EngineRebuildTools();
    const auto rebuild = tools.rebuild;
    int calls = 0;
    tools.rebuild = [&, rebuild](const QString& file, QString& text) {
        if (++calls == 1) {
            testsupport::TellParent('r');
            testsupport::WaitForFile(go, 30s);
        }
        return rebuild(file, text);
    };
    SetIndexRebuildTools(tools);
    ScriptedMessages shown;
    VALL2 w;
    w.RunRebuild();
    return shown.Contains("La ricostruzione degli indici è stata effettuata") ? 0 : 1;
}

// AB 2017 in the data folder as the maintenance fixture keeps it open.
int Run(const std::string& orders)
{
    const QStringList words = QString::fromStdString(orders).split(QLatin1Char('|'));
    if (words.size() < 2) return 2;
    DataFolder = words[0];
    Today = QStringLiteral("15/03/2017");
    OsName = QStringLiteral("Linux");
    CompanyCode = QStringLiteral("AB");
    SetWorkingYear(QStringLiteral("2017"));
    SetArchiveErrorBeep([] {});
    for (auto [handle, suffix] : {std::pair{&HandleDataz, "dataz"}, std::pair{&HandleCiva, "civa"},
                                  std::pair{&HandleCt, "ct"}, std::pair{&HandlePc, "pc"}, std::pair{&HandlePr, "pr"}}) {
        OpenArchive(*handle, suffix, 1);
        if (ArchiveStatus != 0) return 5;
    }
    const QStringList order = words.mid(1);
    if (order[0] == QLatin1String("backup")) return Backup(order);
    if (order[0] == QLatin1String("backupwindow")) return BackupWindow(order);
    if (order[0] == QLatin1String("compaction")) return Compaction(order);
    if (order[0] == QLatin1String("rebuild")) return Rebuild(order);
    return 2;
}

}  // namespace adminworkstation

TEST(AdminWorkstation, Run)
{
    const char* orders = std::getenv(admintest::kWorkstationVariable);
    if (!orders) return;  // a test run of its own: nothing to do
    ::_exit(adminworkstation::Run(orders));
}
