// The company and year choice: the year list and its preselection, the
// company list and the preselection from "www", the refusals, a confirmed
// choice (archives, run-wide values, labels, "versione", revenue account),
// the password step, the start-up notices and the menu entry "a1".
#include "startup_fixture.h"
#include "shell/Startup.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "shell/Dispatcher.h"
#include "shell/Registry.h"
#include "archive/CompanyUse.h"
#include "archive/InterruptedWork.h"
#include "print/PendingFinalPrints.h"
#include "test_support.h"
#include "wheel_turning.h"

#include <unistd.h>

namespace {

class CompanyChoiceTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        Install();
        DataFolder = dataFolder;
        ASSERT_EQ(VmxOpen(EngineName(dataFolder + "dataz"), 0, 3, HandleDataz, ArchivePassword), 0);
        ReadBufferParam = ReadRecord<ParameterRecord>(dataFolder + "param", "1");
    }

    void CreateYear(const char* code, const QString& y)
    {
        ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec("ct"), ArchiveFileNameFor("ct", y, code)), 0);
    }

    static QComboBox* Combo(QWidget* w, const char* name) { return w->findChild<QComboBox*>(name); }
    static QStringList Items(QComboBox* combo)
    {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    static void PressOk(QWidget* w) { QTest::mouseClick(w->findChild<QPushButton*>("command1"), Qt::LeftButton); }
};

}  // namespace

TEST_F(CompanyChoiceTest, YearListTakesTheYearsWhoseArchivesOpen)
{
    for (const char* y : {"1989", "2015", "2016", "2017", "2051"})
        CreateYear("AD", y);
    EXPECT_EQ(CompanyYears("AD"), QStringList({"2015", "2016", "2017"}));
    EXPECT_TRUE(CompanyYears("AE").isEmpty());
    EXPECT_EQ(CompanyYears("AB"), QStringList({year}));

    struct Case {
        QStringList years;
        int calendarYear;
        const char* expected;
    };
    const Case cases[] = {
        {{"2015", "2016", "2017"}, 2016, "2016"},
        {{"2015", "2016", "2017"}, 2018, "2017"},
        {{"2015", "2016", "2017"}, 2010, "2017"},
        {{}, 2016, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreselectedYear(c.years, c.calendarYear), QString::fromLatin1(c.expected));
}

// The years come from one listing of the folder: what stands there under a
// year's name without being its archive is no year, and a year's archive
// is found among the files of other companies and years.
TEST_F(CompanyChoiceTest, YearListLeavesOutNamesThatAreNoArchive)
{
    CreateYear("AD", "2015");
    CreateYear("AF", "2016");
    const QString real = ArchiveFileNameFor("ct", "2015", "AD") + ".ISD";
    struct Planted {
        const char* year;
        const char* what;
    };
    const Planted planted[] = {
        {"2016", "link"},       // a link to a year's data file
        {"2017", "garbage"},    // bytes that are no archive
        {"2018", "folder"},     // a folder under the data file's name
        {"2019", "only-isf"},   // another of the year's files, not the data file
    };
    for (const Planted& p : planted) {
        SCOPED_TRACE(p.what);
        const QString base = ArchiveFileNameFor("ct", p.year, "AD");
        const std::string what = p.what;
        if (what == "link") {
            ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(base + ".ISD").constData()), 0);
        } else if (what == "garbage") {
            QFile file(base + ".ISD");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'x'));
        } else if (what == "folder") {
            ASSERT_TRUE(QDir().mkdir(base + ".ISD"));
        } else {
            QFile file(base + ".ISF");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    EXPECT_EQ(CompanyYears("AD"), QStringList({"2015"}));
    EXPECT_EQ(CompanyYears("AF"), QStringList({"2016"}));
}

