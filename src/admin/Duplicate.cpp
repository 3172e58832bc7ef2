#include "admin/Duplicate.h"

#include "admin/Backup.h"
#include "admin/NewCompany.h"
#include "admin/WindowParts.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/StayAlive.h"
#include "shell/Registry.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

const QStringList& DuplicatedArchives()
{
    static const QStringList archives = {
        QStringLiteral("ct"), QStringLiteral("pc"), QStringLiteral("iv"), QStringLiteral("ia"),
        QStringLiteral("ic"), QStringLiteral("tt"), QStringLiteral("si"), QStringLiteral("sd"),
        QStringLiteral("sf"), QStringLiteral("pr"), QStringLiteral("ma"), QStringLiteral("mm"),
        QStringLiteral("xx"), QStringLiteral("cc"), QStringLiteral("cx"), QStringLiteral("ssmod"),
        QStringLiteral("fx")};
    return archives;
}

bool CopyCompanyArchives(const QString& newCode, const std::function<void(int)>& progress)
{
    const QStringList& archives = DuplicatedArchives();
    // The current company's archives as they stand at one moment, while
    // other workstations may be registering in it: a registration is in
    // every copy or in none.
    QStringList present;
    std::vector<std::string> sources;
    for (const QString& suffix : archives) {
        const QString source = ArchiveFileNameFor(suffix, WorkingYear, CompanyCode);
        if (!QFileInfo(source + QStringLiteral(".ISD")).isFile()) continue;
        present << suffix;
        sources.push_back(EngineName(source));
    }
    QTemporaryDir snapshot;
    if (!snapshot.isValid()) return false;
    // The engine's copies are long calls on closed archives: beside a window
    // kept alive (common/StayAlive.h).
    const std::string snapshotFolder = EngineName(snapshot.path());
    VmxStatus taken = VmxStat::Ok;
    if (!sources.empty()) RunBeside([&] { taken = VmxSnapshot(sources, snapshotFolder); });
    if (taken != VmxStat::Ok) return false;

    QStringList made;
    for (int i = 0; i < archives.size(); ++i) {
        if (present.contains(archives[i])) {
            const QString source =
                QDir(snapshot.path()).filePath(QFileInfo(ArchiveFileNameFor(archives[i], WorkingYear, CompanyCode)).fileName());
            const QString target = ArchiveFileNameFor(archives[i], WorkingYear, newCode);
            const std::string from = EngineName(source), to = EngineName(target);
            VmxStatus copied = VmxStat::Ok;
            RunBeside([&] { copied = VmxCompactCopy(from, to); });
            if (copied != VmxStat::Ok) {
                for (const QString& copy : made) VmxKill(EngineName(copy));
                return false;
            }
            made << target;
        }
        if (progress) progress((i + 1) * 100 / int(archives.size()));
    }
    return true;
}
