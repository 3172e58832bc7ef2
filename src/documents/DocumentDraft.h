#pragma once
// The document being issued, as plain values: what the entry window fills
// while the operator types and what the registration consumes. Nothing here
// touches an archive.
//
// Lines are numbered 1 to 100 (element 0 is never used); a line is in use
// when its code is not empty. VAT slot n (0..24) belongs to VAT code n of the
// VAT table ("0", "01" .. "24").

#include "archive/AccountRecord.h"
#include "common/Currency.h"
#include "documents/DocumentKinds.h"

#include <array>
#include <cstdint>
#include <string>

constexpr int kDraftLineCount = 100;   // lines 1..100
constexpr int kDraftRowCount = 15;     // rows shown at once
constexpr int kDraftMaxFirstRow = kDraftLineCount - kDraftRowCount + 1;  // 86
constexpr int kVatSlots = 25;

struct DocumentLine {
    std::string Code;            // article code; "*" or "**": description only; "" = not in use
    std::string Description;
    double Quantity = 0;
    double Price = 0;            // unit price
    std::int16_t Discount1 = 0;  // signed percentages applied in turn:
    std::int16_t Discount2 = 0;  // negative lowers the amount, positive raises it
    std::int16_t Discount3 = 0;
    double Amount = 0;           // line amount, held to the cent
    std::string VatCode;         // as the article gives it; "" for text lines
    std::string MovementKey;     // eight-digit key of its stock movement, set at registration

    bool InUse() const { return !Code.empty(); }
    bool IsTextLine() const { return Code == "*" || Code == "**"; }
    bool operator==(const DocumentLine&) const = default;
};

using DocumentLines = std::array<DocumentLine, kDraftLineCount + 1>;

// The 25 codes of the VAT table and their rates, read once when the window
// opens. An empty code means the table has no code in that slot.
struct DocumentVatTable {
    std::array<std::string, kVatSlots> CodeOfSlot;
    std::array<Currency, kVatSlots> RateOfSlot{};
    bool operator==(const DocumentVatTable&) const = default;
};

// Line totals, VAT summary and document total of a draft.
struct DocumentTotals {
    std::array<Currency, kVatSlots> SlotTaxable{};  // after the cash discount, cut to the cent
    std::array<Currency, kVatSlots> SlotVat{};
    double GoodsTotal = 0;       // sum of the line amounts, before the cash discount
    double TaxableTotal = 0;
    double VatTotal = 0;
    Currency WithholdingAmount;  // 0 without withholding
    double DocumentTotal = 0;    // taxable + VAT - withholding
    bool operator==(const DocumentTotals&) const = default;
};

// The account a document carries when none has been chosen yet: every field
// empty or 0, except "Automatico", which is 1.
AccountRecord EmptyDocumentAccount();

struct DocumentDraft {
    DocumentKind Kind = DocumentKind::AccompanyingInvoice;
    std::int32_t Number = 0;           // 1..99999; 0 = not typed
    std::string Date;                  // "dd/mm/yyyy" as typed

    // The customer or supplier. The window keeps its own copy of the account
    // found by name: pricing and discounts read this copy, never the shared
    // read buffer of `pc`, which other windows overwrite.
    std::string AccountName;           // the name field; "" = none
    std::string AccountCode;           // five-digit code of the account found; "" = none
    AccountRecord Account = EmptyDocumentAccount();

    DocumentLines Lines;               // 1..100

    std::int16_t DestinationNumber = 0;  // goods destination 1..30; 0 = none
    std::int16_t CashDiscountPercent = 0;  // 0..20
    bool Withholding = false;          // "Documento con ritenuta d'acconto"
    double WithholdingRate = 0;        // percent, from the management parameters
    bool CreditNotePreviousYear = false;  // a credit note on invoices of an earlier year

    // "Dati spedizione"
    std::int16_t CarriageTerms = 1;    // 1 "Porto franco", 2 "Porto assegnato", 0 neither chosen
    std::int16_t TransportBy = 2;      // 1 "Mittente", 2 "Vettore", 3 "Destinatario", 0 none
    std::string CarrierName;           // kept only for "Vettore"
    std::string CarrierAddress;
    std::string GoodsAppearance;
    double PackageCount = 0;
    double NetWeight = 0;
    double GrossWeight = 0;
    std::string TransportReason;       // "Vendita", "Reso" or as typed
    std::string TransportStartDate;    // "dd/mm/yyyy" as typed; "__/__/____" = none
    std::string TransportStartTime;    // "hh.mm" as typed; "__.__" = none
    std::string NoteLine;              // "Riga di note"

    DocumentVatTable VatTable;         // loaded with the window
    DocumentTotals Totals;             // kept up to date by the computations

    bool operator==(const DocumentDraft&) const = default;
};

// Empties the draft for a new document of the same kind: lines, VAT summary,
// withholding amount, number, account, destination, packages, weights, note,
// cash discount and the credit-note box. Kind, date, carrier fields,
// transport reason, the withholding box and the VAT table stay; so do the
// four totals, which the next change of a line recomputes.
void ClearDraftForNewDocument(DocumentDraft& draft);
