// The FatturaPA file saved while someone else writes in its folder: the
// temporary file swapped, between its writing and its move, for a FIFO or a
// link to a file outside the folder; the file's own name taken beforehand by
// a FIFO, a link or a folder. The save answers at once, waits on nothing,
// reads and changes nothing outside the folder, and either puts in place
// exactly the XML it wrote or fails in Italian leaving the earlier file as it
// was.
#include "einvoice_fixture.h"
#include "fifo_watch.h"
#include "platform/WholeFile.h"
#include "whole_file_steps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <string_view>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace fatturapa_races {

using testsupport::OddFile;

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(non letto)");
}

// The kind of what stands under `path`, never followed: 'f' a plain file,
// 'p' a FIFO, 'l' a link, 'd' a folder, '-' nothing.
char KindAt(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return '-';
    if (S_ISREG(st.st_mode)) return 'f';
    if (S_ISFIFO(st.st_mode)) return 'p';
    if (S_ISLNK(st.st_mode)) return 'l';
    if (S_ISDIR(st.st_mode)) return 'd';
    return '?';
}

class FatturaPaRaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = einvoice_test::ScratchFolder("races");
        folder = EInvoiceFolderPath(root + "/", "AB", "2024");
        outside = QString::fromStdString(testsupport::FreshFolder("einvoice-races-outside"));
        elsewhere = outside + "segreto.xml";
        ASSERT_TRUE(testsupport::PlantFile(elsewhere, kSecret));
        EInvoiceData d = einvoice_test::OneRateInvoice();
        earlier = WriteFatturaPa(d);
        d.Lines[0].Description = QStringLiteral("Viti da legno, scatola da cento");
        later = WriteFatturaPa(d);
        ASSERT_EQ(earlier.FileName, later.FileName);
        ASSERT_NE(earlier.Bytes, later.Bytes);
        target = folder + "/" + later.FileName;
    }
    void TearDown() override { SetWholeFileStepHook({}); }

    // Plants `kind` under `path` (a link points at the file outside). A
    // FIFO gets a second name outside the folder, `*second`: watched by that
    // name, the FIFO is seen opened by any name, and a reader waiting on it
    // is let go whatever the save puts under `path` meanwhile.
    bool Plant(const QString& path, OddFile kind, QString* second)
    {
        if (!testsupport::PlantOddFile(path, kind, elsewhere)) return false;
        if (kind != OddFile::Fifo) return true;
        *second = outside + "fifo-" + QString::number(++fifos);
        return ::link(QFile::encodeName(path).constData(), QFile::encodeName(*second).constData()) == 0;
    }

    // The folder's entries but the file's own name, hidden ones included.
    QStringList OtherEntries() const
    {
        QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                   QDir::NoDotAndDotDot, QDir::Name);
        names.removeAll(later.FileName);
        return names;
    }

    int fifos = 0;
    const QByteArray kSecret = "<segreto>da non leggere</segreto>";
    QString root, folder, outside, elsewhere, target;
    FatturaPaFile earlier, later;
};

