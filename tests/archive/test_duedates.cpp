// Due dates: the schedule rules as tables, and their writing into sd / sf.
#include "archive_fixture.h"

#include "archive/Counters.h"
#include "archive/DueDates.h"
#include "archive/LockSet.h"
#include "test_support.h"
#include "common/VbFunctions.h"

#include <limits>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Checks how payment terms become dated instalments, first as pure calculations and then as
// records. The two table tests run SplitInstalments and ComputeDueDateSchedule on literal amounts
// and dates, with no archive involved. The fixture tests seed payment conditions and accounts,
// call GenerateDueDates by account name, then read back what reached sd or sf, along with the
// number counter and the message boxes. An account points to its condition by description, so the
// texts given to AddCondition and AddAccount must match exactly.
Currency Euro(const char* text)
{
    Currency c;
    EXPECT_TRUE(ParseItalianAmount(QString::fromUtf8(text), c)) << text;
    return c;
}

// The odd cents go to the first instalment: 100,00 in 3 gives 33,33 three times with 0,01 over, so
// the first is 33,34. An instalment of zero is kept, not dropped, as 0,01 in 2 shows.
TEST(InstalmentSplit, IsExactToTheCent)
{
    struct Case {
        const char* amount;
        int n;
        std::vector<const char*> parts;
    };
    const Case cases[] = {
        {"100,00", 3, {"33,34", "33,33", "33,33"}},
        {"0,01", 2, {"0,01", "0,00"}},
        {"1000,00", 4, {"250,00", "250,00", "250,00", "250,00"}},
        {"4,60", 2, {"2,30", "2,30"}},
        {"0,70", 2, {"0,35", "0,35"}},
        {"1,15", 2, {"0,58", "0,57"}},
        {"10,00", 3, {"3,34", "3,33", "3,33"}},
        {"123,45", 1, {"123,45"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        const std::vector<Currency> parts = SplitInstalments(Euro(c.amount), c.n);
        // Must stop here on a mismatch, since the loop below indexes c.parts by the size of the
        // result.
        ASSERT_EQ(parts.size(), c.parts.size());
        Currency sum;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i], Euro(c.parts[i])) << i;
            sum += parts[i];
        }
        // Also catches a mistyped row whose expected parts do not add up to its amount.
        EXPECT_EQ(sum, Euro(c.amount));
    }
}

