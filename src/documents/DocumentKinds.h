#pragma once
// The kinds of document of a business chain, the number slot each one fills
// in DocumentRecord, the numbering family a number is unique in, and the
// counter of `pr` that numbers the family.
//
// Slots: 1 "of", 2 "co", 3 "bp", 4 "bv", 5 "fp", 6 "fa"/"fv", 7 "br",
// 8 "bb", 9 "nc", 10 "or", 11 "bc", 12 "rr". The key field of `xx` that
// searches a slot has the slot's number.

#include "archive/DocumentRecord.h"

#include <cstdint>

#include <string>
#include <string_view>
#include <vector>

enum class DocumentKind {
    Offer,                // "of"
    OrderConfirmation,    // "co"
    DeliveryNote,         // "bv"
    ReturnNote,           // "br"
    AccompanyingInvoice,  // "fa"
    DeferredInvoice,      // "fv": issued only as the follow-up of a delivery note
    CreditNote,           // "nc"
    SupplierOrder,        // "or"
    GoodsReceipt,         // "bc"
    InternalUnload,       // "rr"
};

enum class DocumentParty { Customer, Supplier };

struct DocumentKindInfo {
    DocumentKind Kind;
    const char* Code;             // two-letter kind code
    int OptionIndex;              // index of the kind's option in the entry window; 0 = none
    const char* Caption;          // caption of that option ("" = not issued there)
    int Slot;                     // number slot and date slot of DocumentRecord (1..12)
    const char* Counter;          // counter of `pr` that numbers the family
    DocumentParty Party;
    const char* PartyLabel;       // "Cliente" or "Fornitore"
    const char* TransportReason;  // default of "Causale trasporto"
    bool TransportPage;           // the page "Dati spedizione" is offered
    bool WithholdingBox;          // "Documento con ritenuta d'acconto" is offered
    bool CreditNoteBox;           // the previous-year box of a credit note is offered
    bool CashDiscount;            // the cash discount list is offered
    bool VatIncluded;             // unit prices include VAT
    bool StockWarnings;           // the article path warns about stock and availability
    const char* MovementType;     // stock movement type of its article lines; "" = none
    bool SalesVat;                // writes sales VAT rows and due dates
};

// Every kind, in slot order of the entry window's options, then "fv".
const std::vector<DocumentKindInfo>& AllDocumentKinds();

const DocumentKindInfo& KindInfo(DocumentKind kind);
// The kind with this two-letter code; nullptr for an unknown code
// ("bp", "fp" and "bb" are slots no window issues).
const DocumentKindInfo* KindFromCode(std::string_view code);
// The kind of the entry window's option with this index; nullptr for an
// index the window does not have (3, 6, 7, 8 and anything outside 1..13).
const DocumentKindInfo* KindFromOptionIndex(int optionIndex);

// The slots whose numbers a number of `slot` must not repeat: 4, 7, 8 for a
// delivery or return note, 6 and 9 for an invoice or credit note, the slot
// alone otherwise. Empty for a slot outside 1..12.
std::vector<int> FamilySlots(int slot);
// True when the family of `slot` shares its numbers with the sales VAT
// register (invoices and credit notes).
bool FamilyUsesSalesVatRegister(int slot);
// The counter of `pr` of the family of `slot` ("" for slots 3 and 5 and
// anything outside 1..12).
std::string CounterOfSlot(int slot);

// Number and date slot n (1..12) of a record; slot outside 1..12 throws
// std::out_of_range.
std::string& NumberSlot(DocumentRecord& record, int slot);
const std::string& NumberSlot(const DocumentRecord& record, int slot);
std::string& DateSlot(DocumentRecord& record, int slot);
const std::string& DateSlot(const DocumentRecord& record, int slot);

// True when an account of `accountKind` ("c", "f", "ag", ...) may stand on a
// document of `kind`: customers for the sales kinds, suppliers and agents for
// the purchase kinds, any account for an internal unload.
bool AccountKindAccepted(DocumentKind kind, std::string_view accountKind);

// The number a slot holds, as a whole number: 0 for an empty slot and for
// "riep." (a delivery note taken into a summary invoice), which is no number.
std::int32_t SlotNumberValue(const std::string& slotText);

// True for a document with withholding tax (the flag is exactly 1).
inline bool HasWithholding(const DocumentRecord& record) { return record.WithholdingFlag == 1.0; }
