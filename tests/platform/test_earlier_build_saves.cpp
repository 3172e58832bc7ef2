// What saves of the build before left, met by this one: a set switch of
// its journal (version 2, no sums of the files) killed at each point is
// completed whole and new, or, where the files cannot be told apart, its
// files are set aside by name and the operator told, nothing removed; its
// killed saves' temporaries and second names are removed or settled by
// name; and a save beside a writer that puts the earlier file back over it
// is told as not done, never as saved over by another, and removes no file
// it has not proved its own.
#include <gtest/gtest.h>

#include "platform/EarlierBuildLeftovers.h"
#include "platform/WholeFile.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray EarlierBuildBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool EarlierBuildPut(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QStringList EarlierBuildNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Sets the time of the last change of the bytes of `path` to `seconds`
// from now (the moment the build before wrote its journal, as the case
// wants it).
void JournalWrittenAt(const QString& path, int seconds)
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct timespec times[2] = {now, now};
    times[1].tv_sec += seconds;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.toLocal8Bit().constData(), times, 0), 0);
}

// The set of three files as the build before saved it: the earlier set
// under the names, the new one under its temporary names, then its
// journal ("ZUNDO CAMBIO INSIEME 2", the moves, the SHA-256 of the lines
// above, "FINE").
struct EarlierSet {
    QString folder;
    QStringList names = {"CE1.dat", "CE2.dat", "CE.spg"};  // the marker last
    QStringList Paths() const
    {
        QStringList out;
        for (const QString& n : names) out << folder + n;
        return out;
    }
    QString Temporary(int i) const { return folder + u'.' + names[i] + QStringLiteral(".k%1q7z.set.tmp").arg(i); }
    QString Journal() const { return folder + u'.' + names.last() + QStringLiteral(".journal"); }

    void Stage(bool journal)
    {
        for (int i = 0; i < names.size(); ++i) ASSERT_TRUE(EarlierBuildPut(folder + names[i], "prima " + names[i].toUtf8()));
        for (int i = 0; i < names.size(); ++i) ASSERT_TRUE(EarlierBuildPut(Temporary(i), "dopo " + names[i].toUtf8()));
        if (!journal) return;
        QByteArray text = "ZUNDO CAMBIO INSIEME 2\n" + QByteArray::number(names.size()) + '\n';
        for (int i = 0; i < names.size(); ++i)
            text += QFileInfo(Temporary(i)).fileName().toUtf8() + '\t' + names[i].toUtf8() + '\n';
        text += QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex() + "\nFINE\n";
        ASSERT_TRUE(EarlierBuildPut(Journal(), text));
    }
    // The move of file `i` as the build before made it: the names
    // exchanged, then the earlier file (under the temporary name) removed.
    void Exchange(int i) const
    {
        ASSERT_EQ(::renameat2(AT_FDCWD, Temporary(i).toLocal8Bit().constData(), AT_FDCWD,
                              (folder + names[i]).toLocal8Bit().constData(), RENAME_EXCHANGE),
                  0);
    }
    void Moved(int i) const
    {
        Exchange(i);
        ASSERT_TRUE(QFile::remove(Temporary(i)));
    }
};

TEST(EarlierBuildSaves, ASetSwitchOfTheBuildBeforeKilledAtEachPointReadsWholeAndNew)
{
    struct Case {
        const char* point;
        int moved;         // moves done whole
        bool within;       // killed within the next move (names exchanged)
        int journalAt;     // seconds from now
    };
    const Case cases[] = {
        {"before the first move", 0, false, 3600},
        {"within the first move", 0, true, -3600},
        {"after the first move", 1, false, 3600},
        {"within the second move", 1, true, -3600},
        {"after the second move", 2, false, 3600},
        {"within the last move", 2, true, -3600},
        {"after every move", 3, false, 3600},
    };
    for (const Case& c : cases) {
        EarlierSet set;
        set.folder = QString::fromStdString(testsupport::FreshFolder("earlier-set"));
        set.Stage(true);
        for (int i = 0; i < c.moved; ++i) set.Moved(i);
        if (c.within) set.Exchange(c.moved);
        JournalWrittenAt(set.Journal(), c.journalAt);

        QList<std::optional<QByteArray>> contents;
        QString notice;
        ASSERT_EQ(ReadWholeFiles(set.Paths(), contents, &notice), QString()) << c.point;
        EXPECT_EQ(notice, QString()) << c.point;
        ASSERT_EQ(contents.size(), 3) << c.point;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(contents[i].value_or("(nessuno)"), "dopo " + set.names[i].toUtf8()) << c.point << " " << i;
        // Nothing of the switch is left: no journal, no temporary.
        EXPECT_EQ(EarlierBuildNames(set.folder).filter(QStringLiteral(".journal")), QStringList()) << c.point;
        EXPECT_EQ(EarlierBuildNames(set.folder).filter(QStringLiteral(".tmp")), QStringList()) << c.point;
    }
}

