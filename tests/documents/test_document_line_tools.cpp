// Sorting the lines, one VAT code for all lines, opening an empty line and
// the row window.
#include <gtest/gtest.h>

#include "document_fixture.h"
#include "documents/DocumentComputations.h"
#include "documents/DocumentLineTools.h"

namespace {

std::vector<std::string> LineToolsCodesOf(const DocumentLines& lines, int count)
{
    std::vector<std::string> codes;
    for (int i = 1; i <= count; ++i)
        codes.push_back(lines[i].Code);
    return codes;
}

}  // namespace

TEST(DocumentLineTools, SortByCodeKeepsEqualCodesInOrderAndEmptyLinesLast)
{
    DocumentLines lines;
    lines[1] = ArticleLine("B10", 1, 10, "22");
    lines[2] = ArticleLine("A5", 2, 5, "22");
    lines[2].Description = "primo A5";
    lines[4] = ArticleLine("A5", 3, 7, "10");
    lines[4].Description = "secondo A5";
    lines[5] = ArticleLine("C1", 1, 1, "22");
    lines[7] = TextLine("**", "nota");
    lines[9] = ArticleLine("10", 1, 1, "22");
    lines[10] = ArticleLine("9", 1, 1, "22");
    lines[1].MovementKey = "00000001";  // movement keys are not moved
    SortLinesByCode(lines);
    EXPECT_EQ(LineToolsCodesOf(lines, 9), (std::vector<std::string>{"**", "10", "9", "A5", "A5", "B10", "C1", "", ""}));
    EXPECT_EQ(lines[4].Description, "primo A5");
    EXPECT_EQ(lines[4].Quantity, 2);
    EXPECT_EQ(lines[5].Description, "secondo A5");
    EXPECT_EQ(lines[5].VatCode, "10");
    EXPECT_EQ(lines[1].MovementKey, "00000001");
    EXPECT_EQ(lines[6].MovementKey, "");
}

TEST(DocumentLineTools, SortOfAnEmptyDocumentOrAGap)
{
    DocumentLines empty;
    const DocumentLines before = empty;
    SortLinesByCode(empty);
    EXPECT_EQ(empty, before);

    DocumentLines gap;
    gap[1] = ArticleLine("X", 1, 1, "22");
    gap[3] = ArticleLine("A", 1, 2, "22");
    SortLinesByCode(gap);
    EXPECT_EQ(LineToolsCodesOf(gap, 3), (std::vector<std::string>{"A", "X", ""}));

    // The last line takes part like the others.
    DocumentLines full;
    for (int i = 1; i <= kDraftLineCount; ++i)
        full[i] = ArticleLine(std::to_string(1000 - i), 1, 1, "22");
    SortLinesByCode(full);
    EXPECT_EQ(full[1].Code, "900");
    EXPECT_EQ(full[100].Code, "999");
}

TEST(DocumentLineTools, SortByDescription)
{
    DocumentLines lines;
    lines[1] = ArticleLine("A", 1, 1, "22");
    lines[1].Description = "zeta";
    lines[2] = ArticleLine("B", 1, 1, "22");
    lines[2].Description = "alfa";
    lines[3] = TextLine("*", "Beta");
    SortLinesByDescription(lines);
    EXPECT_EQ(LineToolsCodesOf(lines, 4), (std::vector<std::string>{"*", "B", "A", ""}));
}

TEST(DocumentLineTools, VatCodeReplacementRecomputesTheSummary)
{
    DocumentDraft draft;
    draft.VatTable = SampleVatTable();
    draft.Lines[1] = ArticleLine("A", 1, 100, "22");
    draft.Lines[2] = ArticleLine("B", 1, 50, "10");
    RecomputeLine(draft, 1);
    RecomputeLine(draft, 2);
    EXPECT_DOUBLE_EQ(draft.Totals.DocumentTotal, 177.00);

    const DocumentDraft before = draft;
    EXPECT_FALSE(ReplaceLineVatCodes(draft, ""));  // a choice not confirmed
    EXPECT_EQ(draft, before);

    EXPECT_TRUE(ReplaceLineVatCodes(draft, "04"));
    for (int i = 1; i <= kDraftLineCount; ++i)
        EXPECT_EQ(draft.Lines[i].VatCode, "04") << i;
    EXPECT_FALSE(draft.Lines[3].InUse());
    EXPECT_TRUE(draft.Totals.SlotTaxable[1].IsZero());
    EXPECT_EQ(draft.Totals.SlotTaxable[4], Currency::FromInt(150));
    EXPECT_DOUBLE_EQ(draft.Totals.DocumentTotal, 156.00);
}

