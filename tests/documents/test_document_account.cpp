// The document's account: found by name into the draft's own copy, refused
// for a kind that does not take it, read again on activation; the shared
// read buffer of `pc` is never used.
#include "archive/archive_fixture.h"

#include "documents/DocumentAccount.h"
#include "documents/DocumentPricing.h"
#include "document_fixture.h"

namespace {

// Stores customer, supplier and agent accounts in a test archive, then runs the account look-up
// against document drafts. A look-up fills the draft's AccountCode and Account, which the pricing
// test then uses to fill a line and the refresh test reloads after the stored record has changed.
// The draft carries all the state from one call to the next, so the order of the calls within a
// test matters.
class DocumentAccountTest : public ArchiveFixture {
protected:
    // Writing a code that already exists replaces its record, which the refresh test relies on. A
    // failed ASSERT leaves this helper but not the test that called it.
    void AddAccount(const std::string& code, const std::string& name, const std::string& kind, int priceList,
                    std::int16_t discount1)
    {
        AccountRecord a;
        a.AccountName = name;
        a.AccountKind = kind;
        a.PriceList = static_cast<std::int16_t>(priceList);
        a.Discount1 = discount1;
        a.AutoDiscount = 1;
        ASSERT_EQ(WriteRecord("pc", code, a), VmxStat::Ok);
    }
};

}  // namespace

TEST_F(DocumentAccountTest, LookUpAcceptsTheKindsOfTheDocument)
{
    AddAccount("00101", "ALFA SERVIZI", "c", 1, -10);
    AddAccount("00201", "BETA FORNITURE", "f", 2, 0);
    AddAccount("00301", "GAMMA AGENTE", "ag", 0, 0);

    // A draft whose Kind is left at its default takes the "c" account and refuses the "f" one.
    DocumentDraft invoice;
    EXPECT_EQ(LookUpDocumentAccount(invoice, ""), AccountLookup::Empty);
    EXPECT_EQ(LookUpDocumentAccount(invoice, "ALFA SERVIZI"), AccountLookup::Found);
    EXPECT_EQ(invoice.AccountCode, "00101");
    EXPECT_EQ(invoice.Account.PriceList, 1);
    EXPECT_EQ(invoice.Account.Discount1, -10);

    // A refused name leaves no account behind to price lines from.
    EXPECT_EQ(LookUpDocumentAccount(invoice, "BETA FORNITURE"), AccountLookup::WrongKind);
    EXPECT_EQ(invoice.AccountCode, "");
    EXPECT_EQ(invoice.Account, EmptyDocumentAccount());
    EXPECT_EQ(LookUpDocumentAccount(invoice, "NESSUNO"), AccountLookup::NotFound);
    EXPECT_EQ(invoice.Account, EmptyDocumentAccount());

    DocumentDraft returnNote;
    returnNote.Kind = DocumentKind::ReturnNote;
    EXPECT_EQ(LookUpDocumentAccount(returnNote, "GAMMA AGENTE"), AccountLookup::Found);
    EXPECT_EQ(LookUpDocumentAccount(returnNote, "ALFA SERVIZI"), AccountLookup::WrongKind);

    DocumentDraft unload;
    unload.Kind = DocumentKind::InternalUnload;
    EXPECT_EQ(LookUpDocumentAccount(unload, "BETA FORNITURE"), AccountLookup::Found);
    EXPECT_EQ(beeps, 0);
}

TEST_F(DocumentAccountTest, PricesComeFromTheCopyWhateverTheSharedBufferHolds)
{
    AddAccount("00101", "ALFA SERVIZI", "c", 1, -10);
    AddAccount("00102", "ZETA SRL", "c", 2, 0);
    DocumentDraft draft;
    draft.VatTable = SampleVatTable();
    ASSERT_EQ(LookUpDocumentAccount(draft, "ALFA SERVIZI"), AccountLookup::Found);

    // Another window reads another account into the shared buffer.
    std::string key = "ZETA SRL", key2, pk;
    // Index 1 finds by account name. After this call ReadBufferPc holds the second account, with
    // price list 2 and no discount.
    ASSERT_EQ(VmxGet(HandlePc, 1, VmxOp::Find, key, key2, pk, ReadBufferPc), VmxStat::Ok);

    ArticleRecord article;
    article.Code = "A1";
    article.VatCode = "22";
    // The two lists differ so that the price shows its source: 10 comes from the draft's own
    // account on list 1, 99 would come from the shared buffer on list 2.
    article.ListPrices[1] = 10;
    article.ListPrices[2] = 99;
    ArticlePathSettings settings;
    settings.automaticQuantity = true;
    FillLineFromArticle(draft, 1, article, SalesOfferRecord{}, "", settings);
    EXPECT_DOUBLE_EQ(draft.Lines[1].Price, 10);
    EXPECT_EQ(draft.Lines[1].Discount1, -10);
    // One piece at 10 less 10% gives 9, so the line was also given a quantity of 1.
    EXPECT_DOUBLE_EQ(draft.Lines[1].Amount, 9);
}

TEST_F(DocumentAccountTest, RefreshReadsTheChangedAccount)
{
    AddAccount("00101", "ALFA SERVIZI", "c", 1, -10);
    DocumentDraft draft;
    ASSERT_EQ(LookUpDocumentAccount(draft, "ALFA SERVIZI"), AccountLookup::Found);
    AddAccount("00101", "ALFA SERVIZI", "c", 4, -3);  // changed in its edit window
    EXPECT_TRUE(RefreshDocumentAccount(draft));
    EXPECT_EQ(draft.Account.PriceList, 4);
    EXPECT_EQ(draft.Account.Discount1, -3);

    // A refresh that fails keeps the last good copy, whereas a refused look-up empties it.
    draft.AccountName = "NESSUNO";
    EXPECT_FALSE(RefreshDocumentAccount(draft));
    EXPECT_EQ(draft.Account.PriceList, 4);
}
