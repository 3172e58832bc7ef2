/*
 * Asks xdg-mime whether a file's type has a default program, and only on a yes hands the file to
 * Qt to open.
 */
#include "platform/DesktopOpener.h"

#include "platform/OperatorWait.h"

#include <QDesktopServices>
#include <QMimeDatabase>
#include <QProcess>
#include <QUrl>

bool DesktopHasProgramFor(const QString& mimeType)
{
    if (mimeType.isEmpty())
        return false;
    // The desktop's helper is waited for (seconds at most): never under a lock.
    NoteWaitingStep(QStringLiteral("desktop program looked up"));
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    if (!query.waitForStarted(3000))
        return false;
    if (!query.waitForFinished(5000)) {
        // Ends the late helper and collects it here, within a second, before `query` is destroyed.
        query.kill();
        query.waitForFinished(1000);
        return true;
    }
    // xdg-mime can end normally and print nothing when no default is set, so the output is tested
    // besides the exit code.
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0
        && !query.readAllStandardOutput().trimmed().isEmpty();
}

QString DesktopMimeTypeOf(const QString& path)
{
    return QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
}

bool OpenFileWithDesktop(const QString& path)
{
    if (!DesktopHasProgramFor(DesktopMimeTypeOf(path)))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