TEST_F(CompanyChoiceTest, CompanyListAndThePreselectionFromWww)
{
    {
        SCELTA window;
        EXPECT_EQ(window.windowTitle(), "Scelte iniziali");
        EXPECT_EQ(Items(Combo(&window, "Combo1")), QStringList({"Azienda AAAAAAAAA", "Azienda di prova"}));
        EXPECT_EQ(Combo(&window, "Combo1")->currentText(), "");  // no "www": nothing chosen
        EXPECT_EQ(Combo(&window, "Combo2")->count(), 0);
        EXPECT_EQ(window.findChild<QLabel*>("Label1")->text(), "Azienda");
        EXPECT_EQ(window.findChild<QLabel*>("Label2")->text(), "Anno di lavoro");
        EXPECT_EQ(window.findChild<QPushButton*>("command1")->text(), "OK");
    }
    CreateYear("AB", "2015");
    WriteText(dataFolder + "www", "Azienda di prova\r\n");
    {
        SCELTA window;
        EXPECT_EQ(Combo(&window, "Combo1")->currentText(), "Azienda di prova");
        EXPECT_EQ(Items(Combo(&window, "Combo2")), QStringList({"2015", year}));
        EXPECT_EQ(Combo(&window, "Combo2")->currentText(), year);  // the calendar year
    }
    WriteText(dataFolder + "www", "Azienda cancellata\r\n");
    {
        SCELTA window;
        EXPECT_EQ(Combo(&window, "Combo1")->currentText(), "");
    }
    EXPECT_EQ(archiveBeeps, 0);
}

TEST_F(CompanyChoiceTest, RefusalsKeepTheWindowOpen)
{
    ASSERT_EQ(RegisterCompany("AD", "Azienda senza anni", "", "", ""), 0);
    SCELTA window;
    window.show();
    QComboBox* companies = Combo(&window, "Combo1");
    QComboBox* years = Combo(&window, "Combo2");

    // Nothing typed: nothing happens.
    PressOk(&window);
    EXPECT_EQ(messages.Count(), 0);

    struct Case {
        const char* company;
        QString year;
    };
    const Case cases[] = {
        {"Azienda che non esiste", year},  // a name the registry does not hold
        {"Azienda di prova", "1999"},      // a year without archives
        {"Azienda di prova", "abcd"},
    };
    for (const Case& c : cases) {
        messages.Clear();
        companies->setEditText(QString::fromUtf8(c.company));
        years->setEditText(c.year);
        PressOk(&window);
        ASSERT_EQ(messages.Count(), 1) << c.company;
        EXPECT_EQ(messages.Last().text, "Archivi azienda non aperti");
        EXPECT_EQ(messages.Last().style, 48);
        EXPECT_EQ(messages.Last().title, "Errore");
        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(window.choiceMade());
        EXPECT_EQ(HandlePr, 0);
        EXPECT_EQ(CompanyCode, "");
    }
    // A company without years: the year list stays empty and "OK" does nothing.
    messages.Clear();
    companies->setCurrentIndex(companies->findText("Azienda senza anni"));
    EXPECT_EQ(years->count(), 0);
    PressOk(&window);
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_EQ(programEndsAtOnce, 0);
}

