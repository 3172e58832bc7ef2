// One format of the data folder at a time: a program of another format
// on the folder refuses the entry of the one that comes later, both ways,
// naming the other workstation, its version and what to do; one that
// arrives once this program works stops its saves until it leaves; the
// folder's own format file moves an earlier folder, refuses a newer one or
// one that does not read. The build before is played as it behaves: a read
// lock on byte 0 of "postazioni.lck" and nothing else; a newer build by a
// presence and an entry written by hand.
#include "archive/CompanyUse.h"
#include "archive/FolderFormat.h"
#include "archive/WorkstationBuilds.h"

#include "common/RunState.h"
#include "platform/WholeFile.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

const QString kThisVersion = QStringLiteral("8.0.18");

class FolderFormatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DataFolder = QString::fromStdString(testsupport::FreshFolder("folder-format"));
        SetWorkstationBuild(QStringLiteral("cassa 1"), kThisVersion);
    }
    void TearDown() override
    {
        LeaveCompany();
        LeaveInstallation();
        SetWorkstationBuild(QString(), QString());
    }

    static bool PutFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }
    static QByteArray FileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A lock of the kind `type` on `length` bytes from `start` of the lock
    // file open on `fd`.
    static bool LockBytes(int fd, short type, long long start, long long length)
    {
        struct flock fl {};
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        fl.l_start = off_t(start);
        fl.l_len = off_t(length);
        return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
    }

    // A workstation of the build before, until killed: its presence is a
    // read lock on byte 0 of the lock file, and it writes nothing more.
    static testsupport::Workstation EarlierBuild()
    {
        return testsupport::Workstation::Fork([] {
            const int fd = ::open(CompanyUseFileName().toLocal8Bit().constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0 || !LockBytes(fd, F_RDLCK, 0, 1)) return 3;
            testsupport::TellParent('s');
            for (;;) std::this_thread::sleep_for(50ms);  // until killed
        });
    }

    // A workstation of a newer build (format 4), its entry written by
    // hand in slot 5: a read lock on the byte of its format, a write lock
    // on the byte of its slot, its line at 256 bytes per slot.
    static testsupport::Workstation NewerBuild(const QByteArray& entry)
    {
        return testsupport::Workstation::Fork([entry] {
            const int fd = ::open(CompanyUseFileName().toLocal8Bit().constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            const long long formatByte = (3LL << 40) + 4, slotByte = (4LL << 40) + 5;
            QByteArray line = entry;
            line.resize(256, '\0');
            if (fd < 0 || !LockBytes(fd, F_RDLCK, formatByte, 1) || !LockBytes(fd, F_WRLCK, slotByte, 1) ||
                ::pwrite(fd, line.constData(), size_t(line.size()), 5 * 256) != line.size())
                return 3;
            testsupport::TellParent('s');
            for (;;) std::this_thread::sleep_for(50ms);
        });
    }
};

