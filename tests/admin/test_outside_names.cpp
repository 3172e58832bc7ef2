// Names that come from outside the program are data, never instructions: a
// backup zip whose entries' names hold line ends (lines of the restore's
// journal among them), bytes that are no UTF-8 or the program's own working
// names is refused as it is listed, nothing written; the same names as
// files of the data folder are left out of the backup and told. A restore
// is done only when every file it names stands in place: a staged file
// taken away or changed during the moves leaves the old archives and says
// the restore was not done. A journal tampered with is settled by no one.
#include "maintenance_fixture.h"
#include "spawned_workstation.h"

#include "admin/BackupWindow.h"
#include "admin/Restore.h"
#include "admin/RestoreWindow.h"
#include "admin/ZipFiles.h"
#include "archive/FileSteps.h"
#include "archive/RestoreJournal.h"
#include "archive/RestoreSettling.h"
#include "platform/PlainFiles.h"
#include "platform/WholeFile.h"

#include <QCryptographicHash>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>

#include <chrono>
#include <csignal>
#include <set>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

using namespace maint;

namespace {

// Every name of a folder (its bytes, hidden ones too, the lock files left
// out) with what stands under it: a file's bytes, a link's target, "<folder>"
// or "<other>".
using RawState = std::map<std::string, std::string>;

RawState ReadRawState(const QString& folder)
{
    RawState state;
    const QByteArray path = QFile::encodeName(folder);
    DIR* dir = ::opendir(path.constData());
    if (!dir) return state;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || QByteArray::fromStdString(name).endsWith(".lck")) continue;
        const QByteArray full = path + '/' + QByteArray::fromStdString(name);
        struct stat st {};
        if (::lstat(full.constData(), &st) != 0) continue;
        if (S_ISREG(st.st_mode)) {
            std::string bytes;
            const int fd = ::open(full.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
            char buffer[65536];
            for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, std::size_t(n));
            if (fd >= 0) ::close(fd);
            state[name] = fd >= 0 ? bytes : "<unread>";
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096] = {};
            const ssize_t n = ::readlink(full.constData(), target, sizeof target - 1);
            state[name] = "-> " + std::string(target, n > 0 ? std::size_t(n) : 0);
        } else {
            state[name] = S_ISDIR(st.st_mode) ? "<folder>" : "<other>";
        }
    }
    ::closedir(dir);
    return state;
}

// The names whose state differs between `now` and `then`, each with what
// stands there now: "" when none.
std::string Differences(const RawState& now, const RawState& then)
{
    std::string out;
    std::set<std::string> names;
    for (const auto& [name, bytes] : now) names.insert(name);
    for (const auto& [name, bytes] : then) names.insert(name);
    for (const std::string& name : names) {
        const auto a = now.find(name), b = then.find(name);
        if (a != now.end() && b != then.end() && a->second == b->second) continue;
        out += name + (a == now.end() ? " (gone)" : b == then.end() ? " (new)" : " (changed)") + "; ";
    }
    return out;
}

// The entries of a zip (their plain names) and their bytes, in zip order.
std::vector<std::pair<QByteArray, QByteArray>> ZipEntries(const QString& zip)
{
    std::vector<std::pair<QByteArray, QByteArray>> entries;
    ZipEntryHandler h;
    h.begin = [&](const QString& name) {
        entries.emplace_back(name.toUtf8(), QByteArray());
        return true;
    };
    h.data = [&](const char* bytes, qint64 size) {
        entries.back().second.append(bytes, size);
        return true;
    };
    EXPECT_EQ(ReadZipEntries(zip, h), 0);
    return entries;
}

// Writes a zip whose entries carry exactly the name bytes given.
void WriteRawZip(const QString& zip, const std::vector<std::pair<QByteArray, QByteArray>>& entries)
{
    QFile::remove(zip);
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(zip).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const auto& [name, bytes] : entries) {
        zip_source_t* src = zip_source_buffer(za, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        ASSERT_GE(zip_file_add(za, name.constData(), src, ZIP_FL_ENC_RAW), 0) << name.toStdString();
    }
    ASSERT_EQ(zip_close(za), 0);
}

// A journal as this version writes it: names escaped, each new file with
// its size and CRC-32, the SHA-256 of everything above the end line.
struct JournalFile {
    QByteArray name;
    QByteArray bytes;
};
QByteArray Escaped(const QByteArray& name)
{
    QByteArray out;
    for (const char c : name) {
        const auto byte = quint8(c);
        if (byte > 0x20 && byte < 0x7f && byte != '%') out += c;
        else out += '%' + QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
    }
    return out;
}
QByteArray JournalOf(const char* phase, const std::vector<JournalFile>& files, const QList<QByteArray>& removed = {})
{
    QByteArray text = QByteArray("ZUNDO RIPRISTINO 2\nfase=") + phase + "\n";
    for (const JournalFile& f : files) {
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(f.bytes.constData()), uInt(f.bytes.size()));
        text += "nuovo=" + QByteArray::number(f.bytes.size()) + ' ' +
                QByteArray::number(quint32(crc), 16).rightJustified(8, '0') + ' ' + Escaped(f.name) + '\n';
    }
    for (const QByteArray& name : removed) text += "via=" + Escaped(name) + '\n';
    return text + "fine " + QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex() + '\n';
}

// Writes a file under exactly the name bytes given.
void Plant(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0) << path.toStdString();
    EXPECT_EQ(::write(fd, bytes.constData(), std::size_t(bytes.size())), bytes.size());
    ::close(fd);
}

