// Pictures and files named by records and settings, read through the door:
// a plain name of their folder, a plain file; a link in the data folder, a
// FIFO anywhere, a name leading out is refused and never waited on; a file
// outside the data folder the operator chose is read through one link.
#include "common/DataFolderDoor.h"
#include "common/RunState.h"
#include "fifo_watch.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <unistd.h>

namespace {

class DataFolderDoorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        top = QString::fromStdString(testsupport::FreshFolder("common-door"));
        saved = DataFolder;
        DataFolder = top + "data/";
        outside = top + "outside/";
        ASSERT_TRUE(QDir().mkpath(DataFolder + "ImmaginiArticoli"));
        ASSERT_TRUE(QDir().mkpath(DataFolder + "ImmaginiModuli"));
        ASSERT_TRUE(QDir().mkpath(outside));
        QImage picture(4, 3, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(outside + "secret.png"));
        ASSERT_TRUE(picture.save(DataFolder + "ImmaginiArticoli/own.png"));
        ASSERT_TRUE(picture.save(DataFolder + "ImmaginiModuli/own.png"));
    }
    void TearDown() override { DataFolder = saved; }

    static void Link(const QString& target, const QString& at)
    {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
    }

    QString top, outside, saved;
};

TEST_F(DataFolderDoorTest, ARecordsPictureIsAPlainFileOfItsFolder)
{
    for (const char* folder : {"ImmaginiArticoli", "ImmaginiModuli"}) {
        const QString at = DataFolder + folder + "/";
        Link(outside + "secret.png", at + "link.png");
        ASSERT_TRUE(testsupport::MakeFifo(at + "fifo.png"));
        Link(at + "fifo.png", at + "link-to-fifo.png");
        testsupport::FifoWatch watch({at + "fifo.png"});
        struct Case {
            const char* name;
            bool shown;
        };
        const Case cases[] = {{"own.png", true},         {"link.png", false},     {"fifo.png", false},
                              {"link-to-fifo.png", false}, {"../../outside/secret.png", false},
                              {"..", false},              {"missing.png", false}};
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(folder) + "/" + c.name);
            QString refusal;
            const QImage picture = ReadNamedPicture(folder, c.name, &refusal);
            EXPECT_EQ(!picture.isNull(), c.shown) << refusal.toStdString();
            if (!c.shown) EXPECT_FALSE(refusal.isEmpty());
        }
        EXPECT_TRUE(watch.Opened().isEmpty()) << watch.Opened().join(" ").toStdString();
    }
}

// A label's logo or a stored page elsewhere: a link resolved once to a
// plain file is read; a FIFO, a link to one, a device or a folder is not,
// and none is waited on.
TEST_F(DataFolderDoorTest, AFileOutsideTheDataFolderIsReadThroughOneLinkOnly)
{
    Link(outside + "secret.png", top + "logo.png");
    ASSERT_TRUE(testsupport::MakeFifo(outside + "fifo.png"));
    Link(outside + "fifo.png", top + "logo-fifo.png");
    testsupport::FifoWatch watch({outside + "fifo.png"});
    EXPECT_FALSE(ReadPictureFile(top + "logo.png").isNull());
    for (const QString& path : {outside + "fifo.png", top + "logo-fifo.png", QStringLiteral("/dev/zero"), outside}) {
        SCOPED_TRACE(path.toStdString());
        QString refusal;
        EXPECT_TRUE(ReadPictureFile(path, &refusal).isNull());
        EXPECT_TRUE(refusal.contains("non è un file normale")) << refusal.toStdString();
    }
    EXPECT_TRUE(watch.Opened().isEmpty()) << watch.Opened().join(" ").toStdString();
}

// The data folder's Temp: a link put under its name (to the data folder, to
// a folder outside) is refused naming it, nothing made where it leads.
TEST_F(DataFolderDoorTest, ALinkAsTempIsRefused)
{
    for (const QString& target : {outside.chopped(1), DataFolder.chopped(1)}) {
        Link(target, DataFolder + "Temp");
        QString refusal;
        EXPECT_FALSE(MakeDoorFolder(TempFolder() + "export", &refusal));
        EXPECT_TRUE(refusal.contains(DataFolder + "Temp")) << refusal.toStdString();
        EXPECT_FALSE(QFileInfo::exists(outside + "export"));
        EXPECT_FALSE(QFileInfo::exists(DataFolder + "export"));
        ::unlink(QFile::encodeName(DataFolder + "Temp").constData());
    }
    EXPECT_TRUE(MakeDoorFolder(TempFolder() + "export"));
    EXPECT_TRUE(QFileInfo(TempFolder() + "export").isDir());
}

