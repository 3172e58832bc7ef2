/*
 * The presence of the point-of-sale component is determined here, and outside programs, files and
 * links are started or opened. LaunchPosReportManager tries a configured command, then the
 * component's own program, then just opens the report folder. Program starts end in
 * StartProgramFile and desktop openings in OpenWithDesktop, where an installed replacement
 * function takes the place of the Qt call.
 */
#include "shell/PosComponent.h"

#include "common/DataFolderDoor.h"
#include "common/RunState.h"
#include "shell/ShellParameters.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

int PosComponentPresent = 0;

namespace {

OutsideProgramStarter& Starter()
{
    // A local static is built on first use, so a starter can be installed at any time, even during
    // static initialisation.
    static OutsideProgramStarter starter;
    return starter;
}

DesktopOpener& Opener()
{
    static DesktopOpener opener;
    return opener;
}

// The entry of `folder` named `name` without regard to case; "" when none.
QString FindEntry(const QString& folder, const QString& name, QDir::Filters filters)
{
    const QDir dir(folder);
    if (!dir.exists())
        return QString();
    // The exact spelling is tried first, which spares reading the folder in the usual case.
    if (QFileInfo::exists(dir.filePath(name)))
        return name;
    // The folder's other entries are passed over as they are read (the data
    // folder may hold thousands of other companies' and years' files).
    return FindDoorEntryAnyCase(folder, name, filters.testFlag(QDir::Dirs) ? DoorKind::Folder : DoorKind::File);
}

bool StartProgramFile(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    if (Starter())
        return Starter()(program, arguments, workingFolder);
    return QProcess::startDetached(program, arguments, workingFolder);
}

}  // namespace

bool CheckPosComponent()
{
    const bool present = PosDatabaseExists(DataFolder) || !PosPrintCommand.trimmed().isEmpty();
    PosComponentPresent = present ? 1 : 0;
    return present;
}

QString PosReportManagerArguments()
{
    return QStringLiteral(" |") + PosReportFolder() + QStringLiteral("|Documenti");
}

void LaunchPosReportManager()
{
    const QString reportFolder = PosReportFolder();
    // The whole parameter string is one argument, blank and bars included; with the folder
    // "/d/Report" it is " |/d/Report|Documenti".
    const QStringList arguments{PosReportManagerArguments()};
    const QString command = CurrentShellParameters().PosReportManagerProgram.trimmed();
    // A configured command settles the matter: if it fails to start, the steps below are not
    // tried.
    if (!command.isEmpty()) {
        StartOutsideProgram(command, arguments, reportFolder);
        return;
    }
    const QString folder = PosComponentFolder();
    const QString own = FindEntry(folder, QStringLiteral("RptManager"), QDir::Files);
    if (!own.isEmpty()) {
        StartProgramFile(folder + own, arguments, reportFolder);
        return;
    }
    OpenWithDesktop(QUrl::fromLocalFile(reportFolder));
}

bool StartOutsideProgram(const QString& command, const QStringList& arguments, const QString& workingFolder)
{
    // Quotes keep a path with blanks together: "/opt/my app/run" in quotes followed by -x gives
    // that path as the program, and -x goes before the caller's arguments.
    QStringList parts = QProcess::splitCommand(command.trimmed());
    if (parts.isEmpty())
        return false;
    const QString program = parts.takeFirst();
    parts += arguments;
    return StartProgramFile(program, parts, workingFolder);
}

void SetOutsideProgramStarter(OutsideProgramStarter starter)
{
    Starter() = std::move(starter);
}

bool OpenWithDesktop(const QUrl& url)
{
    if (Opener())
        return Opener()(url);
    return QDesktopServices::openUrl(url);
}

void SetDesktopOpener(DesktopOpener opener)
{
    Opener() = std::move(opener);
}
