// Date checks and conversions, and the two warnings of the purchase side.
#include <gtest/gtest.h>

#include "common/Dates.h"
#include "common/Messages.h"
#include "common/RunState.h"

namespace {

const QString kInvalid = QString::fromUtf8("La data inserita non è valida");

// Each test gets a fresh fixture, so the recorder starts with no messages. While it exists it
// answers every message box and records it, so a refused date can be checked without a window
// waiting for the operator.
class Dates : public ::testing::Test {
protected:
    // The working year is global state, and the first table below leaves it at 2028. Setting it
    // before each test keeps the expected results independent of the order the tests run in.
    void SetUp() override { SetWorkingYear("2024"); }
    ScriptedMessages messages;
};

TEST_F(Dates, CheckDateInYearTable)
{
    struct Case {
        const char* text;
        bool valid;
    };
    // A case can fail on the calendar, on the working year or on the form. 29/02/2023 fails twice
    // over, while 15/03/2023 is a real day refused for its year alone.
    const Case cases[] = {
        {"29/02/2024", true}, {"15/03/2024", true}, {"31/12/2024", true}, {"01/01/2024", true},
        {"15-03-2024", true},                                  // separators are not looked at
        {"29/02/2023", false}, {"15/03/2023", false},          // not the working year
        {"31/04/2024", false}, {"00/03/2024", false}, {"15/13/2024", false}, {"30/02/2024", false},
        {"15/00/2024", false}, {"32/01/2024", false},
        {"1a/03/2024", false}, {"15/0b/2024", false}, {"15/03/20x4", false},   // only digits count
        {"5/03/2024", false}, {"15/03/24", false}, {"15/03/20244", false},     // not the mask
        {"15/03/202_", false}, {"", false},
    };
    for (const Case& c : cases) {
        // Without this the messages of earlier refused cases would add up, and the counts of 0 and
        // 1 below would fail.
        messages.Clear();
        // The check may empty the text it is given, so it gets a copy and c.text stays intact for
        // the failure output.
        QString text = c.text;
        EXPECT_EQ(CheckDateInYear(text), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(messages.Count(), 0) << c.text;
        } else {
            // Stops the test here if nothing was recorded, since the lines below read the last
            // message.
            ASSERT_EQ(messages.Count(), 1) << c.text;
            EXPECT_EQ(messages.Last().text, kInvalid);
            EXPECT_EQ(messages.Last().style, 48);
            EXPECT_EQ(messages.Last().title, "Errore");
        }
    }
    // Shows that the year is read at the time of the call: 2028 is a leap year too, so its 29
    // February passes once the working year has moved.
    SetWorkingYear("2028");
    EXPECT_TRUE(CheckDateInYear(QString("29/02/2028")));
}

TEST_F(Dates, CheckDateTable)
{
    struct Case {
        const char* text;
        bool valid;
    };
    // Here the year is held to 1900-2099 instead of the working year, with both ends and their
    // neighbours tried. 2000 is a leap year because 400 divides it; 1900 is not.
    const Case cases[] = {
        {"29/02/2024", true}, {"15/03/2023", true}, {"29/02/2000", true}, {"31/12/2099", true},
        {"01/01/1900", true}, {"15-03-2024", true},
        {"29/02/2023", false}, {"29/02/1900", false}, {"31/12/1899", false}, {"01/01/2100", false},
        {"31/04/2024", false}, {"00/03/2024", false}, {"15/13/2024", false}, {"30/02/2024", false},
        {"1a/03/2024", false}, {" 1/03/2024", false},
    };
    for (const Case& c : cases) {
        QString text = c.text;
        EXPECT_EQ(CheckDate(text), c.valid) << c.text;
    }
}

TEST_F(Dates, UntouchedMaskOrNoLeadingNumberEmptiesTheCallersText)
{
    // What counts is the number the text starts with: "00" gives zero and is treated like no
    // number at all. Callers must expect their own string to come back empty.
    for (const char* t : {"__/__/2024", "__/__/____", "__/__/__", "00/03/2024", "ab/03/2024"}) {
        QString text = t;
        EXPECT_FALSE(CheckDateInYear(text)) << t;
        EXPECT_TRUE(text.isEmpty()) << t;
        QString other = t;
        EXPECT_FALSE(CheckDate(other)) << t;
        EXPECT_TRUE(other.isEmpty()) << t;
    }
    EXPECT_EQ(DateMask, "__/__/2024");
    // A wrong date that begins with a number is kept for the operator to fix.
    QString wrong = "31/04/2024";
    EXPECT_FALSE(CheckDateInYear(wrong));
    EXPECT_EQ(wrong, "31/04/2024");
}

TEST_F(Dates, Conversions)
{
    // The key is year, month, day, so keys compare as text in date order. The four calls take one
    // date round: 15/03/2024, 20240315, 15032024 and back.
    EXPECT_EQ(ConvertDateToKey("15/03/2024"), "20240315");
    EXPECT_EQ(ConvertKeyToDigits("20240315"), "15032024");
    EXPECT_EQ(ConvertDigitsToDate("15032024"), "15/03/2024");
    EXPECT_EQ(ConvertKeyToDate("20240315"), "15/03/2024");
    // Short or empty inputs give whatever characters exist.
    EXPECT_EQ(ConvertDateToKey(""), "");
    EXPECT_EQ(ConvertKeyToDigits(""), "");
    // The slashes are put in whether or not there are digits to separate.
    EXPECT_EQ(ConvertDigitsToDate(""), "//");
    // With no year to read, only the assumed century is left.
    EXPECT_EQ(ExpandTwoDigitYear(""), "20");
}

TEST_F(Dates, ExpandTwoDigitYearKeepsFourDigitCenturies)
{
    // Two-digit years turn at 90: 89 becomes 2089 and 90 becomes 1990.
    EXPECT_EQ(ExpandTwoDigitYear("01/01/89"), "20890101");
    EXPECT_EQ(ExpandTwoDigitYear("01/01/90"), "19900101");
    EXPECT_EQ(ExpandTwoDigitYear("31/12/00"), "20001231");
    EXPECT_EQ(ExpandTwoDigitYear("15/03/2024"), "20240315");
    EXPECT_EQ(ExpandTwoDigitYear("15/03/1995"), "19950315");
    // As a two-digit year 85 would become 2085; written in full, 1985 is kept.
    EXPECT_EQ(ExpandTwoDigitYear("15/03/1985"), "19850315");
    EXPECT_EQ(ExpandTwoDigitYear("15/03/2095"), "20950315");
}

TEST_F(Dates, PurchaseRegisterWarning)
{
    const QString text = QString::fromUtf8("Il registro iva acquisti è stato stampato al mese di Maggio");
    // The last day of the printed month and a day in an earlier month both warn, so the printed
    // month itself counts as closed.
    for (const char* date : {"31/05/2024", "10/01/2024"}) {
        messages.Clear();
        WarnPurchaseRegisterPrintedAt(date, "05");
        ASSERT_EQ(messages.Count(), 1) << date;
        EXPECT_EQ(messages.Last().text, text);
        EXPECT_EQ(messages.Last().style, 48);
        EXPECT_EQ(messages.Last().title, "ATTENZIONE");
    }
    messages.Clear();
    // June comes after the printed May, so nothing is shown. The single count after these four
    // calls covers them all.
    WarnPurchaseRegisterPrintedAt("01/06/2024", "05");
    WarnPurchaseRegisterPrintedAt("01/01/2024", "");        // never printed
    WarnPurchaseRegisterPrintedAt("", "05");                // emptied by the validator
    WarnPurchaseRegisterPrintedAt("__/__/2024", "05");
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_EQ(PurchaseRegisterCounterName("prot3"), "regia3");
}

TEST_F(Dates, JournalWarning)
{
    // The limit is a full date key here, not a month. The printed day itself still warns; the day
    // after, 01/04/2024, does not.
    WarnJournalPrintedAt("31/03/2024", "20240331");
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().text, QString::fromUtf8("Il giornale di contabilità è stato stampato al 31/03/2024"));
    EXPECT_EQ(messages.Last().title, "ATTENZIONE");
    messages.Clear();
    WarnJournalPrintedAt("01/04/2024", "20240331");
    WarnJournalPrintedAt("01/04/2024", "");                 // never printed
    WarnJournalPrintedAt("", "20240331");
    EXPECT_EQ(messages.Count(), 0);
}

} // namespace

