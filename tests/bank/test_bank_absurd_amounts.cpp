// Absurd amounts and dates that do not exist given to the bank registrations
// are refused with a message and nothing is written: no movement, no
// balance, no counter.
#include "bank/BankMovements.h"
#include "bank_fixture.h"

#include "archive_snapshot.h"
#include "common/Dates.h"
#include "refused_dates.h"

#include <functional>

namespace {

using BankAbsurdAmountTest = BankTest;

// Calls the bank registrations with amounts and dates they must refuse, and compares the archives
// before and after each call to show that a refusal leaves no trace. Each test keeps its calls in
// a table of functions, so transfers and cash movements pass through the same checks although
// their result types differ. Both tests end with accepted input, which shows that the checks stop
// at the stated limit and do not refuse too much. Amounts are given in whole cents: 10000 is
// 100,00.
Currency Cts(std::int64_t cents) { return Currency::FromCents(cents); }

TEST_F(BankAbsurdAmountTest, RefusedAmountsWriteNothingAndAnswerAMessage)
{
    // An account whose balance a further deposit would carry beyond the column.
    PutAccount("00053", "BANCA PIENA", 999999999.00);
    // The function performs the registration when the loop calls it, not when the table is built,
    // so the snapshot can be taken first.
    struct Case {
        const char* name;
        std::function<QString()> registration;  // the refusal it answers
        const char* text;
    };
    const Case cases[] = {
        {"transfer of -100,00",
         [] {
             // The first account receives the amount and the second gives it. A transfer must be
             // greater than zero, unlike a cash movement, whose range reaches below zero.
             const TransferResult r = RegisterTransfer({"00052", "00051", "10/05/2024", "Giroconto", Cts(-10000)});
             EXPECT_FALSE(r.written);
             // Status 0 with written false marks a refusal by the checks, as opposed to an archive
             // error.
             EXPECT_EQ(r.status, 0);
             return r.refusal;
         },
         "Importo non valido: l'importo del giroconto deve essere maggiore di zero e non superiore a 999.999.999,99."},
        {"transfer of 10^17 cents",
         [] {
             const TransferResult r =
                 RegisterTransfer({"00052", "00051", "10/05/2024", "Giroconto", Cts(100000000000000000LL)});
             EXPECT_FALSE(r.written);
             EXPECT_EQ(r.status, 0);
             return r.refusal;
         },
         "Importo non valido: l'importo del giroconto deve essere maggiore di zero e non superiore a 999.999.999,99."},
        {"transfer of 1.000.000.000,00",
         [] {
             return RegisterTransfer({"00052", "00051", "10/05/2024", "Giroconto", Cts(100000000000LL)}).refusal;
         },
         "Importo non valido: l'importo del giroconto deve essere maggiore di zero e non superiore a 999.999.999,99."},
        {"transfer that carries the balance beyond the column",
         [] {
             const TransferResult r = RegisterTransfer({"00053", "00051", "10/05/2024", "Giroconto", Cts(10000)});
             EXPECT_FALSE(r.written);
             EXPECT_EQ(r.status, 0);
             return r.refusal;
         },
         "Importo non valido: il saldo risultante del conto \"BANCA PIENA\" è fuori dall'intervallo da "
         "-999.999.999,99 a 999.999.999,99."},
        {"deposit of 10^17 cents",
         [] {
             // The fourth value is the debit and the fifth the credit; an empty Currency leaves
             // that side at zero.
             const CashMovementResult r =
                 RegisterCashMovement({"00051", "10/05/2024", "Versamento", Cts(100000000000000000LL), Currency()});
             EXPECT_FALSE(r.written);
             EXPECT_EQ(r.status, 0);
             return r.refusal;
         },
         "Importo non valido: l'importo in dare è fuori dall'intervallo da -999.999.999,99 a 999.999.999,99."},
        {"withdrawal of -1.000.000.000,00",
         [] {
             return RegisterCashMovement({"00051", "10/05/2024", "Prelievo", Currency(), Cts(-100000000000LL)})
                 .refusal;
         },
         "Importo non valido: l'importo in avere è fuori dall'intervallo da -999.999.999,99 a 999.999.999,99."},
        {"deposit that carries the balance beyond the column",
         [] {
             // One euro is enough: 999.999.999,00 + 1,00 is a cent over the limit. The 99 cents
             // deposited at the end of the test fit exactly.
             return RegisterCashMovement({"00053", "10/05/2024", "Versamento", Cts(100), Currency()}).refusal;
         },
         "Importo non valido: il saldo risultante del conto \"BANCA PIENA\" è fuori dall'intervallo da "
         "-999.999.999,99 a 999.999.999,99."},
    };
    for (const Case& c : cases) {
        // Taken anew for each case, so a change is reported under the name of the registration
        // that caused it.
        const testsupport::ArchiveSnapshot before = testsupport::SnapshotArchives(DataFolder);
        const QString refusal = c.registration();
        EXPECT_EQ(refusal.toStdString(), std::string(c.text)) << c.name;
        EXPECT_EQ(testsupport::ChangedArchives(before, testsupport::SnapshotArchives(DataFolder)), "") << c.name;
    }
    EXPECT_TRUE(Movements().empty());
    EXPECT_DOUBLE_EQ(Balance("00051"), 50);
    EXPECT_DOUBLE_EQ(Balance("00053"), 999999999.00);
    // The counter is checked as well, since a number taken by a refused registration would leave a
    // gap.
    EXPECT_EQ(Counter("mcc"), 0);
    EXPECT_EQ(archiveBeeps, 0);

    // The limits themselves are registered.
    const TransferResult largest =
        RegisterTransfer({"00052", "00051", "10/05/2024", "Giroconto", Cts(99999999999LL)});
    EXPECT_TRUE(largest.written);
    EXPECT_TRUE(largest.refusal.isEmpty());
    EXPECT_DOUBLE_EQ(Balance("00052"), 999999999.99);
    EXPECT_TRUE(RegisterCashMovement({"00053", "10/05/2024", "Versamento", Cts(99), Currency()}).written);
    EXPECT_DOUBLE_EQ(Balance("00053"), 999999999.99);
}

TEST_F(BankAbsurdAmountTest, DatesThatDoNotExistAreRefusedBeforeAnythingIsWritten)
{
    // The fields the two result types have in common, copied so that one loop can check both
    // registrations.
    struct Answer {
        bool written;
        QString refusal;
        bool dateRefused;
    };
    struct Registration {
        const char* name;
        std::function<Answer(const QString& date)> registers;
    };
    const Registration registrations[] = {
        {"deposit",
         [](const QString& date) {
             // The amount, 10,00, is well within the limits, so the date is the one thing left to
             // refuse.
             const CashMovementResult r = RegisterCashMovement({"00051", date, "Versamento", Cts(1000), Currency()});
             return Answer{r.written, r.refusal, r.dateRefused};
         }},
        {"transfer",
         [](const QString& date) {
             const TransferResult r = RegisterTransfer({"00052", "00051", date, "Giroconto", Cts(1000)});
             return Answer{r.written, r.refusal, r.dateRefused};
         }},
    };
    for (const Registration& r : registrations) {
        for (const QString& date : testsupport::DatesNeverStored()) {
            SCOPED_TRACE(std::string(r.name) + " " + date.toStdString());
            const testsupport::ArchiveSnapshot before = testsupport::SnapshotArchives(DataFolder);
            const Answer a = r.registers(date);
            EXPECT_FALSE(a.written);
            EXPECT_EQ(a.refusal, InvalidDateMessage());
            // The separate flag lets a caller tell a bad date from a bad amount without comparing
            // message texts.
            EXPECT_TRUE(a.dateRefused);
            EXPECT_EQ(testsupport::ChangedArchives(before, testsupport::SnapshotArchives(DataFolder)), "");
        }
    }
    EXPECT_TRUE(Movements().empty());
    EXPECT_EQ(Counter("mcc"), 0);

    // 29 February of 2024 is a date: stored.
    for (const Registration& r : registrations) {
        SCOPED_TRACE(r.name);
        EXPECT_TRUE(r.registers(testsupport::LeapDay()).written);
    }
    const auto movements = Movements();
    // The deposit writes one movement and the transfer two, one for each account.
    ASSERT_EQ(movements.size(), 3u);
    // Movements store the date as year, month, day without separators, so 29/02/2024 becomes
    // "20240229".
    for (const auto& [key, m] : movements) EXPECT_EQ(m.MovementDate, "20240229") << key;
}

}  // namespace
