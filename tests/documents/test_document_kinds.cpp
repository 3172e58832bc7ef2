// Document kinds: slots, numbering families, counters and the accounts each
// kind accepts.
#include <gtest/gtest.h>

#include <stdexcept>

#include "documents/DocumentDraft.h"
#include "documents/DocumentKinds.h"

// Each row is checked in both directions: the code finds the kind's entry, and the entry's slot
// leads back to the same counter and family. Option and slot are separate numberings, so they must
// not be swapped: "br" is option 5 but slot 7.
TEST(DocumentKinds, EachKindHasItsSlotCounterAndFamily)
{
    // The family lists every slot that shares a number sequence, the kind's own included, and
    // vector equality also fixes the order. Slot 7 therefore gives {4, 7, 8}, the same list as
    // slot 4.
    struct Case { const char* code; int option; int slot; const char* counter; std::vector<int> family; const char* movement; };
    const Case cases[] = {
        {"of", 1, 1, "of", {1}, ""},
        {"co", 2, 2, "co", {2}, ""},
        {"bv", 4, 4, "bv", {4, 7, 8}, "sc"},
        {"br", 5, 7, "bv", {4, 7, 8}, "rf"},
        {"fa", 9, 6, "fv1", {6, 9}, "sc"},
        {"nc", 10, 9, "fv1", {6, 9}, "rc"},
        {"or", 11, 10, "or", {10}, ""},
        {"bc", 12, 11, "bc", {11}, "ca"},
        {"rr", 13, 12, "co1", {12}, "sc"},
        {"fv", 0, 6, "fv1", {6, 9}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const DocumentKindInfo* info = KindFromCode(c.code);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->Slot, c.slot);
        EXPECT_EQ(info->Counter, std::string(c.counter));
        EXPECT_EQ(CounterOfSlot(c.slot), c.counter);
        EXPECT_EQ(FamilySlots(c.slot), c.family);
        EXPECT_EQ(info->MovementType, std::string(c.movement));
        // Addresses are compared, so both lookups must return the same stored entry; an equal copy
        // would fail here.
        EXPECT_EQ(&KindInfo(info->Kind), info);
        // "fv" carries 0 because no option selects it; it shares slot 6 with "fa", and the loop
        // below expects a null pointer for index 0.
        if (c.option != 0)
            EXPECT_EQ(KindFromOptionIndex(c.option), info);
    }
    // 6, 7 and 8 are valid slots but not options, so a slot passed by mistake as an option index
    // finds nothing.
    for (int missing : {0, 3, 6, 7, 8, 14, -1})
        EXPECT_EQ(KindFromOptionIndex(missing), nullptr) << missing;
    EXPECT_EQ(KindFromCode("bp"), nullptr);
    // Lookups by an unknown slot answer with an empty value and do not throw, unlike NumberSlot
    // and DateSlot on a record.
    EXPECT_EQ(CounterOfSlot(3), "");
    EXPECT_TRUE(FamilySlots(13).empty());
    EXPECT_TRUE(FamilyUsesSalesVatRegister(6));
    EXPECT_TRUE(FamilyUsesSalesVatRegister(9));
    EXPECT_FALSE(FamilyUsesSalesVatRegister(4));
}

TEST(DocumentKinds, WindowSettingsFollowTheKind)
{
    const DocumentKindInfo& br = KindInfo(DocumentKind::ReturnNote);
    EXPECT_STREQ(br.PartyLabel, "Fornitore");
    EXPECT_STREQ(br.TransportReason, "Reso");
    EXPECT_FALSE(KindInfo(DocumentKind::CreditNote).TransportPage);
    EXPECT_FALSE(KindInfo(DocumentKind::GoodsReceipt).TransportPage);
    EXPECT_FALSE(KindInfo(DocumentKind::InternalUnload).TransportPage);
    EXPECT_FALSE(KindInfo(DocumentKind::InternalUnload).CashDiscount);
    EXPECT_TRUE(KindInfo(DocumentKind::InternalUnload).VatIncluded);
    EXPECT_TRUE(KindInfo(DocumentKind::AccompanyingInvoice).WithholdingBox);
    EXPECT_TRUE(KindInfo(DocumentKind::CreditNote).CreditNoteBox);
    // Each true flag adds 1, so the sum is the number of kinds that warn.
    int warned = 0;
    for (const DocumentKindInfo& info : AllDocumentKinds())
        warned += info.StockWarnings;
    EXPECT_EQ(warned, 4);  // offer, order confirmation, delivery note, invoice
}

