#pragma once
// The layout chosen for each kind of document (the single record "1" of the
// company's `ssmod`), as the choice window offers and stores it. No window
// code here; the routines open and close the archives themselves.
//
// The window has eleven pick lists, numbered 1 to 11; each belongs to one
// field of LayoutChoiceRecord. Every list offers the same entries: "tipo 1 - "
// and the name of every type-1 layout (`modulo`, in name order), then
// "tipo 2 - " and the name of every type-2 layout (`modulo2`, in name
// order). The fields no list belongs to ("bp", "bb", 14 to 26) are always
// stored empty.
#include "archive/LayoutChoiceRecord.h"
#include "archive/LoadedRecordRewrite.h"

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

// One pick list of the window.
struct LayoutChoiceList {
    int index;            // 1..11
    const char* kind;     // the document kind whose field it fills
    const char* caption;  // the label beside it
};

// The eleven lists in the order of their index.
const std::vector<LayoutChoiceList>& LayoutChoiceLists();

// The entries every list offers (see above). An archive that cannot be
// opened is reported and leaves its type out.
QStringList LayoutChoiceEntries();

// The text stored for list `index` (1..11); empty for another index.
QString LayoutChoiceSelection(const LayoutChoiceRecord& record, int index);

// The record of the texts of the eleven lists (texts[1..11]; texts[0]
// unused); an empty text is the kind without a layout. Every other field
// stays empty.
LayoutChoiceRecord LayoutChoiceFromSelections(const std::array<QString, 12>& texts);

// The choice stored for the company: record "1" of `ssmod` (opened and
// closed here); an empty record when the record or the archive is missing.
LayoutChoiceRecord ReadLayoutChoice();
// The same, nothing when no choice is stored (or the archive is missing).
std::optional<LayoutChoiceRecord> ReadStoredLayoutChoice();

// Writes the record as record "1" of `ssmod`, added or replaced. A failure
// is reported ("registrazione dati", "scelta modulo", position 1482).
// Answers the status of the write (0 when stored).
int SaveLayoutChoice(const LayoutChoiceRecord& record);
// The same with `loaded` (the record as the window read it; nothing when
// no choice was stored): only the choices that differ from it are written
// over the record stored now (LoadedRecordSave), so a choice saved meanwhile
// on another workstation stays; a choice changed both here and there is
// asked about through `ask` first: when the operator keeps the stored choice
// nothing is written and `kept` (when given) receives it (status 0). A
// choice deleted meanwhile is not stored again (the operator is told). With
// nothing loaded the save is a first one: the record inserted whole, or,
// when another workstation stored a choice meanwhile, nothing written, the
// operator told and `kept` receiving that choice (status 0).
// A choice this save makes (one that differs from `loaded`) naming a layout
// deleted meanwhile on another workstation is refused, checked under the
// lock the deletion takes (a group over the layout's archive): nothing
// written, `refusal` (when given) naming the layout and the list, status 0.
int SaveLayoutChoice(const LayoutChoiceRecord& record, const std::optional<LayoutChoiceRecord>& loaded,
                     const ChangedElsewhereQuestion& ask, std::optional<LayoutChoiceRecord>* kept = nullptr,
                     QString* refusal = nullptr);
