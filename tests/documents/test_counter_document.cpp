// The counter document: lines, list text, totals and VAT breakdown, and its
// registration and revision.
#include "counter_document_fixture.h"

#include "common/ValueLimits.h"
#include "documents/DocumentPosting.h"

#include <cmath>
#include <limits>
#include <utility>

namespace {

// ------------------------------------------------------------ totals

struct SplitCase {
    const char* name;
    std::vector<std::pair<double, const char*>> lines;  // amount, VAT code
    // Index into the VAT table and the per-slot totals. In these cases it equals the number in the
    // VAT code, so "04" is checked in slot 4 and "0" in slot 0.
    int slot;
    double taxable;
    double vat;
};

TEST(CounterDocumentTotals, VatIncludedAmountsAreSplitPerCodeToTheCent)
{
    // The expected cents follow from rounding twice. 0,80 / 1,22 is 0,6557, so 0,66, and 22 % of
    // 0,66 is 0,1452, so 0,15; together they make 0,81, and the taxable drops to 0,65 to keep the
    // gross. 15,00 goes the same way: 12,30 and 2,71 make 15,01, so the taxable ends at 12,29. The
    // two lines of 0,40 show that amounts are added before the split: split singly, each would
    // give 0,33 and 0,07, or 0,66 and 0,14 in all.
    const std::vector<SplitCase> cases = {
        {"10,00 at 22 %", {{10.00, "22"}}, 22, 8.20, 1.80},
        {"0,80 at 22 %: the taxable gives up the cent", {{0.80, "22"}}, 22, 0.65, 0.15},
        {"0,13 at 4 %", {{0.13, "04"}}, 4, 0.12, 0.01},
        {"1,00 at 10 %", {{1.00, "10"}}, 10, 0.91, 0.09},
        {"rate 0", {{7.33, "0"}}, 0, 7.33, 0},
        {"15,00 at 22 %: the computed VAT is taken", {{15.00, "22"}}, 22, 12.29, 2.71},
        {"two lines of one code split together", {{0.40, "22"}, {0.40, "22"}}, 22, 0.65, 0.15},
        {"a negative line", {{-10.00, "22"}}, 22, -8.20, -1.80},
    };
    const DocumentVatTable vat = CounterDocumentTest::CounterVat();
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CounterLine> lines;
        double gross = 0;
        for (const auto& [amount, code] : c.lines) {
            CounterLine l;
            l.code = "A1";
            l.amount = amount;
            l.vatCode = code;
            lines.push_back(l);
            gross += amount;
        }
        const DocumentTotals t = calcola3(lines, vat);
        EXPECT_EQ(t.SlotTaxable[c.slot], Currency::FromDouble(c.taxable));
        EXPECT_EQ(t.SlotVat[c.slot], Currency::FromDouble(c.vat));
        // The invariant behind the cent adjustment: taxable and VAT of a slot must add up to
        // exactly what the customer pays, whichever way the two roundings fell.
        EXPECT_EQ(t.SlotTaxable[c.slot] + t.SlotVat[c.slot], Currency::FromDouble(gross));
        EXPECT_DOUBLE_EQ(t.DocumentTotal, gross);
        EXPECT_DOUBLE_EQ(t.GoodsTotal, gross);
    }
}

