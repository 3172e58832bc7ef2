/*
 * Describes each document kind in one constant table and answers lookups on it by kind, code or
 * option index. A kind leads to a slot, and the slot leads to its numbering family, its counter
 * and its number and date fields in the record. Lookups return references or pointers into the
 * table, which stay valid while the program runs. The table is filled during static
 * initialization, so initializers of globals in other source files must not depend on it.
 */
#include "documents/DocumentKinds.h"

#include <stdexcept>

namespace {

using KindsK = DocumentKind;
using KindsP = DocumentParty;

// The values are matched to DocumentKindInfo by position, and two swapped booleans would still
// compile. Each row's counter must agree with what CounterOfSlot gives for its slot, since the two
// are kept separately.
const std::vector<DocumentKindInfo> kDocumentKindTable = {
    // kind, code, option, caption, slot, counter, party, label, reason,
    // transport page, withholding, credit box, cash discount, VAT included,
    // stock warnings, movement, sales VAT
    {KindsK::Offer, "of", 1, "Offerta (prevent.)", 1, "of", KindsP::Customer, "Cliente", "Vendita",
     true, false, false, true, false, true, "", false},
    {KindsK::OrderConfirmation, "co", 2, "Conferma ordine", 2, "co", KindsP::Customer, "Cliente", "Vendita",
     true, false, false, true, false, true, "", false},
    {KindsK::DeliveryNote, "bv", 4, "DDT (bolla vend.)", 4, "bv", KindsP::Customer, "Cliente", "Vendita",
     true, false, false, true, false, true, "sc", false},
    {KindsK::ReturnNote, "br", 5, "Bolla reso", 7, "bv", KindsP::Supplier, "Fornitore", "Reso",
     true, false, false, true, false, false, "rf", false},
    {KindsK::AccompanyingInvoice, "fa", 9, "Fattura accomp.", 6, "fv1", KindsP::Customer, "Cliente", "Vendita",
     true, true, false, true, false, true, "sc", true},
    {KindsK::CreditNote, "nc", 10, "Nota credito", 9, "fv1", KindsP::Customer, "Cliente", "Vendita",
     false, false, true, true, false, false, "rc", true},
    {KindsK::SupplierOrder, "or", 11, "Ordine fornitore", 10, "or", KindsP::Supplier, "Fornitore", "Vendita",
     true, false, false, true, false, false, "", false},
    {KindsK::GoodsReceipt, "bc", 12, "Bolla carico", 11, "bc", KindsP::Supplier, "Fornitore", "Vendita",
     false, false, false, true, false, false, "ca", false},
    {KindsK::InternalUnload, "rr", 13, "Scarico interno", 12, "co1", KindsP::Customer, "Cliente", "Vendita",
     false, false, false, false, true, false, "sc", false},
    {KindsK::DeferredInvoice, "fv", 0, "", 6, "fv1", KindsP::Customer, "Cliente", "Vendita",
     true, false, false, true, false, false, "", true},
};

}  // namespace

const std::vector<DocumentKindInfo>& AllDocumentKinds() { return kDocumentKindTable; }

// A new enumerator needs a row in the table, otherwise this throws for it; callers use the result
// without a test.
const DocumentKindInfo& KindInfo(DocumentKind kind)
{
    for (const DocumentKindInfo& info : kDocumentKindTable)
        if (info.Kind == kind)
            return info;
    throw std::out_of_range("unknown document kind");
}

const DocumentKindInfo* KindFromCode(std::string_view code)
{
    for (const DocumentKindInfo& info : kDocumentKindTable)
        if (code == info.Code)
            return &info;
    return nullptr;
}

const DocumentKindInfo* KindFromOptionIndex(int optionIndex)
{
    // The deferred invoice carries option index 0, meaning no option. Without this guard, index 0
    // would find that row.
    if (optionIndex <= 0)
        return nullptr;
    for (const DocumentKindInfo& info : kDocumentKindTable)
        if (info.OptionIndex == optionIndex)
            return &info;
    return nullptr;
}

