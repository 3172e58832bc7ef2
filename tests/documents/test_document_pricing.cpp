// An article taken into a document line: list price from the account's own
// copy, its discounts, the sales offer, the second description line, stock
// warnings and the cursor after it.
#include "archive/archive_fixture.h"

#include "document_fixture.h"
#include "documents/DocumentPricing.h"
#include "warehouse/Articles.h"

namespace {

// Runs the step that turns an article record into a document line, mostly on drafts held in
// memory. The three helpers build matching data: an article with prices in lists 1 and 3, an offer
// for January 2024 under a given rule, and a draft dated inside that month whose account uses list
// 1. FillLineFromArticle changes the draft in place and reports what it did in its result; its
// fifth argument is the code the line held before, which decides between the full path and a short
// refresh. Offer rules, offer dates and cursor moves are also checked directly, and the last test
// looks articles up in a real archive.
ArticleRecord PricingArticle(const std::string& code, const std::string& vat = "22")
{
    ArticleRecord a;
    a.Code = code;
    a.Description = "Descr " + code;
    a.VatCode = vat;
    a.StockQuantity = 5;
    a.AvailableQuantity = 5;
    a.ListPrices[1] = 10.00;
    a.ListPrices[3] = 12.345;
    return a;
}

// The offer's dates are year-month-day text while the draft's date is day/month/year, so the two
// cannot be compared as they stand.
SalesOfferRecord PricingOffer(int rule)
{
    SalesOfferRecord o;
    o.OfferStartDate = "20240101";
    o.OfferEndDate = "20240131";
    o.OfferRule = static_cast<std::int16_t>(rule);
    return o;
}

DocumentDraft PricingDraft()
{
    DocumentDraft d;
    d.VatTable = SampleVatTable();
    d.Date = "15/01/2024";
    d.Account.PriceList = 1;
    return d;
}

}  // namespace

TEST(DocumentPricing, LineTakesCodeDescriptionVatAndListPrice)
{
    DocumentDraft d = PricingDraft();
    ArticlePathSettings settings;
    // With the automatic quantity the blank line gets 1, so the amount is 1 x 10.00 and the total
    // 10.00 plus 22% VAT, 12.20.
    settings.automaticQuantity = true;
    const ArticleLineResult r = FillLineFromArticle(d, 1, PricingArticle("A1"), SalesOfferRecord{}, "", settings);
    EXPECT_TRUE(r.priced);
    EXPECT_EQ(d.Lines[1].Code, "A1");
    EXPECT_EQ(d.Lines[1].Description, "Descr A1");
    EXPECT_EQ(d.Lines[1].VatCode, "22");
    EXPECT_DOUBLE_EQ(d.Lines[1].Price, 10.00);
    EXPECT_DOUBLE_EQ(d.Lines[1].Quantity, 1);
    EXPECT_DOUBLE_EQ(d.Lines[1].Amount, 10.00);
    EXPECT_DOUBLE_EQ(d.Totals.DocumentTotal, 12.20);

    // List 0, or a list without a price, keeps the price the line held.
    DocumentDraft none = PricingDraft();
    none.Account.PriceList = 0;
    none.Lines[1].Price = 4.5;
    FillLineFromArticle(none, 1, PricingArticle("A1"), SalesOfferRecord{}, "", {});
    EXPECT_DOUBLE_EQ(none.Lines[1].Price, 4.5);
    // The article has prices in lists 1 and 3 only, so list 2 exists for the account but offers
    // nothing to copy.
    none.Account.PriceList = 2;
    FillLineFromArticle(none, 1, PricingArticle("A1"), SalesOfferRecord{}, "", {});
    EXPECT_DOUBLE_EQ(none.Lines[1].Price, 4.5);

    // The price field holds the price to its decimals.
    DocumentDraft three = PricingDraft();
    three.Account.PriceList = 3;
    settings.priceDecimals = 2;
    FillLineFromArticle(three, 1, PricingArticle("A1"), SalesOfferRecord{}, "", settings);
    EXPECT_DOUBLE_EQ(three.Lines[1].Price, 12.35);
    settings.priceDecimals = 3;
    // The price is taken from the article again, not from the 12.35 already on the line, so the
    // third decimal comes back.
    FillLineFromArticle(three, 1, PricingArticle("A1"), SalesOfferRecord{}, "", settings);
    EXPECT_DOUBLE_EQ(three.Lines[1].Price, 12.345);
}

