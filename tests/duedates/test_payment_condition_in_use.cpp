// A payment condition that an account of any company and year names is not
// deleted (the refusal names the account); a deletion started while a card
// naming the condition is being stored waits for it and then refuses. The
// other workstation is this test program started again.
#include "paymentconditions_fixture.h"

#include "accounts/AccountArchive.h"
#include "archive/AccountRecord.h"
#include "archive/CompanyUse.h"
#include "archive/CounterRecord.h"
#include "archive/DeletedMeanwhile.h"
#include "archive/LockSet.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace {

// The other workstation in company AB of 2024: tells 's', deletes the
// condition ZUNDO_CONDITION, tells 'd' and ends with 10 + the outcome.
TEST(PaymentConditionInUseChild, Run)
{
    const char* folder = std::getenv("ZUNDO_CONDITION_FOLDER");
    const char* condition = std::getenv("ZUNDO_CONDITION");
    if (!folder || !condition) GTEST_SKIP() << "started by the payment condition tests only";
    ScriptedMessages quiet;
    DataFolder = QString::fromLocal8Bit(folder);
    CompanyCode = QStringLiteral("AB");
    SetWorkingYear(QStringLiteral("2024"));
    SetArchiveErrorBeep([] {});
    testsupport::TellParent('s');
    const PaymentConditionDelete outcome = DeletePaymentCondition(QString::fromUtf8(condition));
    testsupport::TellParent('d');
    _exit(10 + int(outcome));
}

class PaymentConditionInUseTest : public PaymentConditionsTest {
protected:
    void SetUp() override
    {
        PaymentConditionsTest::SetUp();
        if (HasFatalFailure()) return;
        EnterCompany(folder, "15/03/2024");
        CreateArchives();
        Put("0002", Condition("Ricevuta bancaria 30 gg", "rb", 1, 1, 0));
        Put("0003", Condition("Bonifico 90 gg", "rd", 1, 3, 0));
        Put("0004", Condition("Contanti", "", 0, 0, 0));
        Account("00060", "ROSSI MARIO SRL", "c", "Ricevuta bancaria 30 gg");
        CounterRecord accounts;
        accounts.Value = 100;
        ASSERT_EQ(WriteRecord("pr", "conto", accounts), VmxStat::Ok);
        // Another company's previous year names the second condition.
        const QString other = ArchiveFileNameFor(QStringLiteral("pc"), QStringLiteral("2023"), QStringLiteral("ZZ"));
        ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec(QStringLiteral("pc")), other), VmxStat::Ok);
        VmxHandle h = 0;
        ASSERT_EQ(VmxOpen(EngineName(other), 0, 3, h, ArchivePassword), VmxStat::Ok);
        AccountRecord verdi;
        verdi.AccountName = "VERDI FORNITURE";
        verdi.AccountKind = "f";
        verdi.PaymentCondition = "Bonifico 90 gg";
        ASSERT_EQ(VmxPut(h, "00070", verdi, VmxMode::Store), VmxStat::Ok);
        VmxClose(h);
        OpenArchive(HandlePc, "pc", 1);
        OpenArchive(HandlePr, "pr", 1);
        ArchiveStatus = 0;
    }

    static void Account(const char* code, const char* name, const char* kind, const char* condition)
    {
        AccountRecord r;
        r.AccountName = name;
        r.AccountKind = kind;
        r.PaymentCondition = condition;
        ASSERT_EQ(WriteRecord("pc", code, r), VmxStat::Ok);
    }

    // The other workstation deletes `condition`: its exit code.
    int DeleteOnTheOther(const char* condition)
    {
        auto other = Start(condition);
        EXPECT_TRUE(other.started());
        return testsupport::ExitCode(other.Wait());
    }
    testsupport::Workstation Start(const char* condition)
    {
        return testsupport::Workstation::Spawn("PaymentConditionInUseChild.Run",
                                               {"ZUNDO_CONDITION_FOLDER=" + folder,
                                                std::string("ZUNDO_CONDITION=") + condition});
    }
};