TEST_F(CompanyChoiceTest, ConfirmedChoiceOpensTheCompanyAndYear)
{
    WriteText(dataFolder + "www", "Azienda di prova\r\n");
    SCELTA window;
    window.show();
    PressOk(&window);

    EXPECT_TRUE(window.choiceMade());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(programEndsAtOnce, 0);
    EXPECT_EQ(CompanyCode, "AB");
    EXPECT_EQ(WorkingYear, year);
    EXPECT_EQ(DateMask, "__/__/" + year);
    EXPECT_EQ(ReadBufferDataz.Name, "Azienda di prova");
    EXPECT_EQ(main->findChild<QLabel*>("Label2")->text(), year);
    EXPECT_EQ(main->findChild<QLabel*>("Label2")->toolTip(), "Anno contabile corrente: " + year);
    EXPECT_EQ(main->findChild<QLabel*>("Label4")->text(), "Azienda di prova");

    // The three archives of the run are open on their handles.
    std::string key = "versione", key2, primary;
    CounterRecord version;
    ASSERT_EQ(VmxGet(HandlePr, 0, VmxOp::Find, key, key2, primary, version), 0);
    EXPECT_EQ(version.Text, kProgramVersion);
    EXPECT_EQ(WriteBufferPr.Text, "");
    key = "1";
    YearStatusRecord status;
    EXPECT_EQ(VmxGet(HandleCt, 0, VmxOp::Find, key, key2, primary, status), 0);
    EXPECT_EQ(VmxBOF(HandlePc, 1), 0);

    // The installed parameters name the sample chart's revenue account: its
    // code, no warning.
    EXPECT_EQ(ReadBufferParam.RevenueAccountName, "Vendite merci");
    EXPECT_FALSE(messages.Contains(
        "Non risulta registrato il conto al quale imputare i ricavi dall'emissione fatture. Vedi "
        "Parametri di gestione. Questo dato è molto importante per l'emissione di documenti."));
    EXPECT_EQ(RevenueAccount, "00004");
    // No marker files: both notices, modally.
    EXPECT_EQ(notices, QStringList({"SUGGER8 modale", "INFO5 modale"}));
    EXPECT_EQ(archiveBeeps, 0);

    // No revenue account in the parameters: the warning, and "" as the account.
    ReadBufferParam.RevenueAccountName.clear();
    messages.Clear();
    EXPECT_FALSE(LookUpRevenueAccount());
    EXPECT_TRUE(messages.Contains(
        "Non risulta registrato il conto al quale imputare i ricavi dall'emissione fatture. Vedi "
        "Parametri di gestione. Questo dato è molto importante per l'emissione di documenti."));
    EXPECT_EQ(messages.Last().title, "Attenzione");
    EXPECT_EQ(RevenueAccount, "");

    // With another account of the year's chart named: its code, no warning.
    AccountRecord revenue;
    revenue.AccountName = "Ricavi vendite";
    revenue.AccountKind = "cc";
    ASSERT_EQ(VmxPut(HandlePc, "00090", revenue, VmxMode::Insert), 0);
    ReadBufferParam.RevenueAccountName = "Ricavi vendite";
    messages.Clear();
    EXPECT_TRUE(LookUpRevenueAccount());
    EXPECT_EQ(RevenueAccount, "00090");
    EXPECT_EQ(messages.Count(), 0);
}

TEST_F(CompanyChoiceTest, NoticesFollowTheirMarkers)
{
    struct Case {
        const char* sugg8;   // nullptr: no file
        const char* sugg5y;
        bool upgrade, upgradeModal, picture;
    };
    const Case cases[] = {
        {nullptr, nullptr, true, true, true},
        {"n\r\n", "nn\r\n", false, false, false},
        {"x\r\n", "n\r\n", true, false, true},   // shown, without waiting
        {"", "nn", true, true, false},               // an empty marker counts as missing
    };
    for (const Case& c : cases) {
        QFile::remove(dataFolder + "sugg8.dat");
        QFile::remove(dataFolder + "sugg5y.dat");
        if (c.sugg8)
            WriteText(dataFolder + "sugg8.dat", c.sugg8);
        if (c.sugg5y)
            WriteText(dataFolder + "sugg5y.dat", c.sugg5y);
        const StartupNotices n = NoticesToShow();
        EXPECT_EQ(n.upgrade, c.upgrade) << (c.sugg8 ? c.sugg8 : "-");
        EXPECT_EQ(n.upgradeModal, c.upgradeModal) << (c.sugg8 ? c.sugg8 : "-");
        EXPECT_EQ(n.picture, c.picture) << (c.sugg5y ? c.sugg5y : "-");
    }
}

