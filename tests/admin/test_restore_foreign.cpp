// A backup received from elsewhere whose archives are not this program's
// own shape (SQL hidden in the schema, a trigger, a view, another archive's
// layout, a descriptor that does not hold together) is refused whole before
// anything is put in place; the same archives found in the data folder are
// refused at their opening, named. Nothing outside the data folder is
// touched, the live records stay as they were, nothing crashes or hangs.
#include "maintenance_fixture.h"

#include "admin/Restore.h"
#include "archive/ErrorReport.h"
#include "test_watchdog.h"

#include <sqlite3.h>
#include <zip.h>

using namespace maint;

namespace {

class ForeignBackupTest : public MaintenanceTest {
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        out = QString::fromStdString(testsupport::FreshFolder("adminB-foreign-out"));
        // The canary lives beside the data folder, outside it.
        canaryFolder = QString::fromStdString(testsupport::FreshFolder("adminB-foreign-canary"));
        canary = canaryFolder + "canary.txt";
        QFile f(canary);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("canarino\n");
    }

    // Changes a copy of a data file behind the engine's back, as another
    // program would (the schema itself writable); the copy's bytes.
    QByteArray Tampered(const QString& dataFile, const QString& sql)
    {
        const QString copy = out + "tampered.ISD";
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(dataFile, copy));
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(QFile::encodeName(copy).constData(), &db), SQLITE_OK);
        char* error = nullptr;
        const QByteArray script = "PRAGMA writable_schema = ON; " + sql.toUtf8();
        EXPECT_EQ(sqlite3_exec(db, script.constData(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "") << "\n" << script.constData();
        sqlite3_free(error);
        sqlite3_close(db);
        return FileBytes(copy);
    }

    // A copy of `zip` with the entries of `replaced` (names as the backup
    // writes them) holding other bytes.
    QString ZipWith(const QString& zip, const std::map<QString, QByteArray>& replaced)
    {
        const QString copy = out + "foreign.zip";
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(zip, copy));
        int err = 0;
        zip_t* za = zip_open(QFile::encodeName(copy).constData(), 0, &err);
        EXPECT_NE(za, nullptr);
        if (!za) return copy;
        std::vector<QByteArray> kept;  // libzip reads the buffers at zip_close
        kept.reserve(replaced.size());
        for (const auto& [name, bytes] : replaced) {
            kept.push_back(bytes);
            EXPECT_GE(zip_name_locate(za, name.toUtf8().constData(), ZIP_FL_NOCASE), 0) << name.toStdString();
            zip_source_t* src = zip_source_buffer(za, kept.back().constData(), zip_uint64_t(kept.back().size()), 0);
            EXPECT_GE(zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE), 0);
        }
        EXPECT_EQ(zip_close(za), 0);
        return copy;
    }

    // What the data folder holds, file by file, and the canary's folder.
    std::map<QString, QByteArray> Everything() const
    {
        std::map<QString, QByteArray> bytes;
        for (const QString& where : {folder, canaryFolder})
            for (const QString& name : QDir(where).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
                if (!name.endsWith(QLatin1String(".lck")) && !name.endsWith(QLatin1String(".isx")))
                    bytes[where + name] = FileBytes(where + name);
        return bytes;
    }

    QString out, canaryFolder, canary;
};

struct ForeignCase {
    const char* what;
    const char* archive;  // the archive of the backup changed ("pc": 2017ABpc)
    QString sql;          // "{canary}": the canary's folder, "{data}": the data folder
    QString contains;     // what the refusal says the archive contains
};

}  // namespace