// The temporary file swapped by another writer of the folder at a moment of
// the save: before its bytes are checked against the schema ("sync"), or
// once checked, as it is moved into place ("rename"). The racer takes the
// written file aside and plants a FIFO or a link to a file outside.
TEST_F(FatturaPaRaceTest, ATemporarySwappedBeforeItsMoveNeverTakesTheName)
{
    struct Case {
        const char* what;
        const char* step;
        OddFile planted;
    };
    const Case cases[] = {
        {"FIFO before the check", "sync", OddFile::Fifo},
        {"link outside before the check", "sync", OddFile::Link},
        {"FIFO as it is moved", "rename", OddFile::Fifo},
        {"link outside as it is moved", "rename", OddFile::Link},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString path, error;
        ASSERT_TRUE(SaveFatturaPa(earlier, folder, &path, &error)) << error.toStdString();
        const QStringList before = OtherEntries();
        const QString aside = outside + "spostato.xml";
        QString temporary, swapped;
        std::optional<testsupport::FifoWatch> watch;
        SetWholeFileStepHook([&](const char* step, const QString& at) {
            if (std::string_view(step) == "write" && QFileInfo(at).fileName().startsWith("." + later.FileName + "."))
                temporary = at;
            if (temporary.isEmpty() || std::string_view(step) != c.step || !swapped.isEmpty()) return;
            swapped = temporary;
            ASSERT_TRUE(QFile::rename(temporary, aside));
            QString second;
            ASSERT_TRUE(Plant(temporary, c.planted, &second));
            if (c.planted == OddFile::Fifo) watch.emplace(QStringList{second});
        });
        error.clear();
        const bool saved = SaveFatturaPa(later, folder, &path, &error);
        SetWholeFileStepHook({});
        ASSERT_FALSE(swapped.isEmpty()) << "the save never reached the step " << c.step;
        if (watch) EXPECT_EQ(watch->Opened(), QStringList());
        watch.reset();
        EXPECT_FALSE(saved);
        // Said as it happened: the file named, its temporary file replaced,
        // never a folder that is not there.
        EXPECT_TRUE(error.startsWith("Il file " + QDir::toNativeSeparators(target) + " non è stato salvato: "))
            << error.toStdString();
        EXPECT_TRUE(error.contains("sostituito o spostato da un altro programma")) << error.toStdString();
        // The earlier file stays whole under its name; nothing outside was
        // read or changed; nothing of the save is left in the folder.
        EXPECT_EQ(KindAt(target), 'f');
        EXPECT_EQ(Read(target), earlier.Bytes);
        EXPECT_EQ(Read(elsewhere), kSecret);
        EXPECT_EQ(Read(aside), later.Bytes);  // what the racer took aside
        ASSERT_TRUE(QFile::remove(aside));
        EXPECT_EQ(OtherEntries(), before);
    }
}

// The file's own name taken before the save by a FIFO or a link to a file
// outside: the save never opens nor follows it and puts the XML written in
// its place. A folder there: the save fails saying so, the folder stays.
TEST_F(FatturaPaRaceTest, TheNameTakenBeforeTheSaveIsReplacedOrRefusedNeverFollowed)
{
    struct Case {
        const char* what;
        OddFile planted;
        bool saved;
    };
    const Case cases[] = {
        {"FIFO", OddFile::Fifo, true},
        {"link outside", OddFile::Link, true},
        {"folder", OddFile::Folder, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString path, error;
        ASSERT_TRUE(PrepareEInvoiceFolders(folder, &error)) << error.toStdString();
        QString second;
        ASSERT_TRUE(Plant(target, c.planted, &second));
        const QStringList before = OtherEntries();
        std::optional<testsupport::FifoWatch> watch;
        if (c.planted == OddFile::Fifo) watch.emplace(QStringList{second});
        const bool saved = SaveFatturaPa(later, folder, &path, &error);
        if (watch) EXPECT_EQ(watch->Opened(), QStringList());
        watch.reset();
        EXPECT_EQ(saved, c.saved) << error.toStdString();
        if (saved) {
            EXPECT_EQ(path, target);
            EXPECT_EQ(KindAt(target), 'f');
            EXPECT_EQ(Read(target), later.Bytes);
        } else {
            EXPECT_EQ(error, DiskWriteFailure(EISDIR, target));
            EXPECT_EQ(KindAt(target), 'd');
            EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        }
        EXPECT_EQ(Read(elsewhere), kSecret);
        EXPECT_EQ(OtherEntries(), before);
        if (c.planted == OddFile::Fifo) EXPECT_EQ(KindAt(second), 'p');  // its name outside untouched
        if (saved) ASSERT_TRUE(QFile::remove(target));
        else ASSERT_TRUE(QDir(target).removeRecursively());
    }
}

}  // namespace fatturapa_races
