/*
 * Reads the articles a picker lists and lays each out as one fixed-width line, from which the code
 * can later be cut out again. Building and cutting use the same width constants and must stay in
 * step. The reading finds the typed text in an index of `ma` and walks on from there, working
 * through the shared handle and ArchiveStatus.
 */
#include "warehouse/ArticlePickerLines.h"

#include "accounts/AccountArchive.h"
#include "archive/Archives.h"
#include "archive/ArticleRecord.h"
#include "archive/ErrorReport.h"
#include "common/RunState.h"
#include "isam/vmx_record.h"
#include "shell/Parameters.h"

namespace {

constexpr int kPickerDescriptionKey = 4;
constexpr int kPickerBofPosition = 1314;
constexpr int kPickerDescriptionWidth = 30;
constexpr int kPickerCodeWidth = 13;

QString PickerText(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

QString ArticlePickerLine(ArticlePickerOrder order, const QString& code, const QString& description)
{
    // Cut before padding, so that a long text cannot push the second column away from where
    // ArticleCodeOfPickerLine looks. By code, "A12" is padded to 14 characters and the description
    // starts at the 15th.
    const QString c = code.left(kPickerCodeWidth);
    const QString d = description.left(kPickerDescriptionWidth);
    if (order == ArticlePickerOrder::ByDescription) return d.leftJustified(kPickerDescriptionWidth + 1, QLatin1Char(' ')) + c;
    return c.leftJustified(kPickerCodeWidth + 1, QLatin1Char(' ')) + d;
}

QString ArticleCodeOfPickerLine(ArticlePickerOrder order, const QString& line)
{
    const QString part = order == ArticlePickerOrder::ByDescription ? line.mid(kPickerDescriptionWidth + 1, kPickerCodeWidth)
                                                                     : line.left(kPickerCodeWidth);
    return part.trimmed();
}

// The first widths, 31 and 14, are the column widths plus one blank, written out here; they must
// follow the constants above to keep the headings over their columns.
QString ArticlePickerHeading(ArticlePickerOrder order)
{
    if (order == ArticlePickerOrder::ByDescription)
        return QStringLiteral("Descrizione").leftJustified(31) + QStringLiteral("Codice").leftJustified(22);
    return QStringLiteral("Codice").leftJustified(14) + QStringLiteral("Descrizione").leftJustified(27);
}

int ArticlePickerRows()
{
    const int rows = Parameters().SearchListMaxRows;
    return rows > 0 ? rows : 0;
}

QStringList ReadArticlePickerLines(ArticlePickerOrder order, const QString& start, int rows)
{
    QStringList lines;
    OpenMa();
    if (ArchiveStatus != VmxStat::Ok) return lines;  // reported by OpenMa

    const bool byDescription = order == ArticlePickerOrder::ByDescription;
    const int keyNumber = byDescription ? kPickerDescriptionKey : 0;
    if (byDescription) {
        ArchiveStatus = VmxBOF(HandleMa, kPickerDescriptionKey);
        ReportArchiveError(ArchiveOp::Read, ArticleRecord::kArchiveNumber, kPickerBofPosition);
    }
    auto lineOf = [order](const ArticleRecord& r) {
        return ArticlePickerLine(order, PickerText(r.Code), PickerText(r.Description));
    };

    std::string key = start.toStdString(), key2, primary;
    ArticleRecord record;
    VmxStatus status = VmxGet(HandleMa, keyNumber, VmxOp::Find, key, key2, primary, record);
    if (status == VmxStat::Ok) {
        lines << lineOf(record);
    } else if (byDescription) {
        // No such description: start before the descriptions that differ
        // from the typed text only in letter case or accents, as the name
        // lists of the chart of accounts do.
        key = FoldedName(start).toStdString();
        status = VmxGet(HandleMa, keyNumber, VmxOp::Find, key, key2, primary, record);
        if (status == VmxStat::Ok) lines << lineOf(record);
    }
    // After a find, hit or miss, the next read gives the first key that
    // follows the searched text.
    for (int i = 0; i < rows; ++i) {
        // Any status other than Ok ends the list. With `rows` at 20, a found article gives at most
        // 21 lines and a miss at most 20.
        status = VmxGet(HandleMa, keyNumber, VmxOp::Next, key, key2, primary, record);
        if (status != VmxStat::Ok) break;
        lines << lineOf(record);
    }
    // Clears what a failed positioning left in the shared status; it has already been reported.
    ArchiveStatus = VmxStat::Ok;
    CloseMa();
    return lines;
}
