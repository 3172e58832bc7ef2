// What saves of the build before left, met by this one: a set switch of
// its journal (version 2, no sums of the files) killed at each point is
// completed whole and new, or, where the files cannot be told apart, its
// files are set aside by name and the operator told, nothing removed; its
// killed saves' temporaries and second names are removed or settled by
// name; and a save beside a writer that puts the earlier file back over it
// is told as not done, never as saved over by another, and removes no file
// it has not proved its own.
#include <gtest/gtest.h>

#include "fuse_share.h"
#include "platform/EarlierBuildLeftovers.h"
#include "platform/WholeFile.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>

#include <functional>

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

// The set of three files as the build before saved it: the earlier set
// under the names (none for a first save), the new one under its
// temporary names, then its journal ("ZUNDO CAMBIO INSIEME 2", the moves,
// the SHA-256 of the lines above, "FINE").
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
    // The build before's door's second name of file `i` (".<name>.<eight
    // letters or digits>"), under which it kept the earlier file while it
    // moved another there without exchanging the names.
    QString Kept(int i) const { return folder + u'.' + names[i] + QStringLiteral(".ab12cd3%1").arg(i); }
    QByteArray Native(const QString& path) const { return QFile::encodeName(path); }

    void Stage(bool journal, bool earlier = true)
    {
        if (earlier)
            for (int i = 0; i < names.size(); ++i)
                ASSERT_TRUE(EarlierBuildPut(folder + names[i], "prima " + names[i].toUtf8()));
        for (int i = 0; i < names.size(); ++i) ASSERT_TRUE(EarlierBuildPut(Temporary(i), "dopo " + names[i].toUtf8()));
        if (!journal) return;
        QByteArray text = "ZUNDO CAMBIO INSIEME 2\n" + QByteArray::number(names.size()) + '\n';
        for (int i = 0; i < names.size(); ++i)
            text += QFileInfo(Temporary(i)).fileName().toUtf8() + '\t' + names[i].toUtf8() + '\n';
        text += QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex() + "\nFINE\n";
        ASSERT_TRUE(EarlierBuildPut(Journal(), text));
    }
    // The move of file `i` as the build before made it where names are
    // exchanged: the names exchanged, then the earlier file (under the
    // temporary name) removed.
    void Exchange(int i) const
    {
        ASSERT_EQ(::renameat2(AT_FDCWD, Native(Temporary(i)).constData(), AT_FDCWD, Native(folder + names[i]).constData(),
                              RENAME_EXCHANGE),
                  0);
    }
    void Moved(int i) const
    {
        Exchange(i);
        ASSERT_TRUE(QFile::remove(Temporary(i)));
    }
    // Its move of file `i` where names cannot be exchanged, step by step:
    // the earlier file kept under a second name (a hard link), the
    // temporary renamed over the name, the second name removed.
    void Keep(int i) const { ASSERT_EQ(::link(Native(folder + names[i]).constData(), Native(Kept(i)).constData()), 0); }
    void RenamedOver(int i) const
    {
        ASSERT_EQ(::rename(Native(Temporary(i)).constData(), Native(folder + names[i]).constData()), 0);
    }
    void LinkMoved(int i) const
    {
        Keep(i);
        RenamedOver(i);
        ASSERT_TRUE(QFile::remove(Kept(i)));
    }
    // Its move of file `i` to a name where none stands, on a share without
    // renameat2's flags: a hard link takes the name, then the temporary
    // name goes.
    void Linked(int i) const
    {
        ASSERT_EQ(::link(Native(Temporary(i)).constData(), Native(folder + names[i]).constData()), 0);
    }
};

// Every distinct content of the plain files of `folder`, its journals left
// out.
QSet<QByteArray> EarlierBuildContents(const QString& folder)
{
    QSet<QByteArray> contents;
    for (const QString& name : EarlierBuildNames(folder))
        if (!name.endsWith(QStringLiteral(".journal"))) contents.insert(EarlierBuildBytes(folder + name));
    return contents;
}

