// A VAT balance that is not a number, or beyond what its column holds, is
// refused and the stored balances stay as they were.
#include "settlement_archive_fixture.h"

#include "vat/VatBalanceStore.h"

#include "archive_snapshot.h"

#include <limits>

namespace {

using VatBalanceRefusalTest = SettlementArchiveTest;

// Each bad amount goes through both the check that words the refusal and the store itself, then
// the lowest allowed amount shows the limit is inclusive.
TEST_F(VatBalanceRefusalTest, AbsurdBalancesAreRefusedAndNothingIsWritten)
{
    VatBalanceRecord b;
    // Slot 3, the one every store below aims at, starts at 10, so a refused amount that got
    // through would show.
    b.PeriodBalance[3] = 10;
    SetBalances(b);
    struct Case {
        double amount;
        const char* text;
    };
    // NaN and infinity share one text; -1000000000 is just 0.01 below the lowest allowed amount.
    const Case cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), "Importo non valido: il saldo IVA non è un numero."},
        {std::numeric_limits<double>::infinity(), "Importo non valido: il saldo IVA non è un numero."},
        {1e17, "Importo non valido: il saldo IVA è fuori dall'intervallo da -999.999.999,99 a 999.999.999,99."},
        {-1000000000, "Importo non valido: il saldo IVA è fuori dall'intervallo da -999.999.999,99 a "
                      "999.999.999,99."},
    };
    for (const Case& c : cases) {
        // Stops here on an empty result, since the next line dereferences it.
        ASSERT_TRUE(VatBalanceRefusal(c.amount)) << c.amount;
        EXPECT_EQ(VatBalanceRefusal(c.amount)->toStdString(), std::string(c.text));
        // Taken anew for each amount, so a changed archive is tied to the amount that caused it.
        const testsupport::ArchiveSnapshot before = testsupport::SnapshotArchives(DataFolder);
        EXPECT_FALSE(StoreVatBalanceSlot(3, c.amount, 994, 1000)) << c.amount;
        EXPECT_EQ(testsupport::ChangedArchives(before, testsupport::SnapshotArchives(DataFolder)), "") << c.amount;
    }
    EXPECT_EQ(Balances(), b);
    // The refused stores raise no message themselves.
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_FALSE(VatBalanceRefusal(-999999999.99));
    // Comes last because it does overwrite slot 3.
    EXPECT_TRUE(StoreVatBalanceSlot(3, -999999999.99, 994, 1000));
}

}  // namespace