TEST(CounterDocumentTotals, SeveralRatesFillOneSlotEachAndAnUnknownCodeCountsInTheGoodsOnly)
{
    std::vector<CounterLine> lines(4);
    lines[0].amount = 10.00, lines[0].vatCode = "22";
    lines[1].amount = 1.00, lines[1].vatCode = "10";
    lines[2].amount = 0.80, lines[2].vatCode = "22";
    // The table has no rate for this code, so its 5,00 cannot be split. It is missing from every
    // VAT figure below and from the document total, 11,80, but stays in the goods total, 16,80.
    lines[3].amount = 5.00, lines[3].vatCode = "77";  // no such slot
    for (CounterLine& l : lines) l.code = "A1";
    const DocumentTotals t = calcola3(lines, CounterDocumentTest::CounterVat());
    EXPECT_EQ(t.SlotTaxable[22], Currency::FromDouble(8.85));  // 10,80 split once
    EXPECT_EQ(t.SlotVat[22], Currency::FromDouble(1.95));
    EXPECT_EQ(t.SlotTaxable[10], Currency::FromDouble(0.91));
    EXPECT_EQ(t.SlotVat[10], Currency::FromDouble(0.09));
    // Sums over the slots: 8,85 + 0,91 taxable here and 1,95 + 0,09 VAT on the next line, which
    // together give the document total of 11,80.
    EXPECT_DOUBLE_EQ(t.TaxableTotal, 9.76);
    EXPECT_DOUBLE_EQ(t.VatTotal, 2.04);
    EXPECT_DOUBLE_EQ(t.DocumentTotal, 11.80);
    EXPECT_DOUBLE_EQ(t.GoodsTotal, 16.80);
}

// ------------------------------------------------------------- lines

TEST(CounterDocumentLines, AmountDiscountQuantityAndTheirListText)
{
    struct Case {
        double quantity, price, discount;
        double amount;
        // A discount is kept as a whole negative percentage, so 10 typed becomes -10; a positive
        // figure in the same field is a markup.
        std::int16_t stored;
        const char* quantityText;
        const char* discountText;
    };
    // The second case separates the two uses of a discount: 10,00 less 12,5 % is 8,75, while
    // working from the rounded 13 would give 8,70. A zero discount is listed as two blanks, not as
    // "0", which keeps the columns after it in place.
    const std::vector<Case> cases = {
        {2, 10, 10, 18.00, -10, "2", "10"},
        {1, 10, 12.5, 8.75, -13, "1", "13"},   // shown and stored as 13, computed with 12,5
        {1.5, 3.33, 0, 5.00, 0, "1,5", "  "},  // 4,995 to the cent
        {0.25, 12, 0, 3.00, 0, "0,25", "  "},
        {3, 1.999, 0, 6.00, 0, "3", "  "},     // the price as the list shows it: 2,00
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quantityText);
        // The result holds a line only when the discount is accepted, so it can be dereferenced
        // without a check here just because every discount in the table lies within 0 to 99.
        const CounterLine l = *MakeCounterLine(CounterDocumentTest::Counted("A&B"), c.quantity, c.price, c.discount).line;
        EXPECT_EQ(l.quantity, c.quantity);
        EXPECT_DOUBLE_EQ(l.amount, c.amount);
        EXPECT_EQ(l.discount1, c.stored);
        EXPECT_EQ(l.vatCode, "22");
        const QString counter = CounterListText(l, CounterListLayout::Counter);
        const QString revision = CounterListText(l, CounterListLayout::Revision);
        // The two layouts differ by one character in width, which is why the comma of the amount
        // sits one column earlier in the revision list. The offsets passed to mid() count from 0,
        // the columns named in the comments from 1.
        EXPECT_EQ(counter.size(), 76);
        EXPECT_EQ(revision.size(), 75);
        EXPECT_EQ(counter.left(14), QStringLiteral("A&B           "));
        EXPECT_EQ(counter.mid(44, 9).trimmed(), QLatin1String(c.quantityText));
        EXPECT_EQ(counter.mid(59, 1), QStringLiteral(","));  // the price's comma at 60
        EXPECT_EQ(counter.mid(64, 2), QLatin1String(c.discountText));
        EXPECT_EQ(counter.mid(73, 1), QStringLiteral(","));   // the amount's at 74
        EXPECT_EQ(revision.mid(72, 1), QStringLiteral(","));  // and at 73 in the revision
        EXPECT_EQ(counter.right(10).trimmed(), Format(c.amount, QStringLiteral("0.00")));
        // Each caption ends where its column's figures end.
        for (const auto layout : {CounterListLayout::Counter, CounterListLayout::Revision}) {
            const QString text = CounterListText(l, layout), captions = CounterListCaptions(layout);
            EXPECT_EQ(captions.size(), text.size());
            // indexOf gives the start of the caption, so adding its length gives the column where
            // it ends. The price has its comma at column 60 and two decimals after it, hence 62;
            // the discount fills columns 65 and 66.
            EXPECT_EQ(captions.indexOf(QStringLiteral("Prezzo")) + 6, 62);
            EXPECT_EQ(captions.indexOf(QStringLiteral("Sc.")) + 3, 66);
            EXPECT_EQ(captions.indexOf(QStringLiteral("Importo")) + 7, text.size());
        }
    }
}

