// DUPLICA: a new company with copies of the current year's archives, its
// registry entry and log line; refusals; a copy that fails leaves nothing.
#include "maintenance_fixture.h"

#include "engine_count_followed.h"
#include "event_loop_gaps.h"

#include "admin/DuplicateWindow.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <vector>

using namespace maint;

namespace {

class DuplicateTest : public MaintenanceTest {
protected:
    DUPLICA* OpenWindow()
    {
        auto* w = Keep(new DUPLICA);
        w->show();
        return w;
    }
    CompanyRecord Entry(const QString& code) const
    {
        std::string key = code.toStdString(), key2, primary;
        CompanyRecord record;
        VmxGet(HandleDataz, 0, VmxOp::Find, key, key2, primary, record);
        return record;
    }
};

TEST_F(DuplicateTest, NewCompanyGetsCopiesOfTheCurrentYear)
{
    CreateCompanyYear("AB", "2016", false);
    ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec("nx"), folder + "ABnx"), 0);
    DUPLICA* w = OpenWindow();
    auto* text1 = w->findChild<QLineEdit*>("Text1");
    EXPECT_EQ(text1->text(), "COPIA Azienda di prova");
    messages.Answer(MsgYes);
    QTest::mouseClick(w->findChild<QPushButton*>("command1"), Qt::LeftButton);
    EXPECT_EQ(messages.Texts(), QStringList{"Confermare l'operazione ?"});
    EXPECT_FALSE(w->isVisible());

    const QString code = "AD";  // AB and AC come with the registry
    for (const QString& s : DuplicatedArchives()) {
        VmxStatus st = 1;
        const Dump copy = DumpArchive(ArchiveFileNameFor(s, "2017", code), &st);
        EXPECT_EQ(st, 0) << s.toStdString();
        EXPECT_EQ(copy, DumpArchive(ArchiveFileNameFor(s, "2017", "AB"))) << s.toStdString();
    }
    EXPECT_EQ(DumpArchive(ArchiveFileNameFor("pc", "2017", code)).size(), 12u);
    for (const char* absent : {"2016ADct", "ADba", "ADnx"}) EXPECT_FALSE(QFileInfo::exists(folder + absent + ".ISD")) << absent;
    const CompanyRecord entry = Entry(code);
    EXPECT_EQ(entry.Name, "COPIA Azienda di prova");
    EXPECT_EQ(entry.Address, "");
    EXPECT_EQ(entry.Password, "");
    EXPECT_EQ(entry.EverUsed, 1);
    EXPECT_EQ(entry.InUse, 1);
    EXPECT_EQ(LogEntriesContaining("Copiata nuova azienda COPIA Azienda di prova AD"), 1);
    EXPECT_FALSE(QFileInfo::exists(folder + "2017AD--.isx"));
    EXPECT_EQ(ReadBufferDataz.Name, "Azienda di prova");
    ExpectStandingArchivesOpen();
    delete w;
}

TEST_F(DuplicateTest, RefusedNamesAndAFullRegistryWriteNothing)
{
    // A 40-character name is cut in the proposal.
    ASSERT_EQ(RegisterCompany("AB", QString(40, 'N'), "", "", ""), 0);
    ReadCurrentCompanyAgain();
    DUPLICA* w = OpenWindow();
    auto* text1 = w->findChild<QLineEdit*>("Text1");
    EXPECT_EQ(text1->text(), "COPIA " + QString(34, 'N'));

    struct Case {
        QString name;
        std::vector<int> answers;
        QStringList texts;
    };
    const std::vector<Case> cases = {
        {"", {}, {"Non è stata inserita la descrizione"}},
        {"Nuova", {MsgNo}, {"Confermare l'operazione ?"}},
        {"Azienda AAAAAAAAA", {MsgYes}, {"Confermare l'operazione ?", "Archivi già creati con la stessa descrizione"}},
    };
    for (const Case& c : cases) {
        messages.Clear();
        text1->setText(c.name);
        for (int a : c.answers) messages.Answer(a);
        w->RunDuplicate();
        EXPECT_EQ(messages.Texts(), c.texts) << c.name.toStdString();
        EXPECT_TRUE(w->isVisible());
    }
    EXPECT_EQ(Entry("AD").Name, "");

    // The first 99 codes are all taken or used once.
    for (int i = 0; i < 99; ++i) {
        const QString code = CompanyCodes().at(i);
        CompanyRecord r = Entry(code);
        r.EverUsed = 1;
        ASSERT_EQ(VmxPut(HandleDataz, code.toStdString(), r, VmxMode::Replace), 0);
    }
    messages.Clear();
    text1->setText("Nuova");
    messages.Answer(MsgYes);
    w->RunDuplicate();
    EXPECT_EQ(messages.Last().text, "Non si possono aprire più aziende");
    EXPECT_EQ(Entry(CompanyCodes().at(99)).Name, "");
    EXPECT_TRUE(QDir(folder).entryList({"2017AD*"}).isEmpty());
    delete w;
}

