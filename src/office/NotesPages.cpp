/*
 * Builds the keys of the note pages, works out which pages the notebook's two panes show, and
 * reads and saves the pages. Page routines use an `nn` handle that the caller got from
 * OpenNotesArchive. A record read earlier comes back to SaveNotePage as the base for detecting
 * changes made meanwhile. ReadNotesSettings stands apart: it opens and closes its own archive
 * through the shared HandleParnot and ArchiveStatus.
 */
#include "office/NotesPages.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/RunState.h"
#include "isam/vmx_record.h"

// Tab 2, page 7 gives "1207". The padding keeps the key at the four characters NotePageNamed tests
// for.
std::string NotebookPageKey(int tab, int page)
{
    return QStringLiteral("1%1%2").arg(tab).arg(page, 2, 10, QLatin1Char('0')).toStdString();
}

std::string CardPageKey(int tab)
{
    return "2" + std::to_string(tab) + "00";
}

NotebookSpread NotebookSpreadAt(int tab, int page)
{
    NotebookSpread s;
    if (page == 0) {
        // Tab 2 shows "1110", the last page of tab 1; tab 0 has no predecessor, so its spread
        // stays empty.
        if (tab >= 1) s.evenShows = NotebookPageKey(tab - 1, kNotebookLastPage);
    } else if (page == 1) {
        s.oddShows = s.oddWrites = NotebookPageKey(tab, 1);
    } else if (page == kNotebookLastPage) {
        s.evenShows = s.evenWrites = NotebookPageKey(tab, kNotebookLastPage);
    } else if (page > 1 && page < kNotebookLastPage) {
        // Pages 4 and 5 give the same spread, 4 and 5. A page outside 0 to 10 matches no branch
        // and leaves the four keys unset.
        const int even = page % 2 == 0 ? page : page - 1;
        s.evenShows = s.evenWrites = NotebookPageKey(tab, even);
        s.oddShows = s.oddWrites = NotebookPageKey(tab, even + 1);
    }
    return s;
}

VmxStatus OpenNotesArchive(VmxHandle& handle)
{
    return VmxOpen(EngineName(ArchiveFileName(QStringLiteral("nn"))), 0, 3, handle, ArchivePassword);
}

std::optional<std::string> ReadNotePage(VmxHandle nn, const std::string& key)
{
    std::string k = key, key2, primary;
    NotePageRecord record;
    // A stored page with empty text still returns a value, so callers can tell it from a missing
    // one.
    if (VmxGet(nn, 0, VmxOp::Find, k, key2, primary, record) != VmxStat::Ok) return std::nullopt;
    return record.PageRichText;
}

std::optional<NotePageRecord> ReadNotePageRecord(VmxHandle nn, const std::string& key)
{
    std::string k = key, key2, primary;
    NotePageRecord record;
    if (VmxGet(nn, 0, VmxOp::Find, k, key2, primary, record) != VmxStat::Ok) return std::nullopt;
    return record;
}

QString NotePageNamed(const std::string& key)
{
    const QString k = QString::fromStdString(key);
    // Notebook tabs are shown counting from 1, so "1203" is page 3 of scheda 3; card tabs keep
    // their stored digit.
    if (k.size() == 4 && k.startsWith(QLatin1Char('1')))
        return QStringLiteral("la pagina %1 della scheda %2 del Notes").arg(k.mid(2).toInt()).arg(k.mid(1, 1).toInt() + 1);
    if (k.size() == 4 && k.startsWith(QLatin1Char('2')))
        return QStringLiteral("la scheda «Tab %1» del Notes").arg(k.mid(1, 1));
    return QStringLiteral("la pagina «%1» del Notes").arg(k);
}

LoadedRewrite SaveNotePage(VmxHandle nn, const std::string& key, std::optional<NotePageRecord>& loaded,
                           const std::string& rtf, const ChangedElsewhereQuestion& ask, LoadedRecordNotice& notice)
{
    LoadedRecordRules<NotePageRecord> rules;
    rules.nameWithoutValue(&NotePageRecord::PageRichText, QStringLiteral("Testo"));
    const NotePageRecord base = loaded.value_or(NotePageRecord{});
    LoadedRecordSave<NotePageRecord> save(base, rules, ask);
    save.holdNotice = true;
    // Starting from the base leaves the text as the only field this save can change.
    NotePageRecord mine = base;
    mine.PageRichText = rtf;
    const LoadedRecordPlace place{nn, key, NotePageRecord::kArchiveNumber, 1289, 0, NotePageNamed(key)};
    const LoadedRewrite outcome = save.saveOver(place, mine, loaded);
    notice = save.notice();
    return outcome;
}

NotesSettingsRecord ReadNotesSettings()
{
    NotesSettingsRecord settings;
    OpenParnot();
    if (ArchiveStatus != VmxStat::Ok) {  // reported by the open; nothing to read or close
        HandleParnot = 0;
        return settings;
    }
    std::string key = "1", key2, primary;
    ArchiveStatus = VmxGet(HandleParnot, 0, VmxOp::Find, key, key2, primary, settings);
    ReportArchiveError(ArchiveOp::Read, NotesSettingsRecord::kArchiveNumber, 1312);
    // Drops whatever a failed read left in the record. This test comes before CloseParnot, which
    // could change the shared status.
    if (ArchiveStatus != VmxStat::Ok) settings = NotesSettingsRecord{};
    CloseParnot();
    HandleParnot = 0;
    return settings;
}
