#pragma once
// The choices of the follow-up window: which source kinds it takes, which
// follow-ups each source offers, when a source already has its follow-up,
// and the number proposed and checked for the new document.
#include "archive/DocumentRecord.h"

#include <QString>
#include <array>
#include <optional>

// A source option of the window (its index in the option group).
struct FollowUpSource {
    int index;             // 1, 2, 5, 6
    const char* caption;
    int slot;              // number slot searched: 1, 2, 4, 10
    std::array<int, 2> followUps;  // follow-up option indices offered (0: none)
    bool supplier;         // the name label reads "Fornitore"
};
inline constexpr std::array<FollowUpSource, 4> kFollowUpSources{{
    {1, "Offerta (preventivo)", 1, {4, 6}, false},
    {2, "Conferma ordine", 2, {4, 6}, false},
    {5, "DDT (bolla vendita)", 4, {5, 0}, false},
    {6, "Ordine fornitore", 10, {7, 0}, true},
}};
const FollowUpSource* FollowUpSourceOf(int index);

// A follow-up option of the window (its index in the option group).
struct FollowUpTarget {
    int index;             // 4 to 7
    const char* caption;
    const char* family;    // "bv", "fv", "bc"
    const char* counter;   // "bv", "fv1", "bc"
    int slot;              // the slot it fills: 4, 6, 11
    const char* printKind; // "bv", "fv", "fa", "bc"
};
inline constexpr std::array<FollowUpTarget, 4> kFollowUpTargets{{
    {4, "DDT (bolla vendita)", "bv", "bv", 4, "bv"},
    {5, "Fattura differita", "fv", "fv1", 6, "fv"},
    {6, "Fattura accompagn.", "fv", "fv1", 6, "fa"},
    {7, "Bolla carico", "bc", "bc", 11, "bc"},
}};
const FollowUpTarget* FollowUpTargetOf(int index);

// True when the source already has a later document that forbids it as a
// source: an offer with an order confirmation, a delivery note or an
// invoice; an order confirmation with a delivery note or an invoice; a
// delivery note with an invoice; a supplier order with a goods receipt.
bool FollowUpAlreadyIssued(int sourceIndex, const DocumentRecord& source);

// The number proposed for a follow-up: the one the document window proposes
// for the slot the follow-up fills (ProposeDocumentNumber: its family's
// counter plus 1, or the first free number after it). A counter that cannot
// be read is reported ("lettura dati", "progressivi", position 1474) and
// nothing is proposed.
std::optional<int> ProposeFollowUpNumber(const FollowUpTarget& target);

// True when `number` is taken in the family of the follow-up: by a document
// of the family in `xx` or, for invoices, by a row of the sales VAT register.
// No number (0) and numbers above 99999 are left to the registration,
// which refuses them.
bool FollowUpNumberTaken(const FollowUpTarget& target, int number);
