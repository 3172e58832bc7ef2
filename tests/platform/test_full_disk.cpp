// Saves on a disk that fills up: the earlier file stays byte for byte, no
// temporary file is left and the failure is answered in Italian.
#include <gtest/gtest.h>

#include "full_disk.h"
#include "isam/file_door.h"
#include "platform/SheetCsv.h"
#include "platform/SheetData.h"
#include "platform/SheetXlsx.h"
#include "platform/WholeFile.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <string_view>
#include <vector>
#include <sys/stat.h>

using testsupport::ExpectSaveFailsWhole;

namespace {

// Callers join file names to the result with a plain +, so the path has to end in a separator.
QString Folder(const char* name)
{
    return QString::fromStdString(testsupport::FreshFolder(name));
}

// Opening with WriteOnly truncates, so this replaces what the file held; the destructor flushes
// and closes it. A failed ASSERT leaves this function only, and the calling test goes on.
void Put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, so comparing the result with non-empty bytes also
// catches a missing file.
QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QByteArray kEarlier = "earlier content\r\n";
const QByteArray kLonger(4000, 'x');

// Rows count from 1 to 200; row 200 holds "Articolo numero 200" and 250. The texts alone come to
// more than 3000 characters, far past the 100 bytes allowed to the CSV case.
SheetData LongSheet()
{
    SheetData s;
    for (int row = 1; row <= 200; ++row) {
        s.SetText(row, 1, QStringLiteral("Articolo numero %1").arg(row));
        s.SetNumber(row, 2, row * 1.25);
    }
    return s;
}

// `error` must stay a reference: callers pass the writing call and the string it fills in one
// argument list, and a parameter taken by value could be copied before the call fills it.
QString ErrorOf(bool written, const QString& error)
{
    return written ? QStringLiteral("scritto") : error;
}

}  // namespace

TEST(FullDisk, EverySaveOfThisFolderKeepsTheEarlierFile)
{
    const QString folder = Folder("platform-full-disk");
    Put(folder + "plain.dat", kEarlier);
    Put(folder + "set1.dat", kEarlier);
    Put(folder + "set2.dat", kEarlier);
    Put(folder + "log.isx", kEarlier);
    Put(folder + "sheet.csv", kEarlier);
    Put(folder + "sheet.xlsx", kEarlier);
    Put(folder + "written.dat", kEarlier);
    Put(folder + "door.ISM", kEarlier);
    // The door's whole write (the archives' descriptors): its temporary,
    // known by the descriptor it made, removed whatever step failed.
    const auto doorWrite = [folder] {
        DoorRefusal why;
        const DoorFolder at = DoorOpenFolder(QFile::encodeName(folder).toStdString(), "", &why);
        // An invalid folder skips the write, so either failure leaves its cause in `why` for the
        // answer below.
        if (at.valid() && DoorWriteWhole(at, "door.ISM", kLonger.toStdString(), &why)) return QStringLiteral("scritto");
        return DiskWriteFailure(why.error, folder + "door.ISM");
    };

    // Each case gives a label, the folder, a limit in bytes and the save to run. The limit of 100
    // cuts the 4000 bytes of kLonger partway, 0 stops them at once. The lambdas hold `folder` by
    // reference, so they must run before this test returns.
    const testsupport::FullDiskCase cases[] = {
        {"the door's whole write, cut in the middle", folder, 100, doorWrite},
        {"the door's whole write, no byte fits", folder, 0, doorWrite},
        {"whole file, cut in the middle", folder, 100, [&] { return SaveWholeFile(folder + "plain.dat", kLonger); }},
        {"whole file, no byte fits", folder, 0, [&] { return SaveWholeFile(folder + "plain.dat", kLonger); }},
        {"file from a writer", folder, 100,
         [&] {
             return SaveWholeFileWith(folder + "written.dat", [&](const QString& temporary) {
                 QFile f(temporary);
                 // QFile buffers, so write() may report all 4000 bytes while none has reached the
                 // disk; flush() brings the failure out here.
                 if (!f.open(QIODevice::WriteOnly) || f.write(kLonger) != kLonger.size() || !f.flush())
                     return DiskWriteFailure(EFBIG, folder + "written.dat");
                 return QString();
             });
         }},
        {"set of files, the second one fails", folder, 100,
         [&] {
             // The first file is 7 bytes and fits in 100, the second does not, so the failure
             // comes when one member of the set could already be written.
             return SaveWholeFiles({{folder + "set1.dat", "short\r\n"}, {folder + "set2.dat", kLonger}});
         }},
        {"log entry, cut after a part", folder, kEarlier.size() + 10,
         [&] { return AppendWholeEntry(folder + "log.isx", kLonger); }},
        {"CSV sheet", folder, 100,
         [&] {
             QString error;
             return ErrorOf(WriteSheetCsv(LongSheet(), folder + "sheet.csv", &error), error);
         }},
        {"workbook", folder, 100,
         [&] {
             QString error;
             return ErrorOf(WriteSheetWorkbook(LongSheet(), folder + "sheet.xlsx", &error), error);
         }},
    };
    for (const testsupport::FullDiskCase& c : cases) ExpectSaveFailsWhole(c);
}

