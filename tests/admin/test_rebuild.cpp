// VALL2: the result lines of the sequence, the retry, the error count that
// decides message, log and whether the window stays; the engine's rebuild
// on real and damaged archives, those kept open during the work included.
#include "maintenance_fixture.h"

#include "engine_count_followed.h"
#include "event_loop_gaps.h"

#include "admin/Backup.h"
#include "admin/Compaction.h"
#include "admin/IndexRebuildWindow.h"
#include "archive/ArchiveReads.h"
#include "event_loop_gaps.h"

#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <deque>
#include <fstream>
#include <set>

#include <sqlite3.h>

#include <sys/stat.h>

using namespace maint;

namespace {

// Tools that answer from a script per archive suffix; unscripted archives
// are rebuilt completely.
class ScriptedTools {
public:
    ScriptedTools()
    {
        IndexRebuildTools tools;
        tools.makeMap = [this](const QString& file) {
            maps << Suffix(file);
            return 0;
        };
        tools.rebuild = [this](const QString& file, QString& text) {
            rebuilds << Suffix(file);
            auto& queue = answers[Suffix(file)];
            if (queue.empty()) {
                text = kRebuildCompleteText;
                return 0;
            }
            auto [status, result] = queue.front();
            queue.pop_front();
            text = result;
            return status;
        };
        SetIndexRebuildTools(tools);
    }
    ~ScriptedTools() { SetIndexRebuildTools({}); }

    // The suffix of a data file name ("pc" of ".../2017ABpc.isd").
    static QString Suffix(const QString& file)
    {
        QString name = QFileInfo(file).fileName();
        name.chop(4);
        if (name.startsWith("2017AB")) name = name.mid(6);
        return name;
    }