TEST(CounterDocumentLines, ADiscountOutsideZeroToNinetyNineMakesNoLine)
{
    const ArticleRecord a = CounterDocumentTest::Counted("A1");
    // The values just outside each end pin the limits to the hundredth. NaN needs its own case
    // because every comparison with it is false: a check that only asks whether the discount is
    // below 0 or above 99 would let it through.
    for (const double discount : {-5.0, -0.01, 99.01, 150.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        const CounterLineResult r = MakeCounterLine(a, 1, 10, discount);
        EXPECT_FALSE(r.line) << discount;
        EXPECT_TRUE(r.refusal.startsWith("Importo non valido: lo sconto della riga ")) << r.refusal.toStdString();
    }
    EXPECT_EQ(MakeCounterLine(a, 1, 10, 150).refusal.toStdString(),
              "Importo non valido: lo sconto della riga è fuori dall'intervallo da 0,00 a 99,00.");
    // Both ends of the range are accepted: 0 leaves the whole 20,00 and 99 leaves 1 % of it, 0,20.
    for (const auto& [discount, amount] : {std::pair{0.0, 20.00}, std::pair{99.0, 0.20}}) {
        const CounterLineResult r = MakeCounterLine(a, 2, 10, discount);
        ASSERT_TRUE(r.line) << discount;
        EXPECT_TRUE(r.refusal.isEmpty());
        EXPECT_DOUBLE_EQ(r.line->amount, amount);
    }
}

TEST(CounterDocumentLines, OfferRules)
{
    struct Case {
        double typed;
        int rule;
        double offer;
        double expected;
    };
    // Rule 0 ignores the offer. Rule 1 uses it only when nothing was typed. Rule 2 takes the
    // larger of the two. Rule 3 adds it to a typed discount, 20 + 10 = 30, with 99 as the ceiling
    // for 95 + 10, and gives nothing when none was typed.
    const std::vector<Case> cases = {
        {0, 1, 10, 10}, {5, 1, 10, 5},  {5, 2, 10, 10}, {15, 2, 10, 15},
        {0, 3, 10, 0},  {20, 3, 10, 30}, {95, 3, 10, 99}, {5, 0, 10, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CounterOfferDiscount(c.typed, c.rule, c.offer), c.expected)
            << c.typed << " rule " << c.rule << " offer " << c.offer;

    SalesOfferRecord offer;
    offer.OfferStartDate = "20240301";
    offer.OfferEndDate = "20240310";
    offer.OfferRule = 1;
    ArticleRecord a = CounterDocumentTest::Counted("A1");
    // The offer record supplies the period and the rule, while the percentage comes from the
    // article. Both are needed: an article with 0 here gets no discount even on a day within the
    // period.
    a.OfferDiscount = 15;
    // The end date is inclusive: a document dated on the last day still gets the offer.
    EXPECT_EQ(CounterLineDiscount(0, offer, QStringLiteral("10/03/2024"), a), 15);
    EXPECT_EQ(CounterLineDiscount(0, offer, QStringLiteral("11/03/2024"), a), 0);  // after the offer
    a.OfferDiscount = 0;
    EXPECT_EQ(CounterLineDiscount(0, offer, QStringLiteral("05/03/2024"), a), 0);  // not in the offer
}

TEST(CounterDocumentLines, MovementValueIsCutToTheCent)
{
    // The value is cut, not rounded, so it can be a cent below the taxable of the same amount:
    // 10,00 at 22 % gives 8,19 here but 8,20 in the VAT split. Exact results need care, since
    // 12,20 / 1,22 may come out just under 10 in binary and a bare cut would then make it 9,99.
    // For negative amounts the cut goes downward, from -8,196 to -8,20.
    const struct {
        double amount, rate, value;
    } cases[] = {
        {10.00, 22, 8.19},    // 8,196...
        {15.00, 22, 12.29},   // 12,295...
        {7.33, 0, 7.33},
        {12.20, 22, 10.00},   // a whole number of cents stays whole
        {104.00, 4, 100.00},
        {110.00, 10, 100.00},
        {-10.00, 22, -8.20},  // toward minus infinity
        {999999999.99, 0, 999999999.99},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(NetOfVatMovementValue(c.amount, c.rate), c.value) << c.amount << " at " << c.rate;
}

// ------------------------------------------------------- registration

TEST_F(CounterDocumentTest, AFractionalQuantityStaysInTheRecordTheMovementAndTheTotals)
{
    // The first line is worth 1,5 × 10,00 = 15,00 and the second 2 × 3,50 less 10 % = 6,30, so the
    // document comes to 21,30. The articles have different VAT codes, so two summary slots are
    // filled.
    CounterDocument d = Sale(7, {{"A1", 1.5, 10.00}, {"A2", 2, 3.50, 10}});
    d.note = QStringLiteral("Consegna & ritiro");
    const CounterRegistrationResult r = RegisterCounterDocument(d, CounterVat());
    ASSERT_TRUE(r.written) << r.refusal.toStdString();
    EXPECT_EQ(r.number, 7);

    const auto docs = Documents();
    ASSERT_EQ(docs.size(), 1u);
    const DocumentRecord& x = docs.begin()->second;
    EXPECT_EQ(docs.begin()->first, r.documentKey.toStdString());
    EXPECT_EQ(x.NumberSlot12, "00007");
    EXPECT_EQ(x.DateSlot12, "20240312");
    EXPECT_EQ(x.LineCodes[1], "A1");
    EXPECT_EQ(x.LineQuantities[1], 1.5);
    EXPECT_EQ(x.LineAmounts[1], 15.00);
    EXPECT_EQ(x.LineVatCodes[1], "22");
    EXPECT_EQ(x.LineDiscounts1[2], -10);
    EXPECT_EQ(x.LineAmounts[2], 6.30);
    EXPECT_EQ(x.LineVatCodes[2], "0");
    EXPECT_TRUE(x.LineCodes[3].empty());
    EXPECT_EQ(x.VatSummaryTaxable[22], 12.29);
    EXPECT_EQ(x.VatSummaryVat[22], 2.71);
    EXPECT_EQ(x.VatSummaryTaxable[0], 6.30);
    // Counter prices include VAT, so the goods total equals the document total instead of the sum
    // of the taxables, 12,29 + 6,30.
    EXPECT_EQ(x.GoodsAmountTotal, 21.30);
    EXPECT_EQ(x.CounterDocumentTotal, 21.30);
    EXPECT_EQ(x.NoteLine, "Consegna & ritiro");
    EXPECT_EQ(x.PaymentMethodText, "Contanti");
    EXPECT_EQ(x.ShipCarriageTerms, 1);
    EXPECT_EQ(x.ShipTransportBy, 3);
    EXPECT_EQ(x.ShipReason, "Vendita");
    EXPECT_EQ(x.SalesRegistrationId, "0");
    EXPECT_TRUE(x.AccountCode.empty());

    const auto mm = Movements();
    ASSERT_EQ(mm.size(), 2u);
    // Each document line stores the key of its own stock movement. A revision depends on this link
    // to find the movements it has to replace.
    const StockMovementRecord& m1 = mm.at(x.LineMovementKeys[1]);
    EXPECT_EQ(m1.MovementType, "sc");
    EXPECT_EQ(m1.MovementDate, "20240312");
    // The movement holds the number without padding, unlike the five-digit "00007" in the document
    // record, so the two texts cannot be compared directly.
    EXPECT_EQ(m1.DocumentNumber, "7");
    EXPECT_EQ(m1.Quantity, 1.5);
    EXPECT_EQ(m1.Value, 12.29);  // 15 / 1,22 cut to the cent
    EXPECT_EQ(m1.ArticleCategory, "FERR");
    // At rate 0 there is no VAT to take out, so the movement carries the full line amount.
    EXPECT_EQ(mm.at(x.LineMovementKeys[2]).Value, 6.30);

    const ArticleRecord a1 = Article("A1");
    EXPECT_EQ(a1.UnloadQuantity, 1.5);
    // The 10 pieces in stock at the start less the 1,5 sold; the fraction must survive in the
    // article totals too.
    EXPECT_EQ(a1.StockQuantity, 8.5);
    EXPECT_EQ(a1.AvailableQuantity, 8.5);
    EXPECT_EQ(a1.LastSaleDate, "20240312");
    // The counter holds the last number used, not the next one to give out.
    EXPECT_EQ(testsupport::CounterValue("co1"), 7);
    ExpectCounterDocumentsWhole();
}

TEST_F(CounterDocumentTest, ATakenNumberMovesOnAndALowerNumberLeavesTheCounter)
{
    ASSERT_TRUE(RegisterCounterDocument(Sale(5, {{"A1", 1, 2}}), CounterVat()).written);
    // The same number is asked for again. Number 5 is taken, so the document is still written,
    // under 6, and the caller has to read the number from the result instead of relying on the one
    // it sent.
    const CounterRegistrationResult again = RegisterCounterDocument(Sale(5, {{"A1", 1, 2}}), CounterVat());
    ASSERT_TRUE(again.written);
    EXPECT_EQ(again.number, 6);
    EXPECT_EQ(testsupport::CounterValue("co1"), 6);
    // Number 2 is free, so it is used as asked. The counter keeps its 6, because following a lower
    // number would make it offer numbers already taken.
    const CounterRegistrationResult lower = RegisterCounterDocument(Sale(2, {{"A2", 1, 2}}, "01/03/2024"), CounterVat());
    ASSERT_TRUE(lower.written);
    EXPECT_EQ(lower.number, 2);
    EXPECT_EQ(testsupport::CounterValue("co1"), 6);
    // An earlier document does not move the last sale date back.
    EXPECT_EQ(Article("A1").LastSaleDate, "20240312");
    ExpectCounterDocumentsWhole();
}

TEST_F(CounterDocumentTest, FiguresOutOfRangeAreRefusedBeforeAnythingIsWritten)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double quantity : {nan, 2e6, -1.0}) {
        CounterDocument d = Sale(3, {{"A1", 1, 5}});
        // The figure is put in after the line has been built, so it reaches the registration
        // without passing through the rules for making a line. The registration has to do its own
        // range check.
        d.lines[0].quantity = quantity;
        const CounterRegistrationResult r = RegisterCounterDocument(d, CounterVat());
        EXPECT_FALSE(r.written);
        EXPECT_TRUE(r.refusal.startsWith(QStringLiteral("Quantità non valida"))) << r.refusal.toStdString();
    }
    CounterDocument d = Sale(3, {{"A1", 1, 5}});
    d.lines[0].amount = 2e9;
    EXPECT_TRUE(RegisterCounterDocument(d, CounterVat()).refusal.startsWith(QStringLiteral("Importo non valido")));
    // Checked after all four refusals: no document, no movement and no change to the article, so
    // the figures are tested before the first write.
    EXPECT_TRUE(Documents().empty());
    EXPECT_TRUE(Movements().empty());
    EXPECT_EQ(Article("A1").UnloadQuantity, 0);
}

// ----------------------------------------------------------- revision

TEST_F(CounterDocumentTest, ARevisionReplacesTheDocumentItsMovementsAndTotals)
{
    const CounterRegistrationResult first =
        RegisterCounterDocument(Sale(4, {{"A1", 2, 10}, {"A2", 1, 3}}), CounterVat());
    ASSERT_TRUE(first.written);
    const auto oldMovements = Movements();

    // A line removed, one changed, the date moved.
    CounterDocument revised = Sale(4, {{"A1", 0.5, 10}}, "14/03/2024");
    // The revision names the stored document by both its key and its number, and the draft carries
    // the complete new contents, not just the changes.
    const CounterRegistrationResult r =
        RegisterCounterDocument(revised, CounterVat(), CounterRevision{first.documentKey, 4});
    ASSERT_TRUE(r.written) << r.refusal.toStdString();
    EXPECT_TRUE(r.missingMovements.isEmpty());
    EXPECT_EQ(r.number, 4);
    // A revision stores the document under a new key and removes the old record. Whoever held the
    // earlier key must go on with the one returned here.
    EXPECT_NE(r.documentKey, first.documentKey);
    const auto docs = Documents();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs.count(first.documentKey.toStdString()), 0u);
    const DocumentRecord& x = docs.at(r.documentKey.toStdString());
    EXPECT_EQ(x.NumberSlot12, "00004");
    EXPECT_EQ(x.DateSlot12, "20240314");
    EXPECT_TRUE(x.LineCodes[2].empty());
    const auto mm = Movements();
    ASSERT_EQ(mm.size(), 1u);
    for (const auto& [key, m] : oldMovements) EXPECT_EQ(mm.count(key), 0u) << "an old movement left: " << key;
    EXPECT_EQ(mm.begin()->second.MovementDate, "20240314");
    // The 2 pieces of the first version are given back before the new 0,5 is taken off. Without
    // the first step the unload would be 2,5.
    EXPECT_EQ(Article("A1").UnloadQuantity, 0.5);
    // The line of this article is gone from the revision, so its totals return to where they stood
    // before the sale.
    EXPECT_EQ(Article("A2").UnloadQuantity, 0);
    EXPECT_EQ(Article("A2").StockQuantity, 5);
    EXPECT_EQ(testsupport::CounterValue("co1"), 4);  // the revision leaves the counter alone
    ExpectCounterDocumentsWhole();
}