// The e-invoices' and the communications' folders, made with those above
// them: beneath the data folder a link on the way is refused, told with the
// door's reason, and nothing is made where it leads; elsewhere the folders
// are made as asked.
TEST_F(DataFolderDoorTest, FoldersMadeWithTheirParentsFollowNoLinkInTheDataFolder)
{
    Link(outside.chopped(1), DataFolder + "FatturePA");
    QString failure;
    EXPECT_FALSE(MakeFolderWithParents(DataFolder + "FatturePA/AB2024/Dati", &failure));
    EXPECT_TRUE(failure.startsWith("Impossibile creare la cartella ")) << failure.toStdString();
    EXPECT_TRUE(failure.contains(DataFolder + "FatturePA")) << failure.toStdString();
    EXPECT_FALSE(QFileInfo::exists(outside + "AB2024"));
    ::unlink(QFile::encodeName(DataFolder + "FatturePA").constData());

    EXPECT_TRUE(MakeFolderWithParents(DataFolder + "FatturePA/AB2024/Dati", &failure));
    EXPECT_TRUE(QFileInfo(DataFolder + "FatturePA/AB2024/Dati").isDir());
    EXPECT_TRUE(MakeFolderWithParents(outside + "uno/due"));
    EXPECT_TRUE(QFileInfo(outside + "uno/due").isDir());
}

// A folder read for a few names: every entry is looked at as it is read,
// only those wanted and of the kind asked come back (links left out), and
// a name in another case of letters is found as it is spelt there.
TEST_F(DataFolderDoorTest, AFolderIsReadForTheNamesWantedAlone)
{
    for (const char* name : {"2024ABSD-1.DAT", "2024absd-2.dat", "2024ABSD-3.TXT", "2023ABSD-4.DAT", "altro.dat"}) {
        QFile file(DataFolder + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir().mkpath(DataFolder + "2024ABSD-cartella.DAT"));
    ASSERT_TRUE(QDir().mkpath(DataFolder + "componentePOS"));
    Link(outside + "secret.png", DataFolder + "2024ABSD-link.DAT");
    Link(outside.chopped(1), DataFolder + "COMPONENTEPOS");

    QStringList looked;
    QStringList files = ListDoorFolder(DataFolder, DoorKind::File, [&looked](const QString& name) {
        looked << name;
        return name.startsWith("2024ABSD-", Qt::CaseInsensitive) && name.endsWith(".DAT", Qt::CaseInsensitive);
    });
    files.sort();
    EXPECT_EQ(files, (QStringList{"2024ABSD-1.DAT", "2024absd-2.dat"}));
    looked.sort();
    EXPECT_EQ(looked, (QStringList{"2023ABSD-4.DAT", "2024ABSD-1.DAT", "2024ABSD-3.TXT", "2024ABSD-cartella.DAT",
                                   "2024ABSD-link.DAT", "2024absd-2.dat", "COMPONENTEPOS", "ImmaginiArticoli",
                                   "ImmaginiModuli", "altro.dat", "componentePOS"}));

    EXPECT_EQ(FindDoorEntryAnyCase(DataFolder, "ComponentePOS", DoorKind::Folder), "componentePOS");
    EXPECT_EQ(FindDoorEntryAnyCase(DataFolder, "ALTRO.DAT", DoorKind::File), "altro.dat");
    EXPECT_EQ(FindDoorEntryAnyCase(DataFolder, "altro.dat", DoorKind::Folder), "");
    EXPECT_EQ(FindDoorEntryAnyCase(DataFolder, "nessuno", DoorKind::File), "");
    DoorRefusal why;
    EXPECT_TRUE(ListDoorFolder(DataFolder + "manca", DoorKind::File, [](const QString&) { return true; }, &why).isEmpty());
    EXPECT_EQ(why.fault, DoorFault::Missing);
}

}  // namespace