TEST(EarlierBuildSaves, FilesThatCannotBeToldApartAreSetAsideAndTold)
{
    EarlierSet set;
    set.folder = QString::fromStdString(testsupport::FreshFolder("earlier-set-told"));
    set.Stage(true);
    set.Moved(0);
    // The journal written in the very moment the file under the second
    // name last changed: its move may or may not have begun.
    struct stat target {};
    ASSERT_EQ(::stat((set.folder + set.names[1]).toLocal8Bit().constData(), &target), 0);
    struct timespec times[2] = {target.st_ctim, target.st_ctim};
    ASSERT_EQ(::utimensat(AT_FDCWD, set.Journal().toLocal8Bit().constData(), times, 0), 0);

    QList<std::optional<QByteArray>> contents;
    QString notice;
    ASSERT_EQ(ReadWholeFiles(set.Paths(), contents, &notice), QString());
    const QString aside1 = set.folder + set.names[1] + QStringLiteral(".salvataggio-interrotto");
    const QString aside2 = set.folder + set.names[2] + QStringLiteral(".salvataggio-interrotto");
    EXPECT_EQ(notice,
              QStringLiteral("Un salvataggio dei file di %1, interrotto su una postazione con una versione precedente "
                             "del programma, non si può completare con certezza: nessun file è stato rimosso. I file "
                             "di quel salvataggio che non erano ancora al loro posto sono stati messi da parte:\n"
                             "%2 (accanto a %3)\n%4 (accanto a %1)\n"
                             "Il file %3 può contenere i dati nuovi o quelli di prima, e il file messo da parte "
                             "accanto ad esso l'altra delle due versioni. Controllare i dati e, se occorre, "
                             "rinominare i file.")
                  .arg(set.folder + set.names[2], aside1, set.folder + set.names[1], aside2));
    // Every file of both saves is still there, under a name of its own.
    EXPECT_EQ(EarlierBuildBytes(set.folder + set.names[0]), "dopo CE1.dat");
    EXPECT_EQ(EarlierBuildBytes(set.folder + set.names[1]), "prima CE2.dat");
    EXPECT_EQ(EarlierBuildBytes(aside1), "dopo CE2.dat");
    EXPECT_EQ(EarlierBuildBytes(set.folder + set.names[2]), "prima CE.spg");
    EXPECT_EQ(EarlierBuildBytes(aside2), "dopo CE.spg");
    EXPECT_FALSE(QFile::exists(set.Journal()));
    // Read again, the set is read as it stands, with no word.
    ASSERT_EQ(ReadWholeFiles(set.Paths(), contents, &notice), QString());
    EXPECT_EQ(notice, QString());
}