// The result includes the slot asked about: 7 gives {4, 7, 8}. Slot 8 belongs to the family
// although no kind in the table fills it, so numbers standing there still count.
std::vector<int> FamilySlots(int slot)
{
    switch (slot) {
    case 4: case 7: case 8: return {4, 7, 8};
    case 6: case 9: return {6, 9};
    default:
        if (slot >= 1 && slot <= 12)
            return {slot};
        return {};
    }
}

bool FamilyUsesSalesVatRegister(int slot) { return slot == 6 || slot == 9; }

// Works from the slot and not from the table, so slot 8, which has no row, still gets the counter
// of its family.
std::string CounterOfSlot(int slot)
{
    switch (slot) {
    case 1: return "of";
    case 2: return "co";
    case 4: case 7: case 8: return "bv";
    case 6: case 9: return "fv1";
    case 10: return "or";
    case 11: return "bc";
    case 12: return "co1";
    default: return "";
    }
}

namespace {

// Written as a template so that the const and the modifiable NumberSlot share one switch: auto&
// takes on the constness of the record passed in.
template <class R>
auto& KindsNumberSlotOf(R& r, int slot)
{
    switch (slot) {
    case 1: return r.NumberSlot1;
    case 2: return r.NumberSlot2;
    case 3: return r.NumberSlot3;
    case 4: return r.NumberSlot4;
    case 5: return r.NumberSlot5;
    case 6: return r.NumberSlot6;
    case 7: return r.NumberSlot7;
    case 8: return r.NumberSlot8;
    case 9: return r.NumberSlot9;
    case 10: return r.NumberSlot10;
    case 11: return r.NumberSlot11;
    case 12: return r.NumberSlot12;
    default: throw std::out_of_range("number slot outside 1..12");
    }
}

template <class R>
auto& KindsDateSlotOf(R& r, int slot)
{
    switch (slot) {
    case 1: return r.DateSlot1;
    case 2: return r.DateSlot2;
    case 3: return r.DateSlot3;
    case 4: return r.DateSlot4;
    case 5: return r.DateSlot5;
    case 6: return r.DateSlot6;
    case 7: return r.DateSlot7;
    case 8: return r.DateSlot8;
    case 9: return r.DateSlot9;
    case 10: return r.DateSlot10;
    case 11: return r.DateSlot11;
    case 12: return r.DateSlot12;
    default: throw std::out_of_range("date slot outside 1..12");
    }
}

}  // namespace

std::string& NumberSlot(DocumentRecord& record, int slot) { return KindsNumberSlotOf(record, slot); }
const std::string& NumberSlot(const DocumentRecord& record, int slot) { return KindsNumberSlotOf(record, slot); }
std::string& DateSlot(DocumentRecord& record, int slot) { return KindsDateSlotOf(record, slot); }
const std::string& DateSlot(const DocumentRecord& record, int slot) { return KindsDateSlotOf(record, slot); }

bool AccountKindAccepted(DocumentKind kind, std::string_view accountKind)
{
    // Must come before the party test: the table lists an internal unload under Customer, which
    // would otherwise admit only accounts of kind "c".
    if (kind == DocumentKind::InternalUnload)
        return true;
    if (KindInfo(kind).Party == DocumentParty::Supplier)
        return accountKind == "f" || accountKind == "ag";
    return accountKind == "c";
}

std::int32_t SlotNumberValue(const std::string& slotText)
{
    // Nine digits at most keep the sum below within 32 bits, since 999999999 is less than
    // 2147483647. Longer text counts as no number.
    if (slotText.empty() || slotText.size() > 9)
        return 0;
    std::int32_t value = 0;
    for (char c : slotText) {
        // One character that is not a digit, a space or a sign included, makes the whole text 0;
        // "riep." stops at its first letter.
        if (c < '0' || c > '9')
            return 0;
        // Leading zeros drop out: "00042" gives 42.
        value = value * 10 + (c - '0');
    }
    return value;
}
