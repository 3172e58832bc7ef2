// Workstations in a company: an operation on a company's files takes them
// alone only while no other workstation is in them, and keeps the others out
// while it runs; a killed workstation lets go at once.
#include "archive/CompanyUse.h"

#include "archive/Archives.h"

#include "common/RunState.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

class CompanyUseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DataFolder = QString::fromStdString(testsupport::FreshFolder("company-use"));
    }
    void TearDown() override
    {
        LeaveCompany();
        LeaveInstallation();
    }

    // A workstation in `code`, `year` until it is killed.
    static testsupport::Workstation InCompany(const QString& code, const QString& year)
    {
        return testsupport::Workstation::Fork([code, year] {
            if (!EnterInstallation().isEmpty() || !EnterCompany(code, year).isEmpty()) return 3;
            testsupport::TellParent('s');
            for (;;) std::this_thread::sleep_for(50ms);  // until killed
        });
    }
};

TEST_F(CompanyUseTest, AnotherWorkstationInTheCompanyRefusesTheOperationsThatTouchIt)
{
    auto other = InCompany("AB", "2024");
    ASSERT_TRUE(other.WaitForMark('s'));

    struct Case {
        std::vector<CompanyUseScope> scopes;
        bool granted;
    };
    const Case cases[] = {
        {{{"AB", "2024"}}, false},
        {{{"ab", "2024"}}, false},  // the code as typed
        {{{"AB", ""}}, false},      // every year of the company
        {{{"CD", "2024"}, {"AB", ""}}, false},
        {{{"AB", "2025"}}, true},
        {{{"CD", ""}}, true},
    };
    for (const Case& c : cases) {
        CompanyUseAlone alone(c.scopes);
        EXPECT_EQ(alone.granted(), c.granted) << c.scopes.back().code.toStdString() << c.scopes.back().year.toStdString();
        if (!c.granted)
            EXPECT_EQ(alone.refusal(),
                      QStringLiteral("L'azienda AB%1 è in uso su altre postazioni: deve essere chiusa su tutte "
                                     "le altre postazioni prima di effettuare l'operazione richiesta.")
                          .arg(c.scopes.back().year.isEmpty() ? QString() : QStringLiteral(", anno 2024,")));
    }
    {
        CompanyUseAlone whole = CompanyUseAlone::WholeInstallation();
        EXPECT_FALSE(whole.granted());
        EXPECT_TRUE(whole.refusal().startsWith(QStringLiteral("Il programma è in uso su altre postazioni")));
    }

    // Killed, the workstation keeps nothing.
    other.KillAfter(0ms);
    EXPECT_TRUE(CompanyUseAlone({{"AB", ""}}).granted());
    EXPECT_TRUE(CompanyUseAlone::WholeInstallation().granted());
}

// The refusals name the company as the operator knows it: its name in the
// company registry with its code; the code alone where the registry has no
// name for it (the first test: no registry at all).
TEST_F(CompanyUseTest, TheRefusalsNameTheCompanyByItsNameWithItsCode)
{
    const QString registry = ArchiveFileName(ArchiveScope::Installation, QStringLiteral("dataz"));
    ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec(QStringLiteral("dataz")), registry), VmxStat::Ok);
    {
        VmxHandle h = 0;
        ASSERT_EQ(VmxOpen(EngineName(registry), 0, 3, h, ArchivePassword), VmxStat::Ok);
        CompanyRecord named;
        named.Name = "Azienda di prova";
        named.InUse = named.EverUsed = 1;
        CompanyRecord freed;  // a code given out once, its company deleted
        freed.EverUsed = 1;
        EXPECT_EQ(VmxPut(h, "AB", named, VmxMode::Store), VmxStat::Ok);
        EXPECT_EQ(VmxPut(h, "CD", freed, VmxMode::Store), VmxStat::Ok);
        VmxClose(h);
    }
    EXPECT_EQ(CompanyNameWithCode("AB"), QStringLiteral("«Azienda di prova» (AB)"));
    EXPECT_EQ(CompanyNameWithCode("ab"), QStringLiteral("«Azienda di prova» (AB)"));
    EXPECT_EQ(CompanyNameWithCode("CD"), QStringLiteral("CD"));
    EXPECT_EQ(CompanyNameWithCode("EF"), QStringLiteral("EF"));

    // Another workstation in the company: the operation is refused.
    auto other = InCompany("AB", "2024");
    ASSERT_TRUE(other.WaitForMark('s'));
    EXPECT_EQ(CompanyUseAlone({{"AB", "2024"}}).refusal(),
              QStringLiteral("L'azienda «Azienda di prova» (AB), anno 2024, è in uso su altre postazioni: deve essere "
                             "chiusa su tutte le altre postazioni prima di effettuare l'operazione richiesta."));
    EXPECT_EQ(CompanyUseAlone({{"ab", ""}}).refusal(),
              QStringLiteral("L'azienda «Azienda di prova» (AB) è in uso su altre postazioni: deve essere chiusa su "
                             "tutte le altre postazioni prima di effettuare l'operazione richiesta."));
    other.KillAfter(0ms);

    // An operation runs here: the other workstation may not enter.
    CompanyUseAlone alone({{"AB", "2024"}});
    ASSERT_TRUE(alone.granted()) << alone.refusal().toStdString();
    auto entering = testsupport::Workstation::Fork([] {
        return EnterCompany("AB", "2024") ==
                       QStringLiteral("Su un'altra postazione è in corso un'operazione sugli archivi dell'azienda "
                                      "«Azienda di prova» (AB), anno 2024 che ne richiede l'uso esclusivo: "
                                      "riprovare al suo termine.")
                   ? 0
                   : 1;
    });
    EXPECT_EQ(testsupport::ExitCode(entering.Wait(30s)), 0);
}