TEST_F(CompanyChoiceTest, PasswordIsAskedBeforeTheYearArchivesOpen)
{
    CompanyRecord company = ReadRecord<CompanyRecord>(dataFolder + "dataz", "AC");
    company.Password = "XXXXXXXXXXXXXXX";
    ASSERT_EQ(VmxPut(HandleDataz, "AC", company, VmxMode::Replace), 0);

    int asked = 0;
    bool pcOpenWhenAsked = true;
    bool right = false;
    SetCompanyPasswordHook([&] {
        ++asked;
        pcOpenWhenAsked = HandlePc != 0;
        return right;
    });
    SCELTA window;
    window.show();
    Combo(&window, "Combo1")->setCurrentIndex(Combo(&window, "Combo1")->findText("Azienda AAAAAAAAA"));
    PressOk(&window);  // wrong: the password window ended the program
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(pcOpenWhenAsked);
    EXPECT_EQ(HandlePc, 0);
    EXPECT_EQ(HandleCt, 0);
    EXPECT_FALSE(window.choiceMade());

    VmxClose(HandlePr);
    HandlePr = 0;
    right = true;
    PressOk(&window);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(window.choiceMade());
    EXPECT_EQ(CompanyCode, "AC");
    EXPECT_NE(HandlePc, 0);
}

TEST_F(CompanyChoiceTest, MenuEntryClosesTheArchivesAndClosingTheChoiceEnds)
{
    RegisterStartupWindows();
    ASSERT_TRUE(main->menuAction("a1")->isEnabled());
    WriteText(dataFolder + "www", "Azienda di prova\r\n");
    {
        SCELTA window;
        window.show();
        PressOk(&window);
        ASSERT_TRUE(window.choiceMade());
    }
    const VmxHandle pc = HandlePc, pr = HandlePr, ct = HandleCt;

    // Chosen again: the new choice's archives replace the old ones.
    QTimer::singleShot(0, [this] {
        auto* choice = qobject_cast<SCELTA*>(Dispatcher::Instance("SCELTA"));
        ASSERT_NE(choice, nullptr);
        EXPECT_TRUE(choice->isWindow());
        Combo(choice, "Combo1")->setCurrentIndex(Combo(choice, "Combo1")->findText("Azienda AAAAAAAAA"));
        PressOk(choice);
    });
    main->menuAction("a1")->trigger();
    EXPECT_EQ(VmxClose(pc), VmxStat::BadHandle);  // closed by the menu entry
    EXPECT_EQ(VmxClose(pr), VmxStat::BadHandle);
    EXPECT_EQ(VmxClose(ct), VmxStat::BadHandle);
    EXPECT_EQ(CompanyCode, "AC");
    EXPECT_EQ(programEndsAtOnce, 0);

    // Closed from its title bar: the program ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the last one is gone
    ASSERT_EQ(Dispatcher::Instance("SCELTA"), nullptr);
    QTimer::singleShot(0, [] {
        if (QWidget* choice = Dispatcher::Instance("SCELTA"))
            choice->close();
    });
    main->menuAction("a1")->trigger();
    EXPECT_EQ(programEndsAtOnce, 1);
    EXPECT_EQ(archiveBeeps, 0);
}