class OutsideNamesTest : public MaintenanceTest {
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        out = QString::fromStdString(testsupport::FreshFolder("adminB-outside-names-out"));
        // Another company's archive and the installation's registry are
        // what a steered journal would take away.
        Plant(QFile::encodeName(folder) + "ACba.ISD", "un'altra azienda");
    }
    void TearDown() override
    {
        SetFileStepHook({});
        MaintenanceTest::TearDown();
    }

    QString MakeBackup(const QString& name = QStringLiteral("b"))
    {
        const QString zip = out + name + ".zip";
        EXPECT_EQ(WriteBackupZip(zip, SelectBackupFiles(BackupPatterns("2017", "AB", false))), 0);
        return zip;
    }

    // A backup, then an account stored after it (so that the data folder
    // and the backup differ), the archives closed: the zip's path, "" when
    // the account could not be stored.
    QString BackupThenChange()
    {
        const QString zip = MakeBackup();
        AccountRecord later;
        later.AccountName = "Dopo il backup";
        const VmxStatus stored = VmxPut(HandlePc, "00099", later, VmxMode::Store);
        EXPECT_EQ(stored, 0);
        CloseStandingArchives(kBackupArchivePositions);
        return stored == 0 ? zip : QString();
    }

    QString out;
};

// The names a zip, a journal or a listing may bring that are no files of
// their own: a line end (the journal's lines with it), another control
// character, bytes that are no UTF-8, a way up, and the program's own
// working names, whatever their case.
struct OutsideName {
    QByteArray name;
    QString shown;  // as the operator reads it
};
const OutsideName kOutsideNames[] = {
    {"2017ABzz.txt\nvia=ACba.ISD\nnuovo=2017ABzy.txt", "2017ABzz.txt\\x0Avia=ACba.ISD\\x0Anuovo=2017ABzy.txt"},
    {"2017ABz\n.txt", "2017ABz\\x0A.txt"},
    {"2017ABzz.txt\r", "2017ABzz.txt\\x0D"},
    {"2017AB\xff\xfe.txt", "2017AB\\xFF\\xFE.txt"},
    {"2017ABz\x7f.txt", "2017ABz\\x7F.txt"},
    {"2017ABz\xc2\x85.txt", "2017ABz\\xC2\\x85.txt"},
    {"2017ABz\xe2\x80\xa8.txt", "2017ABz\\xE2\\x80\\xA8.txt"},
    {"cartella/..", "cartella/.."},
    {"ripristino-in-corso.jnl", "ripristino-in-corso.jnl"},
    {"RIPRISTINO.LCK", "RIPRISTINO.LCK"},
    {"postazioni.lck", "postazioni.lck"},
    {".marker.journal", ".marker.journal"},
    {"2017ABpc.ISD-wal", "2017ABpc.ISD-wal"},
    {"nuovo-anno-in-corso", "nuovo-anno-in-corso"},
    {"2017ABtemppc.ISD", "2017ABtemppc.ISD"},
};

TEST(OutsideNameRules, OneRuleForTheZipTheJournalAndTheListing)
{
    for (const OutsideName& n : kOutsideNames) {
        SCOPED_TRACE(n.shown.toStdString());
        EXPECT_FALSE(IsOutsideRawName(n.name));
        bool valid = true;
        const QString plain = ZipEntryPlainName(n.name, &valid);
        if (valid) EXPECT_FALSE(IsOutsideFileName(plain));
        EXPECT_EQ(ShownFileName(n.name), n.shown);
    }
    for (const QByteArray good : {"2017ABma.ISD", "dataz.ISM", "Nota è già.txt", "2017AB--.isx", "via=dataz.ISD"}) {
        EXPECT_TRUE(IsOutsideRawName(good)) << good.toStdString();
        EXPECT_EQ(ShownFileName(good), QString::fromUtf8(good));
    }
    // The zip's folders are passed over; a folder entry is no file.
    bool valid = false;
    EXPECT_EQ(ZipEntryPlainName("dati/2017ABma.ISD", &valid), "2017ABma.ISD");
    EXPECT_TRUE(valid);
    EXPECT_EQ(ZipEntryPlainName("C:\\dati\\2017ABma.ISD", &valid), "2017ABma.ISD");
    EXPECT_TRUE(valid);
    EXPECT_EQ(ZipEntryPlainName("dati/", &valid), "");
    EXPECT_TRUE(valid);
    EXPECT_EQ(ZipEntryPlainName("dati\n/2017ABma.ISD", &valid), "");
    EXPECT_FALSE(valid);
}

// Each of those names as an entry of an otherwise whole backup: the zip is
// refused as it is listed, naming the entry; nothing is unpacked, moved or
// written in the data folder.
TEST_F(OutsideNamesTest, AZipHoldingANameThatIsNoFileOfItsOwnIsRefusedAsItIsListed)
{
    const auto whole = ZipEntries(MakeBackup());
    CloseStandingArchives(kBackupArchivePositions);
    const RawState before = ReadRawState(folder);
    for (const OutsideName& n : kOutsideNames) {
        SCOPED_TRACE(n.shown.toStdString());
        auto entries = whole;
        entries.insert(entries.begin() + 1, {n.name, "dal backup"});
        WriteRawZip(out + "x.zip", entries);
        QString refusal;
        EXPECT_EQ(RestoreBackupZip(out + "x.zip", true, {}, &refusal), kRestoreRefused);
        const QString shown = n.name.startsWith("cartella/") ? n.shown : ShownFileName(n.name);
        EXPECT_EQ(refusal.toStdString(), ("Il file di backup contiene un nome non valido: «" + shown +
                                          "». Il ripristino non è stato effettuato.")
                                             .toStdString());
        EXPECT_EQ(Differences(ReadRawState(folder), before), "");
    }
    OpenStandingArchives(kBackupArchivePositions);
}

