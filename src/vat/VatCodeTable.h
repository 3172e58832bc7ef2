#pragma once
// The VAT code table "civa": 25 slots keyed "0" and "01" to "24", each with a
// code, a rate, a non-deductible mark and a description. The slot (0 to 24)
// is the index of every 25-slot VAT summary of the program.
//
// The table is read and written through the shared handle HandleCiva, open
// from start-up to exit. Every read and write leaves its engine status in
// ArchiveStatus and is reported through ReportArchiveError with the position
// its caller gives.
#include "archive/ArchiveReads.h"
#include "archive/LoadedRecordRewrite.h"
#include "archive/VatCodeRecord.h"

#include <QString>
#include <functional>
#include <array>
#include <optional>
#include <string>
#include <vector>

// The slots and their keys: kVatSlotCount and VatSlotKey (archive/ArchiveReads.h).

// Reads one slot by its key (ArchiveStatus = the status) and reports a
// failure as a read of "codici iva" at `position`. The record, or nothing
// when it could not be read.
std::optional<VatCodeRecord> ReadVatSlot(int slot, int position);

// One row of the table as the entry window edits it.
struct VatTableRow {
    QString code;           // as typed, blanks included
    double rate = 0;        // 0 to 99, one decimal
    bool nonDeductible = false;
    QString description;    // at most 15 characters
    bool operator==(const VatTableRow&) const = default;
};
using VatTable = std::array<VatTableRow, kVatSlotCount>;

// The row a stored record shows: empty unless the record has a code; ticked
// only for a mark of exactly 100. A record that could not be read shows an
// empty row.
VatTableRow VatTableRowOf(const std::optional<VatCodeRecord>& record);

// The record a row is stored as (mark 100 when ticked, else 0).
VatCodeRecord VatCodeRecordOf(const VatTableRow& row);

// A code typed in more than one row. Codes are compared ignoring letter case
// only ("1" and "01", "1" and "1 " differ); empty codes never count.
struct VatCodeRepeat {
    int row = -1;   // the first row, from the top, whose code repeats
    int count = 0;  // how many rows hold that code
};
std::optional<VatCodeRepeat> FindRepeatedVatCode(const VatTable& rows);

// "Il codice <code as typed> è stato inserito  <count> volte".
QString RepeatedVatCodeMessage(const QString& code, int count);

// The 25 slots as read (a slot that could not be read: nothing).
using VatLoadedTable = std::array<std::optional<VatCodeRecord>, kVatSlotCount>;

// Reads the 25 slots (each failure reported at `firstPosition` + slot).
VatLoadedTable ReadVatCodeTable(int firstPosition);

// The codes of the table that repeat as it would be stored: the code and
// the first two rows (0-based) holding it, or nothing.
struct VatCodeTwice {
    QString code;
    int firstRow = -1;
    int secondRow = -1;
};
std::optional<VatCodeTwice> FindVatCodeTwice(const VatTable& rows);

// "Il codice W1 risulterebbe nella riga 17 e nella riga 18 della tabella: …
// la tabella non è stata registrata." (rows counted from 1).
QString VatCodeTwiceMessage(const VatCodeTwice& twice);

// The codes of `before` (slot by slot) that no slot of `after` holds,
// letter case and blanks at either end ignored, each once.
std::vector<QString> VatCodesRemoved(const std::array<std::string, kVatSlotCount>& before,
                                     const std::array<std::string, kVatSlotCount>& after);

// The refusal of a save that could not read whether a code it removes is in
// use (an archive that could not be read; nothing written).
QString VatCodeUseUnreadMessage(const QString& code);

// "La tabella dei codici IVA è stata cambiata più volte su un'altra
// postazione durante la registrazione: …, riprovare."
QString VatTableChangedMeanwhileMessage();

// What a save of the table did.
struct VatTableWrite {
    enum class Outcome { Written, Failed, Kept, Refused };
    Outcome outcome = Outcome::Failed;
    QString refusal;   // Refused: the message
    QString refusedCode;  // Refused for a record that names it: the code
    VatLoadedTable kept;  // Kept: the table as stored
    bool written() const { return outcome == Outcome::Written; }
};

// Rewrites the 25 slots from the rows as one atomic group: either all of
// them are stored or none. The rows are merged by their code, wherever it
// stands in the table as loaded (`loaded`), in the window and as stored
// now: a code moved in the window is a move, never a removal and an
// addition; a row takes, field by field, what only one side changed; a
// code added on either side is kept. A code the window moved or added
// stands in the window's row (the next empty one when another workstation
// filled that row meanwhile); any other code stays where it is stored now.
// A slot not loaded is stored as the window has it. When another
// workstation changed since the load a row this window changed (or
// deleted, or added the same code), nothing is written before `ask`
// answers, naming the code: overwrite (those rows from the window) or keep
// (Kept: nothing written, `kept` holds the stored table). The table as it
// would be stored is refused when a code repeats (Refused,
// VatCodeTwiceMessage), when it no longer holds a code that an article, a
// document or a VAT register row of any company and year names
// (VatCodeInUseMessage), and when it changes the rate or the deduction of a
// code that a document or a register row names (VatCodeRateInUseMessage: a
// new rate takes a new code), nothing written.
//
// Who names the codes this save removes or retaxes (from the table stored
// now: never a code another workstation added or changed meanwhile) is
// found by one walk of every company and year made before the group, with
// the window alive (RunBeside), under the locks of those codes only
// (archive/LockSet.h): a registration naming one of them waits for the
// save, one naming any other code is never held by it; a save that only
// adds codes or changes descriptions walks nothing. A company and year
// that another workstation's operation holds alone (its index rebuild) is
// not entered: the save lets go of the codes' locks and waits with the wait
// window naming it ("… è in uso esclusivo su un'altra postazione
// (ricostruzione indici): attendere o annullare."), then walks again;
// "Annulla" gives the save up, nothing written and nothing told. When the
// table changed on another workstation between the walk and the write so
// that other codes change, the save walks again
// (VatTableChangedMeanwhileMessage after three rounds). Nothing is shown
// while a lock or the group is held: a failed read or write is told once
// they are let go ("registrazione dati" of "codici iva" at position 139 +
// slot; the group is then rolled back, Failed).
// `walking` is told, every tenth of a second of the walk, how many of the
// archives of every company and year it has entered (done, total), for the
// window to say so.
using WalkWords = std::function<void(int done, int total)>;
// "Ricerca dei codici IVA in uso in tutte le aziende e gli anni: archivio
// 120 di 800…"
QString VatTableWalkWords(int done, int total);
VatTableWrite WriteVatCodeTable(const VatLoadedTable& loaded, const VatTable& rows, const ChangedElsewhereQuestion& ask,
                                const WalkWords& walking = {});