TEST_F(CompanyChoiceTest, TypingReplacesThePreselectedCompany)
{
    RegisterStartupWindows();
    CreateYear("AB", "2015");
    WriteText(dataFolder + "www", "Azienda di prova\r\n");
    // Opened again from the menu, with the company used last preselected:
    // the focus is in the company box and what is typed replaces the name,
    // completed from the list.
    QString typed;
    QWidget* focus = nullptr;
    QTimer::singleShot(100, [&] {
        auto* choice = qobject_cast<SCELTA*>(Dispatcher::Instance("SCELTA"));
        ASSERT_NE(choice, nullptr);
        QComboBox* companies = Combo(choice, "Combo1");
        EXPECT_EQ(companies->currentText(), "Azienda di prova");
        // The focus comes with the window's activation, which a busy machine
        // may give later than the timer.
        (void)QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 10000);
        focus = QApplication::focusWidget();
        QTest::keyClicks(companies, "Azienda A");
        typed = companies->currentText();
        // Back into the box with Tab: the name is selected again.
        Combo(choice, "Combo2")->setFocus(Qt::TabFocusReason);
        companies->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(companies, "Azienda d");
        EXPECT_EQ(companies->currentText(), "Azienda di prova");
        choice->closeByProgram();
    });
    main->menuAction("a1")->trigger();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->objectName(), "Combo1");
    EXPECT_EQ(typed, "Azienda AAAAAAAAA");
}

// The company list has the focus from the window's opening, not from the
// operator: one notch of the wheel over it leaves "Azienda di prova" chosen.
// Given the focus by Shift+Tab, the list turns by the wheel.
TEST_F(CompanyChoiceTest, TheWheelLeavesTheListTheOpeningFocusedAsItIs)
{
    RegisterStartupWindows();
    CreateYear("AB", "2015");
    WriteText(dataFolder + "www", "Azienda di prova\r\n");
    bool focused = false;
    QString afterOpening;
    QString afterShiftTab;
    QTimer::singleShot(100, [&] {
        auto* choice = qobject_cast<SCELTA*>(Dispatcher::Instance("SCELTA"));
        ASSERT_NE(choice, nullptr);
        QComboBox* companies = Combo(choice, "Combo1");
        (void)QTest::qWaitFor([companies] { return QApplication::focusWidget() == companies; }, 10000);
        focused = QApplication::focusWidget() == companies;
        testsupport::TurnWheelOver(companies, 1);
        afterOpening = companies->currentText();
        Combo(choice, "Combo2")->setFocus(Qt::TabFocusReason);
        companies->setFocus(Qt::BacktabFocusReason);
        testsupport::TurnWheelOver(companies, 1);
        afterShiftTab = companies->currentText();
        choice->closeByProgram();
    });
    main->menuAction("a1")->trigger();
    EXPECT_TRUE(focused);
    EXPECT_EQ(afterOpening, "Azienda di prova");
    EXPECT_EQ(afterShiftTab, "Azienda AAAAAAAAA");
}

TEST_F(CompanyChoiceTest, EnterInTheBoxesConfirms)
{
    WriteText(dataFolder + "www", "Azienda di prova\r\n");
    SCELTA window;
    window.show();
    QComboBox* companies = Combo(&window, "Combo1");
    companies->setFocus();
    QTest::keyClick(companies, Qt::Key_Return);
    EXPECT_TRUE(window.choiceMade());
}

TEST_F(CompanyChoiceTest, NoEntryWhileAnotherWorkstationHasTheCompanyAloneThenTheChoiceAgain)
{
    // Another workstation runs an operation on the company's archives.
    auto operation = testsupport::Workstation::Fork([this] {
        CompanyUseAlone alone({{"AB", year}});
        if (!alone.granted()) return 3;
        testsupport::TellParent('s');
        for (;;) ::pause();
    });
    ASSERT_TRUE(operation.WaitForMark('s'));

    WriteText(dataFolder + "www", "Azienda di prova\r\n");
    {
        SCELTA window;
        window.show();
        PressOk(&window);
        EXPECT_FALSE(window.choiceMade());
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(HandlePr, 0);
        EXPECT_EQ(messages.Last().text,
                  "Su un'altra postazione è in corso un'operazione sugli archivi dell'azienda «Azienda di prova» (AB), "
                  "anno " + year +
                      " che ne richiede l'uso esclusivo: riprovare al suo termine.");
        EXPECT_EQ(messages.Last().title, "Attenzione");
        EXPECT_EQ(EnteredCompanyCode(), "");

        // The operation over (its workstation killed), the same choice enters.
        operation.KillAfter(std::chrono::milliseconds(0));
        PressOk(&window);
        EXPECT_TRUE(window.choiceMade());
    }
    EXPECT_EQ(EnteredCompanyCode(), "AB");
    EXPECT_EQ(EnteredCompanyYear(), year);
    // Now this workstation is in the company: another's operation on it is refused.
    auto refused = testsupport::Workstation::Fork([this] { return CompanyUseAlone({{"AB", year}}).granted() ? 0 : 1; });
    EXPECT_EQ(testsupport::ExitCode(refused.Wait()), 1);
    LeaveCompany();
}

