#include "admin/Duplicate.h"

#include "admin/Backup.h"
#include "admin/EngineProgress.h"
#include "admin/NewCompany.h"
#include "admin/WindowParts.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "archive/FileSteps.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/StayAlive.h"
#include "shell/Registry.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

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

namespace {

// The share of the bar that the snapshot of the archives fills (a copy of
// their pages, then their check) before the copies fill the rest, each in
// proportion to its archive's size: on a documents archive of some thousand
// documents the snapshot takes about two fifths of the time, the copy (its
// records written in key order, then checked) the rest.
constexpr int kDuplicateSnapshotPercent = 40;

}  // namespace

bool CopyCompanyArchives(const QString& newCode, const std::function<void(int)>& progress)
{
    const QStringList& archives = DuplicatedArchives();
    // The current company's archives as they stand at one moment, while
    // other workstations may be registering in it: a registration is in
    // every copy or in none.
    QStringList present;
    std::vector<std::string> sources;
    std::vector<qint64> weights;  // of each archive, its data's size
    qint64 totalWeight = 0;
    for (const QString& suffix : archives) {
        const QString source = ArchiveFileNameFor(suffix, WorkingYear, CompanyCode);
        const QFileInfo data(source + QStringLiteral(".ISD"));
        if (!data.isFile()) {
            weights.push_back(0);
            continue;
        }
        present << suffix;
        sources.push_back(EngineName(source));
        weights.push_back(std::max<qint64>(data.size(), 1));
        totalWeight += weights.back();
    }
    WorkCopyFolder snapshot;
    if (!snapshot.isValid()) return false;
    // The engine's copies are long calls on closed archives: beside a window
    // kept alive (common/StayAlive.h), the bar moving with the work the
    // engine has done.
    int shown = -1;
    auto show = [&](int percent) {
        if (progress && percent > shown) progress(shown = percent);
    };
    const std::string snapshotFolder = EngineName(snapshot.path());
    VmxStatus taken = VmxStat::Ok;
    if (!sources.empty())
        RunEngineCallBeside([&] { taken = VmxSnapshot(sources, snapshotFolder); }, 0, kDuplicateSnapshotPercent, progress,
                            shown);
    if (taken != VmxStat::Ok) return false;
    show(kDuplicateSnapshotPercent);

    QStringList made;
    qint64 weightDone = 0;
    auto percentAt = [&](qint64 weight) {
        if (totalWeight <= 0) return 100;
        return kDuplicateSnapshotPercent + int((100 - kDuplicateSnapshotPercent) * weight / totalWeight);
    };
    for (int i = 0; i < archives.size(); ++i) {
        if (present.contains(archives[i])) {
            const QString source =
                QDir(snapshot.path()).filePath(QFileInfo(ArchiveFileNameFor(archives[i], WorkingYear, CompanyCode)).fileName());
            const QString target = ArchiveFileNameFor(archives[i], WorkingYear, newCode);
            const std::string from = EngineName(source), to = EngineName(target);
            VmxStatus copied = VmxStat::Ok;
            const qint64 weight = weights[std::size_t(i)];
            RunEngineCallBeside([&] { copied = VmxCompactCopy(from, to); }, percentAt(weightDone),
                                percentAt(weightDone + weight), progress, shown);
            if (copied != VmxStat::Ok) {
                for (const QString& copy : made) VmxKill(EngineName(copy));
                return false;
            }
            made << target;
            weightDone += weight;
        }
        show(percentAt(weightDone));
    }
    show(100);
    return true;
}
