#pragma once
// What the read-only document windows show of a stored document: the read of
// a document by its id or by the number of one of its kinds, the text line
// of each document line, the totals and the transport panel. Used by the
// document view VISDOC1 and the look-up VISDOC (DocumentViewWindows.h).
//
// The reads open `xx` on a handle of their own for the one read, so that no
// other window's open archive or read buffer is touched; the windows keep
// the record they were given.
#include "archive/DocumentRecord.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// A document as read from `xx`, with its eight-digit id.
struct StoredDocument {
    DocumentRecord record;
    QString id;
};

// Reads the first document whose key `keyField` (0 the id, 1 to 12 the
// number slots) holds `key`. A failed open of `xx` is reported by the open;
// a document not found is not reported. `status` (when given) and
// ArchiveStatus receive the status of the read (13 when `xx` could not be
// opened).
std::optional<StoredDocument> FindStoredDocument(int keyField, const QString& key, int* status = nullptr);

// The key of a document number typed in a number field: its value as
// "00000" ("00012" for "12").
QString TypedNumberKey(const QString& typed);

// The column header of the line list (90 characters).
QString DocumentLineHeader();

// The list line of document line `index` (1..400): code 14, description 31,
// quantity 9, unit price 12 (by the unit-price decimals parameter), a blank,
// three discounts of 3 and the amount 14 characters; zero values blank.
QString DocumentLineText(const DocumentRecord& doc, int index, int unitPriceDecimals);

// The list lines of every line with a code, in index order (lines without a
// code are skipped wherever they stand; index 0 is never shown).
QStringList DocumentListLines(const DocumentRecord& doc, int unitPriceDecimals);

// The totals shown under the lines.
struct DocumentViewTotals {
    QString goods;          // "Tot.merce:"
    QString cashDiscount;   // "Sc. cassa:"
    QString taxable;        // "Imp.:" (slots with VAT only)
    QString vat;            // "Iva:"
    QString total;          // "Totale ": taxable + VAT + exempt - withholding
    QString withholding;    // "Importo r.a.:"
    bool withholdingShown = false;  // only for a document with withholding
};
DocumentViewTotals ViewTotalsOf(const DocumentRecord& doc);

// The texts of the transport panel; empty where the document gives nothing.
struct DocumentTransportTexts {
    QString carriage;       // "Porto:" Franco / Assegnato
    QString transportBy;    // "A mezzo:" Mittente / Vettore / Destinatario
    QString carrier;        // "Vettore:" only when carried by "Vettore"
    QString packages;       // "N. colli:"
    QString netWeight;      // "Peso netto:"
    QString grossWeight;    // "Peso lordo:"
    QString date;           // "Data:" dd/mm/yyyy
    QString time;           // "Ora:"
};
DocumentTransportTexts TransportTextsOf(const DocumentRecord& doc);

// The number and date slots of a record (slot 1..12; "" outside).
const std::string& NumberSlotOf(const DocumentRecord& doc, int slot);
const std::string& DateSlotOf(const DocumentRecord& doc, int slot);
std::string& NumberSlotRef(DocumentRecord& doc, int slot);
std::string& DateSlotRef(DocumentRecord& doc, int slot);

// A date slot (yyyymmdd) as "dd/mm/yyyy"; "//" for an empty slot.
QString SlotDateText(const DocumentRecord& doc, int slot);

// The label of a document's account by its kind: "Fornitore:" for "f",
// "Agente:" for "ag", "Cliente:" for anything else.
QString AccountCaptionOfKind(const QString& kind);

// The nine kinds offered by the look-up and the reprint windows, in the
// order of their options: caption, number slot searched (the key field),
// kind code and the account label the look-up's option sets.
struct LookupKindRow {
    const char* caption;
    int slot;
    const char* kind;
    const char* accountCaption;
};
inline constexpr std::array<LookupKindRow, 9> kLookupKinds{{
    {"Offerta (prevent.)", 1, "of", "Cliente:"},
    {"Conferma ordine", 2, "co", "Cliente:"},
    {"DDT (bolla vend.)", 4, "bv", "Cliente:"},
    {"Bolla reso", 7, "br", "Fornitore:"},
    {"Fattura vendita", 6, "fv", "Cliente:"},
    {"Nota credito", 9, "nc", "Cliente:"},
    {"Ordine fornitore", 10, "or", "Fornitore:"},
    {"Bolla carico", 11, "bc", "Fornitore:"},
    {"Scarico interno", 12, "rr", "Cliente:"},
}};