// The same names as files of the data folder, where the backup's patterns
// take them ("2017AB??.*", "AB??.*"): left out of the zip and told; the zip
// is a backup the restore takes.
TEST_F(OutsideNamesTest, FilesWithSuchNamesAreLeftOutOfTheBackupAndTold)
{
    const QByteArray data = QFile::encodeName(folder);
    const QList<QByteArray> planted = {"2017ABzz.txt\nvia=ACba.ISD\nnuovo=2017ABzy.txt", "2017AB\xff\xfe.txt",
                                       "2017ABz\x01.txt", "2017ABzz.jnl", "ABzz.lock"};
    for (const QByteArray& name : planted) Plant(data + name, "da un altro computer");
    QStringList leftOut;
    const QStringList files = SelectBackupFiles(BackupPatterns("2017", "AB", false), &leftOut);
    QStringList told;
    for (const QByteArray& name : planted) told << ShownFileName(name);
    told.sort();
    EXPECT_EQ(leftOut.join('|').toStdString(), told.join('|').toStdString());
    for (const QString& file : files) EXPECT_TRUE(IsOutsideFileName(file)) << file.toStdString();
    EXPECT_TRUE(files.contains("2017ABpc.ISD"));

    // Handed to the zip anyway, such a name makes no backup.
    QString refusal;
    EXPECT_EQ(WriteBackupZip(out + "n.zip", {"2017ABpc.ISD", "2017ABzz.jnl"}, {}, &refusal), kBackupRefused);
    EXPECT_EQ(refusal, "Il backup non è stato effettuato: il nome del file «2017ABzz.jnl» della cartella dei dati "
                       "non è valido.");
    EXPECT_FALSE(QFileInfo::exists(out + "n.zip"));

    // The window makes the backup and tells what it left out.
    auto* w = Keep(new BACK1);
    w->show();
    w->findChild<QLineEdit*>("Text1")->setText("prova");
    ASSERT_TRUE(w->EnterFolder(out));
    messages.Clear();
    w->RunBackup();
    ASSERT_GE(messages.Texts().size(), 2) << messages.Texts().join('\n').toStdString();
    EXPECT_EQ(messages.Texts()[0], "Operazione effettuata");
    EXPECT_EQ(messages.Texts()[1].toStdString(), BackupLeftOutNotice(told).toStdString());
    EXPECT_TRUE(messages.Texts()[1].startsWith("Nel backup non sono stati messi i file della cartella dei dati con "
                                               "un nome non valido"));
    QStringList entries;
    ASSERT_EQ(ListZipEntries(out + "prova.zip", entries), 0);
    for (const QString& entry : entries) EXPECT_TRUE(IsOutsideFileName(entry)) << entry.toStdString();
    QString restoreRefusal;
    CloseStandingArchives(kBackupArchivePositions);
    EXPECT_EQ(RestoreBackupZip(out + "prova.zip", false, {}, &restoreRefusal), 0) << restoreRefusal.toStdString();
    OpenStandingArchives(kBackupArchivePositions);
}

// A file extracted from the backup that cannot be forced to the disk (here
// no plain file any more) makes no restore: nothing moved, no journal, and
// the operator told which file.
TEST_F(OutsideNamesTest, AStagedFileNotForcedToTheDiskMovesNothing)
{
    const RawState before = ReadRawState(folder);
    ASSERT_TRUE(QDir().mkpath(RestoreStagingFolder()));
    const QString staged = RestoreStagingFolder() + "2017ABma.ISD";
    ASSERT_EQ(::mkfifo(QFile::encodeName(staged).constData(), 0666), 0);
    QString notDone;
    bool halfway = true;
    EXPECT_FALSE(InstallRestoredFiles({RestoredFile{"2017ABma.ISD", 7, 0}}, {}, &notDone, &halfway));
    EXPECT_FALSE(halfway);
    EXPECT_EQ(notDone.toStdString(), ("il file " + staged +
                                      " estratto dal backup non può essere scritto sul disco. Gli archivi sono "
                                      "quelli di prima del ripristino.")
                                         .toStdString());
    EXPECT_FALSE(QFileInfo::exists(RestoreJournalPath()));
    ASSERT_TRUE(QDir(RestoreWorkFolder()).removeRecursively());
    EXPECT_EQ(Differences(ReadRawState(folder), before), "");
}

