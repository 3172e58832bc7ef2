/*
 * Keeps one agenda page for each day and user, under a key made of the day number and the user
 * name. OpenAgendaArchive opens the archive, creating it when its file is missing, and gives the
 * handle that the other calls need. SaveAgendaPage compares the window's page with the one it
 * loaded and the one now stored, then writes it, or deletes it when its plain text is empty. The
 * caller's loaded page is updated on the way, so it has to be passed again at the next save.
 * SearchAgendaPages walks the keys to the next or previous page holding a text.
 */
#include "office/AgendaPages.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "isam/vmx_record.h"

namespace agenda_pages {
namespace {

// Day 0 is 30 December 1899, so 1 January 1900 is day 2 and 1 January 2024 is day 45292.
const QDate& DayZero()
{
    static const QDate zero(1899, 12, 30);
    return zero;
}

}  // namespace
}  // namespace agenda_pages

int AgendaDayNumber(const QDate& date)
{
    // daysTo gives 0 for an invalid date.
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
    // Padding to eight digits makes the text order of the keys the order of the days. Day 45292
    // gives "00045292" followed by the user name; SearchAgendaPages takes the key apart at the
    // same place.
    return QStringLiteral("%1").arg(day, 8, 10, QLatin1Char('0')).toStdString() + user.toStdString();
}

AgendaOpening OpenAgendaArchive(VmxHandle& handle)
{
    AgendaOpening opening;
    const QString fileName = ArchiveFileName(QStringLiteral("gg"));
    opening.status = VmxOpen(EngineName(fileName), 0, 3, handle, ArchivePassword);
    // Only a missing file leads on to the creation. Any other failure is returned as it is, so
    // that an archive that exists but cannot be opened is not created anew.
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
    // The creation leaves the handle unset, so the new file is opened like an existing one. If
    // this fails, created stays true and failedStep names the opening.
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
    // The page is filled only when the read succeeds; otherwise the status alone tells a page not
    // found from a failed read.
    if (read.status == VmxStat::Ok) read.page = std::move(record);
    return read;
}

QString AgendaPageNamed(int day)
{
    return QStringLiteral("la pagina dell'agenda del ") + AgendaDateOfDay(day).toString(QStringLiteral("dd/MM/yyyy"));
}

namespace agenda_pages {
namespace {

constexpr int kWritePosition = 1289;

LoadedRecordRules<AgendaPageRecord> PageRules()
{
    // The plain and the formatted text are one page: a change of either on
    // both sides is a clash, told as the page's text.
    LoadedRecordRules<AgendaPageRecord> rules;
    rules.nameWithoutValue(&AgendaPageRecord::RichText, QStringLiteral("Testo"));
    rules.group(&AgendaPageRecord::PlainText, &AgendaPageRecord::RichText);
    return rules;
}

// One attempt at deleting the page the window loaded as `loaded` and
// emptied: under the page's lock, in a group of its own, the page is read
// again and deleted only when `save` finds nothing of the other's to ask
// about (the page as loaded, or the one the operator chose to go over).
LoadedRewrite DeleteAttempt(const LoadedRecordPlace& at, LoadedRecordSave<AgendaPageRecord>& save,
                            AgendaPageRecord& stored, LoadedRecordNotice& notice)
{
    return loadedrecord::LockedAttemptAt<AgendaPageRecord>(
        at, notice, [&](bool found, AgendaPageRecord& now, VmxStatus& status) {
            // Handed out before any return, so that the caller's record holds what this attempt
            // read.
            stored = now;
            if (!found) return LoadedRewrite::Gone;  // gone already: nothing to delete
            AgendaPageRecord merged;
            // The empty record stands for the window's emptied page. The merge is run for its
            // verdict only: merged is not written, and any verdict but Written leaves the stored
            // page in place.
            const LoadedRewrite changed = save.merge(stored, AgendaPageRecord{}, merged);
            if (changed != LoadedRewrite::Written) return changed;
            status = VmxDelete(at.handle, at.key);
            return LoadedRewrite::Written;
        });
}

// An emptied page where the load found none: nothing to write, unless
// another workstation stored the page meanwhile, which stays (the read is
// enough: nothing is written either way).
LoadedRewrite NothingToDelete(const LoadedRecordPlace& at, std::optional<AgendaPageRecord>& loaded,
                              LoadedRecordNotice& notice)
{
    std::string key = at.key, key2, primaryKey;
    AgendaPageRecord stored;
    const VmxStatus status = VmxGet(at.handle, 0, VmxOp::Find, key, key2, primaryKey, stored);
    // No page is the expected result here, so it is not left in ArchiveStatus as an error.
    ArchiveStatus = status == VmxStat::NotFound ? VmxStat::Ok : status;
    if (status == VmxStat::NotFound) return LoadedRewrite::Written;
    if (status != VmxStat::Ok) {
        notice.noteFailure(ArchiveOp::Read, at.archiveNumber, at.writePosition);
        return LoadedRewrite::Failed;
    }
    // The other workstation's page becomes the loaded one, so the caller can show it and the next
    // save compares against it.
    loaded = stored;
    notice.message = LoadedRecordAddedMessage(at.record);
    return LoadedRewrite::AddedMeanwhile;
}

}  // namespace
}  // namespace agenda_pages