    std::map<QString, std::deque<std::pair<int, QString>>> answers;
    QStringList maps, rebuilds;
};

ino_t InodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

class RebuildTest : public MaintenanceTest {
protected:
    QStringList ListLines(VALL2* w) const
    {
        QStringList lines;
        auto* list = w->findChild<QListWidget*>("List1");
        for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
        return lines;
    }
    QString Data(const char* suffix) const { return folder + "2017AB" + suffix + ".isd"; }
};

TEST_F(RebuildTest, EveryArchiveRebuiltListsNineteenLinesInOrderAndCloses)
{
    ASSERT_EQ(OsName, "Linux");
    ScriptedTools tools;
    ASSERT_EQ(VmxKill(EngineName(YearFile("AB", "2017", "cx"))), 0);
    std::map<std::string, ino_t> before;
    for (const char* s : {"pc", "xx", "ma"}) before[s] = InodeOf(YearFile("AB", "2017", s) + ".ISD");
    auto* w = Keep(new VALL2);
    w->show();
    QTest::mouseClick(w->findChild<QPushButton*>("command1"), Qt::LeftButton);

    // Fourteen archives of the company and year, then five of the
    // installation, each rebuilt once and listed in that order.
    const QStringList order = {"ct", "pc", "iv", "ia", "ic", "tt",    "si", "sd",   "sf",   "ma",
                               "mm", "xx", "cc", "cx", "param", "gg", "cpag", "civa", "dataz"};
    EXPECT_EQ(tools.rebuilds, order);
    QStringList expected;
    for (int i = 0; i < order.size(); ++i)
        expected << "OK archivio " + (i < 14 ? folder + "2017AB" : folder) + order.at(i) + ".isd";
    EXPECT_EQ(ListLines(w), expected);
    EXPECT_FALSE(tools.maps.contains("ct"));
    EXPECT_FALSE(tools.maps.contains("dataz"));
    EXPECT_EQ(tools.maps.size(), 17);
    EXPECT_EQ(messages.Texts(), QStringList{"La ricostruzione degli indici è stata effettuata"});
    EXPECT_EQ(messages.Last().style, 64);
    EXPECT_EQ(messages.Last().title, "");
    EXPECT_EQ(LogEntriesContaining("Effettuata ricostruzione indici \r\n"), 1);
    EXPECT_FALSE(w->isVisible());
    ExpectStandingArchivesOpen();
    // The missing `cx` was created first; the compaction ran with archives of
    // this company and year.
    EXPECT_TRUE(QFileInfo::exists(YearFile("AB", "2017", "cx") + ".ISD"));
    // (each data file is its copy, put in place: nothing of the copy is
    // left beside it).
    for (const char* s : {"pc", "xx", "ma"}) {
        EXPECT_NE(InodeOf(YearFile("AB", "2017", s) + ".ISD"), before[s]) << s;
        EXPECT_FALSE(QFileInfo::exists(CompactionTempName(s) + ".ISD")) << s;
        EXPECT_FALSE(QFileInfo::exists(CompactionTempName(s) + ".ISF")) << s;
    }
    delete w;
}

TEST_F(RebuildTest, StatusesAndResultTextsDecideLinesAndCount)
{
    const QString pc = Data("pc");
    struct Case {
        std::vector<std::pair<int, QString>> answers;
        QString line;  // the line of `pc`; "" = none
        int errors;
        int pcMaps;
    };
    const std::vector<Case> cases = {
        {{{4, "x"}, {0, "-EOF-,"}}, "OK archivio " + pc, 0, 2},
        {{{1, ""}, {0, "-EOF-,"}}, "OK archivio " + pc, 0, 2},
        {{{0, "BAD"}}, "ERRORE su archivio " + pc + " BAD", 1, 1},
        {{{7, "BAD"}}, "ERRORE su archivio " + pc + " BAD", 2, 1},
        {{{7, "-EOF-,"}}, "ERRORE  7  su archivio " + pc, 1, 1},
        {{{-3, "-EOF-,"}}, "ERRORE -3  su archivio " + pc, 1, 1},
        {{{11, "-EOF-,"}}, "", 0, 1},
        {{{4, "x"}, {4, "-EOF-,"}}, "ERRORE  4  su archivio " + pc, 1, 2},
    };
    for (const Case& c : cases) {
        ScriptedTools tools;
        for (const auto& a : c.answers) tools.answers["pc"].push_back(a);
        const RebuildOutcome out = RebuildIndexes();
        EXPECT_EQ(out.errors, c.errors) << c.line.toStdString();
        EXPECT_EQ(tools.maps.count("pc"), c.pcMaps) << c.line.toStdString();
        if (c.line.isEmpty()) {
            EXPECT_EQ(out.lines.size(), 18);
            EXPECT_FALSE(out.lines.join("\n").contains("pc.isd"));
        } else {
            ASSERT_EQ(out.lines.size(), 19);
            EXPECT_EQ(out.lines.at(1), c.line);
        }
    }
    // `ct` and `dataz` get a map only for the second attempt.
    ScriptedTools tools;
    tools.answers["ct"].push_back({1, ""});
    tools.answers["dataz"].push_back({4, ""});
    const RebuildOutcome out = RebuildIndexes();
    EXPECT_EQ(out.errors, 0);
    EXPECT_EQ(tools.maps.count("ct"), 1);
    EXPECT_EQ(tools.maps.count("dataz"), 1);
    EXPECT_EQ(tools.rebuilds.count("ct"), 2);
}

TEST_F(RebuildTest, ErrorsKeepTheWindowOpenUntilARunWithout)
{
    ScriptedTools tools;
    tools.answers["iv"].push_back({0, "archivio danneggiato"});
    auto* w = Keep(new VALL2);
    w->show();
    w->RunRebuild();
    EXPECT_TRUE(ListLines(w).contains("ERRORE su archivio " + Data("iv") + " archivio danneggiato"));
    EXPECT_EQ(messages.Texts(), QStringList{"Ci sono errori negli archivi. Rilanciare di nuovo la ricostruzione "
                                            "degli indici e verificare se il problema si risolve."});
    EXPECT_EQ(messages.Last().title, "Attenzione");
    EXPECT_EQ(messages.Last().style, 64);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(LogEntriesContaining("Effettuata ricostruzione indici (errori)"), 1);
    EXPECT_TRUE(w->isVisible());
    ExpectStandingArchivesOpen();

    messages.Clear();
    w->RunRebuild();  // "OK" again: the list starts over
    EXPECT_EQ(ListLines(w).size(), 19);
    EXPECT_EQ(messages.Texts(), QStringList{"La ricostruzione degli indici è stata effettuata"});
    EXPECT_FALSE(w->isVisible());
    delete w;
}

// A compaction that cannot put its copy in place (another workstation has
// the archive open) leaves the rebuild unfinished: said so in the window and
// in the log, never "effettuata"; the window stays for a run once the other
// has let go.
TEST_F(RebuildTest, ACopyThatCouldNotBePutInPlaceEndsTheRebuildAsFailed)
{
    ScriptedTools tools;
    const std::string release = (folder + "release-xx").toStdString();
    const std::string xx = EngineName(YearFile("AB", "2017", "xx"));
    // The child keeps none of this process's archives open.
    CloseStandingArchives(kBackupArchivePositions);
    auto other = testsupport::Workstation::Fork([&] {
        VmxHandle h = 0;
        if (VmxOpen(xx, 0, 3, h, ArchivePassword) != VmxStat::Ok) return 2;
        testsupport::TellParent('o');
        testsupport::WaitForFile(release, std::chrono::seconds(60));
        VmxClose(h);
        return 0;
    });
    OpenStandingArchives(kBackupArchivePositions);
    ASSERT_TRUE(other.WaitForMark('o'));
    auto* w = Keep(new VALL2);
    w->show();
    w->RunRebuild();
    const QStringList told = messages.Texts();
    ASSERT_EQ(told.size(), 2) << told.join(" | ").toStdString();
    EXPECT_TRUE(told.at(0).contains("non è stato sostituito dalla copia compattata")) << told.at(0).toStdString();
    EXPECT_EQ(told.at(1), RebuildNotCompletedMessage());
    EXPECT_EQ(LogEntriesContaining("Effettuata ricostruzione indici"), 0);
    EXPECT_EQ(LogEntriesContaining("Ricostruzione indici non completata (archivi non compattati: 1)"), 1);
    EXPECT_TRUE(w->isVisible());
    ExpectStandingArchivesOpen();

    std::ofstream(release).put('x');
    EXPECT_EQ(testsupport::ExitCode(other.Wait()), 0);
    messages.Clear();
    w->RunRebuild();
    EXPECT_EQ(messages.Texts(), QStringList{"La ricostruzione degli indici è stata effettuata"});
    EXPECT_EQ(LogEntriesContaining("Effettuata ricostruzione indici \r\n"), 1);
    EXPECT_FALSE(w->isVisible());
    delete w;
}

TEST_F(RebuildTest, WindowStaysAliveWhileItCompactsADocumentsArchive)
{
    // Some thousands of documents: their compaction (the copy, then the
    // engine's copy and check of the replacement) takes seconds on its own.
    FillDocuments(4000);
    const Dump before = DumpArchive(YearFile("AB", "2017", "xx"));
    ASSERT_GE(before.size(), 4000u);

    auto* w = Keep(new VALL2);
    w->show();
    auto* list = w->findChild<QListWidget*>("List1");
    auto* bar = w->findChild<QProgressBar*>("ProgressBar1");
    ASSERT_TRUE(list && bar);

    // The window's thread turns its event loop: the longest time between two
    // ticks of a timer of that thread (the time the machine kept the thread
    // from a core left out).
    int compactingTicks = 0;
    std::set<int> compactingBar;
    std::set<int> lineCounts;
    std::set<int> rebuildingBar;
    // The documents archive is the twelfth rebuilt: eleven lines while it runs.
    const int documentsStep = int(std::find_if(RebuildSequence().begin(), RebuildSequence().end(),
                                               [](const RebuildStep& s) { return s.suffix == QString("xx"); }) -
                                  RebuildSequence().begin());
    ASSERT_EQ(documentsStep, 11);
    testsupport::EventLoopGaps gaps([&] {
        lineCounts.insert(list->count());
        if (list->count() == documentsStep) rebuildingBar.insert(bar->value());
        if (list->count() == 19) {  // the rebuilds done: the compaction runs
            ++compactingTicks;
            compactingBar.insert(bar->value());
        }
    });
    gaps.Measure([&] { w->RunRebuild(); });

    EXPECT_LT(gaps.LongestMs(), 1000) << "the window did not turn its event loop for " << gaps.LongestMs()
                                      << " ms of the " << gaps.TotalMs() << " ms of the rebuild";
    // The bar moved while the documents were compacted.
    EXPECT_GE(compactingTicks, 2);
    EXPECT_GE(compactingBar.size(), 2u);
    EXPECT_GE(lineCounts.size(), 2u);  // the lines appeared as the rebuilds ended
    // The bar moved inside the rebuild of the documents archive too, not
    // only once it ended.
    EXPECT_GE(rebuildingBar.size(), 3u) << "the bar took " << rebuildingBar.size()
                                        << " values while the documents archive was rebuilt";
    // The results are those of any run: every archive rebuilt, every record kept.
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(messages.Last().text, "La ricostruzione degli indici è stata effettuata");
    EXPECT_EQ(DumpArchive(YearFile("AB", "2017", "xx")), before);
    ExpectStandingArchivesOpen();
}

// The engine's two integrity checks of the documents archive in a run, its
// rebuild's and that of its compacted copy before it takes the archive's
// place, followed in twentieths of their counts (engine_count_followed.h):
// the bar moves at each, whatever the machine's speed.
TEST_F(RebuildTest, BarFollowsTheEnginesChecksOfTheDocumentsArchive)
{
    FillDocuments(4000);
    const Dump before = DumpArchive(YearFile("AB", "2017", "xx"));
    const auto records = static_cast<long long>(before.size());
    ASSERT_GE(records, 4000);
    struct Check {
        const char* what;
        std::function<bool(long long total)> followed;  // the call, by the total it counts
    };
    const Check checks[] = {
        // The rebuild counts the records once for its check, then for its
        // walk and each index: its check is the first of them.
        {"the rebuild's check", [&](long long total) { return total > records && total % records == 0; }},
        // The copy's check counts the records it holds.
        {"the check of the compacted copy", [&](long long total) { return total == records; }},
    };
    for (const Check& check : checks) {
        SCOPED_TRACE(check.what);
        messages.Clear();
        auto* w = Keep(new VALL2);
        w->show();
        auto* bar = w->findChild<QProgressBar*>("ProgressBar1");
        ASSERT_NE(bar, nullptr);
        std::atomic<int> shown{-1};
        testsupport::EventLoopGaps gaps([&] { shown = bar->value(); });
        int barBefore = 0;
        {
            testsupport::EngineCountFollowed follow(check.followed, [&](long long) { return records; }, shown,
                                                    barBefore);
            gaps.Measure([&] { w->RunRebuild(); });
            EXPECT_TRUE(follow.seen) << "the check counted no work";
            EXPECT_EQ(follow.reached, follow.kSteps - 1)
                << "the count reached " << follow.reached << " twentieths one by one (" << follow.skipped
                << " in a jump)";
            EXPECT_EQ(follow.moved, follow.reached)
                << "the bar moved at " << follow.moved << " of the " << follow.reached << " twentieths";
        }
        EXPECT_LT(gaps.LongestMs(), 1000) << "the window did not turn its event loop for " << gaps.LongestMs() << " ms";
        EXPECT_EQ(messages.Last().text, "La ricostruzione degli indici è stata effettuata");
        EXPECT_EQ(DumpArchive(YearFile("AB", "2017", "xx")), before);
        ExpectStandingArchivesOpen();
    }
}

TEST_F(RebuildTest, EngineRebuildsRealArchivesAndFindsADamagedOne)
{
    // The engine answers for real.
    auto* w = Keep(new VALL2);
    w->show();
    w->RunRebuild();
    QStringList lines = ListLines(w);
    ASSERT_EQ(lines.size(), 19);
    for (const QString& l : lines) EXPECT_TRUE(l.startsWith("OK archivio ")) << l.toStdString();
    EXPECT_FALSE(w->isVisible());
    // The compaction kept every record.
    EXPECT_EQ(DumpArchive(YearFile("AB", "2017", "pc")).size(), 12u);
    delete w;

    // A damaged data file of `iv`.
    {
        QFile f(YearFile("AB", "2017", "iv") + ".ISD");
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(0);
        f.write(QByteArray(100, 'Z'));
    }
    messages.Clear();
    w = Keep(new VALL2);
    w->show();
    w->RunRebuild();
    lines = ListLines(w);
    ASSERT_EQ(lines.size(), 19);
    EXPECT_TRUE(lines.at(2).startsWith("ERRORE su archivio " + Data("iv") + " ")) << lines.at(2).toStdString();
    for (int i : {0, 1, 3, 18}) EXPECT_TRUE(lines.at(i).startsWith("OK archivio ")) << lines.at(i).toStdString();
    EXPECT_EQ(messages.Last().title, "Attenzione");
    EXPECT_TRUE(w->isVisible());
    ExpectStandingArchivesOpen();
    delete w;
}

}  // namespace