TEST_F(CompanyChoiceTest, EnteringAYearAfterAKilledCompactionTellsItInOneLine)
{
    // What a compaction killed before its copy took the archive's place
    // leaves: the temporary archive of the documents, whole or not.
    const QString temp = CompactionTempNameFor("xx", year, "AB");
    ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec("xx"), temp), 0);
    WriteText(dataFolder + "www", "Azienda di prova\r\n");
    SCELTA window;
    window.show();
    PressOk(&window);

    EXPECT_TRUE(window.choiceMade());
    const QString told = "Trovata una compattazione interrotta dell'archivio documenti dell'azienda «Azienda di prova» "
                         "(AB), anno " + year + ": l'archivio è integro, la copia temporanea è stata rimossa.";
    EXPECT_EQ(messages.Texts().count(told), 1) << messages.Texts().join("|").toStdString();
    for (const char* ext : {".ISD", ".ISM", ".ISF"}) EXPECT_FALSE(QFileInfo::exists(temp + ext)) << ext;
}

// A final print a program ended while following left in the data folder is
// settled once the company and year are entered, after the choice has
// closed; with none left, nothing runs.
TEST_F(CompanyChoiceTest, EnteringAYearSettlesTheFinalPrintsLeftPending)
{
    WriteText(dataFolder + "www", "Azienda di prova\r\n");
    for (const bool left : {false, true}) {
        SCOPED_TRACE(left ? "a print left" : "none");
        int settled = 0;
        bool choiceGone = false;
        QString company;
        SetPendingFinalPrintSettler(QStringLiteral("regiv1"), [&] {
            ++settled;
            choiceGone = QApplication::activeModalWidget() == nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("SCELTA") && w->isVisible())
                    choiceGone = false;
            company = CompanyCode;
            for (const PendingFinalPrint& p : PendingFinalPrints(QStringLiteral("regiv1")))
                DropPendingFinalPrint(p);
        });
        if (left) {
            CompanyCode = QStringLiteral("AB");
            SetWorkingYear(year);
            PendingFinalPrint kept{QStringLiteral("regiv1"), {QStringLiteral("Ufficio"), 12, QStringLiteral("Registro"), {}},
                                   QStringLiteral("la stampa definitiva di marzo"), QStringLiteral("3;4;-")};
            ASSERT_EQ(KeepPendingFinalPrint(kept), QString());
            CompanyCode.clear();
        }
        {
            SCELTA window;
            window.show();
            PressOk(&window);
            ASSERT_TRUE(window.choiceMade());
        }
        for (int turn = 0; turn < 50 && settled == 0; ++turn)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(settled, left ? 1 : 0);
        if (left) {
            EXPECT_TRUE(choiceGone);
            EXPECT_EQ(company, QStringLiteral("AB"));
            EXPECT_TRUE(PendingFinalPrints(QStringLiteral("regiv1")).empty());
        }
        SetPendingFinalPrintSettler(QStringLiteral("regiv1"), {});
        CloseArchive(HandlePc, AccountRecord::kArchiveNumber, 106);
        CloseArchive(HandlePr, CounterRecord::kArchiveNumber, 107);
        CloseArchive(HandleCt, YearStatusRecord::kArchiveNumber, 108);
        LeaveCompany();
    }
}