// A set switch of the build before killed at every point of its ways of
// moving a file (names exchanged, where `exchanges`; a second name kept,
// then a rename) and at a first save, in folders made by `fresh`, met as
// the folder was left and after what an office does to a folder: the
// group given write (chmod -R), the folder copied keeping its times
// (cp -a), every file touched. What the files themselves tell decides,
// alike whatever their times say: the set reads whole and new where they
// tell the cut; where they cannot (both names of a file standing, either
// may hold the earlier one) the files not yet in place are set aside and
// the operator told, and every version that stood is still there. No
// version is ever removed in doubt.
void ExpectEarlierSetsDecidedByTheirFiles(const std::function<QString(const char* name)>& fresh, bool exchanges)
{
    struct KillPoint {
        QString point;
        std::function<void(EarlierSet&)> left;
        bool readsNew;    // else set aside and told
        bool fresh = false;  // a first save: no earlier file under the names
    };
    std::vector<KillPoint> points;
    for (int i = 0; i < 3; ++i) {
        const auto done = [i](EarlierSet& set, bool exchanged) {
            for (int j = 0; j < i; ++j) exchanged ? set.Moved(j) : set.LinkMoved(j);
        };
        // Names exchanged: before the move of file i and within it the two
        // names hold the same two files, the other way round.
        if (exchanges) {
            points.push_back(
                {QStringLiteral("exchange, before move %1").arg(i), [=](EarlierSet& s) { done(s, true); }, false});
            points.push_back({QStringLiteral("exchange, within move %1").arg(i),
                              [=](EarlierSet& s) {
                                  done(s, true);
                                  s.Exchange(i);
                              },
                              false});
        }
        // A second name kept, then a rename.
        points.push_back({QStringLiteral("link, before move %1").arg(i), [=](EarlierSet& s) { done(s, false); }, false});
        points.push_back({QStringLiteral("link, earlier file kept, move %1").arg(i),
                          [=](EarlierSet& s) {
                              done(s, false);
                              s.Keep(i);
                          },
                          true});
        points.push_back({QStringLiteral("link, renamed, move %1").arg(i),
                          [=](EarlierSet& s) {
                              done(s, false);
                              s.Keep(i);
                              s.RenamedOver(i);
                          },
                          i == 2});
        // A first save on a share: the name taken by a hard link.
        points.push_back({QStringLiteral("first save, linked, move %1").arg(i),
                          [=](EarlierSet& s) {
                              for (int j = 0; j < i; ++j) s.RenamedOver(j);
                              s.Linked(i);
                          },
                          true, true});
    }
    if (exchanges)
        points.push_back({QStringLiteral("exchange, after every move"),
                          [](EarlierSet& s) {
                              for (int j = 0; j < 3; ++j) s.Moved(j);
                          },
                          true});
    points.push_back({QStringLiteral("link, after every move"),
                      [](EarlierSet& s) {
                          for (int j = 0; j < 3; ++j) s.LinkMoved(j);
                      },
                      true});
    points.push_back({QStringLiteral("first save, before any move"), [](EarlierSet&) {}, true, true});

    const QStringList afterwards = {"as left", "chmod -R g+w", "cp -a", "touch"};
    for (const QString& after : afterwards) {
        for (const KillPoint& p : points) {
            SCOPED_TRACE((p.point + QStringLiteral(", ") + after).toStdString());
            EarlierSet set;
            set.folder = fresh("earlier-set");
            set.Stage(true, !p.fresh);
            p.left(set);
            if (after == QStringLiteral("chmod -R g+w")) {
                ASSERT_EQ(QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("g+w"), set.folder}), 0);
            } else if (after == QStringLiteral("cp -a")) {
                const QString copy = fresh("earlier-set-copy");
                ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), set.folder + u'.', copy}), 0);
                set.folder = copy;
            } else if (after == QStringLiteral("touch")) {
                for (const QString& name : EarlierBuildNames(set.folder))
                    ASSERT_EQ(::utimensat(AT_FDCWD, set.Native(set.folder + name).constData(), nullptr, 0), 0);
            }
            const QSet<QByteArray> before = EarlierBuildContents(set.folder);

            QList<std::optional<QByteArray>> contents;
            QString notice;
            ASSERT_EQ(ReadWholeFiles(set.Paths(), contents, &notice), QString());
            ASSERT_EQ(contents.size(), 3);
            if (p.readsNew) {
                EXPECT_EQ(notice, QString());
                for (int i = 0; i < 3; ++i)
                    EXPECT_EQ(contents[i].value_or("(nessuno)"), "dopo " + set.names[i].toUtf8()) << i;
                EXPECT_EQ(EarlierBuildNames(set.folder).filter(QStringLiteral(".tmp")), QStringList());
            } else {
                EXPECT_TRUE(notice.contains(QStringLiteral("nessun file è stato rimosso"))) << notice.toStdString();
                // Every version that stood is still there, under a name of
                // its own.
                const QSet<QByteArray> now = EarlierBuildContents(set.folder);
                for (const QByteArray& bytes : before) EXPECT_TRUE(now.contains(bytes)) << bytes.toStdString();
                EXPECT_EQ(EarlierBuildNames(set.folder).filter(QStringLiteral(".set.tmp")), QStringList());
            }
            EXPECT_EQ(EarlierBuildNames(set.folder).filter(QStringLiteral(".journal")), QStringList());
            // Read again, the set is read as it stands, with no word.
            ASSERT_EQ(ReadWholeFiles(set.Paths(), contents, &notice), QString());
            EXPECT_EQ(notice, QString());
        }
    }
}

