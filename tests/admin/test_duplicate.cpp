// DUPLICA: a new company with copies of the current year's archives, its
// registry entry and log line; refusals; a copy that fails leaves nothing.
#include "maintenance_fixture.h"

#include "admin/DuplicateWindow.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <set>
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

TEST_F(DuplicateTest, BarMovesWhileADocumentsArchiveIsCopied)
{
    // Some thousands of documents: their snapshot and their copy are long
    // engine calls, each taking some tenths of a second on its own.
    FillDocuments(8000);
    DUPLICA* w = OpenWindow();
    auto* bar = w->findChild<QProgressBar*>("ProgressBar1");
    ASSERT_TRUE(bar);
    std::vector<int> values;  // every value the bar took, in order
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) { values.push_back(v); });

    // A timer of the window's thread: the values the bar shows while the
    // engine copies the documents archive (its copy is built under a
    // temporary name beside the target), and the longest time the window did
    // not turn its event loop.
    const QString copying = ArchiveFileNameFor("xx", "2017", "AD") + ".compact.ISD";
    QElapsedTimer clock;
    std::set<int> whileCopying;
    qint64 last = 0, longest = 0;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
        if (QFileInfo::exists(copying)) whileCopying.insert(bar->value());
    });
    messages.Answer(MsgYes);
    clock.start();
    timer.start();
    w->RunDuplicate();
    longest = std::max(longest, clock.elapsed() - last);
    timer.stop();

    EXPECT_EQ(messages.Texts(), QStringList{"Confermare l'operazione ?"});
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(DumpArchive(ArchiveFileNameFor("xx", "2017", "AD")), DumpArchive(ArchiveFileNameFor("xx", "2017", "AB")));
    EXPECT_LT(longest, 1000) << "the window did not turn its event loop for " << longest << " ms";
    // The bar moved inside the engine's copy, not only once it ended.
    EXPECT_GE(whileCopying.size(), 3u) << "the bar showed " << whileCopying.size()
                                       << " values while the documents archive was copied";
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
