#include "shell/PosComponent.h"

#include "archive/PosHandOff.h"
#include "shell/ShellParameters.h"
#include "shell/Startup.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

int PosComponentPresent = 0;

namespace {

OutsideProgramStarter& Starter()
{
    static OutsideProgramStarter starter;
    return starter;
}

DesktopOpener& Opener()
{
    static DesktopOpener opener;
    return opener;
}

QString PosFolderWithSlash(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// The entry of `folder` named `name` without regard to case; "" when none.
QString FindEntry(const QString& folder, const QString& name, QDir::Filters filters)
{
    const QDir dir(folder);
    if (!dir.exists())
        return QString();
    if (QFileInfo::exists(dir.filePath(name)))
        return name;
    for (const QString& entry : dir.entryList(filters | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return QString();
}

bool StartProgramFile(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    if (Starter())
        return Starter()(program, arguments, workingFolder);
    return QProcess::startDetached(program, arguments, workingFolder);
}

// The program folder's component folder, found or not ("ComponentePOS/").
QString ComponentFolder()
{
    const QString found = FindPosComponentFolder(ProgramFolder());
    return found.isEmpty() ? PosFolderWithSlash(ProgramFolder()) + QStringLiteral("ComponentePOS/") : found;
}

}  // namespace

QString FindPosComponentFolder(const QString& base)
{
    const QString entry = FindEntry(base, QStringLiteral("ComponentePOS"), QDir::Dirs);
    return entry.isEmpty() ? QString() : PosFolderWithSlash(PosFolderWithSlash(base) + entry);
}

bool PosDatabaseExists(const QString& base)
{
    const QString folder = FindPosComponentFolder(base);
    return !folder.isEmpty() && !FindEntry(folder, QStringLiteral("RPTDATA.MDB"), QDir::Files).isEmpty();
}

bool CheckPosComponent()
{
    const bool present = PosDatabaseExists(ProgramFolder()) || !PosPrintCommand.trimmed().isEmpty();
    PosComponentPresent = present ? 1 : 0;
    return present;
}

QString PosReportFolder()
{
    const QString folder = ComponentFolder();
    const QString entry = FindEntry(folder, QStringLiteral("Report"), QDir::Dirs);
    return folder + (entry.isEmpty() ? QStringLiteral("Report") : entry);
}

QString PosReportManagerArguments()
{
    return QStringLiteral(" |") + PosReportFolder() + QStringLiteral("|Documenti");
}

void LaunchPosReportManager()
{
    const QString reportFolder = PosReportFolder();
    const QStringList arguments{PosReportManagerArguments()};
    const QString command = CurrentShellParameters().PosReportManagerProgram.trimmed();
    if (!command.isEmpty()) {
        StartOutsideProgram(command, arguments, reportFolder);
        return;
    }
    const QString folder = ComponentFolder();
    const QString own = FindEntry(folder, QStringLiteral("RptManager"), QDir::Files);
    if (!own.isEmpty()) {
        StartProgramFile(folder + own, arguments, reportFolder);
        return;
    }
    OpenWithDesktop(QUrl::fromLocalFile(reportFolder));
}

bool StartOutsideProgram(const QString& command, const QStringList& arguments, const QString& workingFolder)
{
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