TEST_F(CounterDocumentTest, ARevisionKeepsWhatTheCounterWindowsDoNotShow)
{
    const CounterRegistrationResult first = RegisterCounterDocument(Sale(8, {{"A1", 3, 10}}), CounterVat());
    ASSERT_TRUE(first.written);
    // The line as another window stores it: a second discount and a markup.
    DocumentRecord stored = Documents().at(first.documentKey.toStdString());
    stored.LineDiscounts1[1] = 5;
    stored.LineDiscounts2[1] = -20;
    // The amount with both percentages applied in turn: 3 × 10,00 = 30,00, plus 5 % is 31,50, less
    // 20 % is 25,20.
    stored.LineAmounts[1] = 25.20;
    stored.PaymentMethodText = "Bancomat";
    stored.AccountCode = "00060";  // ROSSI MARIO SRL, of Milan
    stored.ShipReason = "Campionatura";
    ASSERT_EQ(WriteRecord("xx", first.documentKey.toStdString(), stored), VmxStat::Ok);

    CounterDocument revised = Sale(8, {});
    // The lines are read back from the record instead of being built from quantity, price and a
    // single discount, which would lose the markup and the second discount.
    revised.lines = CounterLinesOfRecord(stored);
    revised.payment = QString::fromStdString(stored.PaymentMethodText);
    revised.total = CounterLinesTotal(revised.lines);
    const CounterRegistrationResult r =
        RegisterCounterDocument(revised, CounterVat(), CounterRevision{first.documentKey, 8});
    ASSERT_TRUE(r.written);
    const DocumentRecord x = Documents().at(r.documentKey.toStdString());
    EXPECT_EQ(x.LineDiscounts1[1], 5);
    EXPECT_EQ(x.LineDiscounts2[1], -20);
    EXPECT_EQ(x.LineAmounts[1], 25.20);
    EXPECT_EQ(x.CounterDocumentTotal, 25.20);
    EXPECT_EQ(x.PaymentMethodText, "Bancomat");
    // The draft was never given an account or a shipping reason, so these values can only come
    // from the stored document: the revision carries them over instead of writing the defaults of
    // a new sale.
    EXPECT_EQ(x.AccountCode, "00060");
    EXPECT_EQ(x.ShipReason, "Campionatura");
    const StockMovementRecord m = Movements().at(x.LineMovementKeys[1]);
    EXPECT_EQ(m.AccountCode, "00060");
    // The movement written by the revision follows the account kept in the document, and takes the
    // province from that customer's record.
    EXPECT_EQ(m.Province, "MI");
    ExpectCounterDocumentsWhole();
}