TEST(DueDateSchedule, FollowsEveryRule)
{
    struct Case {
        const char* what;
        // The interval counts the months from the document to the first instalment; later ones
        // follow a month apart. With interval 2, 15 June gives 31 August under August rule 1, then
        // 30 September, not the end of October.
        PaymentTerms terms;  // type, instalments, interval, day rule, August rule, skip August
        const char* amount;
        const char* document;
        std::vector<std::pair<const char*, const char*>> due;  // date, amount
        // The expected type stands apart from the one in the terms because a negative amount turns
        // "rb" into "rd".
        const char* type;
    };
    // Day rule 10 traced: 12 November plus one month is December, but day 12 is already past the
    // 10th, so the first date moves on to 10 January 2025 and the second is 10 February. Day rule
    // 30 means the last day of the month, hence 31 December and 28 February. A day cut short by
    // one month returns in the next: 29 February is followed by 31 March. With zero instalments
    // the August rule and the skip are bypassed, so 8 August stays.
    const Case cases[] = {
        {"end of February in a leap year, then the document's day", {"rb", 2, 1, 0, 0, 0}, "100,00", "20240131",
         {{"20240229", "50,00"}, {"20240331", "50,00"}}, "rb"},
        {"end of month skipping August", {"rb", 3, 1, 30, 0, 1}, "90,00", "20240725",
         {{"20240930", "30,00"}, {"20241031", "30,00"}, {"20241130", "30,00"}}, "rb"},
        {"day 10 after the 10th moves a month on", {"rd", 2, 1, 10, 0, 0}, "4,60", "20241112",
         {{"20250110", "2,30"}, {"20250210", "2,30"}}, "rd"},
        {"August rule 2 moves August to 15 September", {"rb", 2, 2, 0, 2, 0}, "100,00", "20240620",
         {{"20240915", "50,00"}, {"20241015", "50,00"}}, "rb"},
        {"August rule 2 moves December to 15 January", {"rb", 1, 1, 20, 2, 0}, "100,00", "20241105",
         {{"20250115", "100,00"}}, "rb"},
        {"August rule 1 keeps the 31st, cut to the month after", {"rb", 2, 2, 0, 1, 0}, "100,00", "20240615",
         {{"20240831", "50,00"}, {"20240930", "50,00"}}, "rb"},
        {"end of month across the year", {"rb", 3, 1, 30, 0, 0}, "100,00", "20241115",
         {{"20241231", "33,34"}, {"20250131", "33,33"}, {"20250228", "33,33"}}, "rb"},
        {"a long interval passes the year end", {"rd", 1, 5, 15, 0, 0}, "12,00", "20240910",
         {{"20250215", "12,00"}}, "rd"},
        {"no instalments: the document date", {"rb", 0, 1, 30, 2, 1}, "250,00", "20240808",
         {{"20240808", "250,00"}}, "rb"},
        {"credit note: one direct remittance on the document date", {"rb", 3, 1, 30, 0, 0}, "-120,00", "20240305",
         {{"20240305", "-120,00"}}, "rd"},
        {"a description-only condition writes nothing", {"", 3, 1, 30, 0, 0}, "100,00", "20240305", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto schedule = ComputeDueDateSchedule(c.terms, Euro(c.amount), c.document);
        ASSERT_EQ(schedule.size(), c.due.size());
        for (std::size_t i = 0; i < schedule.size(); ++i) {
            EXPECT_EQ(schedule[i].dueDateKey, c.due[i].first) << i;
            EXPECT_EQ(schedule[i].amount, Euro(c.due[i].second)) << i;
            EXPECT_EQ(schedule[i].type, c.type) << i;
        }
    }
}

class GenerateDueDatesTest : public ArchiveFixture {
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec("cpag"), ArchiveFileName("cpag")), VmxStat::Ok);
        // Both conditions have the same numbers and differ in the payment type; the empty one
        // makes the second a mere description.
        AddCondition("30-60 FM", "rb", 2, 1, 30);
        AddCondition("Solo descrizione", "", 2, 1, 30);
        AddAccount("00051", "Rossi Mario", "c", "30-60 FM");
        AddAccount("00052", "Verdi Spa", "f", "30-60 FM");
        AddAccount("00053", "Neri Agente", "ag", "30-60 FM");
        AddAccount("00054", "Bianchi", "c", "");
        AddAccount("00055", "Banca", "cc", "30-60 FM");
        AddAccount("00056", "Gialli", "c", "Solo descrizione");
        // No condition is called "Cancellata", so this account's reference leads nowhere.
        AddAccount("00057", "Viola", "c", "Cancellata");
    }

    void AddCondition(const char* description, const char* type, int instalments, int interval, int dayRule)
    {
        PaymentConditionRecord c;
        c.Description = description;
        c.PaymentType = type;
        c.Instalments = std::int16_t(instalments);
        c.FirstDelayMonths = std::int16_t(interval);
        c.DayRule = std::int16_t(dayRule);
        // Static, so numbering runs on through later tests in the same process instead of
        // restarting at 0001. The tests rely on the description, not on this code.
        static int code = 0;
        // A failed ASSERT leaves this helper alone: the failure is recorded, but SetUp carries on.
        ASSERT_EQ(WriteRecord("cpag", QStringLiteral("%1").arg(++code, 4, 10, QChar('0')).toStdString(), c),
                  VmxStat::Ok);
    }

    void AddAccount(const char* code, const char* name, const char* kind, const char* condition)
    {
        AccountRecord a;
        a.AccountName = name;
        a.AccountKind = kind;
        a.PaymentCondition = condition;
        ASSERT_EQ(VmxPut(HandlePc, code, a, VmxMode::Insert), VmxStat::Ok);
    }

    // R must be named by the caller, as it cannot be deduced from the suffix. Records come in the
    // order of Keys, so due[0] is the lowest number, the first instalment.
    template <class R>
    std::vector<R> Records(const char* suffix)
    {
        std::vector<R> out;
        for (const std::string& key : Keys<R>(suffix)) {
            // A fresh record per key, so a failed read cannot show the previous one's fields; it
            // still adds an entry, keeping positions in step with the keys.
            R r;
            EXPECT_EQ(ReadRecord(suffix, key, r), VmxStat::Ok);
            out.push_back(r);
        }
        return out;
    }
};

