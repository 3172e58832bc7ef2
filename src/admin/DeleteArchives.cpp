/*
 * Kills a company's archive files for one year and, as a separate call, its two yearless files,
 * then blanks its registry entry. Neither function returns a result: outcomes go through the
 * shared ArchiveStatus, set just before ReportArchiveError.
 */
#include "admin/DeleteArchives.h"

#include "admin/Backup.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "shell/Registry.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kPositionFindCode = 1410;
constexpr int kPositionKill = 1411;
constexpr int kPositionFree = 1412;

}  // namespace

const std::vector<DeletedArchive>& DeletedYearArchives()
{
    static const std::vector<DeletedArchive> archives = {
        {"ct", 2},  {"pc", 1},  {"pr", 4},  {"mc", 8},  {"tt", 25}, {"ia", 6}, {"iv", 5}, {"ic", 7},
        {"si", 11}, {"sd", 17}, {"sf", 19}, {"ma", 14}, {"mm", 15}, {"xx", 12}, {"cc", 0}, {"cx", 0},
    };
    return archives;
}

void DeleteYearArchives(const QString& code, const QString& year)
{
    for (const DeletedArchive& archive : DeletedYearArchives()) {
        // The file name is year, code, suffix, in that order.
        const VmxStatus s = VmxKill(EngineName(DataFolder + year + code + QLatin1String(archive.suffix)));
        // An archive that is not there (`mc`, never created) is nothing to
        // remove.
        ArchiveStatus = s == VmxStat::FileMissing ? 0 : s;
        // With number 0 (`cc`, `cx`) a failed kill shows only in ArchiveStatus, which the next
        // pass overwrites.
        if (archive.number) ReportArchiveError(ArchiveOp::Kill, archive.number, kPositionKill);
    }
}

void DeleteCompanyRemains(const QString& code, const QString& name)
{
    // These names carry no year, so every year of the company shares the two files.
    VmxKill(EngineName(DataFolder + code + QStringLiteral("ssmod")));
    VmxKill(EngineName(DataFolder + code + QStringLiteral("fx")));
    QString found;
    FindCompanyByName(name, found);
    ReportArchiveError(ArchiveOp::Read, CompanyRecord::kArchiveNumber, kPositionFindCode);
    // Starting from a fresh record keeps leftovers in the shared write buffer out of the entry,
    // which is replaced under `code`, not removed.
    WriteBufferDataz = CompanyRecord{};
    WriteBufferDataz.EverUsed = 1;
    WriteBufferDataz.InUse = 0;
    ArchiveStatus = VmxPut(HandleDataz, code.toStdString(), WriteBufferDataz, VmxMode::Replace);
    ReportArchiveError(ArchiveOp::Write, CompanyRecord::kArchiveNumber, kPositionFree);
}