// A staged file replaced by a link, removed, made a FIFO or given other
// bytes while the old files are moved aside (another process at the
// restore's renames): the restore is told as not done, naming the file, the
// old archives are back byte for byte, the work folder and the journal gone,
// nothing the link leads to touched. The window says so too.
TEST_F(OutsideNamesTest, AStagedFileTakenAwayDuringTheMovesLeavesTheOldArchivesAndIsToldAsNotDone)
{
    const QString zip = BackupThenChange();
    ASSERT_FALSE(zip.isEmpty());
    const QString outside = out + "fuori.txt";
    Plant(QFile::encodeName(outside), "fuori");
    const RawState before = ReadRawState(folder);
    const QString staged = RestoreStagingFolder() + "2017ABma.ISD";
    const QByteArray stagedPath = QFile::encodeName(staged);
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* told;
    };
    const Case cases[] = {
        {"a link",
         [&] { ASSERT_TRUE(QFile::remove(staged) && QFile::link(outside, staged)); },
         "non è stato messo al suo posto"},
        {"removed", [&] { ASSERT_TRUE(QFile::remove(staged)); }, "non è stato messo al suo posto"},
        {"a FIFO",
         [&] { ASSERT_TRUE(QFile::remove(staged) && ::mkfifo(stagedPath.constData(), 0666) == 0); },
         "non è stato messo al suo posto"},
        {"other bytes",
         [&] {
             Plant(stagedPath + ".x", "altri byte");
             ASSERT_EQ(::rename((stagedPath + ".x").constData(), stagedPath.constData()), 0);
         },
         "messo al suo posto non ha i dati del file di backup"},
        {"other bytes written into it, its size kept",
         [&] {
             // The file system's clock past the staged file's last change
             // first (it may move only every few milliseconds): the write
             // then gives the file another, as any later write does.
             struct stat staged {}, probe {};
             ASSERT_EQ(::stat(stagedPath.constData(), &staged), 0);
             const QByteArray probePath = QFile::encodeName(out) + "orologio";
             const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
             do {
                 Plant(probePath, "x");
                 ASSERT_EQ(::stat(probePath.constData(), &probe), 0);
             } while (probe.st_mtim.tv_sec == staged.st_mtim.tv_sec && probe.st_mtim.tv_nsec == staged.st_mtim.tv_nsec &&
                      std::chrono::steady_clock::now() < until);
             const int fd = ::open(stagedPath.constData(), O_WRONLY | O_CLOEXEC);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::pwrite(fd, "altri byte", 10, 4096), 10);
             ::close(fd);
             struct stat after {};
             ASSERT_EQ(::stat(stagedPath.constData(), &after), 0);
             ASSERT_EQ(after.st_size, staged.st_size);
             ASSERT_EQ(after.st_ino, staged.st_ino);
         },
         "messo al suo posto non ha i dati del file di backup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool changed = false;
        // Once the journal stands and the first old file went aside.
        SetFileStepHook([&](const char* step) {
            if (changed || std::strcmp(step, "rename") != 0 || !QFileInfo::exists(RestoreJournalPath()) ||
                QFileInfo::exists(YearFile("AB", "2017", "ct") + ".ISD"))
                return;
            changed = true;
            c.change();
        });
        QString refusal;
        EXPECT_EQ(RestoreBackupZip(zip, true, {}, &refusal), ZIP_ER_RENAME);
        SetFileStepHook({});
        EXPECT_TRUE(changed);
        EXPECT_EQ(refusal.toStdString(), ("il file " + folder + "2017ABma.ISD " + c.told +
                                          ". Gli archivi sono quelli di prima del ripristino.")
                                             .toStdString());
        EXPECT_EQ(Differences(ReadRawState(folder), before), "");
        EXPECT_EQ(FileBytes(outside), "fuori");
    }

    // The window: not done, and why.
    bool changed = false;
    SetFileStepHook([&](const char* step) {
        if (changed || std::strcmp(step, "rename") != 0 || !QFileInfo::exists(RestoreJournalPath()) ||
            QFileInfo::exists(YearFile("AB", "2017", "ct") + ".ISD"))
            return;
        changed = true;
        QFile::remove(staged);
    });
    OpenStandingArchives(kBackupArchivePositions);
    auto* w = Keep(new BACK2);
    w->show();
    w->findChild<QLineEdit*>("Text1")->setText(zip);
    messages.Clear();
    messages.Answer(MsgYes);
    w->RunRestore();
    SetFileStepHook({});
    const QString told = messages.Texts().join('\n');
    EXPECT_TRUE(told.contains("Il ripristino non è stato effettuato")) << told.toStdString();
    EXPECT_TRUE(told.contains(folder + "2017ABma.ISD non è stato messo al suo posto")) << told.toStdString();
    EXPECT_FALSE(told.contains("Ripristino effettuato")) << told.toStdString();
    CloseStandingArchives(kBackupArchivePositions);
    RawState now = ReadRawState(folder);
    for (const char* copy : {"tmpdataz.ISD", "tmpdataz.ISM", "tmpdataz.ISF"}) now.erase(copy);  // the safety copy
    EXPECT_EQ(Differences(now, before), "");
    OpenStandingArchives(kBackupArchivePositions);
}