TEST(DocumentLineTools, InsertEmptyLineMovesLinesDownAndNeverDropsLine100)
{
    DocumentLines lines;
    for (int i = 1; i <= 6; ++i)
        lines[i] = ArticleLine("L" + std::to_string(i), i, 1, "22");
    EXPECT_TRUE(InsertEmptyLine(lines, 6));
    EXPECT_FALSE(lines[6].InUse());
    EXPECT_EQ(lines[6].Quantity, 0);
    EXPECT_EQ(lines[7].Code, "L6");
    EXPECT_EQ(lines[5].Code, "L5");

    DocumentLines full;
    for (int i = 1; i <= kDraftLineCount; ++i)
        full[i] = ArticleLine("L" + std::to_string(i), 1, 1, "22");
    const DocumentLines before = full;
    EXPECT_FALSE(InsertEmptyLine(full, 6));
    EXPECT_FALSE(InsertEmptyLine(full, 100));
    EXPECT_EQ(full, before);

    EXPECT_FALSE(InsertEmptyLine(lines, 0));
    EXPECT_FALSE(InsertEmptyLine(lines, 101));
}

TEST(DocumentLineTools, RowWindowAndDiscountTexts)
{
    EXPECT_EQ(LineOfRow(86, 15), 100);
    EXPECT_EQ(LineOfRow(1, 1), 1);
    EXPECT_EQ(LineOfRow(90, 15), 100);  // never past line 100
    EXPECT_EQ(LineOfRow(0, 1), 1);      // never line 0
    EXPECT_EQ(ClampFirstRow(87), 86);
    EXPECT_EQ(DiscountText(0), "");
    EXPECT_EQ(DiscountText(5), "+5");
    EXPECT_EQ(DiscountText(-5), "-5");
}

// The summary keeps its codes by code: a code taken again keeps its place
// at the rate now; a new one takes its row's place, or a free one, never the
// place of a code a line names (the table's rows swapped elsewhere).
TEST(DocumentLineTools, AVatCodeTakenKeepsTheSummaryByCode)
{
    DocumentVatTable opened;
    opened.CodeOfSlot[3] = "10";
    opened.RateOfSlot[3] = Currency::FromInt(10);
    opened.CodeOfSlot[5] = "W5";
    opened.RateOfSlot[5] = Currency::FromInt(5);
    opened.CodeOfSlot[7] = "OLD";
    opened.RateOfSlot[7] = Currency::FromInt(7);
    struct Case {
        const char* name;
        std::string code;
        int row;
        int rate;
        std::vector<std::string> named;
        bool placed;
        int place;  // where the code stands after
    };
    const std::vector<std::string> all(25, "X");
    const Case cases[] = {
        // W5 now in 10's old row: W5 stays where the summary holds it, 10 too.
        {"rows swapped", "W5", 3, 5, {"10", "W5"}, true, 5},
        {"re-rated", "10", 5, 11, {"10"}, true, 3},
        {"new code, its row free", "N", 9, 4, {"10"}, true, 9},
        {"new code, its row held by a code no line names", "N", 7, 4, {"10", "W5"}, true, 7},
        {"new code, its row held by a named code", "N", 3, 4, {"10", "W5"}, true, 0},
        {"a row the table has no place for", "N", -1, 4, {"10"}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentVatTable t = opened;
        EXPECT_EQ(PlaceVatCode(t, c.code, c.row, Currency::FromInt(c.rate), c.named), c.placed);
        EXPECT_EQ(t.CodeOfSlot[c.place], c.code);
        EXPECT_EQ(t.RateOfSlot[c.place], Currency::FromInt(c.rate));
        for (const std::string& named : c.named) {
            int held = 0;
            for (const std::string& code : t.CodeOfSlot) held += code == named;
            EXPECT_EQ(held, 1) << named;
        }
    }
    // Every place held by a code the lines name: nothing is pushed out.
    DocumentVatTable full;
    std::vector<std::string> named;
    for (int s = 0; s < kVatSlots; ++s) {
        full.CodeOfSlot[s] = "C" + std::to_string(s);
        named.push_back(full.CodeOfSlot[s]);
    }
    const DocumentVatTable before = full;
    EXPECT_FALSE(PlaceVatCode(full, "N", 4, Currency::FromInt(4), named));
    EXPECT_EQ(full, before);
    // The line codes outside the summary, by their place among the codes.
    EXPECT_EQ(FirstVatCodeOutsideTable(opened, {"", "10", "W5"}), 0);
    EXPECT_EQ(FirstVatCodeOutsideTable(opened, {"10", "", "Z"}), 3);
}
