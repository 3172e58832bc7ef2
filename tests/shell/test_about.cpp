// The about box, the start-up notices and their markers, the live update,
// the point-of-sale component and report manager, and the registrations of
// these windows with the dispatcher.
#include "shell_data_fixture.h"
#include "shell/Startup.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <memory>
#include <vector>

#include "archive/PosHandOff.h"
#include "platform/LiveUpdate.h"
#include "shell/AboutWindows.h"
#include "shell/CompanyChoiceWindow.h"
#include "shell/Parameters.h"
#include "shell/PosComponent.h"

// Drives the about box, the start-up notices, the live update and the point-of-sale launcher
// through real clicks and calls, and checks what each would have sent outside the program. The
// fixture swaps the desktop, outside-program and live-update openers for recorders, so each test
// reads the outcome from two lists. Message boxes are counted and answered through the shared
// message recorder. Windows that block are handled by a timer queued before the call that opens
// them. The last two tests also go through the dispatcher, after registering the windows with it.
void RegisterShellWindows();

namespace {

// Fixture that records instead of opening: the openers are installed once the base set-up is done
// and report success, so the code under test follows its normal path.
class AboutTest : public ShellDataTest {
protected:
    void SetUp() override
    {
        ShellDataTest::SetUp();
        SetDesktopOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        SetOutsideProgramStarter([this](const QString& program, const QStringList& arguments,
                                        const QString& workingFolder) {
            started.push_back({program, arguments, workingFolder});
            return true;
        });
        // The release folder goes into the same list as the desktop's addresses, turned into a
        // file URL, so a test's count of openings covers both routes.
        SetLiveUpdateOpener([this](const QString& folder) {
            opened.push_back(QUrl::fromLocalFile(folder));
            return true;
        });
    }
    // The recorders capture this fixture, so they are emptied before it goes away. The release
    // folder, the parameters, the print command and the system name are program-wide and would
    // otherwise carry over into the next test.
    void TearDown() override
    {
        SetDesktopOpener({});
        SetOutsideProgramStarter({});
        SetLiveUpdateOpener({});
        SetLiveUpdateReleaseFolder(QString());
        CurrentShellParameters() = ShellParameters{};
        PosPrintCommand.clear();
        OsName = QStringLiteral("Linux");
        ShellDataTest::TearDown();
    }

    static void Click(QWidget* widget)
    {
        QTest::mouseClick(widget, Qt::LeftButton);
    }

    // One recorded program start, kept whole so that a test can check how a command was split into
    // program and arguments.
    struct Start {
        QString program;
        QStringList arguments;
        QString workingFolder;
    };
    std::vector<QUrl> opened;
    std::vector<Start> started;
};

// A label that is not found yields "<missing>", so the comparison fails with a readable text
// instead of the test crashing on a null pointer.
QString LabelText(QWidget* window, const char* name)
{
    auto* label = window->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<missing>");
}

TEST_F(AboutTest, AboutBoxTextsAndActions)
{
    ABOUT about;
    about.show();
    EXPECT_EQ(about.windowTitle(), "Zundo 8 " + ProductSubtitle());
    EXPECT_EQ(ProductTitle(), "Zundo 8 - " + ProductSubtitle());
    EXPECT_EQ(LabelText(&about, "Label1"), "  Filename: Zundo8-Tolvane.exe");
    // The one version name: the one recorded in the folder and its years.
    EXPECT_EQ(LabelText(&about, "Label2"), "  Versione: 8.0.19");
    EXPECT_EQ(QByteArray(kProgramVersion), "8.0.19");
    EXPECT_EQ(LabelText(&about, "Label3"), "Richiedi Assistenza!");
    EXPECT_EQ(LabelText(&about, "Label4"), "Invia Suggerimento!");
    EXPECT_EQ(LabelText(&about, "Label5"), "   Aggiorna      via Internet  il programma!");
    EXPECT_EQ(LabelText(&about, "Label6"), "Avvia la");
    EXPECT_EQ(LabelText(&about, "Label7"), "GUIDA IN LINEA");
    auto* notice = about.findChild<QPlainTextEdit*>("Text1");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isReadOnly());
    EXPECT_FALSE(notice->toPlainText().isEmpty());