TEST(DocumentKinds, SlotsOfTheRecordAreReachedByNumber)
{
    DocumentRecord record;
    // Every slot gets a different text, so two crossed slots would show up when the named fields
    // are read: slot 9 holds the date text "20269".
    for (int slot = 1; slot <= 12; ++slot) {
        NumberSlot(record, slot) = std::to_string(slot);
        DateSlot(record, slot) = "2026" + std::to_string(slot);
    }
    EXPECT_EQ(record.NumberSlot6, "6");
    EXPECT_EQ(record.NumberSlot12, "12");
    EXPECT_EQ(record.DateSlot9, "20269");
    const DocumentRecord& constRecord = record;
    EXPECT_EQ(NumberSlot(constRecord, 1), "1");
    // The valid range is 1 to 12; the values just outside it throw instead of reaching another
    // field.
    EXPECT_THROW(NumberSlot(record, 0), std::out_of_range);
    EXPECT_THROW(DateSlot(record, 13), std::out_of_range);
}

// Acceptance depends on the pair, not on the account kind alone: "f" is refused for an
// accompanying invoice but accepted for a return note.
TEST(DocumentKinds, AccountKindsAcceptedPerDocument)
{
    struct Case { DocumentKind kind; const char* account; bool accepted; };
    const Case cases[] = {
        {DocumentKind::AccompanyingInvoice, "c", true},
        {DocumentKind::AccompanyingInvoice, "f", false},
        {DocumentKind::CreditNote, "ag", false},
        {DocumentKind::ReturnNote, "f", true},
        {DocumentKind::ReturnNote, "ag", true},
        {DocumentKind::ReturnNote, "c", false},
        {DocumentKind::GoodsReceipt, "cc", false},
        {DocumentKind::InternalUnload, "f", true},
        {DocumentKind::InternalUnload, "m", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AccountKindAccepted(c.kind, c.account), c.accepted)
            << KindInfo(c.kind).Code << " " << c.account;
}

// Fields are first given values that differ from their cleared state, so a field that was reset
// can be told from one that was kept.
TEST(DocumentDraft, ClearingKeepsKindDateTransportReasonAndVatTable)
{
    DocumentDraft draft;
    draft.Kind = DocumentKind::DeliveryNote;
    draft.Date = "12/03/2026";
    draft.Number = 7;
    draft.AccountName = "ROSSI";
    draft.AccountCode = "00012";
    draft.Account.Discount1 = -5;
    // The empty account has AutoDiscount 1, so 0 is the value that proves the reset.
    draft.Account.AutoDiscount = 0;
    draft.Lines[3].Code = "A1";
    draft.Lines[3].Amount = 10;
    draft.Totals.SlotTaxable[1] = Currency::FromInt(10);
    draft.Totals.GoodsTotal = 10;
    draft.VatTable.CodeOfSlot[1] = "01";
    draft.TransportReason = "Vendita";
    draft.CarrierName = "BRT";
    draft.CashDiscountPercent = 3;
    draft.Withholding = true;
    draft.PackageCount = 2;
    ClearDraftForNewDocument(draft);
    EXPECT_EQ(draft.Kind, DocumentKind::DeliveryNote);
    EXPECT_EQ(draft.Date, "12/03/2026");
    EXPECT_EQ(draft.Number, 0);
    EXPECT_EQ(draft.AccountName, "");
    EXPECT_EQ(draft.Account, EmptyDocumentAccount());
    EXPECT_EQ(draft.Account.AutoDiscount, 1);
    EXPECT_FALSE(draft.Lines[3].InUse());
    EXPECT_TRUE(draft.Totals.SlotTaxable[1].IsZero());
    EXPECT_EQ(draft.Totals.GoodsTotal, 10);  // recomputed by the next change of a line
    // The VAT code of slot 1 stays while the taxable amount of the same slot goes to zero.
    EXPECT_EQ(draft.VatTable.CodeOfSlot[1], "01");
    EXPECT_EQ(draft.TransportReason, "Vendita");
    // Transport data is not cleared as a block: the carrier and the reason stay, the package count
    // returns to 0.
    EXPECT_EQ(draft.CarrierName, "BRT");
    EXPECT_EQ(draft.CashDiscountPercent, 0);
    EXPECT_TRUE(draft.Withholding);
    EXPECT_EQ(draft.PackageCount, 0);
}

TEST(DocumentKinds, SlotNumbersAndWithholdingFlag)
{
    EXPECT_EQ(SlotNumberValue("00042"), 42);
    // Text that is not a number reads as 0, the same as an empty slot, while leading zeros are
    // dropped whatever the width.
    EXPECT_EQ(SlotNumberValue("riep."), 0);
    EXPECT_EQ(SlotNumberValue(""), 0);
    EXPECT_EQ(SlotNumberValue("0000099"), 99);
    DocumentRecord record;
    record.WithholdingFlag = 1.0;
    EXPECT_TRUE(HasWithholding(record));
    // The flag is a floating-point field, and being nonzero is not enough to count as set.
    record.WithholdingFlag = 0.5;
    EXPECT_FALSE(HasWithholding(record));
}