// The engine's copy of the documents archive is followed in twentieths of
// its count, the records copied (engine_count_followed.h): the bar moves at
// each, whatever the machine's speed, and the window turns its event loop
// throughout.
TEST_F(DuplicateTest, BarMovesWhileADocumentsArchiveIsCopied)
{
    // Some thousands of documents: their snapshot and their copy are long
    // engine calls, each taking some tenths of a second on its own.
    FillDocuments(8000);
    const auto records = static_cast<long long>(DumpArchive(ArchiveFileNameFor("xx", "2017", "AB")).size());
    ASSERT_GE(records, 8000);
    DUPLICA* w = OpenWindow();
    auto* bar = w->findChild<QProgressBar*>("ProgressBar1");
    ASSERT_TRUE(bar);
    std::vector<int> values;  // every value the bar took, in order
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) { values.push_back(v); });

    std::atomic<int> shown{-1};
    testsupport::EventLoopGaps gaps([&] { shown = bar->value(); });
    messages.Answer(MsgYes);
    {
        // The copy counts the records it copies; the bar stands at the
        // snapshot's share at least as it begins.
        testsupport::EngineCountFollowed follow([&](long long total) { return total == records; },
                                                [](long long total) { return total; }, shown, 40);
        gaps.Measure([&] { w->RunDuplicate(); });
        EXPECT_TRUE(follow.seen) << "the copy of the documents archive counted no work";
        EXPECT_EQ(follow.reached, follow.kSteps - 1)
            << "the count reached " << follow.reached << " twentieths one by one (" << follow.skipped << " in a jump)";
        EXPECT_EQ(follow.moved, follow.reached)
            << "the bar moved at " << follow.moved << " of the " << follow.reached << " twentieths";
        for (int value : follow.bars) EXPECT_LT(value, 100);  // inside the copy, not only once it ended
    }

    EXPECT_EQ(messages.Texts(), QStringList{"Confermare l'operazione ?"});
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(DumpArchive(ArchiveFileNameFor("xx", "2017", "AD")), DumpArchive(ArchiveFileNameFor("xx", "2017", "AB")));
    EXPECT_LT(gaps.LongestMs(), 1000) << "the window did not turn its event loop for " << gaps.LongestMs() << " ms";
    // It never went back and ended at 100 (then set back to 0 for the next run).
    ASSERT_GE(values.size(), 2u);
    EXPECT_EQ(values.back(), 0);
    values.pop_back();
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(values.back(), 100);
    delete w;
}

TEST_F(DuplicateTest, FailedCopyRemovesTheCopiesAndFreesTheCode)
{
    // `xx` of the current year is damaged: its copy cannot be made.
    {
        QFile f(YearFile("AB", "2017", "xx") + ".ISD");
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(QByteArray(100, 'Z'));
    }
    const CompanyRecord before = Entry("AD");
    DUPLICA* w = OpenWindow();
    messages.Answer(MsgYes);
    w->RunDuplicate();
    EXPECT_EQ(messages.Last().text, "Errore durante la copia degli archivi: la nuova azienda non è stata creata");
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(QDir(folder).entryList({"2017AD*", "AD*"}).isEmpty());
    EXPECT_EQ(Entry("AD"), before);
    EXPECT_EQ(LogEntriesContaining("Copiata nuova azienda"), 0);
    ExpectStandingArchivesOpen();
    delete w;
}

}  // namespace