    // The mail subjects carry the subtitle in lower case, while the window title shows it
    // unchanged.
    const QString subtitle = ProductSubtitle().toLower();
    EXPECT_EQ(SupportRequestLink(), QStringLiteral("mailto:") + kSupportMailbox +
                                        "?subject=Richiesta assistenza per Zundo 8 " + subtitle + "&body=");
    EXPECT_EQ(SuggestionLink(),
              QStringLiteral("mailto:") + kDevelopmentMailbox + "?subject=Invio suggerimento per Zundo 8 " + subtitle);

    Click(about.findChild<QLabel*>("Image2"));
    Click(about.findChild<QLabel*>("Image4"));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].scheme(), "mailto");
    // The links contain spaces, so the expected text goes through the same tolerant parsing before
    // it is compared with the recorded address.
    EXPECT_EQ(opened[0].toString(), QUrl(SupportRequestLink(), QUrl::TolerantMode).toString());
    EXPECT_EQ(opened[1].toString(), QUrl(SuggestionLink(), QUrl::TolerantMode).toString());

    Click(about.findChild<QLabel*>("Image1"));
    ASSERT_EQ(opened.size(), 3u);
    // This test writes no help file, and the name that comes back is the lower-case one.
    EXPECT_EQ(opened[2].toLocalFile(), programFolder + "zundo95.chm");

    about.findChild<QPushButton*>("command1")->click();
    EXPECT_FALSE(about.isVisible());
}

TEST_F(AboutTest, HelpFileFollowsTheSystemName)
{
    WriteProgramFile("ZUNDO95.CHM", "chm");
    // A help file that exists is returned with its spelling on disk, here in capitals.
    EXPECT_EQ(AboutHelpFile("Vista"), programFolder + "ZUNDO95.CHM");
    EXPECT_EQ(AboutHelpFile("Linux"), programFolder + "ZUNDO95.CHM");
    // This system name asks for the .HLP file, which does not exist yet, so the default spelling
    // "Zundo95.HLP" comes back; once the file is written below, its own spelling is returned.
    EXPECT_EQ(AboutHelpFile("Windows 98"), programFolder + "Zundo95.HLP");
    WriteProgramFile("zundo95.hlp", "hlp");
    EXPECT_EQ(AboutHelpFile("Windows 2000"), programFolder + "zundo95.hlp");
}

TEST_F(AboutTest, NoticesWriteTheirMarkerOnlyWhenTicked)
{
    struct Case {
        const char* window;
        const char* marker;
        QByteArray content;
    };
    const Case cases[] = {{"SUGGER8", "sugg8.dat", "n\r\n"}, {"INFO5", "sugg5y.dat", "nn\r\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        const QString marker = DataFolder + c.marker;
        // The unticked round must come first: it expects no marker, and the ticked round leaves
        // one behind, whose content is read after the loop.
        for (bool ticked : {false, true}) {
            std::unique_ptr<QDialog> notice(QLatin1String(c.window) == QLatin1String("SUGGER8")
                                                ? static_cast<QDialog*>(new SUGGER8)
                                                : static_cast<QDialog*>(new INFO5));
            notice->show();
            notice->findChild<QCheckBox*>("Check1")->setChecked(ticked);
            notice->findChild<QPushButton*>("command1")->click();
            EXPECT_FALSE(notice->isVisible());
            EXPECT_EQ(QFile::exists(marker), ticked);
        }
        EXPECT_EQ(ReadFile(marker), c.content);
    }
    EXPECT_EQ(SUGGER8().windowTitle(), "Informazioni upgrade");
    // Every company and year of the data folder: the company choice shows neither.
    const StartupNotices notices = NoticesToShow();
    // Both markers are now on disk, "n" for one notice and "nn" for the other, and each silences
    // its notice.
    EXPECT_FALSE(notices.upgrade);
    EXPECT_FALSE(notices.picture);
}

TEST_F(AboutTest, PictureNoticeOpensItsWebPage)
{
    INFO5 notice;
    notice.show();
    EXPECT_TRUE(notice.windowFlags() & Qt::FramelessWindowHint);
    Click(notice.findChild<QLabel*>("Image1"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString(), QString::fromLatin1(kNoticeWebPage));
}

TEST_F(AboutTest, UpgradeNoticeShownWithoutWaitingOrModally)
{
    ShowStartupNotice(QStringLiteral("SUGGER8"), false);
    // The notice is looked up among the main window's children, which is where the call that does
    // not wait leaves it.
    auto* shown = main->findChild<SUGGER8*>();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(shown->isModal());
    shown->close();

    bool wasModal = false;
    // The modal call below returns only when the notice closes, so the click is queued beforehand
    // and runs inside the notice's own event loop. Without it the test would hang.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        wasModal = modal && modal->objectName() == QLatin1String("INFO5");
        if (modal)
            modal->findChild<QPushButton*>("command1")->click();
    });
    ShowStartupNotice(QStringLiteral("INFO5"), true);
    EXPECT_TRUE(wasModal);
}