TEST(DocumentPricing, DiscountsComeFromTheDraftsOwnAccount)
{
    DocumentDraft d = PricingDraft();
    d.Account.AutoDiscount = 1;
    d.Account.Discount1 = -10;
    d.Account.Discount2 = 0;
    d.Account.Discount3 = 5;
    ArticlePathSettings settings;
    settings.automaticQuantity = true;
    FillLineFromArticle(d, 1, PricingArticle("A1"), SalesOfferRecord{}, "", settings);
    EXPECT_EQ(d.Lines[1].Discount1, -10);
    EXPECT_EQ(d.Lines[1].Discount3, 5);
    // Negative figures reduce and positive ones add, one after the other: 10.00 x 0.90 = 9.00,
    // then 9.00 x 1.05 = 9.45. Summing them to -5 would give 9.50.
    EXPECT_DOUBLE_EQ(d.Lines[1].Amount, 9.45);

    // "Automatico" off: the discounts the line holds stay.
    DocumentDraft manual = PricingDraft();
    manual.Account.AutoDiscount = 0;
    manual.Account.Discount1 = -10;
    manual.Lines[1].Discount1 = -3;
    FillLineFromArticle(manual, 1, PricingArticle("A1"), SalesOfferRecord{}, "", settings);
    EXPECT_EQ(manual.Lines[1].Discount1, -3);

    // No account chosen: "Automatico" 1 with discounts 0, list 0.
    DocumentDraft empty;
    empty.VatTable = SampleVatTable();
    // The -7 shows that a discount of 0 from the account is still copied over what the line held;
    // the price stays 0 because list 0 supplies none.
    empty.Lines[1].Discount1 = -7;
    FillLineFromArticle(empty, 1, PricingArticle("A1"), SalesOfferRecord{}, "", settings);
    EXPECT_EQ(empty.Lines[1].Discount1, 0);
    EXPECT_DOUBLE_EQ(empty.Lines[1].Price, 0);
}

