// Absurd amounts and dates that do not exist given to the due-date
// registrations (manual entry, change, payment) are refused with a message
// and nothing is written.
#include "duedates_fixture.h"

#include "archive/BankAccountRecord.h"
#include "archive/CashMovementRecord.h"
#include "common/Dates.h"
#include "duedates/DueDateChanges.h"
#include "duedates/ManualDueDates.h"
#include "duedates/Payments.h"

#include "archive_snapshot.h"
#include "refused_dates.h"

#include <functional>

namespace {

// Starts each test with a cash account, a bank account 0,99 short of the largest amount allowed,
// and one open customer due date of 100. The helpers build valid input, and each test spoils one
// value at a time so that a refusal can have only that cause.
class DueDateRefusalTest : public DueDatesTest {
protected:
    void SetUp() override
    {
        DueDatesTest::SetUp();
        OpenCc();  // creates `cc` with the cash account, `cx` and counter "mcc"
        CloseCc();
        BankAccountRecord bank;
        bank.Description = "BANCA PIENA";
        // Leaves room for exactly 0,99: a payment of 100 must overflow the balance, while one of
        // 0,99 must still fit.
        bank.Balance = 999999999.00;
        Put("cc", "00001", bank);
        CustomerDueDateRecord due;
        due.DocumentNumber = "00007";
        due.DocumentDate = "20240110";
        due.AccountCode = "00060";
        due.Amount = 100;
        due.DueDate = "20240210";
        // Account code followed by the due date, matching the two fields set above.
        due.AccountDueDateKey = "0006020240210";
        due.PaymentType = "rd";
        Put("sd", "00000001", due);
    }

    // Complete and acceptable input apart from the amount, which the caller chooses. Dates are in
    // the dd/mm/yyyy form of the entry fields, not the yyyymmdd form of the archive.
    static ManualDueDateInput Manual(Currency amount)
    {
        ManualDueDateInput in;
        in.accountName = QStringLiteral("ROSSI MARIO SRL");
        in.customerNumber = 9;
        in.documentDate = QStringLiteral("11/01/2024");
        in.amount = amount;
        in.dueDate = QStringLiteral("11/02/2024");
        return in;
    }