TEST_F(AboutTest, LiveUpdateAnswersNoNewerReleaseUnlessAFolderAnnouncesOne)
{
    // A release folder set in the environment of the machine running the tests would change the
    // answers, so it is removed first.
    qunsetenv("ZUNDO_RELEASE_FOLDER");
    EXPECT_EQ(LiveUpdateCheck(0, 0, kLiveUpdateProductCode, ProductTitle(), programFolder), 0);
    EXPECT_EQ(LiveUpdateCheck(0, -1, kLiveUpdateProductCode, ProductTitle(), programFolder), 0);
    EXPECT_EQ(LiveUpdateRun(kLiveUpdateProductCode, ProductTitle(), programFolder), 0);
    // One message after three calls: the two checks answer silently, and the run is the one that
    // tells the operator.
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().text, "Non sono disponibili aggiornamenti del programma.");
    EXPECT_TRUE(opened.empty());

    const QString releases = folder + "rilasci/";
    QDir().mkpath(releases);
    SetLiveUpdateReleaseFolder(releases);
    struct Case {
        const char* announced;  // nullptr: no "versione" file
        int answer;
    };
    // The announced version is weighed against 8.0.19. The same or a lower one, or a word, gives
    // 0. "8.1" gives 1 because its second part, 1, exceeds 0, although it has fewer parts. In the
    // last case the version is read from a quoted first field, with the text after the comma
    // ignored.
    const Case cases[] = {{nullptr, 0}, {"8.0.19\r\n", 0}, {"8.0.18", 0}, {"ultima", 0},
                          {"8.0.20\r\n", 1}, {"8.1", 1}, {"\"9.0.0\",note", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.announced ? c.announced : "none");
        // The previous case's file is removed, so the case without an announcement really finds
        // none.
        QFile::remove(releases + "versione");
        if (c.announced) {
            // The file object ends with this block, which closes the file and puts its content on
            // disk before the check reads it.
            QFile file(releases + "versione");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.announced);
        }
        EXPECT_EQ(LiveUpdateCheck(0, 0, kLiveUpdateProductCode, ProductTitle(), programFolder), c.answer);
    }

    // The about box's update call offers the release and opens its folder on "SI".
    messages.Clear();
    // The answer is set before the click, because the question is asked and answered while the
    // click is being handled.
    messages.Answer(MsgYes);
    ABOUT about;
    about.show();
    Click(about.findChild<QLabel*>("Image3"));
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().style, MsgQuestionYesNo);
    // The last case of the table left 9.0.0 announced in the release folder, and that is the
    // version offered here.
    EXPECT_TRUE(messages.Last().text.contains("9.0.0"));
    ASSERT_EQ(opened.size(), 1u);
    // Compared as folders, so a trailing slash makes no difference.
    EXPECT_EQ(QDir(opened[0].toLocalFile()), QDir(releases));
}

