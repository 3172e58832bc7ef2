// DUPLICA: a new company with copies of the current year's archives, its
// registry entry and log line; refusals; a copy that fails leaves nothing.
#include "maintenance_fixture.h"

#include "admin/DuplicateWindow.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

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
