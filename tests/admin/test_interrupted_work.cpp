// What the next entry into a year says and does after a kill in the
// protocol renumbering: the marker the renumbering leaves, the purchase
// register as a killed group leaves it (rolled back) or as a commit left it,
// told in one line; a marker that holds anything else names no file.
#include "maintenance_fixture.h"

#include "archive/InterruptedWork.h"
#include "archive/PurchaseVatRecord.h"

#include <csignal>
#include <thread>

#include <sys/wait.h>

using namespace maint;

namespace {

// Every test starts from company AB, year 2017, with five purchase rows. A forked child marks and
// shifts them and is killed; the parent then reads the archive with its own handle and settles
// what was left.
class InterruptedWorkTest : public MaintenanceTest {
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        for (int p = 1; p <= 5; ++p) {
            PurchaseVatRecord row;
            // The protocol is the last five digits of the key, so p = 3 gives key 00000003 and
            // protocol 00003.
            row.Protocol = EightDigitKey(p).right(5).toStdString();
            ASSERT_EQ(PutRecord(YearFile("AB", "2017", "ia"), EightDigitKey(p).toStdString(), row), 0);
        }
    }

    // Shifts every protocol by one in one group, as the renumbering does;
    // `killInside` kills the process before the commit.
    static void ShiftProtocols(bool killInside)
    {
        VmxHandle h = 0;
        if (VmxOpen(EngineName(ArchiveFileName(QStringLiteral("ia"))), 0, 3, h, ArchivePassword) != VmxStat::Ok) return;
        VmxBeginGroup({h});
        // Runs from the highest row down: row 5 moves to 00006 before row 4 takes 00005, so no two
        // rows hold the same protocol at any step.
        for (int p = 5; p >= 1; --p) {
            std::string key = EightDigitKey(p).toStdString(), key2, primary;
            PurchaseVatRecord row;
            if (VmxGet(h, 0, VmxOp::Find, key, key2, primary, row) != VmxStat::Ok) continue;
            // The key stays as it was and the protocol alone moves, so reading in key order
            // afterwards gives 00002 to 00006.
            row.Protocol = EightDigitKey(p + 1).right(5).toStdString();
            VmxPut(h, primary, row, VmxMode::Replace);
        }
        // SIGKILL cannot be caught, so no destructor or exit handler runs and the group is left
        // open with its five replacements uncommitted.
        if (killInside) ::kill(::getpid(), SIGKILL);
        VmxCommitGroup();
        VmxClose(h);
    }

    // Reads the protocols in the order of index 0 through a handle opened for this call, so the
    // result comes from the archive and not from a position left by an earlier read.
    std::vector<std::string> Protocols() const
    {
        std::vector<std::string> out;
        VmxHandle h = 0;
        // EXPECT rather than ASSERT, because a fatal gtest assertion cannot be used in a function
        // that returns a value.
        EXPECT_EQ(VmxOpen(EngineName(YearFile("AB", "2017", "ia")), 0, 3, h, ArchivePassword), 0);
        VmxBOF(h, 0);
        std::string key, key2, primary;
        PurchaseVatRecord row;
        while (VmxGet(h, 0, VmxOp::Next, key, key2, primary, row) == VmxStat::Ok) out.push_back(row.Protocol);
        VmxClose(h);
        return out;
    }
};