TEST(DocumentPricing, OfferRules)
{
    struct Case { int rule; std::int16_t before; double offer; std::int16_t after; };
    // Line discounts are negative percentages, the offer a positive one. Rule 1 applies the offer
    // only where there is no discount, and halves round to the even number: 2.5 gives -2, 3.5
    // gives -4. Rule 2 keeps the larger reduction, so -15 survives an offer of 10 and a surcharge
    // of 5 gives way to it. Rule 3 adds the offer to an existing discount: -5 becomes -15, 5
    // becomes -5, -95 stops at -99 instead of -105, and 0 stays 0. Rule 4 changes nothing.
    const Case cases[] = {
        {1, -5, 10, -5}, {1, 0, 10, -10}, {1, 0, 2.5, -2}, {1, 0, 3.5, -4},
        {2, -5, 10, -10}, {2, -15, 10, -15}, {2, 0, 10, -10}, {2, 5, 10, -10},
        {3, -5, 10, -15}, {3, -95, 10, -99}, {3, 0, 10, 0}, {3, 5, 10, -5},
        {4, -5, 10, -5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OfferFirstDiscount(c.before, c.rule, c.offer), c.after)
            << "rule " << c.rule << " from " << c.before << " offer " << c.offer;

    // Both the first and the last day belong to the offer. An offer record without dates does not
    // run.
    EXPECT_TRUE(OfferRunsOn(PricingOffer(1), "01/01/2024"));
    EXPECT_TRUE(OfferRunsOn(PricingOffer(1), "31/01/2024"));
    EXPECT_FALSE(OfferRunsOn(PricingOffer(1), "01/02/2024"));
    EXPECT_FALSE(OfferRunsOn(SalesOfferRecord{}, "15/01/2024"));
}

TEST(DocumentPricing, OfferAppliesOnTheDocumentDateToArticlesWithAnOfferDiscount)
{
    ArticleRecord a = PricingArticle("A1");
    a.OfferDiscount = 10;
    DocumentDraft d = PricingDraft();
    d.Account.AutoDiscount = 1;
    d.Account.Discount1 = -5;
    // Rule 2 compares the account's -5 with the article's 10 and takes the larger reduction, so
    // the account's discount must be on the line before the offer is applied.
    FillLineFromArticle(d, 1, a, PricingOffer(2), "", {});
    EXPECT_EQ(d.Lines[1].Discount1, -10);

    DocumentDraft late = PricingDraft();
    // One day after the offer ends, the same article and account keep the plain -5.
    late.Date = "01/02/2024";
    late.Account.AutoDiscount = 1;
    late.Account.Discount1 = -5;
    FillLineFromArticle(late, 1, a, PricingOffer(2), "", {});
    EXPECT_EQ(late.Lines[1].Discount1, -5);

    // The offer runs on this date and rule 1 would fill an empty discount, but the percentage
    // comes from the article, and here it is 0.
    a.OfferDiscount = 0;
    DocumentDraft noOffer = PricingDraft();
    FillLineFromArticle(noOffer, 1, a, PricingOffer(1), "", {});
    EXPECT_EQ(noOffer.Lines[1].Discount1, 0);
}

TEST(DocumentPricing, ChangedCodeRefreshesOnlyCodeDescriptionVatAndPrice)
{
    DocumentDraft d = PricingDraft();
    d.Account.AutoDiscount = 1;
    d.Account.Discount1 = -20;
    d.Lines[1] = ArticleLine("OLD", 3, 2, "10", -5);
    // 3 x 2 less 5% is 5.70. The short path leaves this amount alone although the price becomes
    // 10; a recalculation would give 28.50.
    d.Lines[1].Amount = 5.70;
    ArticlePathSettings settings;
    settings.automaticQuantity = true;
    const ArticleLineResult r = FillLineFromArticle(d, 1, PricingArticle("A1"), SalesOfferRecord{}, "OLD", settings);
    EXPECT_FALSE(r.priced);
    EXPECT_EQ(d.Lines[1].Code, "A1");
    EXPECT_EQ(d.Lines[1].VatCode, "22");
    EXPECT_DOUBLE_EQ(d.Lines[1].Price, 10);
    EXPECT_EQ(d.Lines[1].Discount1, -5);
    EXPECT_DOUBLE_EQ(d.Lines[1].Quantity, 3);
    EXPECT_DOUBLE_EQ(d.Lines[1].Amount, 5.70);

    // Re-confirming the same code runs the whole path again.
    EXPECT_TRUE(FillLineFromArticle(d, 1, PricingArticle("A1"), SalesOfferRecord{}, "A1", settings).priced);
    // Only the full path copies the account's discounts, so -20 replacing the -5 kept above proves
    // that it ran.
    EXPECT_EQ(d.Lines[1].Discount1, -20);
}

TEST(DocumentPricing, SecondDescriptionLine)
{
    ArticleRecord a = PricingArticle("A1");
    a.SecondLineFlag = 1;
    a.AlternativeDescription = "colore rosso";

    DocumentDraft d = PricingDraft();
    for (int i = 1; i <= 8; ++i)
        d.Lines[i] = ArticleLine("L" + std::to_string(i), 1, 1, "22");
    ArticleLineResult r = FillLineFromArticle(d, 5, a, SalesOfferRecord{}, "", {});
    EXPECT_TRUE(r.secondLineWanted);
    EXPECT_TRUE(r.secondLineAdded);
    EXPECT_EQ(d.Lines[5].Code, "A1");
    EXPECT_EQ(d.Lines[6].Code, "**");
    EXPECT_EQ(d.Lines[6].Description, "colore rosso");
    EXPECT_EQ(d.Lines[6].Quantity, 0);
    EXPECT_EQ(d.Lines[7].Code, "L6");
    EXPECT_EQ(d.Lines[9].Code, "L8");

    // Leaving the code again adds one more "**" line.
    FillLineFromArticle(d, 5, a, SalesOfferRecord{}, "A1", {});
    EXPECT_EQ(d.Lines[6].Code, "**");
    EXPECT_EQ(d.Lines[7].Code, "**");
    EXPECT_EQ(d.Lines[8].Code, "L6");

    // No second line at line 98 and later.
    DocumentDraft late = PricingDraft();
    r = FillLineFromArticle(late, 98, a, SalesOfferRecord{}, "", {});
    // Wanted and added are reported separately, so a caller can tell that a second line was due
    // but not inserted.
    EXPECT_TRUE(r.secondLineWanted);
    EXPECT_FALSE(r.secondLineAdded);
    EXPECT_FALSE(late.Lines[99].InUse());

    // A document full up to line 100 loses no line: the second line is refused.
    DocumentDraft full = PricingDraft();
    for (int i = 1; i <= kDraftLineCount; ++i)
        full.Lines[i] = ArticleLine("L" + std::to_string(i), 1, 1, "22");
    r = FillLineFromArticle(full, 10, a, SalesOfferRecord{}, "", {});
    EXPECT_TRUE(r.secondLineRefused);
    EXPECT_FALSE(r.secondLineAdded);
    EXPECT_EQ(full.Lines[11].Code, "L11");
    EXPECT_EQ(full.Lines[100].Code, "L100");

    // Without additional description nothing is wanted.
    a.AlternativeDescription.clear();
    DocumentDraft plain = PricingDraft();
    EXPECT_FALSE(FillLineFromArticle(plain, 1, a, SalesOfferRecord{}, "", {}).secondLineWanted);
}

TEST(DocumentPricing, StockWarningsOnlyForSalesKindsAndSwitches)
{
    ArticleRecord a = PricingArticle("A1");
    // A stock of exactly 0 is already enough for the warning; it need not be negative.
    a.StockQuantity = 0;
    a.AvailableQuantity = -1;
    ArticlePathSettings on;
    on.stockWarning = true;
    on.availabilityWarning = true;
    struct Case { DocumentKind kind; bool warned; };
    const Case cases[] = {
        {DocumentKind::Offer, true}, {DocumentKind::OrderConfirmation, true}, {DocumentKind::DeliveryNote, true},
        {DocumentKind::AccompanyingInvoice, true}, {DocumentKind::ReturnNote, false}, {DocumentKind::CreditNote, false},
        {DocumentKind::SupplierOrder, false}, {DocumentKind::GoodsReceipt, false}, {DocumentKind::InternalUnload, false},
    };
    for (const Case& c : cases) {
        DocumentDraft d = PricingDraft();
        d.Kind = c.kind;
        const ArticleLineResult r = FillLineFromArticle(d, 1, a, SalesOfferRecord{}, "", on);
        EXPECT_EQ(r.warnStock, c.warned) << KindInfo(c.kind).Code;
        EXPECT_EQ(r.warnAvailability, c.warned) << KindInfo(c.kind).Code;
    }
    DocumentDraft d = PricingDraft();
    // Availability is still -1 here, so only its switch, left off, holds that warning back.
    ArticlePathSettings onlyStock;
    onlyStock.stockWarning = true;
    const ArticleLineResult r = FillLineFromArticle(d, 1, a, SalesOfferRecord{}, "", onlyStock);
    EXPECT_TRUE(r.warnStock);
    EXPECT_FALSE(r.warnAvailability);
}

TEST(DocumentPricing, CursorAfterAnArticle)
{
    struct Case { int row; int first; bool second; int newFirst; int newRow; RowMove::Field field; };
    using F = RowMove::Field;
    const Case cases[] = {
        {3, 1, false, 1, 4, F::Code},
        {3, 1, true, 1, 5, F::Code},
        {15, 1, false, 2, 15, F::Code},    // scrolls by one
        {14, 1, true, 3, 14, F::Code},     // scrolls by two
        {15, 85, false, 86, 15, F::Code},
        {14, 85, true, 86, 15, F::Code},   // clamped at 86: line 100 is in row 15
        {15, 85, true, 86, 14, F::DescriptionOrQuantity},  // no line after line 100
        {15, 86, false, 86, 15, F::DescriptionOrQuantity},
    };
    for (const Case& c : cases) {
        const RowMove m = CursorAfterArticle(c.row, c.first, c.second);
        EXPECT_EQ(m.firstLine, c.newFirst) << c.row << "/" << c.first << "/" << c.second;
        EXPECT_EQ(m.row, c.newRow) << c.row << "/" << c.first << "/" << c.second;
        EXPECT_EQ(m.field, c.field) << c.row << "/" << c.first << "/" << c.second;
    }
}

namespace {
class ArticleLookup : public ArchiveFixture {};
}

TEST_F(ArticleLookup, ByCodeBarcodeOrSupplierCode)
{
    ArticleRecord a = PricingArticle("ART1");
    a.Barcode = "8001234567890";
    a.SupplierCode = "FORN-77";
    ASSERT_EQ(WriteRecord("ma", "ART1", a), VmxStat::Ok);
    ASSERT_TRUE(FindArticle(ArticleKey::Code, "ART1"));
    EXPECT_EQ(FindArticle(ArticleKey::Barcode, "8001234567890")->Code, "ART1");
    EXPECT_EQ(FindArticle(ArticleKey::SupplierCode, "FORN-77")->Code, "ART1");
    // Each key searches its own field, so a barcode given as a code finds nothing, and the match
    // is on the whole code: "ART" does not find ART1.
    EXPECT_FALSE(FindArticle(ArticleKey::Code, "8001234567890"));
    EXPECT_FALSE(FindArticle(ArticleKey::Code, "ART"));
    // Lookups that find nothing are silent too.
    EXPECT_EQ(beeps, 0);
}