TEST(EarlierBuildSaves, ASetSwitchOfTheBuildBeforeKilledAtEachPointIsDecidedByItsFiles)
{
    ExpectEarlierSetsDecidedByTheirFiles(
        [](const char* name) { return QString::fromStdString(testsupport::FreshFolder(name)); }, true);
}

// The same on a share that exchanges no names (fuse_share.h), with and
// without its attribute cache: the build before moved there by a second
// name and a rename.
class EarlierBuildShare : public ::testing::TestWithParam<testsupport::ShareCache> {};

TEST_P(EarlierBuildShare, ASetSwitchOfTheBuildBeforeKilledAtEachPointIsDecidedByItsFiles)
{
    testsupport::FuseShare share("earlier-share", GetParam());
    if (!share.mounted()) GTEST_SKIP() << share.why();
    ExpectEarlierSetsDecidedByTheirFiles(
        [&](const char* name) {
            const QString folder = QString::fromStdString(share.path()) + QString::fromLatin1(name) + u'/';
            QDir(folder).removeRecursively();
            return QDir().mkpath(folder) ? folder : QString();
        },
        false);
}

INSTANTIATE_TEST_SUITE_P(FuseShares, EarlierBuildShare,
                         ::testing::Values(testsupport::ShareCache::Kept, testsupport::ShareCache::None),
                         [](const ::testing::TestParamInfo<testsupport::ShareCache>& info) {
                             return std::string(testsupport::ShareCacheName(info.param));
                         });

TEST(EarlierBuildSaves, FilesThatCannotBeToldApartAreSetAsideAndTold)
{
    EarlierSet set;
    set.folder = QString::fromStdString(testsupport::FreshFolder("earlier-set-told"));
    set.Stage(true);
    set.Moved(0);
    // Both names of the second file stand, with different bytes: its move
    // may or may not have begun, whatever the times say (here the journal's
    // the very moment the file under the second name last changed).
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

    // The listing of a folder of sets settles them there too, once no
    // journal waits.
    const QString sets = QString::fromStdString(testsupport::FreshFolder("earlier-leftovers-sets"));
    ASSERT_TRUE(EarlierBuildPut(sets + "CE.spg", "marcatore"));
    ASSERT_TRUE(EarlierBuildPut(sets + ".CE1.dat.k3x9q1a2b.set.tmp", "insieme ucciso prima del registro"));
    ASSERT_TRUE(EarlierBuildPut(sets + ".CE.spg.k3x9q1a2c.tmp", "salvataggio ucciso"));
    FinishWholeFileSetsIn(sets, [&](const QString&) { return QStringList{sets + "CE1.dat", sets + "CE.spg"}; });
    EXPECT_EQ(EarlierBuildNames(sets), QStringList{"CE.spg"});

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
    const auto putBack = [&](const char* step, const QString& path) {
        if (path != file) return;
        if (QByteArray(step) == "rename") {
            ASSERT_TRUE(EarlierBuildPut(other, "dell'altra versione"));
            exchange();
        }
        if (QByteArray(step) == "told") exchange();
    };
    SetWholeFileStepHook(putBack);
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

    // The earlier file put back holding this save's very bytes: its bytes
    // stand under the name, and it is told saved.
    for (const QString& name : EarlierBuildNames(folder))
        if (name != QStringLiteral("etichette.ini")) QFile::remove(folder + name);
    SetWholeFileStepHook(putBack);
    EXPECT_EQ(SaveWholeFile(file, "prima", {}, &notice), QString());
    EXPECT_EQ(EarlierBuildBytes(file), "prima");
    SetWholeFileStepHook({});
    for (const QString& name : EarlierBuildNames(folder))
        if (name != QStringLiteral("etichette.ini")) QFile::remove(folder + name);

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
