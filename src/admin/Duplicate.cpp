#include "admin/Duplicate.h"

#include "admin/Backup.h"
#include "admin/NewCompany.h"
#include "admin/WindowParts.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "shell/Registry.h"

#include <QApplication>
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
    QStringList made;
    for (int i = 0; i < archives.size(); ++i) {
        const QString source = ArchiveFileNameFor(archives[i], WorkingYear, CompanyCode);
        const QString target = ArchiveFileNameFor(archives[i], WorkingYear, newCode);
        const VmxStatus s = VmxCompactCopy(EngineName(source), EngineName(target));
        if (s == VmxStat::Ok) {
            made << target;
        } else if (s != VmxStat::FileMissing) {
            for (const QString& copy : made) VmxKill(EngineName(copy));
            return false;
        }
        if (progress) progress((i + 1) * 100 / int(archives.size()));
    }
    return true;
}