TEST_F(CounterDocumentTest, AMissingMovementIsNamedAndNotTakenOffTwice)
{
    const CounterRegistrationResult first =
        RegisterCounterDocument(Sale(9, {{"A1", 2, 10}, {"A2", 1, 3}}), CounterVat());
    ASSERT_TRUE(first.written);
    const DocumentRecord stored = Documents().at(first.documentKey.toStdString());
    // The movement of the A2 line deleted elsewhere, its totals given back.
    ASSERT_EQ(DeleteRecord("mm", stored.LineMovementKeys[2]), VmxStat::Ok);
    // The rebuild works the article totals out again from the movements still stored, so the
    // unload of A2 falls back to 0 before the revision starts.
    ASSERT_TRUE(RebuildArticleTotals().written);

    const CounterRegistrationResult r = RegisterCounterDocument(Sale(9, {{"A1", 2, 10}, {"A2", 1, 3}}), CounterVat(),
                                                                CounterRevision{first.documentKey, 9});
    ASSERT_TRUE(r.written);
    EXPECT_EQ(r.missingMovements, QStringList{QStringLiteral("A2")});
    // Only the new line counts. Had the revision also taken off the old quantity, whose movement
    // no longer exists, the 1 just sold would have been cancelled to 0.
    EXPECT_EQ(Article("A2").UnloadQuantity, 1);
    EXPECT_EQ(Article("A1").UnloadQuantity, 2);
    ExpectCounterDocumentsWhole();
}