TEST(FullDisk, ReasonNamesTheFile)
{
    EXPECT_EQ(DiskWriteFailure(ENOSPC, "/dati/Spesometro/a.spe"),
              "Spazio su disco insufficiente per il file /dati/Spesometro/a.spe");
    // A write stopped by a file size limit gives EFBIG rather than ENOSPC; both must read as the
    // same full-disk sentence.
    EXPECT_EQ(DiskWriteFailure(EFBIG, "/x"), DiskWriteFailure(ENOSPC, "/x"));
    EXPECT_TRUE(DiskWriteFailure(EACCES, "/x").startsWith("Accesso negato al file /x"));
    EXPECT_FALSE(SaveWholeFile("/nessuna/cartella/a.dat", "x").isEmpty());
}

TEST(FullDisk, SaveReplacesTheFileAndKeepsItsPermissions)
{
    const QString folder = Folder("platform-whole-save");
    const QString path = folder + "a.dat";
    Put(path, kEarlier);
    // 0640 differs from the 0644 a new file gets under the common umask 022, so a replacement that
    // lost the earlier permissions would show.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    EXPECT_EQ(SaveWholeFile(path, "new\r\n"), QString());
    EXPECT_EQ(Read(path), "new\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type bits: 0100640 & 07777 is 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Hidden is needed because a leftover temporary may have a name that starts with a dot.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"a.dat"});

    // An append that fits is written whole; a missing log is created.
    EXPECT_EQ(AppendWholeEntry(folder + "log.isx", "one\r\n"), QString());
    EXPECT_EQ(AppendWholeEntry(folder + "log.isx", "two\r\n"), QString());
    EXPECT_EQ(Read(folder + "log.isx"), "one\r\ntwo\r\n");
}

TEST(FullDisk, CheckSeesTheWholeFileBeforeItTakesItsName)
{
    const QString folder = Folder("platform-whole-check");
    const QString path = folder + "fattura.xml";
    Put(path, kEarlier);
    QByteArray seen;
    QString seenPath;
    // The check answers with an empty string to accept the file, or with a reason that becomes the
    // answer of the save.
    const QString refused = SaveWholeFile(path, "<nuova/>", [&](const QString& temporary, const QByteArray& written) {
        seenPath = temporary;
        EXPECT_EQ(Read(temporary), written);
        seen = written;
        return QStringLiteral("Il file non supera il controllo");
    });
    EXPECT_EQ(refused, "Il file non supera il controllo");
    // Also proves that the check ran, since the expectation inside it would otherwise be skipped
    // silently.
    EXPECT_EQ(seen, "<nuova/>");
    // A rename replaces a file in one step only within one file system, hence a temporary beside
    // its target.
    EXPECT_EQ(QFileInfo(seenPath).absolutePath(), QFileInfo(path).absolutePath());
    EXPECT_EQ(Read(path), kEarlier);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"fattura.xml"});

    EXPECT_EQ(SaveWholeFile(path, "<nuova/>", [](const QString&, const QByteArray&) { return QString(); }),
              QString());
    EXPECT_EQ(Read(path), "<nuova/>");
}

// Another process swaps the save's temporary file for a FIFO, a link to a
// file elsewhere or a file of its own just before the check: the check
// reads the bytes written (nothing waited on, nothing read elsewhere), the
// swapped file never takes the name, and the earlier file stays byte for
// byte.
TEST(FullDisk, ATemporarySwappedBeforeItsCheckNeverTakesTheName)
{
    const QString folder = Folder("platform-whole-swapped");
    const QString path = folder + "fattura.xml";
    const QString elsewhere = Folder("platform-whole-swapped-outside") + "segreto.txt";
    Put(elsewhere, "segreto");
    const std::vector<std::pair<const char*, std::function<void(const QString&)>>> swaps = {
        {"FIFO", [](const QString& t) { ASSERT_EQ(::mkfifo(QFile::encodeName(t).constData(), 0666), 0); }},
        {"link", [&](const QString& t) { ASSERT_TRUE(QFile::link(elsewhere, t)); }},
        {"other file", [](const QString& t) { Put(t, "<altra/>"); }},
    };
    for (const auto& [what, plant] : swaps) {
        SCOPED_TRACE(what);
        Put(path, kEarlier);
        // `plant` is a structured binding, which a lambda cannot capture by default before C++20,
        // so it is copied under its own name.
        SetWholeFileStepHook([&, plant = plant](const char* step, const QString& temporary) {
            // The hook hears of other steps too; at this one the bytes are written but not yet
            // checked.
            if (std::string_view(step) != "sync") return;
            // Moving the real temporary away frees its name: mkfifo and link fail on an existing
            // name, and Put would merely overwrite the same file.
            ASSERT_TRUE(QFile::rename(temporary, folder + "spostato"));
            plant(temporary);
        });
        QByteArray checked;
        const QString reason = SaveWholeFile(path, "<nuova/>", [&](const QString&, const QByteArray& written) {
            checked = written;
            return QString();
        });
        // The hook refers to locals of this round and outlives the save, so it must be cleared
        // before they go.
        SetWholeFileStepHook({});
        EXPECT_EQ(checked, "<nuova/>");
        // The check accepted the bytes, so this reason can only come from the save refusing the
        // swapped file.
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_EQ(Read(path), kEarlier);
        EXPECT_EQ(Read(elsewhere), "segreto");
        // System makes QDir list FIFOs as well. "spostato" has to go before the next round,
        // because QFile::rename does not overwrite; removing the link leaves its target alone.
        for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                          QDir::NoDotAndDotDot))
            if (name != "fattura.xml") QFile::remove(folder + name);
    }
}
