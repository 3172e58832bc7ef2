#include "business_year.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

// The real start: the set-up tool's data folder, the sample company of the
// current year chosen first, then the new company and its master data.
TEST_F(BusinessYearTest, CompanyOnFreshInstallation)
{
    ASSERT_NO_FATAL_FAILURE(InstallWithSetupTool());
    ASSERT_NO_FATAL_FAILURE(CreateCompanyAndYear(b));
    ASSERT_NO_FATAL_FAILURE(RegisterMasterData(b));
}

// The set-up tool on a data folder reached through a link above it: it
// makes the installation in the real folder, and "rr" keeps the path as
// given, which the start resolves to that folder.
TEST_F(BusinessYearTest, SetupToolThroughALinkAboveTheDataFolder)
{
    const QString real = folder + QStringLiteral("vero/");
    ASSERT_TRUE(QDir().mkpath(real));
    ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(folder + "collegato").constData()), 0);
    const QString linked = folder + QStringLiteral("collegato/dati/");
    QProcess setup;
    setup.start(QStringLiteral(ZUNDO_SETUP_TOOL), {linked, programFolder});
    ASSERT_TRUE(setup.waitForFinished(120000));
    EXPECT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo::exists(real + "dati/dataz.ISD"));
    EXPECT_TRUE(QFileInfo::exists(real + "dati/param.ISD"));
    EXPECT_EQ(DataFolderFromRr(programFolder), linked);
    EXPECT_EQ(RealDataFolder(DataFolderFromRr(programFolder), nullptr), real + "dati/");
    VmxHandle dataz = 0;
    ASSERT_EQ(VmxOpen(EngineName(real + "dati/dataz"), 0, 3, dataz, ArchivePassword), 0);
    VmxClose(dataz);
}
