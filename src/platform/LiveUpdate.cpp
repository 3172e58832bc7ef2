/*
 * Tells whether the configured folder announces a release later than the installed one, and opens
 * that folder on request. LiveUpdateCheck looks the folder up again at each call, then either
 * opens it or reads its "versione" and compares. The folder and the opener are kept in function
 * statics, shared by the whole process.
 */
#include "platform/LiveUpdate.h"
#include "platform/PlainFiles.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <QVersionNumber>

namespace {

QString& ConfiguredFolder()
{
    static QString folder;
    return folder;
}

LiveUpdateOpener& Opener()
{
    static LiveUpdateOpener opener;
    return opener;
}

// A release folder that is configured and exists; "" otherwise.
QString ExistingReleaseFolder()
{
    const QString folder = LiveUpdateReleaseFolder();
    if (folder.isEmpty() || !QDir(folder).exists())
        return QString();
    return folder;
}

bool OpenFolder(const QString& folder)
{
    if (Opener())
        return Opener()(folder);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

}  // namespace

QString LiveUpdateReleaseFolder()
{
    if (!ConfiguredFolder().isEmpty())
        return ConfiguredFolder();
    return qEnvironmentVariable("ZUNDO_RELEASE_FOLDER");
}

void SetLiveUpdateReleaseFolder(const QString& folder)
{
    ConfiguredFolder() = folder;
}

QString AnnouncedRelease()
{
    const QString folder = ExistingReleaseFolder();
    if (folder.isEmpty())
        return QString();
    const std::optional<QByteArray> bytes = ReadSmallPlainFile(QDir(folder).filePath(QStringLiteral("versione")));
    if (!bytes)
        return QString();
    // Only the first line counts, and of it the text before a comma, without its quotes:
    // "8.0.20",x gives 8.0.20.
    QString line = QString::fromUtf8(bytes->left(bytes->indexOf('\n') < 0 ? bytes->size() : bytes->indexOf('\n'))).trimmed();
    const int comma = line.indexOf(QLatin1Char(','));
    if (comma >= 0)
        line.truncate(comma);
    line = line.trimmed();
    if (line.size() >= 2 && line.startsWith(QLatin1Char('"')) && line.endsWith(QLatin1Char('"')))
        line = line.mid(1, line.size() - 2);
    return line.trimmed();
}

bool IsLaterRelease(const QString& candidate, const QString& current)
{
    qsizetype suffix = 0;
    const QVersionNumber next = QVersionNumber::fromString(candidate.trimmed(), &suffix);
    // Text after the number makes it no release: for "8.0.20 beta" the parse stops at 6 of 11
    // characters. An empty text gives a null version, so an unreadable "versione" does not count
    // as later.
    if (next.isNull() || suffix != candidate.trimmed().size())
        return false;
    // Compared segment by segment as numbers, so 8.0.100 is later than 8.0.19.
    return QVersionNumber::compare(next, QVersionNumber::fromString(current)) > 0;
}

int LiveUpdateCheck(int instanceHandle, int mode, const QString& productCode, const QString& title,
                    const QString& programFolder)
{
    Q_UNUSED(instanceHandle);
    Q_UNUSED(productCode);
    Q_UNUSED(title);
    Q_UNUSED(programFolder);
    const QString folder = ExistingReleaseFolder();
    if (folder.isEmpty())
        return 0;
    // Opening does not compare releases: 1 means only that the opener accepted the folder.
    if (mode == -1)
        return OpenFolder(folder) ? 1 : 0;
    if (mode != 0)
        return 0;
    return IsLaterRelease(AnnouncedRelease(), QString::fromLatin1(kInstalledRelease)) ? 1 : 0;
}

void SetLiveUpdateOpener(LiveUpdateOpener opener)
{
    Opener() = std::move(opener);
}