// A restore killed during its moves, a staged file removed before the next
// start: the settling does not call it completed; it puts the old archives
// back and says so.
TEST_F(OutsideNamesTest, ARestoreKilledDuringItsMovesIsUndoneWhenAStagedFileIsGone)
{
    const QString zip = MakeBackup();
    CloseStandingArchives(kBackupArchivePositions);
    const RawState before = ReadRawState(folder);
    const QString first = YearFile("AB", "2017", "ct") + ".ISD";
    auto restorer = testsupport::Workstation::Fork([zip, first] {
        SetFileStepHook([&](const char* step) {
            if (std::strcmp(step, "rename") == 0 && QFileInfo::exists(RestoreJournalPath()) &&
                !QFileInfo::exists(first))
                ::kill(::getpid(), SIGKILL);
        });
        return RestoreBackupZip(zip, true);
    });
    const int status = restorer.Wait();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << testsupport::ExitCode(status);
    ASSERT_TRUE(QFile::remove(RestoreStagingFolder() + "2017ABpc.ISD"));
    const RestoreSettling settling = FinishInterruptedRestore();
    EXPECT_EQ(settling.outcome, RestoreSettling::Outcome::Undone) << RestoreSettlingMessage(settling).toStdString();
    // The new files it took back are kept, named to the operator.
    EXPECT_TRUE(RestoreSettlingMessage(settling).contains(settling.kept));
    const auto kept = TakeKeptRestoreFiles(folder);
    EXPECT_FALSE(kept.empty());
    for (const auto& entry : kept) EXPECT_TRUE(entry.first.startsWith("nuovi/")) << entry.first.toStdString();
    EXPECT_EQ(Differences(ReadRawState(folder), before), "");
}

// Journals someone else wrote or changed: one of an earlier version that a
// name with line ends steered (it takes away another company's archive or
// the registry), one whose checksum does not hold, one whose escaped name
// holds a line end, one taking away a file no restore takes away. Each is
// settled by no one: nothing it names is moved or deleted; the journal and
// the work folder go whole to a folder of their own, named to the operator,
// and a new restore can be made.
// The journal as this version writes it is settled.
TEST_F(OutsideNamesTest, AJournalTamperedWithIsSettledByNoOne)
{
    CloseStandingArchives(kBackupArchivePositions);
    const QByteArray staged = "contenuto ripristinato";
    const auto stage = [&] {
        ASSERT_TRUE(QDir().mkpath(RestoreWorkFolder() + "vecchi"));
        ASSERT_TRUE(QDir().mkpath(RestoreStagingFolder()));
        Plant(QFile::encodeName(RestoreStagingFolder()) + "2017ABzz.ISD", staged);
    };
    stage();
    const QByteArray whole = JournalOf("inserisci", {{"2017ABzz.ISD", staged}}, {"2017ABzz.ISD-journal"});
    QByteArray changed = whole;
    changed.replace("2017ABzz.ISD-journal", "2017ABzy.ISD-journal");
    struct Case {
        const char* what;
        QByteArray journal;
    };
    const Case cases[] = {
        {"an earlier version's journal steered by a name",
         "ZUNDO RIPRISTINO 1\nfase=sposta\nnuovo=2017ABzz.ISD\nnuovo=2017ABzz.txt\nvia=ACba.ISD\nnuovo=2017ABzy.txt\n"
         "via=2017ABzz.ISD-journal\nfine\n"},
        {"the registry taken away", "ZUNDO RIPRISTINO 1\nfase=sposta\nnuovo=2017ABzz.ISD\nvia=dataz.ISD\nfine\n"},
        {"a byte changed", changed},
        {"a line end escaped", JournalOf("inserisci", {{"2017ABzz.ISD", staged}, {"x\nvia=ACba.ISD", "x"}})},
        {"another company's archive taken away",
         JournalOf("sposta", {{"2017ABzz.ISD", staged}}, {"ACba.ISD", "2017ABzz.ISD-journal"})},
        {"its own journal named", JournalOf("sposta", {{"ripristino-in-corso.jnl", staged}})},
        {"cut after its end line", whole.chopped(1)},
    };
    const RawState before = ReadRawState(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Plant(QFile::encodeName(RestoreJournalPath()), c.journal);
        const RestoreSettling settling = FinishInterruptedRestore();
        EXPECT_EQ(settling.outcome, RestoreSettling::Outcome::SetAside);
        EXPECT_TRUE(settling.unreadable);
        const QString told = RestoreSettlingMessage(settling);
        ASSERT_FALSE(settling.kept.isEmpty());
        EXPECT_TRUE(told.contains(settling.kept)) << told.toStdString();
        EXPECT_TRUE(told.contains("nessun file è stato eliminato")) << told.toStdString();
        // Moved whole, the journal with it; the names free for a new restore.
        EXPECT_EQ(FileBytes(settling.kept + "/nuovi/2017ABzz.ISD"), staged);
        EXPECT_EQ(FileBytes(settling.kept + "/ripristino-in-corso.jnl"), c.journal);
        EXPECT_FALSE(QFileInfo::exists(RestoreJournalPath()));
        EXPECT_FALSE(QFileInfo::exists(RestoreWorkFolder()));
        ASSERT_TRUE(QDir(settling.kept).removeRecursively());
        RawState then = before;
        then.erase("ripristino-in-corso");
        EXPECT_EQ(Differences(ReadRawState(folder), then), "");
        stage();
    }

    // Whole, it is carried to its end.
    Plant(QFile::encodeName(RestoreJournalPath()), whole);
    const RestoreSettling settled = FinishInterruptedRestore();
    EXPECT_EQ(settled.outcome, RestoreSettling::Outcome::Completed) << RestoreSettlingMessage(settled).toStdString();
    EXPECT_EQ(FileBytes(YearFile("AB", "2017", "zz") + ".ISD"), staged);
    EXPECT_FALSE(QFileInfo::exists(RestoreWorkFolder()));
    EXPECT_EQ(FileBytes(folder + "ACba.ISD"), "un'altra azienda");
    OpenStandingArchives(kBackupArchivePositions);
}