// What a registration may store: the date as it stands, shown nothing.
TEST_F(Dates, StorableDateTable)
{
    struct Case {
        const char* date;
        bool any;
        bool inYear;
    };
    // Stricter than CheckDate, which lets 15-03-2024 through: here the separators must be slashes,
    // and one trailing space is enough to refuse. 01/01/2023 is a real date but outside the
    // working year, so only the second result is false.
    const Case cases[] = {
        {"29/02/2024", true, true},   {"31/12/2024", true, true},    {"01/01/2023", true, false},
        {"31/02/2024", false, false}, {"30/02/2023", false, false},  {"29/02/2023", false, false},
        {"00/04/2024", false, false}, {"10/13/2024", false, false},  {"10/00/2024", false, false},
        {"__/__/2024", false, false}, {"__/__/____", false, false},  {"", false, false},
        {"1/02/2024", false, false},  {"01-02-2024", false, false},  {"01/02/1899", false, false},
        {"31/04/2024", false, false}, {"01/02/2024 ", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(IsStorableDate(QString::fromLatin1(c.date)), c.any);
        EXPECT_EQ(IsStorableDate(QString::fromLatin1(c.date), true), c.inYear);
    }
    // Keys follow the same rules: eight digits forming a real day, plus the working year when the
    // second argument is true. "2024__31" has the right length but no month.
    EXPECT_TRUE(IsStorableDateKey(QStringLiteral("20240229"), true));
    EXPECT_FALSE(IsStorableDateKey(QStringLiteral("20230229")));
    EXPECT_FALSE(IsStorableDateKey(QStringLiteral("2024023")));
    EXPECT_FALSE(IsStorableDateKey(QStringLiteral("2024__31")));
    EXPECT_FALSE(IsStorableDateKey(QStringLiteral("20230101"), true));
    // Unlike CheckDateInYear, these checks refuse silently, so telling the operator is left to the
    // caller.
    EXPECT_EQ(messages.Count(), 0);
}