TEST_F(InterruptedWorkTest, RenumberingCutByAKillIsToldInOneLine)
{
    const std::vector<std::string> before = {"00001", "00002", "00003", "00004", "00005"};
    const std::vector<std::string> shifted = {"00002", "00003", "00004", "00005", "00006"};
    const QString found = "Trovata una rinumerazione dei protocolli acquisti interrotta dell'azienda "
                          "«Azienda di prova» (AB), anno 2017: ";
    // Shared by the first two cases: a kill before the group and a kill inside it both leave the
    // old protocols, so the user is told the same thing.
    const QString nothingChanged =
        found + "non era stato cambiato nessun protocollo e i protocolli sono come prima; la rinumerazione va ripetuta.";
    struct Case {
        const char* name;
        bool shift;       // the group ran
        bool killInside;  // killed before its commit
        std::vector<std::string> protocols;
        QString told;
    };
    const Case cases[] = {
        {"killed before its group", false, false, before, nothingChanged},
        {"killed inside its group", true, true, before, nothingChanged},
        {"killed after its commit", true, false, shifted, found + "la rinumerazione era già stata completata."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Protocols(), before);
        auto child = testsupport::Workstation::Fork([&] {
            // A marking that fails makes the child return 1 instead of dying by signal, which the
            // status check below catches.
            if (!MarkRenumberingStarted().isEmpty()) return 1;
            // With killInside the child dies in this call; otherwise the group is committed, or
            // was never begun, and the kill on the next line ends it.
            if (c.shift) ShiftProtocols(c.killInside);
            ::kill(::getpid(), SIGKILL);
            return 0;
        });
        ASSERT_TRUE(child.started());
        const int status = child.Wait();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        // The marker has to outlive the killed process, since the settling below starts from it.
        ASSERT_TRUE(QFileInfo::exists(RenumberingMarkerPath("2017", "AB")));

        const QString told = SettleInterruptedWork("AB", "2017");
        EXPECT_EQ(told, c.told);
        EXPECT_FALSE(told.contains('\n'));
        EXPECT_EQ(Protocols(), c.protocols);
        EXPECT_FALSE(QFileInfo::exists(RenumberingMarkerPath("2017", "AB")));
        // The first call removed the marker, so a second entry into the year has nothing to tell.
        EXPECT_EQ(SettleInterruptedWork("AB", "2017"), QString());
        // Back to where the next case starts.
        if (c.protocols != before) {
            // Only the committed case gets here: its rows hold 00002 to 00006 and are written back
            // as 00001 to 00005 under the same keys.
            for (int p = 1; p <= 5; ++p) {
                PurchaseVatRecord row;
                row.Protocol = EightDigitKey(p).right(5).toStdString();
                ASSERT_EQ(PutRecord(YearFile("AB", "2017", "ia"), EightDigitKey(p).toStdString(), row), 0);
            }
        }
    }
}

TEST_F(InterruptedWorkTest, MarkerIsReadAsACountAndNamesNoFile)
{
    // A marker written by anyone: a name in it is not followed, nothing but
    // the marker is removed.
    const QString outside = folder + "fuori.txt";
    {
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // Two paths, digits followed by a letter, an empty marker and a hundred digits, too many for
    // any built-in integer. None gives a usable count.
    for (const QByteArray& text : {QByteArray("../fuori.txt\n"), (folder + "fuori.txt").toUtf8(), QByteArray("12x"),
                                   QByteArray(""), QByteArray(100, '7')}) {
        SCOPED_TRACE(text.toStdString());
        {
            QFile f(RenumberingMarkerPath("2017", "AB"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(text);
        }
        const QString told = SettleInterruptedWork("AB", "2017");
        EXPECT_TRUE(told.startsWith("Trovata una rinumerazione dei protocolli acquisti interrotta")) << told.toStdString();
        // Without a count the two outcomes cannot be told apart, so the message names both and
        // asks for a check.
        EXPECT_TRUE(told.endsWith("la rinumerazione è stata eseguita per intero o per niente; controllare i protocolli."))
            << told.toStdString();
        EXPECT_FALSE(QFileInfo::exists(RenumberingMarkerPath("2017", "AB")));
        EXPECT_TRUE(QFileInfo::exists(outside));
    }
}

// Settling covers the temporary copies of the entered company and year; a copy of 2016 must
// survive an entry into 2017.
TEST_F(InterruptedWorkTest, CompactionLeftoversOfOtherYearsAreLeftAlone)
{
    const QString own = CompactionTempNameFor("xx", "2017", "AB");
    const QString otherYear = CompactionTempNameFor("xx", "2016", "AB");
    for (const QString& base : {own, otherYear}) {
        QFile f(base + ".ISF");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(SettleInterruptedWork("AB", "2017"),
              "Trovata una compattazione interrotta dell'archivio documenti dell'azienda «Azienda di prova» (AB), "
              "anno 2017: l'archivio è integro, la copia temporanea è stata rimossa.");
    EXPECT_FALSE(QFileInfo::exists(own + ".ISF"));
    EXPECT_TRUE(QFileInfo::exists(otherYear + ".ISF"));
    // Of several archives, in one line too.
    for (const char* s : {"pc", "ma"}) ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec(s), CompactionTempNameFor(s, "2017", "AB")), 0);
    // Two leftovers share one message, with the archives named in a list and the wording in the
    // plural.
    EXPECT_EQ(SettleInterruptedWork("AB", "2017"),
              "Trovata una compattazione interrotta degli archivi piano conti e magazzino dell'azienda «Azienda di "
              "prova» (AB), anno 2017: gli archivi sono integri, le copie temporanee sono state rimosse.");
    EXPECT_EQ(SettleInterruptedWork("AB", "2017"), "");
}

}  // namespace