TEST_F(CompanyUseTest, NoWorkstationEntersWhileTheOperationRunsAndItsOwnPresenceStays)
{
    ASSERT_EQ(EnterInstallation(), QString());
    ASSERT_EQ(EnterCompany("AB", "2024"), QString());

    auto tryEnter = [](const QString& code, const QString& year) {
        auto child = testsupport::Workstation::Fork([code, year] {
            const QString refusal = EnterCompany(code, year);
            if (refusal.isEmpty()) return 0;
            return refusal.startsWith(QStringLiteral("Su un'altra postazione è in corso un'operazione sugli "
                                                     "archivi dell'azienda ")) ? 1 : 2;
        });
        return testsupport::ExitCode(child.Wait(30s));
    };
    {
        // This workstation's own presence does not stand in its way.
        CompanyUseAlone alone({{"AB", ""}});
        ASSERT_TRUE(alone.granted()) << alone.refusal().toStdString();
        EXPECT_EQ(tryEnter("AB", "2024"), 1);
        EXPECT_EQ(tryEnter("AB", "2023"), 1);
        EXPECT_EQ(tryEnter("CD", "2024"), 0);
        // One operation at a time on this workstation.
        EXPECT_FALSE(CompanyUseAlone({{"CD", ""}}).granted());
    }
    // Given back: the others enter, and this workstation is still in the
    // company, so the others' operations on it are refused.
    EXPECT_EQ(tryEnter("AB", "2023"), 0);
    auto operation = testsupport::Workstation::Fork([] {
        CompanyUseAlone alone({{"AB", "2024"}});
        return alone.granted() ? 0 : 1;
    });
    EXPECT_EQ(testsupport::ExitCode(operation.Wait(30s)), 1);

    // Two operations started at once on two workstations: one of them (at
    // least) is told why, none waits.
    // Each asks once both are in the company (the other's mark seen); one
    // granted keeps it until the other has asked.
    LeaveCompany();
    const std::string entered = (DataFolder + QStringLiteral("entered")).toStdString();
    const std::string asked = (DataFolder + QStringLiteral("asked")).toStdString();
    auto first = testsupport::Workstation::Fork([&] {
        if (!EnterCompany("AB", "2024").isEmpty()) return 5;
        testsupport::TellParent('s');
        if (!testsupport::WaitForFile(entered)) return 6;
        CompanyUseAlone alone({{"AB", "2024"}});
        if (alone.granted()) return testsupport::WaitForFile(asked) ? 0 : 7;
        return alone.refusal().contains(QStringLiteral("AB")) ? 1 : 2;
    });
    ASSERT_TRUE(first.WaitForMark('s'));
    ASSERT_EQ(EnterCompany("AB", "2024"), QString());
    ASSERT_TRUE(QFile(QString::fromStdString(entered)).open(QIODevice::WriteOnly));
    CompanyUseAlone mine({{"AB", "2024"}});
    ASSERT_TRUE(QFile(QString::fromStdString(asked)).open(QIODevice::WriteOnly));
    const int theirs = testsupport::ExitCode(first.Wait(30s));
    EXPECT_TRUE(theirs == 0 || theirs == 1) << theirs;
    EXPECT_NE(theirs, 2);
    EXPECT_FALSE(mine.granted() && theirs == 0);
}

TEST_F(CompanyUseTest, ALockFileThatIsNoPlainFileIsRefusedNamingIt)
{
    const QString target = DataFolder + QStringLiteral("altro");
    ASSERT_TRUE(QFile(target).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile::link(target, CompanyUseFileName()));
    const QString refusal = EnterCompany("AB", "2024");
    EXPECT_TRUE(refusal.contains(CompanyUseFileName())) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("non è un file normale")));
    EXPECT_FALSE(CompanyUseAlone({{"AB", "2024"}}).granted());
    EXPECT_EQ(EnteredCompanyCode(), QString());
}

// "postazioni.lck" left by another user as a second name of a file outside
// the data folder (a hard link): refused by its name, and the file it is
// a name of gets no entry.
TEST_F(CompanyUseTest, ALockFileWithASecondNameIsRefusedAndTheOtherFileUntouched)
{
    const QString outside = QString::fromStdString(testsupport::FreshFolder("company-use-outside")) + "altro.txt";
    {
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write("di un altro"), 11);
    }
    ASSERT_EQ(::link(QFile::encodeName(outside).constData(), QFile::encodeName(CompanyUseFileName()).constData()), 0);
    const QString refusal = EnterCompany("AB", "2024");
    EXPECT_TRUE(refusal.contains(CompanyUseFileName())) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("è un secondo nome (un collegamento fisico) di un altro file")))
        << refusal.toStdString();
    EXPECT_FALSE(CompanyUseAlone({{"AB", "2024"}}).granted());
    EXPECT_EQ(EnteredCompanyCode(), QString());
    QFile f(outside);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "di un altro");
}

TEST_F(CompanyUseTest, ANameThatIsNoCompanyOrYearIsRefused)
{
    for (const auto& [code, year] : std::vector<std::pair<QString, QString>>{
             {"A", "2024"}, {"ABC", "2024"}, {"AB", "24"}, {"AB", "1899"}, {"AB", "abcd"}}) {
        EXPECT_FALSE(EnterCompany(code, year).isEmpty()) << code.toStdString() << year.toStdString();
        EXPECT_FALSE(CompanyUseAlone({{code, year}}).granted());
    }
}

}  // namespace