LoadedRewrite SaveAgendaPage(VmxHandle gg, int day, const QString& user, std::optional<AgendaPageRecord>& loaded,
                             const AgendaPageRecord& page, const ChangedElsewhereQuestion& ask,
                             LoadedRecordNotice& notice)
{
    using namespace agenda_pages;
    if (!IsAgendaDay(day)) {
        ArchiveStatus = VmxStat::BadArgument;
        return LoadedRewrite::Failed;
    }
    const LoadedRecordPlace place{gg, AgendaPageKey(day, user), AgendaPageRecord::kArchiveNumber, kWritePosition,
                                  0, AgendaPageNamed(day)};
    // Without a loaded page the comparison starts from an empty record.
    const AgendaPageRecord base = loaded.value_or(AgendaPageRecord{});
    LoadedRecordSave<AgendaPageRecord> save(base, PageRules(), ask);
    save.holdNotice = true;

    // The plain text alone decides: a page with formatting in RichText but no plain text is
    // treated as emptied.
    if (page.PlainText.empty()) {
        if (!loaded) return NothingToDelete(place, loaded, notice);
        save.setRecordName(place.record);
        AgendaPageRecord stored;
        const LoadedRewrite outcome = save.run([&] { return DeleteAttempt(place, save, stored, notice); });
        switch (outcome) {
        case LoadedRewrite::Written:
        case LoadedRewrite::Gone:
            // Nothing is stored any longer, so a later save with text starts as a new page.
            loaded.reset();
            return LoadedRewrite::Written;  // the page is not there, as the window wants it
        case LoadedRewrite::Kept:
            // The stored page was kept, so it becomes the base of the next save; the outcome Kept
            // still goes back to the caller.
            loaded = save.kept();
            break;
        default:
            break;
        }
        return outcome;
    }

    AgendaPageRecord mine = page;
    const LoadedRewrite outcome = save.saveOver(place, mine, loaded);
    // On this path the notice is gathered inside save and copied out here, while the delete path
    // fills the caller's notice directly.
    notice = save.notice();
    return outcome;
}

AgendaSearchHit SearchAgendaPages(VmxHandle gg, int fromDay, const QString& user, const QString& text,
                                  bool forward)
{
    AgendaSearchHit hit;
    // Every page contains an empty text, so without this the first page of the user would count as
    // a hit.
    if (text.isEmpty()) return hit;
    const std::string userPart = user.toStdString();
    std::string key = AgendaPageKey(fromDay, user), key2, primary = key;
    AgendaPageRecord record;
    VmxGet(gg, 0, VmxOp::Find, key, key2, primary, record);  // the position; its outcome does not matter
    // Set back to the start key, whatever the Find left in it. The loop steps before it tests, so
    // the page found by that first read is not itself tested.
    primary = AgendaPageKey(fromDay, user);
    for (;;) {
        hit.status = VmxGet(gg, 0, forward ? VmxOp::Next : VmxOp::Previous, key, key2, primary, record);
        // The end of the archive and a failed read both end the search here, with the status in
        // the hit and no day or page set.
        if (hit.status != VmxStat::Ok) return hit;
        // The length is tested first because substr throws when it starts beyond the end. Pages of
        // other users lie between those of this one and are skipped.
        if (primary.size() < 8 || primary.substr(8, 22) != userPart) continue;
        bool digits = true;
        // stoi throws on text that is no number, so the eight characters must all be digits; eight
        // digits always fit an int.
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
    // Brings all line ends to "\n" first, or the next step would turn "\r\n" into "\r\r\n".
    // "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text.toStdString();
}