TEST_F(PaymentConditionInUseTest, AConditionAnAccountNamesIsNotDeleted)
{
    struct Case {
        const char* condition;
        PaymentConditionDelete outcome;
        const char* refusal;
    };
    const Case cases[] = {
        {"Ricevuta bancaria 30 gg", PaymentConditionDelete::InUse,
         "La condizione di pagamento «Ricevuta bancaria 30 gg» è usata dal cliente «ROSSI MARIO SRL»: non può essere "
         "cancellata."},
        {"Bonifico 90 gg", PaymentConditionDelete::InUse,
         "La condizione di pagamento «Bonifico 90 gg» è usata dal fornitore «VERDI FORNITURE» (azienda ZZ, anno "
         "2023): non può essere cancellata."},
        {"Contanti", PaymentConditionDelete::Deleted, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        QString refusal;
        EXPECT_EQ(DeletePaymentCondition(QString::fromUtf8(c.condition), &refusal), c.outcome);
        EXPECT_EQ(refusal, QString::fromUtf8(c.refusal));
    }
    EXPECT_EQ(Stored().size(), 3u);
    // The same on another workstation.
    EXPECT_EQ(DeleteOnTheOther("Ricevuta bancaria 30 gg"), 10 + int(PaymentConditionDelete::InUse));
    EXPECT_EQ(Stored().size(), 3u);
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_EQ(archiveBeeps, 0);
}

// A company and year held alone by another workstation's index rebuild is
// not entered by the walk: the deletion is refused naming it and the
// rebuild, nothing deleted; once it is over, the deletion goes through.
TEST_F(PaymentConditionInUseTest, ACompanyHeldAloneElsewhereIsNotEnteredAndIsNamed)
{
    const std::string release = folder + "release-rebuild";
    auto other = testsupport::Workstation::Fork([release] {
        CompanyUseAlone alone({{QStringLiteral("ZZ"), QStringLiteral("2023")}}, AloneStep::IndexRebuild);
        if (!alone.granted()) return 3;
        testsupport::TellParent('h');
        return testsupport::WaitForFile(release, std::chrono::seconds(60)) ? 0 : 4;
    });
    ASSERT_TRUE(other.WaitForMark('h'));
    QString refusal;
    EXPECT_EQ(DeletePaymentCondition(QStringLiteral("Contanti"), &refusal), PaymentConditionDelete::InUse);
    EXPECT_EQ(refusal, "La condizione di pagamento «Contanti» non è stata cancellata: l'azienda ZZ, anno 2023, è in "
                       "uso esclusivo su un'altra postazione (ricostruzione indici): riprovare al suo termine.");
    EXPECT_EQ(Stored().size(), 4u);
    std::ofstream(release).put('x');
    EXPECT_EQ(testsupport::ExitCode(other.Wait()), 0);
    EXPECT_EQ(DeletePaymentCondition(QStringLiteral("Contanti"), &refusal), PaymentConditionDelete::Deleted);
    EXPECT_EQ(Stored().size(), 3u);
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(PaymentConditionInUseTest, ADeletionWaitsForACardNamingTheConditionAndThenRefuses)
{
    // A customer card naming "Contanti" is being stored here: its lock held.
    auto held = std::make_unique<testsupport::KeyHeldHere>("cpag", PaymentConditionLockKey(QStringLiteral("Contanti")));
    ASSERT_EQ(held->status(), 0);
    auto other = Start("Contanti");
    ASSERT_TRUE(other.started());
    ASSERT_TRUE(other.WaitForMark('s'));
    EXPECT_FALSE(other.WaitForMark('d', std::chrono::milliseconds(1000)))
        << "the condition was deleted while a card naming it was being stored";
    AccountRecord card;
    card.AccountName = "GIALLI SNC";
    card.PaymentCondition = "Contanti";
    ASSERT_EQ(RegisterNewAccount(card, QStringLiteral("c")), AccountSaveResult::Saved);
    held.reset();
    EXPECT_EQ(testsupport::ExitCode(other.Wait()), 10 + int(PaymentConditionDelete::InUse));
    EXPECT_EQ(Stored().size(), 4u);
}

// A card naming a condition deleted meanwhile is not stored.
TEST_F(PaymentConditionInUseTest, ACardNamingADeletedConditionIsNotStored)
{
    ASSERT_EQ(DeletePaymentCondition(QStringLiteral("Contanti")), PaymentConditionDelete::Deleted);
    AccountRecord card;
    card.AccountName = "GIALLI SNC";
    card.PaymentCondition = "Contanti";
    EXPECT_EQ(RegisterNewAccount(card, QStringLiteral("c")), AccountSaveResult::ConditionDeleted);
    EXPECT_EQ(PaymentConditionDeletedMessage(QStringLiteral("Contanti"), QString(), std::string()),
              "La condizione di pagamento «Contanti» è stata cancellata su un'altra postazione");
}

}  // namespace
