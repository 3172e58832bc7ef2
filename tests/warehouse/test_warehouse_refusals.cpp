// Absurd quantities, values and prices, and dates that do not exist, given
// to the warehouse registrations are refused with a message and nothing is
// written.
#include "warehouse/Articles.h"
#include "warehouse/StockMovementWrite.h"
#include "article_fixture.h"
#include "stock_fixture.h"

#include "archive_snapshot.h"
#include "common/Dates.h"
#include "refused_dates.h"

#include <functional>
#include <limits>

namespace {

// Each case hands the registration functions one bad value at a time between two snapshots of the
// archives, and requires that nothing is written, that the result carries the expected refusal
// text and that the snapshots do not differ. Movements are tried first by quantity and value, then
// by date, and articles last by their prices, stocks and values. Each case ends with acceptable
// values that must be stored, so a check that refused everything would fail as well.
const double kAbsurdNan = std::numeric_limits<double>::quiet_NaN();
// NaN compares false with every bound, so a check that only asks whether a value lies below or
// above the limits would let it through. Infinity is expected to get the same "non è un numero"
// text, not the range one.
const double kAbsurdInf = std::numeric_limits<double>::infinity();

TEST_F(StockTest, AbsurdMovementsAreRefusedBeforeAnythingIsWritten)
{
    PutArticle("A1", 5);
    struct Case {
        const char* name;
        double quantity;
        double value;
        const char* text;
    };
    // Each row spoils one number and keeps the other valid, so the text shows which check
    // answered. The ranges differ: a quantity starts at 0, while a value may go down to
    // -999.999.999,99.
    const Case cases[] = {
        {"quantity -5", -5, 10,
         "Quantità non valida: la quantità del movimento è fuori dall'intervallo da 0,00 a 999.999.999,99."},
        {"quantity 1e308", 1e308, 10,
         "Quantità non valida: la quantità del movimento è fuori dall'intervallo da 0,00 a 999.999.999,99."},
        {"quantity inf", kAbsurdInf, 10, "Quantità non valida: la quantità del movimento non è un numero."},
        {"quantity NaN", kAbsurdNan, 10, "Quantità non valida: la quantità del movimento non è un numero."},
        {"value NaN", 1, kAbsurdNan, "Importo non valido: il valore del movimento non è un numero."},
        {"value 1e12", 1, 1e12,
         "Importo non valido: il valore del movimento è fuori dall'intervallo da -999.999.999,99 a "
         "999.999.999,99."},
    };
    // The limits do not depend on the type of movement: five types by six rows make thirty
    // refusals.
    for (const char* type : {"ca", "sc", "sg", "rc", "rf"}) {
        for (const Case& c : cases) {
            // Taken anew for each try, so a change is blamed on the row that made it.
            const testsupport::ArchiveSnapshot before = testsupport::SnapshotArchives(DataFolder);
            const StockMovementResult r = RegisterStockMovement(Movement(type, "20240310", "A1", c.quantity, c.value));
            EXPECT_FALSE(r.written) << type << " " << c.name;
            // A refusal is told by its text alone; the status stays 0.
            EXPECT_EQ(r.status, 0) << type << " " << c.name;
            EXPECT_EQ(r.refusal.toStdString(), std::string(c.text)) << type << " " << c.name;
            EXPECT_EQ(testsupport::ChangedArchives(before, testsupport::SnapshotArchives(DataFolder)), "")
                << type << " " << c.name;
        }
    }
    // After all the refusals the article still has its initial 5 pieces and no movement is stored.
    EXPECT_TRUE(Movements().empty());
    EXPECT_DOUBLE_EQ(Article("A1").StockQuantity, 5);
    EXPECT_EQ(archiveBeeps, 0);

    // A movement of no quantity (a value alone) and the largest ones pass.
    EXPECT_TRUE(RegisterStockMovement(Movement("ca", "20240310", "A1", 0, 10)).written);
    // Both limits are inclusive: the highest quantity and the lowest value pass together.
    EXPECT_TRUE(RegisterStockMovement(Movement("ca", "20240310", "A1", 999999999.99, -999999999.99)).written);
    EXPECT_EQ(Movements().size(), 2u);
}

TEST_F(StockTest, MovementsDatedOnNoDateOfTheWorkingYearAreRefusedBeforeAnythingIsWritten)
{
    PutArticle("A1", 5);
    QStringList dates = testsupport::DatesNeverStored();
    // Added to the dates that do not exist is one that falls outside the working year, which must
    // get the same message.
    dates << testsupport::DateOutsideTheWorkingYear();
    for (const QString& date : dates) {
        SCOPED_TRACE(date.toStdString());
        const testsupport::ArchiveSnapshot before = testsupport::SnapshotArchives(DataFolder);
        const std::string key = testsupport::DateKeyOf(date).toStdString();
        const StockMovementResult r = RegisterStockMovement(Movement("ca", key.c_str(), "A1", 2, 10));
        EXPECT_FALSE(r.written);
        EXPECT_EQ(r.refusal, InvalidDateMessage());
        // Besides the text, a flag marks the refusal as being about the date.
        EXPECT_TRUE(r.dateRefused);
        EXPECT_EQ(testsupport::ChangedArchives(before, testsupport::SnapshotArchives(DataFolder)), "");
    }
    EXPECT_TRUE(Movements().empty());
    EXPECT_DOUBLE_EQ(Article("A1").StockQuantity, 5);

    // 29 February of 2024 is a date of the working year: stored.
    ASSERT_TRUE(RegisterStockMovement(Movement("ca", "20240229", "A1", 2, 10)).written);
    // The one accepted movement is the only one stored, and its 2 pieces bring the stock from 5 to
    // 7.
    ASSERT_EQ(Movements().size(), 1u);
    EXPECT_EQ(Movements().begin()->second.MovementDate, "20240229");
    EXPECT_DOUBLE_EQ(Article("A1").StockQuantity, 7);
}

TEST_F(ArticleTest, AbsurdArticleNumbersAreRefusedBeforeAnythingIsWritten)
{
    // The changes below need an article that is there, A100, while the registrations use B200,
    // which is not: a refusal that failed to stop one would leave a second article.
    ArticleRecord stored;
    stored.Code = "A100";
    stored.Description = "VITE";
    stored.InitialQuantity = stored.StockQuantity = stored.AvailableQuantity = 3;
    Put("ma", "A100", stored);
    const QString code = QStringLiteral("A100");
    // Fills the other fields with plain values, so only the number a row then alters can cause the
    // refusal.
    auto data = [](const char* articleCode) {
        ArticleData d;
        d.code = QString::fromLatin1(articleCode);
        d.description = QStringLiteral("NUOVO");
        d.vatCode = QStringLiteral("22");
        return d;
    };
    // One cent above the highest amount allowed, 999.999.999,99.
    const Currency tooMuch = Currency::FromInt(1000000000);
    // 10^17 cents are 10^15 units, about a million times the upper limit.
    const Currency heldAtTheLimit = Currency::FromCents(100000000000000000LL);
    struct Case {
        const char* name;
        // Holds the call back until the loop has taken its first snapshot; building the table
        // writes nothing.
        std::function<ArticleWrite()> write;
        const char* text;
    };
    const Case cases[] = {
        {"list price -12,50",
         [&] {
             ArticleData d = data("B200");
             // The index is the list number named in the message: 3 gives "listino 3". -1250 cents
             // are -12,50, below the 0 where prices start.
             d.listPrices[3] = Currency::FromCents(-1250);
             return RegisterArticle(d);
         },
         "Importo non valido: il prezzo del listino 3 è fuori dall'intervallo da 0,00 a 999.999.999,99."},
        {"initial stock of 10^17 cents",
         [&] {
             ArticleData d = data("B200");
             d.initialQuantity = heldAtTheLimit;
             return RegisterArticle(d);
         },
         "Quantità non valida: l'esistenza iniziale è fuori dall'intervallo da -999.999.999,99 a 999.999.999,99."},
        {"changed list price 1.000.000.000,00",
         [&] {
             ArticleData d = data("A100");
             d.listPrices[1] = tooMuch;
             // The record given as the earlier one is empty and so differs from the stored A100,
             // yet the answer must be the refusal of the price.
             return ChangeArticle(code, ArticleRecord{}, d, AskOverwriteChangedElsewhere);
         },
         "Importo non valido: il prezzo del listino 1 è fuori dall'intervallo da 0,00 a 999.999.999,99."},
        {"minimum stock 1.000.000.000,00", [&] { return SetMinimumStock(code, tooMuch); },
         "Quantità non valida: la scorta minima è fuori dall'intervallo da -999.999.999,99 a 999.999.999,99."},
        {"purchase price -0,01", [&] { return SetLastPurchasePrice(code, Currency::FromCents(-1)); },
         "Importo non valido: il prezzo di acquisto è fuori dall'intervallo da 0,00 a 999.999.999,99."},
        {"initial value 1.000.000.000,00", [&] { return SetInitialStock(code, Currency::FromInt(1), tooMuch); },
         "Importo non valido: il valore dell'esistenza iniziale è fuori dall'intervallo da -999.999.999,99 a "
         "999.999.999,99."},
    };
    for (const Case& c : cases) {
        const testsupport::ArchiveSnapshot before = testsupport::SnapshotArchives(DataFolder);
        const ArticleWrite w = c.write();
        EXPECT_FALSE(w.written) << c.name;
        EXPECT_EQ(w.refusal.toStdString(), std::string(c.text)) << c.name;
        EXPECT_EQ(testsupport::ChangedArchives(before, testsupport::SnapshotArchives(DataFolder)), "") << c.name;
    }
    EXPECT_EQ(Articles().size(), 1u);
    EXPECT_EQ(archiveBeeps, 0);
    // The refusals come back in the result alone: no message is shown by these functions, not even
    // a question about overwriting.
    EXPECT_EQ(messages->Count(), 0);

    // A negative initial stock and minimum stock are the windows' own values.
    EXPECT_TRUE(SetInitialStock(code, Currency::FromInt(-2), Currency::FromInt(-20)).written);
    // Stocks have a range that is symmetrical around 0, unlike prices, so -1 is accepted here
    // while a purchase price of -0,01 was refused.
    EXPECT_TRUE(SetMinimumStock(code, Currency::FromInt(-1)).written);
}

}  // namespace