// Kind "c" goes to sd and is numbered from scaclird, which starts at 0, so the first key is
// 00000001.
TEST_F(GenerateDueDatesTest, CustomerInstalmentsAreWrittenAndNumbered)
{
    QString name = "Rossi Mario";
    EXPECT_EQ(GenerateDueDates(name, 4.60, "00012", "20240131"), 0);
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_EQ(Keys<CustomerDueDateRecord>("sd"), (std::vector<std::string>{"00000001", "00000002"}));
    EXPECT_EQ(Counter("scaclird"), 2);
    const auto due = Records<CustomerDueDateRecord>("sd");
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0].DocumentNumber, "00012");
    EXPECT_EQ(due[0].DocumentDate, "20240131");
    EXPECT_EQ(due[0].AccountCode, "00051");
    EXPECT_EQ(due[0].Amount, 2.30);
    EXPECT_EQ(due[1].Amount, 2.30);
    EXPECT_EQ(due[0].DueDate, "20240229");
    EXPECT_EQ(due[1].DueDate, "20240331");
    // The account code 00051 followed by the due date 20240331.
    EXPECT_EQ(due[1].AccountDueDateKey, "0005120240331");
    EXPECT_EQ(due[0].PaymentType, "rb");
    EXPECT_EQ(due[0].PaymentDate, "");
    EXPECT_EQ(due[0].PaymentMovementKey, "");
    EXPECT_TRUE(Keys<SupplierDueDateRecord>("sf").empty());
}

TEST_F(GenerateDueDatesTest, SuppliersAgentsAndCreditNotesGoToSf)
{
    QString supplier = "Verdi Spa", agent = "Neri Agente";
    // Starting at 40 shows that numbering continues from the counter: the credit note takes 41,
    // the agent's two instalments 42 and 43.
    SetCounter("scafornrd", 40);
    EXPECT_EQ(GenerateDueDates(supplier, -55.10, "00003", "20240305"), 0);
    EXPECT_EQ(GenerateDueDates(agent, 100, "00004", "20240305"), 0);
    EXPECT_EQ(Keys<SupplierDueDateRecord>("sf"), (std::vector<std::string>{"00000041", "00000042", "00000043"}));
    EXPECT_EQ(Counter("scafornrd"), 43);
    const auto due = Records<SupplierDueDateRecord>("sf");
    EXPECT_EQ(due[0].Amount, -55.10);
    EXPECT_EQ(due[0].DueDate, "20240305");
    EXPECT_EQ(due[0].PaymentType, "rd");
    EXPECT_EQ(due[1].AccountCode, "00053");
    // 5 March plus one month, moved to the end of April by day rule 30.
    EXPECT_EQ(due[1].DueDate, "20240430");
    EXPECT_TRUE(Keys<CustomerDueDateRecord>("sd").empty());
}

TEST_F(GenerateDueDatesTest, NothingToWriteShowsNothing)
{
    // Three different reasons to write nothing: no condition on the account, an account of kind
    // "cc", and a condition without a payment type.
    for (const char* account : {"Bianchi", "Banca", "Gialli"}) {
        QString name = account;
        EXPECT_EQ(GenerateDueDates(name, 100, "00001", "20240305"), 0) << account;
    }
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_TRUE(Keys<CustomerDueDateRecord>("sd").empty());
    // No number may be used up when nothing is written.
    EXPECT_EQ(Counter("scaclird"), 0);
}

TEST_F(GenerateDueDatesTest, DeletedConditionIsShown)
{
    QString name = "Viola";
    GenerateDueDates(name, 100, "00001", "20240305");
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, "La condizione di pagamento Cancellata non risulta più registrata");
    EXPECT_EQ(messages->Last().style, 48);
    EXPECT_EQ(messages->Last().title, "Errore");
    EXPECT_TRUE(Keys<CustomerDueDateRecord>("sd").empty());
}

