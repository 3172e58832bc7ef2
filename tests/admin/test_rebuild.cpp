// VALL2: the result lines of both sequences, the retry, the error count that
// decides message, log and whether the window stays; the engine's rebuild
// on real and damaged archives.
#include "maintenance_fixture.h"

#include "admin/Compaction.h"
#include "admin/IndexRebuildWindow.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <deque>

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

TEST_F(RebuildTest, FullSequenceAllRebuiltListsNineteenLinesAndCloses)
{
    OsName = "XP";
    ScriptedTools tools;
    ASSERT_EQ(VmxKill(EngineName(YearFile("AB", "2017", "cx"))), 0);
    auto* w = Keep(new VALL2);
    w->show();
    QTest::mouseClick(w->findChild<QPushButton*>("command1"), Qt::LeftButton);

    const QStringList lines = ListLines(w);
    ASSERT_EQ(lines.size(), 19);
    for (const QString& l : lines) EXPECT_TRUE(l.startsWith("OK archivio ")) << l.toStdString();
    EXPECT_EQ(lines.first(), "OK archivio " + Data("ct"));
    EXPECT_EQ(lines.last(), "OK archivio " + folder + "dataz.isd");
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
    for (const char* s : {"pc", "xx", "ma"}) EXPECT_TRUE(QFileInfo::exists(CompactionTempName(s) + ".ISD")) << s;
    delete w;
}

TEST_F(RebuildTest, StatusesAndResultTextsDecideLinesAndCount)
{
    OsName = "XP";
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
        const RebuildOutcome out = RebuildIndexes(false);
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
    const RebuildOutcome out = RebuildIndexes(false);
    EXPECT_EQ(out.errors, 0);
    EXPECT_EQ(tools.maps.count("ct"), 1);
    EXPECT_EQ(tools.maps.count("dataz"), 1);
    EXPECT_EQ(tools.rebuilds.count("ct"), 2);
}

TEST_F(RebuildTest, ErrorsKeepTheWindowOpenUntilARunWithout)
{
    OsName = "XP";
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

TEST_F(RebuildTest, ShortSequenceOfTheNewestSystems)
{
    for (const char* os : {"Vista", "Linux"}) {
        OsName = os;
        EXPECT_TRUE(UsesShortRebuildSequence());
    }
    OsName = "XP";
    EXPECT_FALSE(UsesShortRebuildSequence());

    ScriptedTools tools;
    tools.answers["si"].push_back({5, "-EOF-,"});
    tools.answers["iv"].push_back({5, "qualcosa"});
    tools.answers["tt"].push_back({0, "qualcosa"});
    const RebuildOutcome out = RebuildIndexes(true);
    ASSERT_EQ(out.lines.size(), 14);
    EXPECT_EQ(out.lines.at(0), "OK archivio " + Data("pc"));
    EXPECT_EQ(out.lines.at(4), "ERRORE  5  su archivio " + Data("iv"));
    EXPECT_EQ(out.lines.at(6), "OK archivio " + Data("tt"));  // the text is not looked at
    EXPECT_EQ(out.lines.at(7), "OK archivio " + Data("si"));
    EXPECT_EQ(out.lines.at(13), "OK archivio " + folder + "gg.isd");
    EXPECT_EQ(out.errors, 1);
    EXPECT_EQ(tools.maps, QStringList{"sd"});
    for (const char* absent : {"ct", "ic", "cpag", "civa", "dataz"}) EXPECT_FALSE(tools.rebuilds.contains(absent));

    ScriptedTools again;
    again.answers["si"].push_back({0, "troncato"});
    EXPECT_EQ(RebuildIndexes(true).lines.at(7), "ERRORE su archivio " + Data("si") + " troncato");
}

TEST_F(RebuildTest, EngineRebuildsRealArchivesAndFindsADamagedOne)
{
    // This system takes the short sequence; the engine answers for real.
    auto* w = Keep(new VALL2);
    w->show();
    w->RunRebuild();
    QStringList lines = ListLines(w);
    ASSERT_EQ(lines.size(), 14);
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
    OsName = "XP";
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