TEST_F(AboutTest, PointOfSaleComponentAndReportManager)
{
    EXPECT_FALSE(CheckPosComponent());
    EXPECT_EQ(PosComponentPresent, 0);
    // The component lives in the data folder's "ComponentePOS", the folder
    // the hand-off writes into.
    QDir(programFolder).mkpath("ComponentePOS");
    // A database under the program folder does not count as the component.
    QFile(programFolder + "ComponentePOS/RPTDATA.MDB").open(QIODevice::WriteOnly);
    EXPECT_FALSE(CheckPosComponent());
    QDir(DataFolder).mkpath("componentePOS/Report");
    // The folder alone is not enough; the empty database file created next is, so its presence is
    // tested and not its content.
    EXPECT_FALSE(PosDatabaseExists(DataFolder));
    QFile(DataFolder + "componentePOS/RptData.mdb").open(QIODevice::WriteOnly);
    EXPECT_TRUE(PosDatabaseExists(DataFolder));
    EXPECT_TRUE(CheckPosComponent());
    // The check also records its result in this program-wide value, which was 0 after the first
    // call.
    EXPECT_EQ(PosComponentPresent, 1);
    EXPECT_EQ(PosDatabasePath(), DataFolder + "componentePOS/RptData.mdb");

    const QString reportFolder = DataFolder + "componentePOS/Report";
    EXPECT_EQ(PosReportFolder(), reportFolder);
    EXPECT_EQ(PosReportManagerArguments(), " |" + reportFolder + "|Documenti");

    // No command and no report manager of its own: the report folder opens.
    LaunchPosReportManager();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toLocalFile(), reportFolder);

    // The quotes keep the space inside the program's path. What follows them becomes the first
    // argument, and the report folder with its title is added after it as one single argument.
    CurrentShellParameters().PosReportManagerProgram = QStringLiteral("\"/opt/pos/gestore report\" --finestra");
    LaunchPosReportManager();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, "/opt/pos/gestore report");
    EXPECT_EQ(started[0].arguments, QStringList({"--finestra", " |" + reportFolder + "|Documenti"}));
    EXPECT_EQ(started[0].workingFolder, reportFolder);

    // The menu key runs it.
    Dispatcher::ClearRegistrations();
    RegisterShellWindows();
    EXPECT_TRUE(Dispatcher::Open("sva5xxx"));
    // The command set above still stands, so opening by key adds a second start to the first.
    EXPECT_EQ(started.size(), 2u);
}

TEST_F(AboutTest, WindowsAreRegisteredUnderTheirKeys)
{
    RegisterShellWindows();
    for (const char* key : {"v2", "v5", "z1", "PASS", "PASS2", "SUGGER8", "INFO5", "sva5xxx"})
        EXPECT_TRUE(Dispatcher::IsRegistered(key)) << key;
    // Registering a window also enables the menu entry and the toolbar button that lead to it.
    EXPECT_TRUE(main->menuAction("v5")->isEnabled());
    EXPECT_TRUE(main->toolbarButton(9)->isEnabled());

    // "z1" opens the about box modally.
    bool modal = false;
    // The about box blocks the call that opens it, so this queued step notes which window is modal
    // and closes it.
    QTimer::singleShot(0, [&] {
        QWidget* window = QApplication::activeModalWidget();
        modal = window && window->objectName() == QLatin1String("ABOUT");
        if (window)
            window->close();
    });
    EXPECT_TRUE(Dispatcher::Open("z1"));
    EXPECT_TRUE(modal);

    // "v5" opens the parameters window inside the main window; "v2" then
    // refuses while it is open.
    LoadParameters(1);
    messages.Clear();
    ASSERT_TRUE(Dispatcher::Open("v5"));
    // The open window is found under its own name, not under the key that opened it.
    QWidget* parameters = Dispatcher::Instance("Parges");
    ASSERT_NE(parameters, nullptr);
    EXPECT_NE(main->mdiArea()->subWindowList().size(), 0);
    // Cleared so that the count below covers the refusal alone.
    messages.Clear();
    EXPECT_FALSE(Dispatcher::Open("v2"));
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().text, QString::fromLatin1(Dispatcher::kGuardMessage));
    parameters->close();
}

}  // namespace
