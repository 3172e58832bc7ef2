#pragma once
// The stored content of every archive of a data folder, to show that an
// operation wrote nothing: the data files (".ISD") byte for byte, counters
// included. Lock files are left out: a lock taken and released is no write.
#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QString>

#include <map>
#include <string>

namespace testsupport {

using ArchiveSnapshot = std::map<QString, QByteArray>;

inline ArchiveSnapshot SnapshotArchives(const QString& folder)
{
    ArchiveSnapshot out;
    QDirIterator it(folder, {QStringLiteral("*.ISD"), QStringLiteral("*.isd")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) out[path] = f.readAll();
    }
    return out;
}

// The names of the archives whose content differs between two snapshots
// (added, removed or changed), for a test's message.
inline std::string ChangedArchives(const ArchiveSnapshot& before, const ArchiveSnapshot& after)
{
    std::string out;
    for (const auto& [path, bytes] : after) {
        const auto it = before.find(path);
        if (it == before.end() || it->second != bytes) out += path.toStdString() + " ";
    }
    for (const auto& [path, bytes] : before)
        if (!after.count(path)) out += path.toStdString() + " (gone) ";
    return out;
}

}  // namespace testsupport
