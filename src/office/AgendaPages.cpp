#include "office/AgendaPages.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "isam/vmx_record.h"

namespace agenda_pages {
namespace {

const QDate& DayZero()
{
    static const QDate zero(1899, 12, 30);
    return zero;
}

}  // namespace
}  // namespace agenda_pages

int AgendaDayNumber(const QDate& date)
{
    return int(agenda_pages::DayZero().daysTo(date));
}

QDate AgendaDateOfDay(int day)
{
    return agenda_pages::DayZero().addDays(day);
}

bool IsAgendaDay(int day)
{
    return day >= kFirstAgendaDay && day <= kLastAgendaDay;
}

std::string AgendaPageKey(int day, const QString& user)
{
    return QStringLiteral("%1").arg(day, 8, 10, QLatin1Char('0')).toStdString() + user.toStdString();
}

AgendaOpening OpenAgendaArchive(VmxHandle& handle)
{
    AgendaOpening opening;
    const QString fileName = ArchiveFileName(QStringLiteral("gg"));
    opening.status = VmxOpen(EngineName(fileName), 0, 3, handle, ArchivePassword);
    if (opening.status != VmxStat::FileMissing) {
        if (opening.status != VmxStat::Ok) opening.failedStep = ArchiveOp::Open;
        return opening;
    }
    const ArchiveSpec* spec = FindArchiveSpec(QStringLiteral("gg"));
    opening.status = spec ? CreateArchiveFile(*spec, fileName) : VmxStat::BadArgument;
    if (opening.status != VmxStat::Ok) {
        opening.failedStep = ArchiveOp::Create;
        return opening;
    }
    opening.created = true;
    opening.status = VmxOpen(EngineName(fileName), 0, 3, handle, ArchivePassword);
    if (opening.status != VmxStat::Ok) opening.failedStep = ArchiveOp::Open;
    return opening;
}

AgendaPageRead ReadAgendaPage(VmxHandle gg, int day, const QString& user)
{
    AgendaPageRead read;
    std::string key = AgendaPageKey(day, user), key2, primary;
    AgendaPageRecord record;
    read.status = VmxGet(gg, 0, VmxOp::Find, key, key2, primary, record);
    if (read.status == VmxStat::Ok) read.page = std::move(record);
    return read;
}

VmxStatus WriteAgendaPage(VmxHandle gg, int day, const QString& user, const AgendaPageRecord& page)
{
    if (!IsAgendaDay(day)) return VmxStat::BadArgument;
    const std::string key = AgendaPageKey(day, user);
    if (page.PlainText.empty()) {
        const VmxStatus status = VmxDelete(gg, key);
        return status == VmxStat::NotFound ? VmxStat::Ok : status;
    }
    return VmxPut(gg, key, page, VmxMode::Store);
}

AgendaSearchHit SearchAgendaPages(VmxHandle gg, int fromDay, const QString& user, const QString& text,
                                  bool forward)
{
    AgendaSearchHit hit;
    if (text.isEmpty()) return hit;
    const std::string userPart = user.toStdString();
    std::string key = AgendaPageKey(fromDay, user), key2, primary = key;
    AgendaPageRecord record;
    VmxGet(gg, 0, VmxOp::Find, key, key2, primary, record);  // the position; its outcome does not matter
    primary = AgendaPageKey(fromDay, user);
    for (;;) {
        hit.status = VmxGet(gg, 0, forward ? VmxOp::Next : VmxOp::Previous, key, key2, primary, record);
        if (hit.status != VmxStat::Ok) return hit;
        if (primary.size() < 8 || primary.substr(8, 22) != userPart) continue;
        bool digits = true;
        for (int i = 0; i < 8; ++i) digits = digits && primary[size_t(i)] >= '0' && primary[size_t(i)] <= '9';
        if (!digits) continue;
        const int day = std::stoi(primary.substr(0, 8));
        if (!IsAgendaDay(day)) continue;
        const QString plain = QString::fromStdString(record.PlainText);
        if (!plain.contains(text, Qt::CaseInsensitive)) continue;
        hit.day = day;
        hit.page = record;
        return hit;
    }
}

std::string AgendaPlainTextForStorage(const QString& boxText)
{
    QString text = boxText;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text.toStdString();
}