TEST(EarlierBuildSaves, TheLeftoversOfKilledSavesAreSettledByName)
{
    const QString folder = QString::fromStdString(testsupport::FreshFolder("earlier-leftovers"));
    ASSERT_TRUE(EarlierBuildPut(folder + "etichette.ini", "attuale"));
    ASSERT_TRUE(EarlierBuildPut(folder + ".etichette.ini.k3x9q1a2b.tmp", "salvataggio ucciso"));
    ASSERT_TRUE(EarlierBuildPut(folder + ".etichette.ini.k3x9q1a2b.set.tmp", "insieme ucciso"));
    ASSERT_TRUE(EarlierBuildPut(folder + ".etichette.ini.ab12cd34", "scrittura uccisa"));
    ASSERT_TRUE(EarlierBuildPut(folder + ".nuovo.txt.zz12cd34", "mai arrivato al suo nome"));
    ASSERT_EQ(::link((folder + "etichette.ini").toLocal8Bit().constData(),
                     (folder + ".etichette.ini.qq12cd34").toLocal8Bit().constData()),
              0);
    // This build's own names, and a save of the build before still running
    // (its temporary locked), stay.
    ASSERT_TRUE(EarlierBuildPut(folder + ".etichette.ini.3.tmp", "di questa versione"));
    ASSERT_TRUE(EarlierBuildPut(folder + ".zundo-formato", "formato"));
    ASSERT_TRUE(EarlierBuildPut(folder + ".etichette.ini.lock", ""));
    ASSERT_TRUE(EarlierBuildPut(folder + ".etichette.ini.runn1ng9.tmp", "in corso"));
    const int running = ::open((folder + ".etichette.ini.runn1ng9.tmp").toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(running, F_OFD_SETLK, &fl), 0);

    const QStringList settled = SettleEarlierBuildLeftovers(folder);
    EXPECT_EQ(settled.size(), 5) << settled.join(u' ').toStdString();
    EXPECT_EQ(EarlierBuildNames(folder), (QStringList{".etichette.ini.3.tmp", ".etichette.ini.lock", ".etichette.ini.runn1ng9.tmp",
                                           ".zundo-formato", "etichette.ini", "nuovo.txt"}));
    EXPECT_EQ(EarlierBuildBytes(folder + "etichette.ini"), "attuale");
    EXPECT_EQ(EarlierBuildBytes(folder + "nuovo.txt"), "mai arrivato al suo nome");
    ::close(running);

    // A set's journal waiting: the temporaries of sets are its completion's.
    ASSERT_TRUE(EarlierBuildPut(folder + ".CE.spg.journal", "ZUNDO CAMBIO INSIEME 2\n"));
    ASSERT_TRUE(EarlierBuildPut(folder + ".CE1.dat.k3x9q1a2b.set.tmp", "insieme in attesa"));
    SettleEarlierBuildLeftovers(folder);
    EXPECT_TRUE(QFile::exists(folder + ".CE1.dat.k3x9q1a2b.set.tmp"));
}

TEST(EarlierBuildSaves, AWriterPuttingTheEarlierFileBackIsNeverTakenForAnotherSave)
{
    const QString folder = QString::fromStdString(testsupport::FreshFolder("earlier-put-back"));
    const QString file = folder + "etichette.ini";
    ASSERT_EQ(SaveWholeFile(file, "prima"), QString());
    const QString other = folder + ".etichette.ini.k3x9q1a2b.tmp";
    const auto exchange = [&] {
        ::renameat2(AT_FDCWD, other.toLocal8Bit().constData(), AT_FDCWD, file.toLocal8Bit().constData(),
                    RENAME_EXCHANGE);
    };
    // The build before's save at the same moment: its file exchanged in
    // just before this save's move, then, finding this save's file there,
    // its exchange undone: the earlier file is back under the name.
    SetWholeFileStepHook([&](const char* step, const QString& path) {
        if (path != file) return;
        if (QByteArray(step) == "rename") {
            ASSERT_TRUE(EarlierBuildPut(other, "dell'altra versione"));
            exchange();
        }
        if (QByteArray(step) == "told") exchange();
    });
    QString notice;
    const QString reason = SaveWholeFile(file, "dopo", {}, &notice);
    SetWholeFileStepHook({});
    EXPECT_EQ(reason, QStringLiteral("Il file %1 non è stato salvato: un altro programma vi ha rimesso il file di "
                                     "prima nello stesso momento, e il file contiene ancora i dati di prima. "
                                     "Riprovare il salvataggio")
                          .arg(file));
    EXPECT_EQ(notice, QString());
    EXPECT_EQ(EarlierBuildBytes(file), "prima");
    // The other writer's file was not proved this save's: it was not removed.
    bool kept = false;
    for (const QString& name : EarlierBuildNames(folder)) kept = kept || EarlierBuildBytes(folder + name) == "dell'altra versione";
    EXPECT_TRUE(kept) << EarlierBuildNames(folder).join(u' ').toStdString();

    // Another writer's own save right after is still told as such.
    SetWholeFileStepHook([&](const char* step, const QString& path) {
        if (path == file && QByteArray(step) == "told") {
            ASSERT_TRUE(EarlierBuildPut(other, "salvato sopra"));
            ASSERT_EQ(::rename(other.toLocal8Bit().constData(), file.toLocal8Bit().constData()), 0);
        }
    });
    EXPECT_EQ(SaveWholeFile(file, "ancora", {}, &notice), QString());
    SetWholeFileStepHook({});
    EXPECT_TRUE(notice.contains(QStringLiteral("vi ha salvato sopra i suoi dati"))) << notice.toStdString();
    EXPECT_EQ(EarlierBuildBytes(file), "salvato sopra");
}

}  // namespace