// A journal naming its new files without sizes ("- -"), as an earlier
// version's files were carried on.
QByteArray UnsizedJournal(const char* phase, const QList<QByteArray>& names)
{
    QByteArray text = QByteArray("ZUNDO RIPRISTINO 2\nfase=") + phase + "\n";
    for (const QByteArray& name : names) text += "nuovo=- - " + Escaped(name) + '\n';
    return text + "fine " + QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex() + '\n';
}

// Where the bytes `bytes` of the file `name` stand after a settling: in the
// data folder, or in the folder the work folder was kept in ("" when
// nowhere: the file was deleted).
QString WhereIs(const QString& folder, const QString& kept, const QString& name, const QByteArray& bytes)
{
    if (QFileInfo(folder + name).isFile() && FileBytes(folder + name) == bytes) return QStringLiteral("dati");
    for (const char* sub : {"/nuovi/", "/vecchi/"})
        if (!kept.isEmpty() && QFileInfo(kept + sub + name).isFile() && FileBytes(kept + sub + name) == bytes)
            return QStringLiteral("conservato");
    return QString();
}

// A journal written by hand naming the registry, in every phase: with no
// size, with the registry's own size and checksum (no secret), or with
// those of a file planted where the journal's new files or old ones wait
// (so that the settling can carry it to its end or undo it): at worst the
// registry is moved aside into a folder named to the operator, never
// deleted; without a proof of its own, it stays where it is.
TEST_F(OutsideNamesTest, AJournalWrittenByHandNamingTheRegistryDeletesNothing)
{
    CloseStandingArchives(kBackupArchivePositions);
    const QByteArray registry = FileBytes(folder + "dataz.ISD");
    const QByteArray forged = "un registro scritto da altri";
    ASSERT_FALSE(registry.isEmpty());
    enum class Proof { None, Registry, Planted };
    for (const char* phase : {"sposta", "inserisci", "annulla"}) {
        for (const Proof proof : {Proof::None, Proof::Registry, Proof::Planted}) {
            SCOPED_TRACE(std::string(phase) + " proof " + std::to_string(int(proof)));
            const bool undo = std::strcmp(phase, "annulla") == 0;
            if (proof == Proof::Planted) {
                // The file the settling would take for the new one, or for the
                // old one coming back.
                for (const char* sub : {"vecchi", "nuovi"}) ASSERT_TRUE(QDir().mkpath(RestoreWorkFolder() + sub));
                Plant(QFile::encodeName(RestoreWorkFolder() + (undo ? "vecchi/" : "nuovi/") + "dataz.ISD"), forged);
            }
            const QByteArray& proved = proof == Proof::Planted && !undo ? forged : registry;
            Plant(QFile::encodeName(RestoreJournalPath()),
                  proof == Proof::None ? UnsizedJournal(phase, {"dataz.ISD"})
                                       : JournalOf(phase, {{"dataz.ISD", proved}}));
            const RestoreSettling settling = FinishInterruptedRestore();
            const QString told = RestoreSettlingMessage(settling);
            const QString where = WhereIs(folder, settling.kept, "dataz.ISD", registry);
            EXPECT_FALSE(where.isEmpty()) << told.toStdString();
            if (proof == Proof::None) EXPECT_EQ(where, "dati");
            // Carried or undone on the planted file: the registry moved aside,
            // kept. (Under "inserisci" nothing takes the registry's name.)
            if (proof == Proof::Planted) EXPECT_EQ(where, std::strcmp(phase, "inserisci") ? "conservato" : "dati");
            if (where == "conservato") EXPECT_TRUE(told.contains(settling.kept)) << told.toStdString();
            // Put back for the next case.
            if (where != "dati") {
                QFile::remove(folder + "dataz.ISD");
                for (const char* sub : {"/nuovi/", "/vecchi/"})
                    if (FileBytes(settling.kept + sub + "dataz.ISD") == registry)
                        ASSERT_TRUE(QFile::rename(settling.kept + sub + "dataz.ISD", folder + "dataz.ISD"));
            }
            if (!settling.kept.isEmpty()) QDir(settling.kept).removeRecursively();
            QFile::remove(RestoreJournalPath());
            QDir(RestoreWorkFolder()).removeRecursively();
            ASSERT_EQ(FileBytes(folder + "dataz.ISD"), registry);
        }
    }
    OpenStandingArchives(kBackupArchivePositions);
}

// A restore killed inside a move on a file system that cannot exchange
// names (NFS), after the new file took its name by a hard link and before
// the staged name went: the next start finishes the move, the new file of
// one name in place, the old one kept.
TEST_F(OutsideNamesTest, AMoveKilledBetweenItsLinkAndItsRemovalIsFinished)
{
    CloseStandingArchives(kBackupArchivePositions);
    const QString name = "2017ABpc.ISD";
    const QByteArray old = FileBytes(folder + name);
    const QByteArray fresh = "il piano dei conti del backup";
    for (const char* sub : {"vecchi", "nuovi"}) ASSERT_TRUE(QDir().mkpath(RestoreWorkFolder() + sub));
    ASSERT_TRUE(QFile::rename(folder + name, RestoreWorkFolder() + "vecchi/" + name));
    Plant(QFile::encodeName(RestoreStagingFolder() + name), fresh);
    ASSERT_EQ(::link(QFile::encodeName(RestoreStagingFolder() + name).constData(),
                     QFile::encodeName(folder + name).constData()),
              0);
    Plant(QFile::encodeName(RestoreJournalPath()), JournalOf("inserisci", {{name.toUtf8(), fresh}}));

    const RestoreSettling settling = FinishInterruptedRestore();
    EXPECT_EQ(settling.outcome, RestoreSettling::Outcome::Completed) << RestoreSettlingMessage(settling).toStdString();
    EXPECT_EQ(FileBytes(folder + name), fresh);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder + name).constData(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_FALSE(QFileInfo::exists(RestoreJournalPath()));
    // The old file kept, named to the operator; put back for the fixture.
    ASSERT_EQ(FileBytes(settling.kept + "/vecchi/" + name), old);
    ASSERT_TRUE(QFile::remove(folder + name));
    ASSERT_TRUE(QFile::rename(settling.kept + "/vecchi/" + name, folder + name));
    QDir(settling.kept).removeRecursively();
    OpenStandingArchives(kBackupArchivePositions);
}

