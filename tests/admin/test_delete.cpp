// cancella: a year's archives removed, the last year freeing the registry
// slot, the year in use refused, and the windows reachable from their keys.
#include "maintenance_fixture.h"

#include "admin/DeleteArchivesWindow.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Drives the deletion window over archives built afresh for each test, then checks the messages
// shown, the files left on disk and the company registry. The fixture adds a second company with
// two years, and its helper opens the window with a company and a year already entered. A test
// queues its answers before it starts the deletion, because the questions are asked while the
// deletion runs. The last test turns to the dispatcher and opens the maintenance windows by key,
// closing each from a timer.
void RegisterAdminMaintenanceWindows();

using namespace maint;

namespace {

class DeleteTest : public MaintenanceTest {
protected:
    // The base set-up comes first, since the files below go into its folder. What AddCompany
    // returns is the code that goes into file names: "2016" + rossi + suffix for a year's archive,
    // rossi + "nx" for a company's.
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        rossi = AddCompany("Rossi srl", "2016");
        CreateCompanyYear(rossi, "2017", false);
        // Company archives created later by their open routines.
        ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec("nx"), folder + rossi + "nx"), 0);
        // Tests compare the whole list of messages, so anything told during set-up must not be
        // counted.
        messages.Clear();
    }

    // The year goes in last and as plain text, so a test can pass one that the list filled by
    // CompanyChosen does not hold.
    cancella* OpenWindow(const QString& company, const QString& year)
    {
        auto* w = Keep(new cancella);
        w->show();
        auto* combo1 = w->findChild<QComboBox*>("Combo1");
        combo1->setCurrentIndex(combo1->findText(company));
        w->CompanyChosen();
        w->findChild<QComboBox*>("Combo2")->setEditText(year);
        return w;
    }

    // An archive is judged by its .ISD file alone.
    bool Exists(const QString& name) const { return QFileInfo::exists(folder + name + ".ISD"); }

    QString rossi;
};

TEST_F(DeleteTest, OpensOnTheCurrentCompanyWithItsYears)
{
    // With the 2017 that the company already has, four years are on disk. The list must offer 2017
    // and 2030 but neither 1989 nor 2031, so 2030 still falls within its range and 2031 does not.
    CreateCompanyYear("AB", "1989", false);
    CreateCompanyYear("AB", "2031", false);
    CreateCompanyYear("AB", "2030", false);
    auto* w = Keep(new cancella);
    auto* combo1 = w->findChild<QComboBox*>("Combo1");
    auto* combo2 = w->findChild<QComboBox*>("Combo2");
    EXPECT_EQ(combo1->currentText(), "Azienda di prova");
    QStringList years;
    for (int i = 0; i < combo2->count(); ++i) years << combo2->itemText(i);
    EXPECT_EQ(years, (QStringList{"2017", "2030"}));
    EXPECT_EQ(combo2->currentText(), "");
    // A name typed rather than picked: leaving the field lists its years.
    combo1->setEditText("Rossi srl");
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    // sendEvent delivers at once, so the years are listed before the next line, whether or not the
    // window really has the focus.
    QApplication::sendEvent(combo1, &leave);
    EXPECT_EQ(combo2->count(), 2);
    delete w;
}

TEST_F(DeleteTest, DeletingOneOfTwoYearsLeavesTheCompany)
{
    cancella* w = OpenWindow("Rossi srl", "2016");
    messages.Answer({MsgYes, MsgYes});
    QTest::mouseClick(w->findChild<QPushButton*>("command1"), Qt::LeftButton);
    EXPECT_EQ(messages.Texts(), (QStringList{"Confermare la cancellazione ?",
                                             "Riconfermare la cancellazione. I dati saranno completamente persi."}));
    for (const char* s : kYearSuffixes) {
        EXPECT_FALSE(Exists("2016" + rossi + s)) << s;
        EXPECT_TRUE(Exists("2017" + rossi + s)) << s;
    }
    // These archives carry no year in their name and serve 2017 too, so they stay while that year
    // remains.
    for (const char* s : {"ssmod", "fx", "ba", "nx"}) EXPECT_TRUE(Exists(rossi + s)) << s;
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(ReadBufferDataz.Name, "Azienda di prova");  // the current company again
    EXPECT_TRUE(CompanyNames().contains("Rossi srl"));
    delete w;
}