    // Collects the due date "00000001" stored by SetUp. The account decides which balance the
    // payment changes, so "00001" brings in the nearly full bank account.
    static PaymentInput Collection(const char* account, Currency paid)
    {
        PaymentInput in;
        in.movementAccount = QString::fromLatin1(account);
        in.paymentDate = QStringLiteral("15/02/2024");
        in.description = QStringLiteral("Incasso");
        in.paid = paid;
        in.dueDateKeys = {QStringLiteral("00000001")};
        return in;
    }
};

TEST_F(DueDateRefusalTest, AbsurdAmountsAreRefusedBeforeAnythingIsWritten)
{
    // One cent above the upper limit of 999.999.999,99; negated, it is one cent below the lower
    // limit.
    const Currency tooMuch = Currency::FromInt(1000000000);
    // 10^17 cents are 10^15 whole units, far outside the range yet still within a 64-bit integer.
    const Currency heldAtTheLimit = Currency::FromCents(100000000000000000LL);
    const std::string beyond =
        "è fuori dall'intervallo da -999.999.999,99 a 999.999.999,99.";
    // Finds an account for whatever name it is given, so an unknown account can never be the
    // reason for a refusal.
    auto lookup = [](const QString&) { return std::optional<DueDateAccount>(DueDateAccount{"00060", "c"}); };
    // Each case runs one operation, checks its own outcome inside the lambda and returns the
    // message for the shared comparison below.
    struct Case {
        const char* name;
        std::function<QString()> registration;  // the message, "" when none
        std::string text;
    };
    const Case cases[] = {
        {"manual due date of 10^17 cents: the check",
         [&] {
             const ManualDueDateCheck check = CheckManualDueDate(Manual(heldAtTheLimit), lookup);
             EXPECT_EQ(check.refusedAt, ManualDueDateField::Amount);
             return check.message;
         },
         "Importo non valido: l'importo della scadenza " + beyond},
        {"manual due date of 10^17 cents: the registration",
         [&] {
             // The registration is called without relying on the check, so it has to refuse the
             // amount by itself. It returns only a bool, and the text is therefore taken from
             // DueDateAmountRefusal.
             EXPECT_FALSE(RegisterManualDueDate(Manual(heldAtTheLimit), "00060"));
             return DueDateAmountRefusal(heldAtTheLimit).value_or(QString());
         },
         "Importo non valido: l'importo della scadenza " + beyond},
        {"due date changed to -1.000.000.000,00",
         [&] {
             // Tests the lower end of the range. The entry is dereferenced directly because SetUp
             // has stored "00000001".
             EXPECT_EQ(ChangeDueDate(false, *ReadDueDateEntry(false, "00000001"), -tooMuch, "20/04/2024",
                                     AskOverwriteChangedElsewhere)
                           .outcome,
                       DueDateChangeOutcome::Refused);
             return DueDateAmountRefusal(-tooMuch).value_or(QString());
         },
         "Importo non valido: l'importo della scadenza " + beyond},
        {"payment of 10^17 cents",
         [&] {
             const PaymentResult r = RegisterPayment(Collection("99999", heldAtTheLimit));
             EXPECT_EQ(r.outcome, PaymentOutcome::Refused);
             return r.refusal;
         },
         "Importo non valido: l'importo pagato " + beyond},
        {"payment that carries the balance beyond the column",
         [&] {
             const PaymentResult r = RegisterPayment(Collection("00001", Currency::FromInt(100)));
             EXPECT_EQ(r.outcome, PaymentOutcome::Refused);
             return r.refusal;
         },
         "Importo non valido: il saldo risultante del conto \"BANCA PIENA\" " + beyond},
    };
    for (const Case& c : cases) {
        // A new snapshot for each case ties any change in the archives to the case that made it.
        const testsupport::ArchiveSnapshot before = testsupport::SnapshotArchives(DataFolder);
        EXPECT_EQ(c.registration().toStdString(), c.text) << c.name;
        EXPECT_EQ(testsupport::ChangedArchives(before, testsupport::SnapshotArchives(DataFolder)), "") << c.name;
    }
    EXPECT_EQ(All<CustomerDueDateRecord>("sd").size(), 1u);
    EXPECT_DOUBLE_EQ(All<CustomerDueDateRecord>("sd").at("00000001").Amount, 100);
    EXPECT_TRUE(All<CashMovementRecord>("cx").empty());
    EXPECT_DOUBLE_EQ(All<BankAccountRecord>("cc").at("00001").Balance, 999999999.00);
    // The counter has not moved either, so a refused payment uses up no movement number.
    EXPECT_EQ(Counter("mcc"), 0);
    // The refusals come back as return values; no message box is shown by these functions.
    EXPECT_EQ(messages->Count(), 0);

    // What the column holds is registered.
    EXPECT_EQ(RegisterPayment(Collection("00001", Currency::FromCents(99))).outcome, PaymentOutcome::Registered);
    // 999.999.999,00 + 0,99 lands exactly on the limit, which is itself allowed.
    EXPECT_DOUBLE_EQ(All<BankAccountRecord>("cc").at("00001").Balance, 999999999.99);
}

TEST_F(DueDateRefusalTest, DatesThatDoNotExistAreRefusedBeforeAnythingIsWritten)
{
    auto lookup = [](const QString&) { return std::optional<DueDateAccount>(DueDateAccount{"00060", "c"}); };
    // The same four operations run twice, first with dates that must be refused and then with a
    // leap day that must be stored, so both results come from identical input apart from the date.
    struct Registration {
        const char* name;
        std::function<bool(const QString& date)> registers;  // true when written
    };
    const Registration registrations[] = {
        {"manual due date, document date",
         [&](const QString& date) {
             ManualDueDateInput in = Manual(Currency::FromInt(50));
             in.documentDate = date;
             const ManualDueDateCheck check = CheckManualDueDate(in, lookup);
             // Three outcomes are told apart: a storable date passes, a complete date that is not
             // in the calendar gets the invalid-date message, and an incomplete one gets the
             // message for a missing date.
             if (IsStorableDate(date)) {
                 EXPECT_EQ(check.refusedAt, ManualDueDateField::None);
             } else {
                 EXPECT_EQ(check.refusedAt, ManualDueDateField::DocumentDate);
                 EXPECT_EQ(check.message, IsCompleteDate(date)
                                              ? InvalidDateMessage()
                                              : QStringLiteral("NON E' STATA INSERITA LA DATA DELLA FATTURA"));
             }
             // Called even after the check has refused, because the registration must write
             // nothing on its own account too.
             return RegisterManualDueDate(in, "00060");
         }},
        {"manual due date, due date",
         [&](const QString& date) {
             ManualDueDateInput in = Manual(Currency::FromInt(50));
             in.dueDate = date;
             const ManualDueDateCheck check = CheckManualDueDate(in, lookup);
             if (IsStorableDate(date)) {
                 EXPECT_EQ(check.refusedAt, ManualDueDateField::None);
             } else {
                 EXPECT_EQ(check.refusedAt, ManualDueDateField::DueDate);
                 EXPECT_EQ(check.message, IsCompleteDate(date)
                                              ? InvalidDateMessage()
                                              : QStringLiteral("NON E' STATA INSERITA LA DATA DELLA SCADENZA"));
             }
             return RegisterManualDueDate(in, "00060");
         }},
        {"due date changed",
         [&](const QString& date) {
             // The entry is read again on each call, so the change starts from what is stored at
             // that moment.
             const std::optional<DueDateEntry> loaded = ReadDueDateEntry(false, "00000001");
             EXPECT_TRUE(loaded);
             return loaded && ChangeDueDate(false, *loaded, Currency::FromInt(90), date, AskOverwriteChangedElsewhere)
                                      .outcome == DueDateChangeOutcome::Changed;
         }},
        {"payment",
         [&](const QString& date) {
             PaymentInput in = Collection("99999", Currency::FromInt(100));
             in.paymentDate = date;
             const PaymentResult r = RegisterPayment(in);
             // A refusal must also set `dateRefused`, which tells the caller that the date was the
             // cause and not the amount.
             if (r.outcome == PaymentOutcome::Refused) {
                 EXPECT_EQ(r.refusal, InvalidDateMessage());
                 EXPECT_TRUE(r.dateRefused);
             }
             return r.outcome == PaymentOutcome::Registered;
         }},
    };
    for (const Registration& r : registrations) {
        for (const QString& date : testsupport::DatesNeverStored()) {
            SCOPED_TRACE(std::string(r.name) + " " + date.toStdString());
            // Taken for each date, so a stray write is traced to one operation and one date.
            const testsupport::ArchiveSnapshot before = testsupport::SnapshotArchives(DataFolder);
            EXPECT_FALSE(r.registers(date));
            EXPECT_EQ(testsupport::ChangedArchives(before, testsupport::SnapshotArchives(DataFolder)), "");
        }
    }
    EXPECT_EQ(messages->Count(), 0);

    // 29 February of 2024 is a date: each registration stores it.
    for (const Registration& r : registrations) {
        SCOPED_TRACE(r.name);
        EXPECT_TRUE(r.registers(testsupport::LeapDay()));
    }
    const auto stored = All<CustomerDueDateRecord>("sd");
    // The record from SetUp plus one from each of the two manual registrations; the change and the
    // payment add none. The ASSERT guards the lookups that follow.
    ASSERT_EQ(stored.size(), 3u);
    // "29/02/2024" is stored as "20240229", once as the due date by the change and once as the
    // payment date by the payment.
    EXPECT_EQ(stored.at("00000001").DueDate, "20240229");
    EXPECT_EQ(stored.at("00000001").PaymentDate, "20240229");
    EXPECT_EQ(All<CashMovementRecord>("cx").begin()->second.MovementDate, "20240229");
}

}  // namespace
