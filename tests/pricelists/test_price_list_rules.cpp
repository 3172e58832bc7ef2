// The rules of the price lists without archives: the new price of a list by
// percentages and rounding, the value of a percentage field, the article
// filters, and the lines of the printed lists.
#include "pricelists/PriceListPrint.h"
#include "pricelists/PriceListUpdate.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

struct PriceCase {
    double stored;
    std::array<double, 3> percents;
    ListRounding rounding;
    double expected;
};

TEST(PriceListRules, TheNewPriceCompoundsThePercentagesThenRounds)
{
    using R = ListRounding;
    const PriceCase cases[] = {
        // The percentages compound; none of them leaves the price as it is.
        {100, {10, -10, 0}, R::None, 99},
        {100, {10, 10, 10}, R::None, 133.1},
        {100, {0, 0, 0}, R::None, 100},
        {0, {50, 99, -99}, R::TenUnits, 0},
        {0, {10, 0, 0}, R::FiveCents, 0},
        // "nnnnn,nn": to the cent, halves up.
        {12.3449, {0, 0, 0}, R::Cents, 12.34},
        {12.345, {0, 0, 0}, R::Cents, 12.35},
        // "nnnnn,n5": the cents cut, then the last cent digit decides.
        {12.32, {0, 0, 0}, R::FiveCents, 12.30},
        {12.33, {0, 0, 0}, R::FiveCents, 12.35},
        {12.37, {0, 0, 0}, R::FiveCents, 12.35},
        {12.38, {0, 0, 0}, R::FiveCents, 12.40},
        {19.99, {0, 0, 0}, R::FiveCents, 20.00},
        {12.329, {0, 0, 0}, R::FiveCents, 12.30},
        {-12.32, {0, 0, 0}, R::FiveCents, -12.40},
        // "nnnnn,10".
        {12.37, {0, 0, 0}, R::TenCents, 12.40},
        {12.32, {0, 0, 0}, R::TenCents, 12.30},
        // "nnnnn,50": .25 down, .75 down to .50.
        {7.25, {0, 0, 0}, R::HalfUnit, 7.00},
        {7.26, {0, 0, 0}, R::HalfUnit, 7.50},
        {7.75, {0, 0, 0}, R::HalfUnit, 7.50},
        {7.76, {0, 0, 0}, R::HalfUnit, 8.00},
        // "nnnnn,00".
        {7.49, {0, 0, 0}, R::Unit, 7},
        {7.50, {0, 0, 0}, R::Unit, 8},
        // "nnnn5,00": the decimals cut, then the last digit decides.
        {1232.70, {0, 0, 0}, R::FiveUnits, 1230},
        {1233.00, {0, 0, 0}, R::FiveUnits, 1235},
        {1237.99, {0, 0, 0}, R::FiveUnits, 1235},
        {1238.00, {0, 0, 0}, R::FiveUnits, 1240},
        {-12.32, {0, 0, 0}, R::FiveUnits, -15},
        // "nnn10,00".
        {1234.99, {0, 0, 0}, R::TenUnits, 1230},
        {1235.00, {0, 0, 0}, R::TenUnits, 1240},
        // Percentages and rounding together: 8,40 + 22 % = 10,248.
        {8.40, {22, 0, 0}, R::Cents, 10.25},
        {8.40, {22, 0, 0}, R::FiveCents, 10.25},
        {8.40, {22, -5, 0}, R::TenCents, 9.7},
        {19.90, {-99, 0, 0}, R::Cents, 0.20},
    };
    for (const PriceCase& c : cases)
        EXPECT_NEAR(ComputeListPrice(c.stored, c.percents, c.rounding), c.expected, 1e-9)
            << c.stored << " " << c.percents[0] << "/" << c.percents[1] << "/" << c.percents[2] << " rule "
            << int(c.rounding);
}

// Prices reached by a percentage whose exact value falls on the edge of a
// rounding step, where a binary double holds the product just under it
// (32,175 as 32,17499…, 0,33 × 100 as 32,99999…): the rule reads the
// decimal figures, so an exact half goes up and a cut keeps the cent it
// shows.
TEST(PriceListRules, EveryRoundingTakesTheExactDecimalValue)
{
    using R = ListRounding;
    const PriceCase cases[] = {
        {29.25, {10, 0, 0}, R::Cents, 32.18},      // 32,175
        {1.15, {10, 0, 0}, R::Cents, 1.27},        // 1,265
        {0.15, {10, 0, 0}, R::Cents, 0.17},        // 0,165
        {0.5, {15, 0, 0}, R::Cents, 0.58},         // 0,575
        {0.35, {-10, 0, 0}, R::Cents, 0.32},       // 0,315
        {100, {10, -10, 0}, R::Cents, 99},         // 99,00
        {0.3, {10, 0, 0}, R::FiveCents, 0.35},     // 0,33: digit 3
        {1.9, {20, 0, 0}, R::FiveCents, 2.30},     // 2,28: digit 8
        {0.35, {-20, 0, 0}, R::FiveCents, 0.30},   // 0,28
        {0.5, {-90, 0, 0}, R::TenCents, 0.10},     // 0,05
        {1.9, {50, 0, 0}, R::TenCents, 2.90},      // 2,85
        {3.3, {50, 0, 0}, R::TenCents, 5.00},      // 4,95
        {6.6, {25, 0, 0}, R::HalfUnit, 8.00},      // 8,25: up to ,25 down
        {6.2, {25, 0, 0}, R::HalfUnit, 7.50},      // 7,75: up to ,75 to ,50
        {6.59, {25, 0, 0}, R::HalfUnit, 8.00},     // 8,2375
        {5, {-50, 0, 0}, R::Unit, 3},              // 2,5
        {13.5, {-50, 0, 0}, R::Unit, 7},           // 6,75
        {15, {-50, 0, 0}, R::FiveUnits, 5},        // 7,5: digit 7
        {24.6, {-50, 0, 0}, R::FiveUnits, 10},     // 12,3: digit 2
        {150, {10, 0, 0}, R::TenUnits, 170},       // 165
        {90, {-45, 0, 0}, R::TenUnits, 50},        // 49,5
        {115, {-90, 0, 0}, R::TenUnits, 10},       // 11,5
    };
    for (const PriceCase& c : cases)
        EXPECT_NEAR(ComputeListPrice(c.stored, c.percents, c.rounding), c.expected, 1e-9)
            << c.stored << " " << c.percents[0] << "/" << c.percents[1] << "/" << c.percents[2] << " rule "
            << int(c.rounding);
}