TEST_F(ForeignBackupTest, RefusedWholeBeforeAnythingIsPutInPlaceAndRefusedAtOpening)
{
    testsupport::AllowTestTime(std::chrono::seconds(240));
    const QString zip = out + "b.zip";
    ASSERT_EQ(WriteBackupZip(zip, SelectBackupFiles(BackupPatterns("2017", "AB", false))), 0);
    for (VmxHandle h : {HandleCt, HandlePc, HandlePr}) VmxClose(h);
    HandleCt = HandlePc = HandlePr = 0;

    // A table whose stored text goes on past its CREATE.
    auto tail = [](const QString& more) {
        return "CREATE TABLE x(a); UPDATE sqlite_master SET sql = 'CREATE TABLE x(a); " + more + "' WHERE name = 'x';";
    };
    const std::vector<ForeignCase> cases = {
        {"an attach and a write outside the data folder", "pc",
         tail("ATTACH ''{canary}evil.db'' AS p; CREATE TABLE p.t(a); INSERT INTO p.t VALUES(1)"),
         "contiene una tabella «x» in più"},
        {"a delete on a live archive", "iv", tail("ATTACH ''{data}2017ABpc.ISD'' AS p; DELETE FROM p.r"),
         "contiene una tabella «x» in più"},
        {"a recursive query that never ends", "pc",
         tail("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c) SELECT count(*) FROM c"),
         "contiene una tabella «x» in più"},
        {"a statement that fails", "pc", tail("INSERT INTO nowhere VALUES(1)"),
         "contiene una tabella «x» in più"},
        {"a trigger that rewrites every new customer", "pc",
         "CREATE TRIGGER ladri AFTER INSERT ON r BEGIN UPDATE r SET d = x'00' WHERE pk = NEW.pk; END",
         "contiene un trigger «ladri»"},
        {"a view of nothing in place of the records", "pc",
         "DROP TABLE r; CREATE VIEW r AS SELECT x'' AS pk, x'' AS d WHERE 0", "contiene una vista «r»"},
        {"a descriptor whose key names a field past the layout", "pc",
         "UPDATE meta SET v = v || 'key=60:999' || char(10)", "contiene un descrittore che nomina il campo 999 di"},
        {"the articles' archive under the accounts' name", "pc", QString(), "contiene i dati di un altro archivio"},
    };
    const Dump accounts = DumpArchive(YearFile("AB", "2017", "pc"));
    const Dump articles = DumpArchive(YearFile("AB", "2017", "ma"));
    ASSERT_FALSE(accounts.empty());
    for (const ForeignCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = "2017AB" + QLatin1String(c.archive);
        std::map<QString, QByteArray> replaced;
        if (c.sql.isEmpty()) {
            for (const char* ext : {".ISD", ".ISM"})
                replaced[name + ext] = FileBytes(YearFile("AB", "2017", "ma") + ext);
        } else {
            replaced[name + ".ISD"] = Tampered(folder + name + ".ISD",
                                                QString(c.sql).replace("{canary}", canaryFolder).replace("{data}", folder));
        }
        const QString foreign = ZipWith(zip, replaced);
        const auto before = Everything();

        QString refusal;
        EXPECT_EQ(RestoreBackupZip(foreign, true, {}, &refusal), kRestoreRefused);
        EXPECT_TRUE(refusal.startsWith("L'archivio " + name +
                                       " del file di backup non è un archivio valido di questo programma: " +
                                       c.contains))
            << refusal.toStdString();
        EXPECT_TRUE(refusal.endsWith(". Il ripristino non è stato effettuato.")) << refusal.toStdString();
        EXPECT_EQ(Everything(), before);
        EXPECT_FALSE(QFileInfo::exists(canaryFolder + "evil.db"));
        EXPECT_EQ(FileBytes(canary), QByteArray("canarino\n"));
        EXPECT_EQ(DumpArchive(YearFile("AB", "2017", "pc")), accounts);
        EXPECT_EQ(DumpArchive(YearFile("AB", "2017", "ma")), articles);

        // The same files found in the data folder: refused at their
        // opening, named, used for nothing.
        std::map<QString, QByteArray> live;
        for (const auto& [file, bytes] : replaced) {
            live[file] = FileBytes(folder + file);
            QFile f(folder + file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        const QByteArray placed = FileBytes(folder + name + ".ISD");
        messages.Clear();
        VmxHandle h = 0;
        OpenArchive(h, c.archive, 1);
        EXPECT_EQ(ArchiveStatus, VmxStat::NotAnArchive);
        EXPECT_TRUE(messages.Count() > 0 &&
                    messages.All().front().text.startsWith("L'archivio " + name +
                                                           " non è un archivio valido di questo programma: " +
                                                           c.contains))
            << messages.Texts().join(" | ").toStdString();
        VmxClose(h);
        EXPECT_EQ(FileBytes(folder + name + ".ISD"), placed);
        EXPECT_FALSE(QFileInfo::exists(canaryFolder + "evil.db"));
        if (QLatin1String(c.archive) != QLatin1String("pc"))
            EXPECT_EQ(DumpArchive(YearFile("AB", "2017", "pc")), accounts);
        for (const auto& [file, bytes] : live) {
            QFile f(folder + file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
    }
    // The untouched backup still restores.
    EXPECT_EQ(RestoreBackupZip(zip, true), 0);
    EXPECT_EQ(DumpArchive(YearFile("AB", "2017", "pc")), accounts);
    OpenArchive(HandleCt, "ct", 1);
    OpenArchive(HandlePc, "pc", 1);
    OpenArchive(HandlePr, "pr", 1);
}
