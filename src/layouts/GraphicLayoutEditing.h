#pragma once
// The graphic (type-2) layouts as their visual editor keeps them: a draft
// of one layout (header, element slots, column slots), read from and written
// to the installation's archives `modulo2`, `modulo2c` and `modulo2r`, and
// the measurements the editor's page works in.
//
// A layout is written whole or not at all: its header, every element and
// every column of the name go in one atomic group of the engine, so that a
// reader (the document printer, another workstation) finds the old layout or
// the new one, never a mixture, even when the program dies half-way.
//
// Elements the editor does not show as boxes (lines, and elements stored
// above the 300 boxes of its page) stay in the draft and are written back
// with the others, in slot order.
#include "archive/GraphicLayoutColumnRecord.h"
#include "archive/GraphicLayoutFieldRecord.h"
#include "archive/GraphicLayoutRecord.h"
#include "archive/LoadedRecordRewrite.h"
#include "print/DocumentPrint.h"

#include <QString>
#include <optional>
#include <vector>

// Element slots 1..999 and column slots 1..30 (index 0 unused).
inline constexpr int kGraphicElementSlots = 999;
inline constexpr int kGraphicColumnSlots = 30;
// The boxes of the editor's page: fields 1..300, body columns 1..20.
inline constexpr int kGraphicFieldBoxes = 300;
inline constexpr int kGraphicColumnBoxes = 20;
// The narrowest body column, in centimetres.
inline constexpr double kGraphicMinimumColumnWidth = 0.1;

struct GraphicLayoutDraft {
    GraphicLayoutDraft();

    GraphicLayoutRecord Header;
    // Slot n holds the element stored as number n (or placed there by the
    // editor); an empty slot holds nothing.
    std::vector<std::optional<GraphicLayoutFieldRecord>> Elements;  // 1000 slots
    std::vector<GraphicLayoutColumnRecord> Columns;                 // 31 slots
};

// The name under which a layout is stored: the first 40 characters of the
// typed name, without surrounding blanks. Header, elements and columns are
// all keyed by it.
QString GraphicLayoutKeyName(const QString& typed);

// The stored layout names, in key order (the archives are opened and closed
// around the walk; a missing archive gives an empty list).
std::vector<QString> GraphicLayoutNames();

// True when a header is stored under the (normalised) name.
bool GraphicLayoutExists(const QString& name);

// Reads the layout of that name into `draft` as the editor loads it: every
// element under its number (a missing number leaves its slot empty), every
// column 1..30; a box stored with height 0 gets the height of its font size
// (GraphicBoxHeightForFontSize). False, leaving `draft` alone, when no header
// is stored under the name.
bool ReadGraphicLayoutDraft(const QString& name, GraphicLayoutDraft& draft);

// The outcome of a save or a deletion.
struct GraphicLayoutWriteResult {
    bool written = false;
    QString refusal;  // why nothing was written, when the data was refused
    int status = 0;   // the engine's status of a failed write (reported)
};

// The refusal of a draft (non-finite measurement or colour, rows or columns
// out of range), or an empty text when it can be written.
QString GraphicLayoutDraftRefusal(const GraphicLayoutDraft& draft);

// Writes the draft under the (normalised) name, replacing whatever the name
// held (only for a layout the operator agreed to replace whole, never for
// one the editor loaded: SaveLoadedGraphicLayout): the header; the elements of the slots in use renumbered 1, 2, 3 ...
// in slot order; the columns 1..BodyColumnCount, none narrower than
// kGraphicMinimumColumnWidth. One atomic group; a failure is reported
// (operation 4, archive 37/38/39, position 3101/3102) and leaves the stored
// layout as it was.
GraphicLayoutWriteResult SaveGraphicLayoutDraft(const QString& name, const GraphicLayoutDraft& draft);

// How a graphic layout is named to the operator: "il modulo «FATTURA»".
QString GraphicLayoutNamedToOperator(const QString& name);