TEST(PriceListRules, RepeatingARecalculationAppliesItAgain)
{
    double p = 100;
    for (int i = 0; i < 3; ++i) p = ComputeListPrice(p, {10, 0, 0}, ListRounding::None);
    EXPECT_NEAR(p, 133.1, 1e-9);
}

TEST(PriceListRules, APercentageFieldReadsItsLeadingSignedNumber)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {{"+10", 10}, {"-5_", -5}, {"-5", -5}, {"", 0}, {"___", 0}, {"07", 7}, {"-__", 0}, {"99", 99},
                 {"+1.5", 1}};
    for (const auto& c : cases) EXPECT_EQ(PercentFieldValue(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(PriceListRules, FiltersCompareWholeTextsInCapitals)
{
    ArticleRecord a;
    a.Category = "ABC";
    a.FreeField1 = "ROSSO ";
    a.FreeField2 = "";
    const struct {
        PriceListFilters filters;
        bool matches;
    } cases[] = {
        {{"", "", ""}, true},
        {{"abc", "", ""}, true},
        {{"ABCD", "", ""}, false},
        {{"AB", "", ""}, false},
        {{" ABC", "", ""}, false},
        {{"", "rosso ", ""}, true},
        {{"", "ROSSO", ""}, false},
        {{"", "", "X"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesPriceListFilters(a, c.filters), c.matches)
            << c.filters.category.toStdString() << "|" << c.filters.freeField1.toStdString();
    a.Category = "**********";
    EXPECT_TRUE(MatchesPriceListFilters(a, {}));  // the recalculation takes the hidden category too
    EXPECT_TRUE(IsHiddenCategory(a.Category));
}

TEST(PriceListRules, ListPricesAreRefusedWhenNotANumberNegativeOrPastTheField)
{
    EXPECT_FALSE(ListPriceRefusal(0, "il nuovo prezzo"));
    EXPECT_FALSE(ListPriceRefusal(999999999.99, "il nuovo prezzo"));
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -0.01, 1000000000.0})
        EXPECT_TRUE(ListPriceRefusal(bad, "il nuovo prezzo")) << bad;
}

TEST(PriceListRules, PrintedLinesLayCodeDescriptionAndPriceInTheirColumns)
{
    EXPECT_EQ(PriceListColumnHeading(), "Codice        Descrizione                            Prezzo");
    const QString line = PriceListLine("A1", "VITE M6", PriceListPriceCell(1234.5, 2));
    EXPECT_EQ(line, "A1            VITE M6                              1.234,50");
    EXPECT_EQ(line.size(), 59);
    EXPECT_EQ(PriceListPriceCell(1234.5, 3), "     1.234,500");
    EXPECT_EQ(PriceListPriceCell(-2, 0), "         -2,00");
    // 12.345.678,00000 has 16 characters: its first 14 are printed.
    EXPECT_EQ(PriceListPriceCell(12345678, 5), "12.345.678,000");
    EXPECT_EQ(PriceListPriceCell(5, 6), QString(14, ' '));
    // A long alternative description is cut to its column.
    EXPECT_EQ(PriceListLine("B", QString(40, 'x'), PriceListPriceCell(1, 2)).size(), 59);

    EXPECT_EQ(PriceListTitle("15/03/2024", "7", {}), "Data: 15/03/2024        LISTINO PREZZI:7    ");
    EXPECT_EQ(PriceListTitle("15/03/2024", "12", {"FERRO", "A", "B"}),
              "Data: 15/03/2024        LISTINO PREZZI:12  FERRO A B");
    // The computed heading, centred: 15 - length / 2 blanks, halves to even.
    const QString date = "Data: 15/03/2024";
    EXPECT_EQ(ComputedPriceListTitle("15/03/2024", ""), date + QString(22, ' '));
    EXPECT_EQ(ComputedPriceListTitle("15/03/2024", "X"), date + QString(7 + 14, ' ') + "X");
    EXPECT_EQ(ComputedPriceListTitle("15/03/2024", "XYZ"), date + QString(7 + 14, ' ') + "XYZ");
    EXPECT_EQ(ComputedPriceListTitle("15/03/2024", "LISTA"), date + QString(7 + 12, ' ') + "LISTA");
    EXPECT_EQ(ComputedPriceListTitle("15/03/2024", QString(30, 'L')), date + QString(7, ' ') + QString(30, 'L'));
}

}  // namespace