// Another process, while the old files go aside, removes a staged file and
// puts a folder under its name among the old files: the old file cannot go
// aside, the restore is undone. The old file standing in the data folder is
// no new file and is not taken for one: every old archive is back byte for
// byte, nothing removed, and the operator told truly.
TEST_F(OutsideNamesTest, AFolderPutAmongTheOldFilesLeavesEveryOldArchive)
{
    const QString zip = BackupThenChange();
    ASSERT_FALSE(zip.isEmpty());
    const RawState before = ReadRawState(folder);
    bool changed = false;
    SetFileStepHook([&](const char* step) {
        if (changed || std::strcmp(step, "rename") != 0 || !QFileInfo::exists(RestoreJournalPath()) ||
            !QFileInfo::exists(RestoreWorkFolder() + "vecchi"))
            return;
        changed = true;
        ASSERT_TRUE(QFile::remove(RestoreStagingFolder() + "2017ABma.ISD"));
        ASSERT_TRUE(QDir().mkpath(RestoreWorkFolder() + "vecchi/2017ABma.ISD/dentro"));
    });
    QString refusal;
    EXPECT_EQ(RestoreBackupZip(zip, true, {}, &refusal), ZIP_ER_RENAME);
    SetFileStepHook({});
    ASSERT_TRUE(changed);
    EXPECT_FALSE(refusal.contains("Gli archivi sono quelli di prima del ripristino.") &&
                 QFileInfo::exists(RestoreJournalPath()))
        << refusal.toStdString();
    // The old archive under that name never left the data folder.
    EXPECT_EQ(FileBytes(folder + "2017ABma.ISD").toStdString(), before.at("2017ABma.ISD"));
    // The intruder's folder is named; once it is gone the settling ends the undo.
    RestoreSettling settling = FinishInterruptedRestore();
    if (QFileInfo::exists(RestoreJournalPath())) {
        EXPECT_EQ(settling.outcome, RestoreSettling::Outcome::Failed);
        EXPECT_TRUE(RestoreSettlingMessage(settling).contains("2017ABma.ISD"))
            << RestoreSettlingMessage(settling).toStdString();
        ASSERT_TRUE(QDir(RestoreWorkFolder() + "vecchi/2017ABma.ISD").removeRecursively());
        settling = FinishInterruptedRestore();
        EXPECT_EQ(settling.outcome, RestoreSettling::Outcome::Undone) << RestoreSettlingMessage(settling).toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(RestoreJournalPath()));
    RawState now = ReadRawState(folder);
    for (auto it = now.begin(); it != now.end();)
        it = it->first.rfind("ripristino-non-concluso-", 0) == 0 ? now.erase(it) : std::next(it);
    EXPECT_EQ(Differences(now, before), "");
    OpenStandingArchives(kBackupArchivePositions);
}