// The outcome of the editor's save.
enum class GraphicLayoutSaveOutcome {
    Saved,             // stored
    Kept,              // the operator kept what another workstation stored: nothing written
    Gone,              // the layout loaded was deleted meanwhile: nothing written
    CreatedMeanwhile,  // a new layout's name is stored meanwhile: nothing written
    Refused,           // the draft (or the draft merged) refused: nothing written
    Failed,            // an archive failure, reported: nothing written
};
struct GraphicLayoutSaveResult {
    GraphicLayoutSaveOutcome outcome = GraphicLayoutSaveOutcome::Failed;
    QString refusal;           // Refused: why
    GraphicLayoutDraft stored; // Kept: the layout as stored now, for the window to show
};

// Saves the layout the editor loaded as `loaded` with the editor's `draft`:
// under the header's lock, in one group, what the editor changed since the
// load is written over the layout stored now (LoadedRecordSave): the
// header's settings field by field, the elements (fields and lines) as one
// whole and the body columns with their count as one whole, so that what
// another workstation changed meanwhile elsewhere stays. When both changed
// the same setting, or both the elements, or both the columns, nothing is
// written before the operator answers `ask` (asked with nothing held): "SI"
// writes the editor's, "NO" writes nothing (Kept). A layout deleted
// meanwhile is not created again (Gone: the caller tells the operator).
// Failures are reported once the group and the lock are let go.
GraphicLayoutSaveResult SaveLoadedGraphicLayout(const QString& name, const GraphicLayoutDraft& loaded,
                                                const GraphicLayoutDraft& draft, const ChangedElsewhereQuestion& ask);

// Stores a new layout under the (normalised) name, in one group, only while
// no header is stored under it (CreatedMeanwhile otherwise, nothing
// written).
GraphicLayoutSaveResult InsertGraphicLayout(const QString& name, const GraphicLayoutDraft& draft);

// Deletes the layout of the (normalised) name: header, elements 001..999 and
// columns 01..30, in one atomic group. Other layouts whose names begin with
// the same letters keep theirs.
GraphicLayoutWriteResult DeleteGraphicLayout(const QString& name);

// The draft as the printer reads a stored layout (elements renumbered, the
// columns of the slots): what the preview draws.
GraphicLayoutTables GraphicLayoutDraftTables(const GraphicLayoutDraft& draft);

// --- measurements of the editor's page -------------------------------------

// 1 cm of the editor's page, in twips.
inline constexpr double kTwipsPerCm = 567.0;
// The A4 page, in twips.
inline constexpr double kGraphicPageWidthTwips = 11900.0;
inline constexpr double kGraphicPageHeightTwips = 16840.0;

// Twips to centimetres with one decimal, rounded half up:
// 2265 gives 4.0, 283 and 285 give 0.5, 2863 gives 5.0, 2864 gives 5.1.
double TwipsToCm(double twips);

// The height given to a box stored without one: 0.4 cm up to 9 points,
// 0.5 up to 12, 0.6 up to 15, 0.8 above.
double GraphicBoxHeightForFontSize(const QString& fontSize);

// The width of each of `columns` body columns laid out from `bodyX`, `bodyY`
// (cm): (20.8 - X) / columns, less 1 / Y when Y is not 0, to one decimal
// rounded half up, and never below kGraphicMinimumColumnWidth.
double GraphicBodyColumnWidth(double bodyX, double bodyY, int columns);

// A body column width as it may be stored: at least kGraphicMinimumColumnWidth
// (a non-finite width gives the minimum too).
double ClampGraphicColumnWidth(double width);

// A line of the editor's code list for a catalogue entry: the caption
// without surrounding blanks padded to 48 characters, the width as "(05)",
// three blanks (two for a five-character width) and the code "[006]".
QString GraphicCatalogueLine(int code, const QString& caption, int width);

// Numbers as the editor's boxes show them: one decimal with a comma ("4,0").
QString GraphicCmText(double cm);
// The number of a box's text ("4,5" or "4.5"); 0 for an empty or unreadable
// text, never a non-finite value.
double GraphicNumberOf(const QString& text);
