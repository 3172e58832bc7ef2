/*
 * Takes a program test from an empty start to registered windows and, for the sample company, to a
 * chosen working year. The setup-tool route runs the external installer first; the sample route
 * installs directly, drives the choice window and fills `b` with the names that later steps search
 * for. Both write their answer files before StartOn opens the archives. Today and the window
 * registrations outlive a single test, so SetUp and TearDown bracket them.
 */
#include "business_year.h"
#include "business_year_kit.h"

#include <QProcess>
#include <QPushButton>

#include "archive/ParameterRecord.h"
#include "shell/main/Registrations.h"

void BusinessYearTest::SetUp()
{
    StartupTest::SetUp();
    savedToday = Today;
    Today = QStringLiteral("31/12/") + b.year;
    b.messages = &messages;
}

void BusinessYearTest::TearDown()
{
    // Windows close and their deferred deletions run while the registrations still stand. The base
    // class then tears down, and Today goes back last.
    QApplication::closeAllWindows();
    Settle();
    Dispatcher::ClearRegistrations();
    StartupTest::TearDown();
    Today = savedToday;
}

void BusinessYearTest::Settle() { business_year::LetEventsRun(); }

namespace {

// The start of the program up to its company choice, on the data folder of
// the fixture: the installation-wide archives open, the parameters read,
// the start-up notices already seen, every window registered.
void StartOn(const QString& dataFolder)
{
    DataFolder = dataFolder;
    ASSERT_EQ(VmxOpen(EngineName(dataFolder + "dataz"), 0, 3, HandleDataz, ArchivePassword), 0);
    ASSERT_EQ(VmxOpen(EngineName(dataFolder + "civa"), 0, 3, HandleCiva, ArchivePassword), 0);
    VmxHandle param = 0;
    ASSERT_EQ(VmxOpen(EngineName(dataFolder + "param"), 0, 3, param, ArchivePassword), 0);
    std::string key = "1", key2, primary;
    // The record with key "1" stays in ReadBufferParam after the handle is closed, and the later
    // steps read the parameters from there.
    ASSERT_EQ(VmxGet(param, 0, VmxOp::Find, key, key2, primary, ReadBufferParam), 0);
    VmxClose(param);
    RegisterAllWindows();
}

}  // namespace

void BusinessYearTest::InstallWithSetupTool()
{
    QProcess setup;
    setup.start(QStringLiteral(ZUNDO_SETUP_TOOL), {dataFolder, programFolder});
    ASSERT_TRUE(setup.waitForFinished(120000));
    ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
    WriteText(dataFolder + "sugg8.dat", "n\r\n");
    WriteText(dataFolder + "sugg5y.dat", "nn\r\n");
    StartOn(dataFolder);
}

void BusinessYearTest::ChooseSampleCompany(BusinessYear& b, const QString& workingYear)
{
    year = workingYear;
    b.year = workingYear;
    // Working year "2024" gives "2025". Text that is not a number would give "1", because toInt
    // then returns 0.
    b.nextYear = QString::number(workingYear.toInt() + 1);
    Install();
    WriteText(dataFolder + "www", "Azienda di prova\r\n");
    WriteText(dataFolder + "sugg8.dat", "n\r\n");
    WriteText(dataFolder + "sugg5y.dat", "nn\r\n");
    StartOn(dataFolder);
    SCELTA choice;
    choice.show();
    QTest::mouseClick(choice.findChild<QPushButton*>("command1"), Qt::LeftButton);
    ASSERT_TRUE(choice.choiceMade());
    ASSERT_EQ(WorkingYear, workingYear);
    b.companyCode = CompanyCode;
    b.builder = QStringLiteral("Ferramenta Colombo S.r.l.");
    b.builderCondition = QStringLiteral("Ri.Ba. 30/60 gg f.m.");
    b.townHall = QStringLiteral("Bianchi Mario");
    b.townHallCondition = QStringLiteral("Rimessa diretta a vista");
    b.wholesaler = QStringLiteral("Grossisti Riuniti S.p.A.");
    b.wholesalerCondition = QStringLiteral("Bonifico 30 gg d.f.");
    b.germanSupplier = QStringLiteral("Utensileria Veneta S.r.l.");
    b.drill = QStringLiteral("A001");
    b.spanners = QStringLiteral("A002");
    b.anchors = QStringLiteral("A003");
}