TEST_F(CounterDocumentTest, ARevisionOfADocumentNoLongerStoredIsRefused)
{
    const CounterRegistrationResult first = RegisterCounterDocument(Sale(11, {{"A1", 1, 10}}), CounterVat());
    ASSERT_TRUE(first.written);
    const CounterRegistrationResult other = RegisterCounterDocument(Sale(12, {{"A1", 1, 10}}), CounterVat());
    ASSERT_TRUE(other.written);
    ASSERT_EQ(DeleteRecord("xx", first.documentKey.toStdString()), VmxStat::Ok);
    // A snapshot to compare with afterwards. The movements of document 11 are still in it, since
    // only its document record was deleted.
    const auto before = Movements();

    // Gone, or a key that now names another document: nothing is written.
    for (const CounterRevision& revision : {CounterRevision{first.documentKey, 11}, CounterRevision{other.documentKey, 11}}) {
        const CounterRegistrationResult r =
            RegisterCounterDocument(Sale(11, {{"A2", 1, 1}}), CounterVat(), revision);
        EXPECT_FALSE(r.written);
        EXPECT_EQ(r.refusal, QString::fromUtf8(kCounterDocumentGone));
    }
    EXPECT_EQ(Movements(), before);
    EXPECT_EQ(Documents().size(), 1u);
    // A2 appears only in the refused revisions, so any unload here would mean that a refusal had
    // still touched the stock.
    EXPECT_EQ(Article("A2").UnloadQuantity, 0);
}

}  // namespace