// The account read fails: the buffer still holds the account read before,
// whose condition must not be used.
TEST_F(GenerateDueDatesTest, UnknownAccountWritesNothing)
{
    QString known = "Bianchi";
    GenerateDueDates(known, 10, "00001", "20240305");
    QString name = "Nessuno";
    // Bianchi's condition, if still used from the buffer, would give 0 and no box, as in
    // NothingToWriteShowsNothing. The nonzero result and the box below tell the two apart.
    EXPECT_NE(GenerateDueDates(name, 100, "00001", "20240305"), 0);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, "Errore:  1\rOperazione: lettura dati\rArchivio: piano conti\rPosizione:  64");
    EXPECT_TRUE(Keys<CustomerDueDateRecord>("sd").empty());
}

TEST_F(GenerateDueDatesTest, TakenKeyMovesToTheNextNumber)
{
    CustomerDueDateRecord existing;
    existing.AccountCode = "00099";
    // Written directly, so the counter stays at 0 and the first number it offers is already taken.
    ASSERT_EQ(WriteRecord("sd", "00000001", existing), VmxStat::Ok);
    QString name = "Rossi Mario";
    EXPECT_EQ(GenerateDueDates(name, 100, "00012", "20240131"), 0);
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_EQ(Keys<CustomerDueDateRecord>("sd"), (std::vector<std::string>{"00000001", "00000002", "00000003"}));
    EXPECT_EQ(Counter("scaclird"), 3);
}

// The second instalment cannot be numbered: the whole schedule is undone.
TEST_F(GenerateDueDatesTest, FailureHalfWayLeavesNothingWritten)
{
    // Leaves a single number: the first instalment can take 2147483647, and one more would
    // overflow 32 bits.
    const std::int32_t nearEnd = std::numeric_limits<std::int32_t>::max() - 1;
    SetCounter("scaclird", nearEnd);
    QString name = "Rossi Mario";
    EXPECT_NE(GenerateDueDates(name, 100, "00012", "20240131"), 0);
    EXPECT_GE(messages->Count(), 1);
    EXPECT_TRUE(Keys<CustomerDueDateRecord>("sd").empty());
    // The counter must go back too, not just the records.
    EXPECT_EQ(Counter("scaclird"), nearEnd);
}

}  // namespace

// A registration holds the due-date counter from before its group to its
// end; the schedule written inside it takes the counter in a set of its own,
// and letting go of that set must leave the registration's hold in place
// (another workstation would otherwise number its due dates in between).
TEST_F(GenerateDueDatesTest, TheRegistrationsHoldOnTheCounterOutlastsTheSchedule)
{
    // Tries the lock from a child process, which stands for another workstation, and returns the
    // lock status as the exit code. 90 means the child could not open the archive, -1 that it did
    // not exit normally.
    const auto triedElsewhere = [] {
        const pid_t pid = fork();
        if (pid == 0) {
            VmxHandle h = 0;
            if (VmxOpen(Name("pr"), 0, 3, h, ArchivePassword) != VmxStat::Ok) _exit(90);
            // _exit skips the exit handlers and buffered output inherited from the test process.
            // The child's end also drops a lock it obtained, so a later try starts afresh.
            _exit(VmxLock(h, "scaclird"));
        }
        const int status = testsupport::WaitForChild(pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    LockSet registration;
    ASSERT_EQ(LockCounter(registration, "scaclird", 66), VmxStat::Ok);
    QString name = "Rossi Mario";
    // Takes the counter again while registration holds it; the same process must not be refused by
    // its own hold.
    EXPECT_EQ(GenerateDueDates(name, 4.60, "00012", "20240131"), 0);
    EXPECT_EQ(triedElsewhere(), VmxStat::RecordLocked);
    registration.release();
    // Succeeds once registration lets go, which shows that its hold caused the refusal above.
    EXPECT_EQ(triedElsewhere(), VmxStat::Ok);
    EXPECT_EQ(Counter("scaclird"), 2);
}