TEST_F(FolderFormatTest, TheLaterToComeRefusesToEnterBesideTheBuildBefore)
{
    auto earlier = EarlierBuild();
    ASSERT_TRUE(earlier.WaitForMark('s'));
    bool busy = false;
    const QString refusal = EnterInstallation(&busy);
    EXPECT_TRUE(busy);
    EXPECT_EQ(refusal,
              QStringLiteral("Un'altra postazione usa una versione precedente del programma, che scrive i file della "
                             "cartella dei dati in un altro formato: due versioni del programma di formati diversi "
                             "non possono lavorare insieme sulla stessa cartella dei dati. Aggiornare il programma "
                             "su quella postazione alla versione 8.0.18 di questa postazione, oppure chiuderlo là, e "
                             "avviare di nuovo il programma su questa postazione."));
    // Refused, it holds nothing: the build before's own operation on the
    // whole installation (a write lock on the whole file) is not kept out.
    {
        const int fd = ::open(CompanyUseFileName().toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        ASSERT_EQ(::fcntl(fd, F_OFD_GETLK, &fl), 0);
        EXPECT_EQ(fl.l_type, F_RDLCK);  // only the build before's presence
        ::close(fd);
    }
    earlier.KillAfter(0ms);
    EXPECT_EQ(EnterInstallation(&busy), QString());
    EXPECT_FALSE(busy);
}

TEST_F(FolderFormatTest, ANewerBuildIsNamedAndEachSideToldWhatToDo)
{
    // A newer build already there: this one comes later and refuses.
    {
        auto newer = NewerBuild("ZUNDO POSTAZIONE\t4\t8.0.20\tcassa 2\n");
        ASSERT_TRUE(newer.WaitForMark('s'));
        bool busy = false;
        EXPECT_EQ(EnterInstallation(&busy),
                  QStringLiteral("La postazione «cassa 2» usa la versione 8.0.20 del programma (formato 4), che "
                                 "scrive i file della cartella dei dati in un altro formato: due versioni del "
                                 "programma di formati diversi non possono lavorare insieme sulla stessa cartella "
                                 "dei dati. Aggiornare il programma su questa postazione alla versione 8.0.20, "
                                 "oppure chiudere il programma su «cassa 2»."));
        EXPECT_TRUE(busy);
    }
    // An entry that does not read (a line end inside the name, a version
    // of other characters) is not taken: the workstation is still told,
    // by its format alone.
    {
        auto newer = NewerBuild("ZUNDO POSTAZIONE\t4\t8.0.20;rm\tcassa\x01\n");
        ASSERT_TRUE(newer.WaitForMark('s'));
        const QString refusal = EnterInstallation();
        EXPECT_TRUE(refusal.startsWith(QStringLiteral("Un'altra postazione usa un'altra versione del programma "
                                                      "(formato 4), che scrive")))
            << refusal.toStdString();
        EXPECT_TRUE(refusal.endsWith(QStringLiteral("Aggiornare il programma su questa postazione, oppure chiudere "
                                                    "il programma su quella postazione.")))
            << refusal.toStdString();
    }
    // This build there first: a build of the newer format that comes
    // later refuses, naming this workstation and its version.
    ASSERT_EQ(EnterInstallation(), QString());
    auto later = testsupport::Workstation::Fork([] {
        SetWorkstationBuild(QStringLiteral("cassa 2"), QStringLiteral("8.0.20"), 4);
        bool busy = false;
        const QString refusal = EnterInstallation(&busy);
        return busy && refusal == QStringLiteral("La postazione «cassa 1» usa la versione 8.0.18 del programma "
                                                 "(formato 3), che scrive i file della cartella dei dati in un "
                                                 "altro formato: due versioni del programma di formati diversi "
                                                 "non possono lavorare insieme sulla stessa cartella dei dati. "
                                                 "Aggiornare il programma su «cassa 1» alla versione 8.0.20 di "
                                                 "questa postazione, oppure chiuderlo là, e avviare di nuovo il "
                                                 "programma su questa postazione.")
                   ? 0
                   : 1;
    });
    EXPECT_EQ(testsupport::ExitCode(later.Wait()), 0);
    // One of the same format enters beside it.
    auto same = testsupport::Workstation::Fork([] {
        SetWorkstationBuild(QStringLiteral("cassa 3"), QStringLiteral("8.0.18"));
        return EnterInstallation().isEmpty() ? 0 : 1;
    });
    EXPECT_EQ(testsupport::ExitCode(same.Wait()), 0);
}

TEST_F(FolderFormatTest, SavesStopWhileAnotherFormatArrivedAndGoOnOnceItLeft)
{
    ASSERT_EQ(EnterInstallation(), QString());
    const QString file = DataFolder + QStringLiteral("etichette.ini");
    const QStringList set = {DataFolder + QStringLiteral("FE1.dat"), DataFolder + QStringLiteral("FE.spg")};
    ASSERT_EQ(SaveWholeFile(file, "prima"), QString());

    auto earlier = EarlierBuild();
    ASSERT_TRUE(earlier.WaitForMark('s'));
    const QString stopped = SaveWholeFile(file, "dopo");
    EXPECT_EQ(stopped,
              QStringLiteral("Il file %1 non è stato salvato e resta com'era.\nSulla cartella dei dati è arrivata "
                             "un'altra postazione con una versione precedente del programma, che salva i file in un "
                             "altro formato: finché quel programma resta aperto, questa postazione non salva file. "
                             "Chiuderlo su quella postazione (o aggiornarlo alla versione 8.0.18 di questa "
                             "postazione) e riprovare.")
                  .arg(file));
    EXPECT_EQ(FileBytes(file), "prima");
    EXPECT_FALSE(SaveWholeFiles({{set[0], "uno"}, {set[1], "marca"}}).isEmpty());
    EXPECT_FALSE(QFile::exists(set[0]));
    EXPECT_FALSE(QFile::exists(set[1]));
    // A file outside the data folder is no business of the other build.
    const QString outside = QString::fromStdString(testsupport::FreshFolder("folder-format-outside")) + "x.csv";
    EXPECT_EQ(SaveWholeFile(outside, "fuori"), QString());
    earlier.KillAfter(0ms);

    // A newer build, named, stops them too.
    {
        auto newer = NewerBuild("ZUNDO POSTAZIONE\t4\t8.0.20\tcassa 2\n");
        ASSERT_TRUE(newer.WaitForMark('s'));
        const QString refusal = SaveWholeFile(file, "dopo");
        EXPECT_TRUE(refusal.contains(QStringLiteral("è arrivata la postazione «cassa 2» con la versione 8.0.20 del "
                                                    "programma (formato 4)")))
            << refusal.toStdString();
        EXPECT_TRUE(refusal.endsWith(QStringLiteral("Chiuderlo su «cassa 2» (o aggiornare il programma su questa "
                                                    "postazione) e riprovare.")))
            << refusal.toStdString();
        EXPECT_EQ(FileBytes(file), "prima");
    }
    EXPECT_EQ(SaveWholeFile(file, "dopo"), QString());
    EXPECT_EQ(FileBytes(file), "dopo");
    EXPECT_EQ(SaveWholeFiles({{set[0], "uno"}, {set[1], "marca"}}), QString());
    // Left, the program saves as any: nothing asks.
    LeaveInstallation();
    auto again = EarlierBuild();
    ASSERT_TRUE(again.WaitForMark('s'));
    EXPECT_EQ(SaveWholeFile(file, "senza"), QString());
}

TEST_F(FolderFormatTest, TheFolderFormatFileMovesAnEarlierFolderAndRefusesANewerOne)
{
    const QString format = FolderFormatFileName();
    struct Case {
        const char* what;
        std::optional<QByteArray> bytes;  // nothing: no file
        bool registry;
        FolderFormatLook::Step step;
        const char* words;  // in the message
    };
    const Case cases[] = {
        {"a new folder", std::nullopt, false, FolderFormatLook::New, ""},
        {"a folder of the build before", std::nullopt, true, FolderFormatLook::Move,
         "è stata scritta da una versione precedente del programma"},
        {"this format", QByteArray("ZUNDO FORMATO CARTELLA DATI\nformato 3\nversione 8.0.18\n"), true,
         FolderFormatLook::Current, ""},
        {"an earlier format told", QByteArray("ZUNDO FORMATO CARTELLA DATI\nformato 2\nversione 8.0.17\n"), true,
         FolderFormatLook::Move, "è stata scritta dalla versione 8.0.17 del programma (formato 2)"},
        {"a newer format", QByteArray("ZUNDO FORMATO CARTELLA DATI\nformato 4\nversione 8.0.20\n"), true,
         FolderFormatLook::Refused,
         "è stata scritta dalla versione 8.0.20 del programma, nel formato 4, che questa versione (versione "
         "8.0.18, formato 3) non conosce. Aggiornare il programma su questa postazione alla versione 8.0.20 o "
         "successiva."},
        {"a line more", QByteArray("ZUNDO FORMATO CARTELLA DATI\nformato 3\nversione 8.0.18\naltro\n"), true,
         FolderFormatLook::Refused, "non è scritto come lo scrive il programma"},
        {"a number out of range", QByteArray("ZUNDO FORMATO CARTELLA DATI\nformato 99999\nversione 8\n"), true,
         FolderFormatLook::Refused, "non è scritto come lo scrive il programma"},
        {"a version of other characters", QByteArray("ZUNDO FORMATO CARTELLA DATI\nformato 3\nversione 8 0\n"),
         true, FolderFormatLook::Refused, "non è scritto come lo scrive il programma"},
    };
    const QString registry = DataFolder + QStringLiteral("dataz.ISD");
    for (const Case& c : cases) {
        QFile::remove(format);
        QFile::remove(registry);
        if (c.bytes) ASSERT_TRUE(PutFile(format, *c.bytes));
        if (c.registry) ASSERT_TRUE(PutFile(registry, "x"));
        EXPECT_EQ(FolderHoldsRegistry(), c.registry) << c.what;
        const FolderFormatLook look = LookAtFolderFormat(FolderHoldsRegistry(), kThisVersion);
        EXPECT_EQ(look.step, c.step) << c.what;
        EXPECT_TRUE(look.message.contains(QString::fromUtf8(c.words))) << c.what << ": " << look.message.toStdString();
        if (c.step == FolderFormatLook::Move)
            EXPECT_TRUE(look.message.contains(QStringLiteral("Effettuare ora il backup degli archivi?"))) << c.what;
    }

    // Written, it reads as this format; a link or a FIFO under its name is
    // never followed nor opened: refused, naming it.
    QFile::remove(format);
    ASSERT_EQ(WriteFolderFormat(kThisVersion), QString());
    EXPECT_EQ(FileBytes(format), "ZUNDO FORMATO CARTELLA DATI\nformato 3\nversione 8.0.18\n");
    EXPECT_EQ(LookAtFolderFormat(true, kThisVersion).step, FolderFormatLook::Current);
    const QString elsewhere = DataFolder + QStringLiteral("altrove");
    ASSERT_TRUE(PutFile(elsewhere, "ZUNDO FORMATO CARTELLA DATI\nformato 3\nversione 8.0.18\n"));
    QFile::remove(format);
    ASSERT_EQ(::symlink(elsewhere.toLocal8Bit().constData(), format.toLocal8Bit().constData()), 0);
    FolderFormatLook look = LookAtFolderFormat(true, kThisVersion);
    EXPECT_EQ(look.step, FolderFormatLook::Refused);
    EXPECT_TRUE(look.message.contains(QStringLiteral(".zundo-formato"))) << look.message.toStdString();
    QFile::remove(format);
    ASSERT_EQ(::mkfifo(format.toLocal8Bit().constData(), 0600), 0);
    EXPECT_EQ(LookAtFolderFormat(true, kThisVersion).step, FolderFormatLook::Refused);
}

}  // namespace
