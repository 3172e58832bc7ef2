#pragma once
// The type-1 character layouts of the installation (archive `modulo`): the
// names stored, the load of one layout, its save and its deletion, and the
// record a filled-in editor stands for. No window code here; the routines
// open and close `modulo` themselves.
//
// A layout is stored under its normalised name: the first 40 characters of
// the name typed, without leading and trailing blanks (the name the print
// engine looks for). A save replaces every record stored under a spelling
// of the same name (a key with blanks around it, written by an older
// program) in one atomic group, so that no stale copy stays behind; a
// deletion removes them all.
#include "archive/CharacterLayoutRecord.h"
#include "archive/LoadedRecordRewrite.h"
#include "print/LayoutCatalogue.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

// Longest layout name, in characters.
inline constexpr int kCharacterLayoutNameLength = 40;

// The limits of the four counts of a layout (each at least 1).
inline constexpr int kCharacterLineLengthLimit = 150;  // "Colonne:"
inline constexpr int kCharacterHeaderLinesLimit = 50;  // "Righe di testa:"
inline constexpr int kCharacterBodyLinesLimit = 80;    // "Righe centrali:"
inline constexpr int kCharacterTailLinesLimit = 50;    // "Righe di coda:"

// The name a layout is stored and printed under: the first 40 characters,
// without blanks around them.
QString NormalisedCharacterLayoutName(const QString& typed);

// The stored layout names in name order (the keys as stored). A missing or
// unreadable archive gives what could be read (its failure reported).
QStringList CharacterLayoutNames();

// One stored layout and the key it is stored under.
struct StoredCharacterLayout {
    QString key;
    CharacterLayoutRecord record;
};

// The layout stored under the name exactly as typed, else under its
// normalised name; nothing when neither is stored (or the archive cannot be
// opened, which is reported).
std::optional<StoredCharacterLayout> FindCharacterLayout(const QString& typed);

// True when a record is stored under the normalised name or under another
// spelling of it (see above).
bool CharacterLayoutStored(const QString& typed);

// What the editor holds: the four counts, the body line and the 50 header
// and 50 tail lines it edited (index 1..50; 0 unused).
struct CharacterLayoutForm {
    int lineLength = 0;
    int headerLineCount = 0;
    int bodyLinesPerPage = 0;
    int tailLineCount = 0;
    QString bodyLine;
    std::array<QString, 51> headerLines;
    std::array<QString, 51> tailLines;
};

// The form of a stored record (the reverse of CharacterLayoutFromForm).
CharacterLayoutForm CharacterLayoutFormOf(const CharacterLayoutRecord& record);

// The record the form stands for: an empty body line becomes two blanks,
// every empty header or tail line one blank, the spare text empty.
CharacterLayoutRecord CharacterLayoutFromForm(const CharacterLayoutForm& form);

// What a save refuses first, in the order of the checks: the name, then the
// four counts (0, negative or above their limit).
enum class CharacterLayoutRefusal { None, EmptyName, LineLength, HeaderLines, BodyLines, TailLines };
CharacterLayoutRefusal CheckCharacterLayout(const QString& typedName, const CharacterLayoutForm& form);

// The highest value of a count field, by its refusal; 0 for None/EmptyName.
int CharacterCountLimit(CharacterLayoutRefusal field);

// Writes `record` under the normalised name, replacing whatever is stored
// there and removing the other spellings of the name, in one group of
// `modulo` (opened and closed here): only for a layout the operator agreed
// to replace whole, never for one the editor loaded (SaveLoadedCharacterLayout).
// A failure is reported ("registrazione dati", "modulo", position 1480) and
// leaves the archive as it was. Answers the status of the write (0 when stored).
int SaveCharacterLayout(const QString& typedName, const CharacterLayoutRecord& record);

// How the save of a layout the editor loaded names its fields: the counts,
// the body line, and each header and tail line by its number ("Testa, riga
// 3"), a line being an element of its own.
const LoadedRecordRules<CharacterLayoutRecord>& CharacterLayoutRules();

// How a layout is named to the operator: "il modulo «Offerta»".
QString CharacterLayoutNamedToOperator(const QString& typedName);

// The outcome of the editor's save.
enum class CharacterLayoutSaveOutcome {
    Saved,             // stored
    Kept,              // the operator kept what another workstation stored: nothing written
    Gone,              // the layout loaded was deleted meanwhile: nothing written
    CreatedMeanwhile,  // a new layout's name is stored meanwhile: nothing written
    Failed,            // an archive failure, reported: nothing written
};
struct CharacterLayoutSaveResult {
    CharacterLayoutSaveOutcome outcome = CharacterLayoutSaveOutcome::Failed;
    CharacterLayoutRecord stored;  // Kept: the layout as stored now, for the window to show
};

// Saves the layout the editor loaded as `loaded` (its key and record as
// read) with the editor's record `record`: under the lock of the loaded key,
// in one group of `modulo`, only the fields and lines the editor changed
// since the load are written over the layout stored now (empty lines taken
// as one blank on both sides, as the editor shows them), under the
// normalised name, other spellings of the name removed. A field or line
// changed both here and on another workstation is asked about through `ask`
// with nothing held (LoadedRecordSave): "SI" writes the editor's, "NO"
// writes nothing (Kept). A layout deleted meanwhile is not created again
// (Gone: the caller tells the operator, LoadedRecordGoneMessage). Failures
// are reported (position 1480) once the group and the lock are let go.
CharacterLayoutSaveResult SaveLoadedCharacterLayout(const QString& typedName, const StoredCharacterLayout& loaded,
                                                    const CharacterLayoutRecord& record,
                                                    const ChangedElsewhereQuestion& ask);

// Stores a new layout under the normalised name, in one group, only while no
// spelling of the name is stored: CreatedMeanwhile (nothing written) when one
// is. Failures are reported (position 1480) once the group is let go.
CharacterLayoutSaveResult InsertCharacterLayout(const QString& typedName, const CharacterLayoutRecord& record);

// The text telling the operator that a new layout's name was registered on
// another workstation after it was chosen here (type 1 or 2): `layout`
// names it ("il modulo «Offerta»").
QString LayoutCreatedMeanwhileMessage(const QString& layout);

// Deletes the layout: the key typed and every spelling of its normalised
// name, in one group. Deleting a name that is not stored changes nothing.
// A failure is not reported; false when something could not be deleted.
bool DeleteCharacterLayout(const QString& typedName);

// --- the catalogue as the editor shows it ------------------------------------

// One line of the editor's code lists: the caption padded with blanks to 46
// characters, the code (characters 47 to 51), a blank and the width in
// brackets, "(05)" (characters 53 to 56).
QString CharacterCatalogueLine(const FieldCodeEntry& entry);

// The lines of the type-1 catalogue: in code order, or sorted by caption.
QStringList CharacterCatalogueLines(bool byCaption);

// The text a double click on a catalogue line appends: the code (characters
// 47 to 51) followed by width - 5 blanks (none when that is below 1).
QString CharacterCatalogueChoice(const QString& line);