TEST_F(DeleteTest, DeletingTheLastYearFreesTheRegistrySlot)
{
    // The first round leaves 2017 standing; only the second removes the company's last year.
    for (const char* year : {"2016", "2017"}) {
        messages.Clear();
        cancella* w = OpenWindow("Rossi srl", year);
        messages.Answer({MsgYes, MsgYes});
        w->RunDeletion();
        EXPECT_EQ(messages.Count(), 2) << messages.Texts().join("|").toStdString();  // `mc` and `cc` go unmentioned
        delete w;
    }
    for (const char* s : kYearSuffixes) EXPECT_FALSE(Exists("2017" + rossi + s)) << s;
    // Of the archives without a year, `ssmod` and `fx` go with the last year, while `ba` and `nx`
    // stay.
    EXPECT_FALSE(Exists(rossi + "ssmod"));
    EXPECT_FALSE(Exists(rossi + "fx"));
    EXPECT_TRUE(Exists(rossi + "ba"));
    EXPECT_TRUE(Exists(rossi + "nx"));
    EXPECT_FALSE(CompanyNames().contains("Rossi srl"));
    std::string key = rossi.toStdString(), key2, primary;
    CompanyRecord freed;
    // The record is still found by its code: freeing a slot blanks the name and address and clears
    // InUse, but keeps the record and its EverUsed mark.
    ASSERT_EQ(VmxGet(HandleDataz, 0, VmxOp::Find, key, key2, primary, freed), 0);
    EXPECT_EQ(freed.Name, "");
    EXPECT_EQ(freed.Address, "");
    EXPECT_EQ(freed.EverUsed, 1);
    EXPECT_EQ(freed.InUse, 0);
    // The freed code is not given out again while unused ones remain.
    EXPECT_NE(NextFreeCompanyCode(), rossi);
}

TEST_F(DeleteTest, TheYearInUseCannotBeDeleted)
{
    cancella* w = OpenWindow("Azienda di prova", "2017");
    // Neither answer should be used: the refusal comes in place of the questions, hence a single
    // message.
    messages.Answer({MsgYes, MsgYes});
    w->RunDeletion();
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().text, "Non è possibile cancellare gli archivi dell'azienda e dell'anno in uso");
    EXPECT_EQ(messages.Last().title, "Errore");
    EXPECT_EQ(beeps, 1);
    for (const char* s : kYearSuffixes) EXPECT_TRUE(Exists(QString("2017AB") + s)) << s;
    EXPECT_TRUE(CompanyNames().contains("Azienda di prova"));
    EXPECT_TRUE(w->isVisible());
    ExpectStandingArchivesOpen();
    delete w;
}

TEST_F(DeleteTest, MissingChoicesAndRefusalsDeleteNothing)
{
    struct Case {
        const char* company;
        const char* year;
        std::vector<int> answers;
        QStringList texts;
    };
    // Each row gets one step further than the one before: no company, no year, No to the first
    // question, No to the second.
    const std::vector<Case> cases = {
        {"", "2016", {}, {"Non è stata selezionata l'azienda"}},
        {"Rossi srl", "", {}, {"Non è stato selezionato l'anno"}},
        {"Rossi srl", "2016", {MsgNo}, {"Confermare la cancellazione ?"}},
        {"Rossi srl", "2016", {MsgYes, MsgNo},
         {"Confermare la cancellazione ?", "Riconfermare la cancellazione. I dati saranno completamente persi."}},
    };
    for (const Case& c : cases) {
        messages.Clear();
        cancella* w = OpenWindow("Rossi srl", "2016");
        // setEditText changes the text but not the selected index, so with an empty company the
        // window must go by what the field shows.
        w->findChild<QComboBox*>("Combo1")->setEditText(c.company);
        w->findChild<QComboBox*>("Combo2")->setEditText(c.year);
        for (int a : c.answers) messages.Answer(a);
        w->RunDeletion();
        EXPECT_EQ(messages.Texts(), c.texts);
        EXPECT_TRUE(w->isVisible());
        delete w;
    }
    for (const char* s : kYearSuffixes) EXPECT_TRUE(Exists("2016" + rossi + s)) << s;
}

TEST_F(DeleteTest, MaintenanceWindowsOpenFromTheirMenuKeys)
{
    Dispatcher::ClearRegistrations();
    RegisterAdminMaintenanceWindows();
    auto* main = new MDIForm1(false);
    main->show();
    struct Key {
        const char* key;
        const char* window;
    };
    for (const Key& k : {Key{"v12", "VALL2"}, Key{"v14", "cancella"}, Key{"v15", "DUPLICA"}, Key{"v16", "BACK1"},
                         Key{"v17", "BACK2"}}) {
        bool seenModal = false;
        // Open does not return while a modal window is up, so the check is queued beforehand. The
        // timer fires in that window's own event loop, notes its state and closes it, which lets
        // Open return.
        QTimer::singleShot(0, [&] {
            QWidget* w = Dispatcher::Instance(k.window);
            seenModal = w && w->isVisible() && w->isModal() && w->objectName() == QLatin1String(k.window);
            if (w) w->close();
        });
        EXPECT_TRUE(Dispatcher::Open(k.key)) << k.key;
        EXPECT_TRUE(seenModal) << k.key;
    }
    // The backup also opens while another window is open.
    auto* other = Keep(new QWidget);
    other->show();
    bool backupShown = false;
    QTimer::singleShot(0, [&] {
        QWidget* w = Dispatcher::Instance("BACK1");
        backupShown = w && w->isVisible();
        if (w) w->close();
    });
    ShowBackupWindow();
    EXPECT_TRUE(backupShown);
    delete main;
    Dispatcher::ClearRegistrations();
    // Handles events still queued by the closed windows before the next test starts.
    QCoreApplication::processEvents();
}

}  // namespace