// A restore killed at a step of its moves, its journal then removed by
// anyone: the next start removes nothing. Every file of the company is
// there, the old one or the backup's; the old ones whose names hold the
// backup's are kept in a folder named to the operator, with the files
// told; a new restore can then be made without removing anything by hand.
TEST_F(OutsideNamesTest, ARestoreKilledThenItsJournalRemovedLosesNoFile)
{
    const QString zip = BackupThenChange();
    ASSERT_FALSE(zip.isEmpty());
    const RawState before = ReadRawState(folder);
    std::map<std::string, std::string> backup;
    for (const auto& [name, bytes] : ZipEntries(zip)) backup[name.toStdString()] = bytes.toStdString();
    int kills = 0;
    for (int step = 1; step < 400; step += 3) {
        SCOPED_TRACE(step);
        auto restorer = testsupport::Workstation::Fork([zip, step] {
            int count = 0;
            SetFileStepHook([&](const char* s) {
                if (std::strcmp(s, "rename") == 0 && QFileInfo::exists(RestoreJournalPath()) && ++count == step)
                    ::kill(::getpid(), SIGKILL);
            });
            return RestoreBackupZip(zip, true);
        });
        const int status = restorer.Wait();
        if (!WIFSIGNALED(status)) break;  // went through: every step was met
        ++kills;
        QFile::remove(RestoreJournalPath());
        const RestoreSettling settling = FinishInterruptedRestore();
        const QString told = RestoreSettlingMessage(settling);
        const RawState now = ReadRawState(folder);
        for (const auto& [name, bytes] : before) {
            if (name.rfind("ripristino", 0) == 0) continue;
            ASSERT_TRUE(now.count(name)) << name << ": " << told.toStdString();
            if (now.at(name) == bytes) continue;
            // The backup's: its old file kept, and both told.
            ASSERT_TRUE(backup.count(name) && now.at(name) == backup.at(name)) << name;
            EXPECT_EQ(settling.outcome, RestoreSettling::Outcome::SetAside);
            EXPECT_EQ(FileBytes(settling.kept + "/vecchi/" + QString::fromStdString(name)).toStdString(), bytes);
            EXPECT_TRUE(told.contains(QString::fromStdString(name))) << told.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(RestoreWorkFolder()));
        // The next restore goes through without anything removed by hand.
        EXPECT_EQ(RestoreBackupZip(zip, true), 0);
        if (!settling.kept.isEmpty()) QDir(settling.kept).removeRecursively();
        for (const auto& [name, bytes] : before) {
            if (name.rfind("ripristino", 0) == 0) continue;
            QFile f(folder + QString::fromStdString(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray::fromStdString(bytes));
        }
    }
    EXPECT_GT(kills, 3);
    OpenStandingArchives(kBackupArchivePositions);
}

// The journal's phase cannot be written once the old files went aside (a
// full disk): the old files come back, and what the operator is told
// matches what the next start does.
TEST_F(OutsideNamesTest, APhaseThatCannotBeWrittenIsToldAsTheNextStartActs)
{
    const QString zip = BackupThenChange();
    ASSERT_FALSE(zip.isEmpty());
    const RawState before = ReadRawState(folder);
    // Every journal write after the first fails: its temporary name taken
    // by a folder at the write's step.
    int writes = 0;
    SetFileStepHook([&](const char* step) {
        if (std::strcmp(step, "write") == 0 && QFileInfo::exists(RestoreJournalPath()) && ++writes >= 1) {
            SetWholeFileStepHook([](const char* s, const QString& path) {
                // Every temporary name of the journal (".<name>.<k>.tmp").
                if (std::strcmp(s, "create") == 0 && path.contains("ripristino-in-corso.jnl"))
                    for (int slot = 0; slot < 8; ++slot)
                        QDir().mkpath(QString(path).replace(QStringLiteral(".0.tmp"), QStringLiteral(".%1.tmp").arg(slot)));
            });
        }
    });
    QString refusal;
    EXPECT_NE(RestoreBackupZip(zip, true, {}, &refusal), 0);
    SetFileStepHook({});
    SetWholeFileStepHook({});
    ASSERT_GE(writes, 1);
    for (const QString& left : QDir(folder).entryList({".ripristino-in-corso.jnl.*"}, QDir::AllEntries | QDir::Hidden))
        QDir(folder + left).removeRecursively();
    const bool standing = QFileInfo::exists(RestoreJournalPath());
    const RestoreSettling settling = FinishInterruptedRestore();
    RawState now = ReadRawState(folder);
    if (refusal.contains("Gli archivi sono quelli di prima del ripristino")) {
        EXPECT_FALSE(standing) << refusal.toStdString();
        EXPECT_EQ(Differences(now, before), "") << refusal.toStdString();
    } else {
        EXPECT_TRUE(refusal.contains("alla prossima scelta dell'azienda")) << refusal.toStdString();
        EXPECT_TRUE(standing);
        EXPECT_NE(settling.outcome, RestoreSettling::Outcome::None);
    }
    OpenStandingArchives(kBackupArchivePositions);
}

// The copies of a backup killed half-way stay in the temporary folder until
// the next backup (or start) removes them; the copies of a backup running
// meanwhile, and a link under such a name, stay.
TEST_F(OutsideNamesTest, TheCopiesOfABackupKilledHalfWayGoAtTheNextBackup)
{
    const QString tmp = QString::fromStdString(testsupport::FreshFolder("adminB-outside-names-tmp"));
    // The toolkit's runtime folder, which defaults to one under TMPDIR, is
    // this program's for the workstation started below.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.chopped(1)));
    const QStringList files = SelectBackupFiles(BackupPatterns("2017", "AB", false));
    // Its compression starts threads: the workstation is this program
    // started again (spawned_workstation.h), in the same TMPDIR.
    auto backup = admintest::StartWorkstation(folder, "backup|" + (out + "k.zip").toStdString() + "|deflate",
                                              {"XDG_RUNTIME_DIR=" + runtime.toStdString()});
    ASSERT_TRUE(backup.started());
    const int status = backup.Wait();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const QStringList left = QDir(tmp).entryList({"zundo8-copie-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(left.size(), 1);
    EXPECT_FALSE(QDir(tmp + left[0]).isEmpty());
    const QString outside = out + "fuori/";
    ASSERT_TRUE(QDir().mkpath(outside));
    Plant(QFile::encodeName(outside) + "canarino", "canarino");
    ASSERT_TRUE(QFile::link(outside.chopped(1), tmp + "zundo8-copie-1-link"));
    {
        WorkCopyFolder running;
        ASSERT_TRUE(running.isValid());
        EXPECT_EQ(WriteBackupZip(out + "b.zip", files), 0);
        EXPECT_FALSE(QFileInfo::exists(tmp + left[0]));
        EXPECT_TRUE(QFileInfo::exists(running.path()));
        RemoveWorkCopyLeftovers();
        EXPECT_TRUE(QFileInfo::exists(running.path()));
    }
    EXPECT_EQ(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              QStringList{"zundo8-copie-1-link"});
    EXPECT_EQ(FileBytes(outside + "canarino"), "canarino");
    qputenv("TMPDIR", saved);
    if (saved.isEmpty()) qunsetenv("TMPDIR");
}

}  // namespace