namespace {

// Stores a wrong value in the column of key `keyNumber` of every record,
// behind the engine's back: a find by that key misses until the index is
// rebuilt from the records.
void DamageKey(const QString& fileName, int keyNumber)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(fileName + ".ISD").constData(), &db), SQLITE_OK);
    const std::string sql = "UPDATE r SET k" + std::to_string(keyNumber) + " = x'00'";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << fileName.toStdString();
    EXPECT_GE(sqlite3_changes(db), 1) << fileName.toStdString();
    sqlite3_close(db);
}

template <class R>
bool Finds(VmxHandle h, int keyNumber, const std::string& value)
{
    std::string key = value, key2, primary;
    R record;
    return VmxGet(h, keyNumber, VmxOp::Find, key, key2, primary, record) == VmxStat::Ok;
}

// The same find on a handle of its own.
template <class R>
bool FindsIn(const QString& fileName, int keyNumber, const std::string& value)
{
    VmxHandle h = 0;
    if (VmxOpen(EngineName(fileName), 0, 3, h, ArchivePassword) != VmxStat::Ok) return false;
    const bool found = Finds<R>(h, keyNumber, value);
    VmxClose(h);
    return found;
}

}  // namespace

TEST_F(RebuildTest, DamagedIndexesOfTheRegistryVatCodesConditionsAndTakingsAreRebuilt)
{
    VatCodeRecord vat;
    vat.Code = "22";
    vat.Rate = 22;
    vat.Description = "Iva 22%";
    ASSERT_EQ(PutRecord(folder + "civa", "01", vat), 0);
    PaymentConditionRecord condition;
    condition.Description = "Bonifico 30 gg d.f.";
    ASSERT_EQ(PutRecord(folder + "cpag", "0001", condition), 0);
    TakingsVatRecord takings;
    takings.RegistrationDateKey = "20170310";
    takings.CounterAccount = "00051";
    takings.RegistrationId = "00000001";
    ASSERT_EQ(PutRecord(YearFile("AB", "2017", "ic"), " 1", takings), 0);

    // The registry and the VAT codes are damaged while the program holds
    // them open.
    DamageKey(folder + "dataz", 1);
    DamageKey(folder + "civa", 1);
    DamageKey(folder + "cpag", 1);
    DamageKey(YearFile("AB", "2017", "ic"), 9);
    ASSERT_FALSE(Finds<CompanyRecord>(HandleDataz, 1, "Azienda di prova"));
    ASSERT_FALSE(Finds<VatCodeRecord>(HandleCiva, 1, "22"));
    ASSERT_FALSE(FindsIn<PaymentConditionRecord>(folder + "cpag", 1, "Bonifico 30 gg d.f."));
    ASSERT_FALSE(FindsIn<TakingsVatRecord>(YearFile("AB", "2017", "ic"), 9, "00051"));

    auto* w = Keep(new VALL2);
    w->show();
    w->RunRebuild();
    const QStringList lines = ListLines(w);
    ASSERT_EQ(lines.size(), 19);
    for (const QString& l : lines) EXPECT_TRUE(l.startsWith("OK archivio ")) << l.toStdString();
    EXPECT_EQ(messages.Texts(), QStringList{"La ricostruzione degli indici è stata effettuata"});
    EXPECT_FALSE(w->isVisible());

    // Found again, the registry and the VAT codes through the handles the
    // program keeps open.
    EXPECT_TRUE(Finds<CompanyRecord>(HandleDataz, 1, "Azienda di prova"));
    EXPECT_TRUE(Finds<VatCodeRecord>(HandleCiva, 1, "22"));
    const ArchiveRead<VatCodeRecord> found = VatCodeByCode(HandleCiva, "22");
    ASSERT_TRUE(found.found());
    EXPECT_EQ(found.record->Description, "Iva 22%");
    EXPECT_TRUE(FindsIn<PaymentConditionRecord>(folder + "cpag", 1, "Bonifico 30 gg d.f."));
    EXPECT_TRUE(FindsIn<TakingsVatRecord>(YearFile("AB", "2017", "ic"), 9, "00051"));
    // Every record kept.
    EXPECT_EQ(DumpArchive(folder + "dataz").size(), 380u);
    EXPECT_EQ(DumpArchive(YearFile("AB", "2017", "ic")).size(), 1u);

    // The program goes on working on the handles opened again: it reads
    // the counters and writes and finds an account.
    EXPECT_TRUE(CounterByName(HandlePr, "conto").found());
    AccountRecord account;
    account.AccountName = "Cliente dopo la ricostruzione";
    account.AccountKind = "c";
    account.LedgerCode = "00001";
    ASSERT_EQ(VmxPut(HandlePc, "00099", account, VmxMode::Store), VmxStat::Ok);
    EXPECT_EQ(AccountByName(HandlePc, "Cliente dopo la ricostruzione").key, "00099");
    EXPECT_EQ(messages.Count(), 1);
    delete w;
}
