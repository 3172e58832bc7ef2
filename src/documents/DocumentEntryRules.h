#pragma once
// The rules of the document entry window that do not need a window: which
// line a row shows and where the cursor goes when rows scroll, the text of a
// discount field, the clearing of a line and the text lines, the second
// description line of an article, the warning of the amount field, the
// transport values handed to the print and the document built for a
// preview. The window (EMDOC) keeps a DocumentDraft and calls these.
#include "archive/DocumentRecord.h"
#include "documents/DocumentDraft.h"
#include "documents/DocumentLineTools.h"
#include "print/DocumentPrintInputs.h"

#include <QString>
#include <cstdint>
#include <string>

// --- the row window (lines 1..100, rows 1..15, first line 1..86) ----------------

// Where the cursor goes after `row` has been filled with `added` lines
// (1 without, 2 with a second description line): the code field of the row
// showing the line after them. When that row is below the window, the rows
// scroll, never past a first line of 86; when they cannot scroll any more,
// nothing moves (`moved` false).
struct CursorMove {
    bool moved = false;
    int firstLine = 1;  // the first line shown afterwards
    int row = 0;        // the row whose code field takes the cursor
    bool scrolled = false;
};
CursorMove MoveAfterFilledRow(int row, int added, int firstLine);

// F8 in the description field of `row`: the next line becomes a "**"
// continuation line and the cursor goes to its description. `moved` false
// when row 15 shows line 86 or a later one (nothing more happens).
CursorMove ContinueDescription(int row, int firstLine);

// Leaving the changed description of a text line in `row`: the cursor goes
// to the code field of the next row, scrolling by one from row 15 while the
// first line is below 86.
CursorMove AfterTextLineDescription(int row, int firstLine);

// The keys that move between lines from a field of `row`: Tab from the
// amount of the last row shown and Shift+Tab from the code of the first
// (the tab order runs on into the line beyond them), Down and Up (the next
// and the previous line), PageDown and PageUp (fifteen lines on or back, as
// far as the first or the last line). The answer's row is where the line
// reached stands once the rows have scrolled to it (the least scroll that
// shows it); `moved` false where the key has no line to go to, or where the
// tab order goes on among the rows shown without a scroll (Tab and
// Shift+Tab inside the rows). `toAmount` for Shift+Tab, which reaches the
// last field of the line before; the other keys reach the code.
enum class LineKey { Tab, BackTab, Down, Up, PageDown, PageUp };
struct LineKeyMove {
    CursorMove move;
    bool toAmount = false;
};
LineKeyMove MoveByLineKey(LineKey key, int row, int firstLine);

// --- fields -------------------------------------------------------------------

// The percentage a discount field holds: a sign and two digits, read by the
// number at its start; an empty field is 0. Values beyond -99..99 are cut
// to that range.
std::int16_t DiscountFieldValue(const QString& text);

// The warning shown on entering the amount field of a line, or "" when an
// amount may be typed there.
QString AmountEntryWarning(const QString& code, double quantity, double price, std::int16_t discount1,
                           std::int16_t discount2, std::int16_t discount3);

// The messages.
inline constexpr const char* kNoCodeMessage = "Non è stato inserito il codice";
inline constexpr const char* kNoAmountOnTextLineMessage = "Non è possibile inserire l'importo";
inline constexpr const char* kAmountNotAllowedMessage =
    "Non è possibile inserire un importo quando è stata già inserita la quantità o il prezzo o lo sconto";
inline constexpr const char* kLinesFullMessage =
    "Il documento ha già 100 righe: la seconda riga di descrizione dell'articolo non può essere aggiunta";
inline constexpr const char* kLinesFullTitle = "Attenzione";
// A character the discount or the number field cannot hold ("%1" stands for
// it): refused as it is typed, never dropped so that the digits shift.
inline constexpr const char* kDiscountCharacterRefused =
    "Il carattere \"%1\" non è ammesso: lo sconto o la maggiorazione è una percentuale intera, un segno "
    "\"+\" o \"-\" seguito da due cifre al massimo, senza decimali.";
inline constexpr const char* kNumberCharacterRefused =
    "Il carattere \"%1\" non è ammesso: il numero del documento è un numero intero fino a 99999, senza decimali.";

// --- lines --------------------------------------------------------------------

// Empties a line: texts "", numbers 0.
void EmptyDocumentLine(DocumentLine& line);
// Turns a line into a text line with `code` ("*" or "**"): quantity, price,
// discounts and amount 0, no VAT code; the description stays.
void MakeTextLine(DocumentLine& line, const std::string& code);

// --- print --------------------------------------------------------------------

// The transport fields as the window holds them.
struct TransportFields {
    int transportBy = 0;  // 1 "Mittente", 2 "Vettore", 3 "Destinatario", 0 none selected
    int carriage = 0;     // 1 "Porto franco", 2 "Porto assegnato", 0 none selected
    QString carrierName, carrierAddress, appearance, packages, netWeight, grossWeight, reason, startDate,
        startTime;
};
// The values the print takes from the fields: a group with no option
// selected keeps its `previous` value; the carrier only for "Vettore";
// everything empty when the page "Dati spedizione" is switched off.
TransportValues TransportPrintValues(const TransportFields& fields, bool transportPage,
                                         const TransportValues& previous);

// The document of a preview, built from the window without registering it:
// the kind's number and date slots, the account code, the lines packed from
// element 1, the VAT summary and totals, the transport data (carrier only
// for "Vettore"), the withholding amount and the rate of the parameters.
// Everything else is empty.
DocumentRecord PreviewDocument(const DocumentDraft& draft, const std::string& accountCode,
                               const TransportFields& fields, double withholdingRate);
