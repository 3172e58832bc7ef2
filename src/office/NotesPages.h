#pragma once
// The pages of the notes in the installation-wide archive `nn`
// (NotePageRecord), keyed by four characters: the notebook (NOTES) "1", the
// tab (0 to 4) and the page in two digits (01 to 10); the cards (NOTES2) "2",
// the tab (0 to 7) and "00". The tab settings are record "1" of `parnot`.
//
// These routines work on the handle the caller passes and report nothing,
// NotesSettings apart (it reports as the opening of the windows does).
#include "archive/LoadedRecordRewrite.h"
#include "archive/NotePageRecord.h"
#include "archive/NotesSettingsRecord.h"
#include "isam/vmx.h"

#include <QString>
#include <optional>
#include <string>

inline constexpr int kNotebookTabs = 5;
inline constexpr int kNotebookLastPage = 10;
inline constexpr int kCardTabs = 8;

std::string NotebookPageKey(int tab, int page);
std::string CardPageKey(int tab);

// What the two panes of the notebook do at tab `tab`, page `page` (0 to 10).
// `evenShows` / `oddShows`: the key loaded into the pane, nothing when the
// pane keeps what it shows. `evenWrites` / `oddWrites`: the key the pane's
// edits are written under, nothing for a pane without a page (it is read
// only there: at page 0 the even pane shows the last page of the previous
// tab for reading).
struct NotebookSpread {
    std::optional<std::string> evenShows;
    std::optional<std::string> oddShows;
    std::optional<std::string> evenWrites;
    std::optional<std::string> oddWrites;
};
NotebookSpread NotebookSpreadAt(int tab, int page);

// Opens `nn` into `handle` (never creates it): the engine's status.
VmxStatus OpenNotesArchive(VmxHandle& handle);

// The rich text of the page `key`; nothing for a page without a record or a
// read that failed.
std::optional<std::string> ReadNotePage(VmxHandle nn, const std::string& key);

// The record of the page `key` as stored; nothing for a page without a
// record or a read that failed.
std::optional<NotePageRecord> ReadNotePageRecord(VmxHandle nn, const std::string& key);

// How the operator is told of the page `key` ("la pagina 3 della scheda 1
// del Notes", "la scheda «Tab 2» del Notes").
QString NotePageNamed(const std::string& key);

// Saves `rtf` as the text of the page `key` that a pane loaded as `loaded`
// (nothing: no page at the load), through LoadedRecordSave: the text goes
// over the page stored now when only this pane changed it; a text another
// workstation saved meanwhile is asked about through `ask` first. A first
// save inserts the page; a page stored meanwhile elsewhere is not
// overwritten. What is to be told (the page deleted or added meanwhile, a
// failure) is left in `notice` for the window. `loaded` follows: the page
// written (Written); the page stored now, for the pane to show (Kept,
// AddedMeanwhile); nothing (Gone: the next save is a first one).
LoadedRewrite SaveNotePage(VmxHandle nn, const std::string& key, std::optional<NotePageRecord>& loaded,
                           const std::string& rtf, const ChangedElsewhereQuestion& ask, LoadedRecordNotice& notice);

// The notes settings: opens `parnot`, reads record "1" and closes it,
// reporting failures as "apertura file"/"lettura dati"/"chiusura file" of
// archive 47 (positions 1310, 1312, 1313). An archive that does not open is
// reported once (nothing is read or closed then); a settings record that
// cannot be read gives the empty settings.
NotesSettingsRecord ReadNotesSettings();
