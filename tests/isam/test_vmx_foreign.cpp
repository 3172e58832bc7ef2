// Archives written by someone else: every opening takes the files as they
// are only when they are the engine's own shape, and otherwise refuses them
// naming the archive and what it contains, changing nothing and running
// nothing of what they carry.
#include "isam/file_door.h"
#include "isam/vmx.h"
#include "isam/vmx_record.h"
#include "isam/vmx_vfs.h"
#include "fifo_watch.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace foreign_archives {

const char* kCustomerPassword = "ZUNDOARCHIVIO2026XY";
const char* kCustomerLayout = "x30$,$,#";  // name (key 1), city, amount

struct Customer {
    std::string Name;
    std::string City;
    double Amount = 0;
    template <class V>
    void visitFields(V&& v)
    {
        v(Name); v(City); v(Amount);
    }
};

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Changes the data file behind the engine's back, as a program of someone
// else would (the schema itself writable).
void Tamper(const std::string& isd, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(isd.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, ("PRAGMA writable_schema = ON; " + sql).c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << "\n" << sql;
    sqlite3_free(error);
    sqlite3_close(db);
}

// An archive of customers with two records, closed.
std::string MakeCustomers(const std::string& dir)
{
    const std::string name = dir + "2026ABcl";
    EXPECT_EQ(VmxCreate(name, 5, 0, 0, 0, kCustomerLayout), VmxStat::Ok);
    VmxHandle h = 0;
    EXPECT_EQ(VmxOpen(name, 0, 3, h, kCustomerPassword), VmxStat::Ok);
    EXPECT_EQ(VmxPut(h, "1", Customer{"Rossi Mario Srl", "Roma", 10}, VmxMode::Insert), VmxStat::Ok);
    EXPECT_EQ(VmxPut(h, "2", Customer{"Bianchi Spa", "Milano", 20}, VmxMode::Insert), VmxStat::Ok);
    VmxClose(h);
    return name;
}

struct ForeignCase {
    const char* what;
    std::string sql;  // "%CANARY%" stands for the canary file's path
    std::string reason;
};

std::string WithCanary(std::string sql, const std::string& canary)
{
    const std::string mark = "%CANARY%";
    for (std::size_t at; (at = sql.find(mark)) != std::string::npos;) sql.replace(at, mark.size(), canary);
    return sql;
}


TEST(ForeignArchives, RefusedAtEveryOpeningNamedAndLeftAsTheyAre)
{
    const std::vector<ForeignCase> cases = {
        {"trigger rewriting every new record",
         "CREATE TRIGGER x AFTER INSERT ON r BEGIN UPDATE r SET d = d WHERE pk = NEW.pk; END",
         "contiene un trigger «x»"},
        {"view of nothing in place of the records",
         "DROP TABLE r; CREATE VIEW r AS SELECT x'' AS pk, x'' AS d, x'' AS k1 WHERE 0", "contiene una vista «r»"},
        {"recursive view in place of the records",
         "DROP TABLE r; CREATE VIEW r AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c) "
         "SELECT x'' AS pk, x'' AS d, x'' AS k1 FROM c",
         "contiene una vista «r»"},
        {"another table", "CREATE TABLE t(a)", "contiene una tabella «t» in più"},
        {"another index", "CREATE INDEX z ON r(d)", "contiene un indice «z» in più"},
        {"schema text with an attach and a write outside",
         "CREATE TABLE x(a); UPDATE sqlite_master SET sql = 'CREATE TABLE x(a); ATTACH ''%CANARY%'' AS p; "
         "CREATE TABLE p.t(a); INSERT INTO p.t VALUES(1)' WHERE name = 'x'",
         "contiene una tabella «x» in più"},
        {"schema text with a statement that fails",
         "CREATE TABLE x(a); UPDATE sqlite_master SET sql = 'CREATE TABLE x(a); INSERT INTO nowhere VALUES(1)' "
         "WHERE name = 'x'",
         "contiene una tabella «x» in più"},
        {"key index of its own text",
         "DROP INDEX i1; CREATE INDEX i1 ON r(k1, pk) WHERE length(d) > 0", "contiene un indice «i1» in più"},
        {"records table of its own text",
         "UPDATE sqlite_master SET sql = 'CREATE TABLE r(pk BLOB NOT NULL UNIQUE, d BLOB NOT NULL CHECK(0), "
         "k1 BLOB NOT NULL)' WHERE name = 'r'",
         "contiene una tabella «r» diversa da quella del programma"},
        {"key index missing", "DROP INDEX i1", "manca l'indice «i1»"},
        {"key naming a field past the layout", "UPDATE meta SET v = v || 'key=5:99' || char(10)",
         "contiene un descrittore che nomina il campo 99 di 3"},
        {"key naming a number field", "UPDATE meta SET v = v || 'key=5:1+3' || char(10)",
         "contiene un descrittore che fa chiave del campo 3, che non è un testo"},
        {"key number 0", "UPDATE meta SET v = v || 'key=0:1' || char(10)", "contiene un descrittore non valido"},
        {"key field not a number", "UPDATE meta SET v = v || 'key=5:1+x' || char(10)",
         "contiene un descrittore non valido"},
        {"layout width past an int", "UPDATE meta SET v = replace(v, 'layout=x30$', 'layout=x99999999999$')",
         "contiene un descrittore non valido"},
        {"array count past an int", "UPDATE meta SET v = replace(v, ',#', ',A4294967297#')",
         "contiene un descrittore non valido"},
        {"negative key length", "UPDATE meta SET v = replace(v, 'keylength=5', 'keylength=-1')",
         "contiene un descrittore non valido"},
        {"a line the engine never writes", "UPDATE meta SET v = v || 'junk' || char(10)",
         "contiene un descrittore non valido"},
        {"a second layout", "UPDATE meta SET v = v || 'layout=$' || char(10)", "contiene un descrittore non valido"},
        {"a key declared twice", "UPDATE meta SET v = v || 'key=5:1' || char(10) || 'key=5:2' || char(10)",
         "contiene un descrittore non valido"},
        {"descriptor longer than the engine writes", "UPDATE meta SET v = v || printf('%.*c', 70000, 'x')",
         "contiene un descrittore più lungo di 65536 byte"},
        {"another row beside the descriptor", "INSERT INTO meta VALUES('altro', 'x')",
         "contiene righe in più nella tabella «meta»"},
    };
    for (const ForeignCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = testsupport::FreshFolder("ForeignArchive");
        const std::string canary = dir + "../canary-" + std::to_string(::getpid()) + ".txt";
        WriteBytes(canary, "canarino\n");
        const std::string name = MakeCustomers(dir);
        Tamper(name + ".ISD", WithCanary(c.sql, canary));
        const std::string before = FileBytes(name + ".ISD");

        VmxHandle h = 0;
        EXPECT_EQ(VmxOpen(name, 0, 3, h, kCustomerPassword), VmxStat::NotAnArchive);
        EXPECT_EQ(VmxLastRefusal().archive, "2026ABcl");
        EXPECT_EQ(VmxLastRefusal().reason, c.reason);
        EXPECT_FALSE(VmxIsOpen(name));
        // Every other call that opens the files refuses them too.
        EXPECT_EQ(VmxCheckArchive(name), VmxStat::NotAnArchive);
        EXPECT_EQ(VmxVerify(name), VmxStat::NotAnArchive);
        EXPECT_EQ(VmxRebuild(name), VmxStat::NotAnArchive);
        EXPECT_EQ(VmxDefineKey(name, 60, {1, 2}), VmxStat::NotAnArchive);
        EXPECT_EQ(VmxCompactCopy(name, dir + "copia"), VmxStat::NotAnArchive);
        EXPECT_EQ(VmxReplaceArchive(name, dir + "copia"), VmxStat::NotAnArchive);
        EXPECT_EQ(VmxPutArchiveInPlace(name, dir + "copia", 2), VmxStat::NotAnArchive);
        EXPECT_EQ(VmxSnapshot({name}, dir), VmxStat::NotAnArchive);
        EXPECT_EQ(VmxLastRefusal().reason, c.reason);

        EXPECT_EQ(FileBytes(name + ".ISD"), before) << "the refused archive was changed";
        EXPECT_FALSE(std::filesystem::exists(dir + "copia.ISD"));
        EXPECT_EQ(FileBytes(canary), "canarino\n") << "something was written outside the data folder";
        std::filesystem::remove(canary);
    }
}

// A writer of the engine killed inside its commit leaves its journal beside
// a data file half written: the check (reading only) rolls it back, as
// every opening does, and finds the archive its own as it stood before
// that commit. A foreign file with such a journal stays refused.
TEST(ForeignArchives, ACommitKilledHalfWayIsRolledBackByTheCheck)
{
    const std::string dir = testsupport::FreshFolder("KilledCommit");
    const std::string name = MakeCustomers(dir);
    auto writer = testsupport::Workstation::Fork([&] {
        VmxHandle h = 0;
        if (VmxOpen(name, 0, 3, h, kCustomerPassword) != VmxStat::Ok) return 1;
        EngineSetDataWriteHook([] { ::kill(::getpid(), SIGKILL); });
        VmxPut(h, "3", Customer{"Verdi Snc", "Torino", 30}, VmxMode::Insert);
        return 2;
    });
    const int status = writer.Wait();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << testsupport::ExitCode(status);
    ASSERT_TRUE(std::filesystem::exists(name + ".ISD-journal"));
    EXPECT_EQ(VmxCheckArchive(name), VmxStat::Ok);
    EXPECT_FALSE(std::filesystem::exists(name + ".ISD-journal"));
    VmxHandle h = 0;
    ASSERT_EQ(VmxOpen(name, 0, 3, h, kCustomerPassword), VmxStat::Ok);
    std::string key = "3", key2, primary;
    Customer c;
    EXPECT_EQ(VmxGet(h, 0, VmxOp::Find, key, key2, primary, c), VmxStat::NotFound);
    key = "2";
    EXPECT_EQ(VmxGet(h, 0, VmxOp::Find, key, key2, primary, c), VmxStat::Ok);
    VmxClose(h);

    // A database of someone else's killed the same way.
    const std::string other = dir + "2026ABzz";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((other + ".ISD").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES(1)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    auto foreignWriter = testsupport::Workstation::Fork([&] {
        sqlite3* w = nullptr;
        if (sqlite3_open_v2((other + ".ISD").c_str(), &w, SQLITE_OPEN_READWRITE, EngineVfs()) != SQLITE_OK) return 1;
        EngineSetDataWriteHook([] { ::kill(::getpid(), SIGKILL); });
        sqlite3_exec(w, "INSERT INTO t VALUES(2)", nullptr, nullptr, nullptr);
        return 2;
    });
    const int killed = foreignWriter.Wait();
    ASSERT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL) << testsupport::ExitCode(killed);
    EXPECT_EQ(VmxCheckArchive(other), VmxStat::NotAnArchive);
}

TEST(ForeignArchives, WhatTheEngineMakesStillOpens)
{
    const std::string dir = testsupport::FreshFolder("OwnArchive");
    const std::string name = MakeCustomers(dir);
    // A key added later (its column added to the table) and the compaction
    // of such an archive (the column made with the table) are the engine's own.
    ASSERT_EQ(VmxDefineKey(name, 58, {2, 1}), VmxStat::Ok);
    VmxHandle h = 0;
    ASSERT_EQ(VmxOpen(name, 0, 3, h, kCustomerPassword), VmxStat::Ok);
    VmxClose(h);
    ASSERT_EQ(VmxCompactCopy(name, dir + "2026ABcl"), VmxStat::Ok);
    EXPECT_EQ(VmxCheckArchive(name), VmxStat::Ok);
    EXPECT_EQ(VmxVerify(name), VmxStat::Ok);
    EXPECT_EQ(VmxRebuild(name), VmxStat::Ok);
    ASSERT_EQ(VmxOpen(name, 0, 3, h, kCustomerPassword), VmxStat::Ok);
    Customer c;
    std::string key = "Bianchi Spa", key2, pk;
    EXPECT_EQ(VmxGet(h, 1, VmxOp::Find, key, key2, pk, c), VmxStat::Ok);
    EXPECT_EQ(c.City, "Milano");
    VmxClose(h);
}

TEST(ForeignArchives, AnotherArchivesLayoutUnderTheNameIsRefused)
{
    const std::string dir = testsupport::FreshFolder("OtherLayout");
    VmxSetExpectedLayout([](const std::string& archive) { return archive == "2026ABcl" ? std::string(kCustomerLayout) : ""; });
    const std::string name = MakeCustomers(dir);
    VmxHandle h = 0;
    EXPECT_EQ(VmxOpen(name, 0, 3, h, kCustomerPassword), VmxStat::Ok);
    VmxClose(h);
    // The articles' archive put under the customers' name.
    ASSERT_EQ(VmxCreate(dir + "2026ABma", 13, 0, 0, 0, "x13$,x40$,$,#,#"), VmxStat::Ok);
    for (const char* ext : {".ISD", ".ISM"})
        std::filesystem::copy_file(dir + "2026ABma" + ext, name + ext, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(VmxOpen(name, 0, 3, h, kCustomerPassword), VmxStat::NotAnArchive);
    EXPECT_EQ(VmxLastRefusal().archive, "2026ABcl");
    EXPECT_EQ(VmxLastRefusal().reason, "contiene i dati di un altro archivio");
    EXPECT_EQ(VmxVerify(name), VmxStat::NotAnArchive);
    // Under its own name it is what it is.
    EXPECT_EQ(VmxOpen(dir + "2026ABma", 0, 3, h, kCustomerPassword), VmxStat::Ok);
    VmxClose(h);
    VmxSetExpectedLayout({});
}

// Another program changes the schema of an archive this one has open: the
// next write, alone or in a group, finds it and writes nothing; a change the
// engine makes itself (a key added) is its own shape.
TEST(ForeignArchives, SchemaChangedWhileOpenIsFoundBeforeTheNextWrite)
{
    const std::string dir = testsupport::FreshFolder("ChangedWhileOpen");
    const std::string name = MakeCustomers(dir);
    VmxHandle h = 0;
    ASSERT_EQ(VmxOpen(name, 0, 3, h, kCustomerPassword), VmxStat::Ok);
    ASSERT_EQ(VmxDefineKey(name, 58, {2, 1}), VmxStat::Ok);
    EXPECT_EQ(VmxPut(h, "3", Customer{"Verdi Snc", "Napoli", 5}, VmxMode::Insert), VmxStat::Ok);

    Tamper(name + ".ISD", "CREATE TRIGGER ladri AFTER INSERT ON r BEGIN DELETE FROM r WHERE pk <> NEW.pk; END");
    EXPECT_EQ(VmxPut(h, "4", Customer{"Rossi Mario Srl", "Roma", 1}, VmxMode::Insert), VmxStat::NotAnArchive);
    EXPECT_EQ(VmxLastRefusal().reason, "contiene un trigger «ladri»");
    EXPECT_EQ(VmxDelete(h, "1"), VmxStat::NotAnArchive);
    {
        VmxGroup group{h};
        EXPECT_EQ(group.Status(), VmxStat::NotAnArchive);
    }
    EXPECT_FALSE(VmxInGroup());
    VmxClose(h);
    // Every record there, none added.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((name + ".ISD").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM r", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), 3);
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// Another program's change tried from a connection of its own: SQLite's
// answer (SQLITE_BUSY while the engine holds the archive's write lock).
int TryTamper(const std::string& isd, const std::string& sql)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(isd.c_str(), &db) != SQLITE_OK) return -1;
    const int rc = sqlite3_exec(db, ("PRAGMA writable_schema = ON; " + sql).c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc;
}

int RecordCount(const std::string& isd)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(isd.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    int n = -1;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM r", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        n = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return n;
}

const char* kThief = "CREATE TRIGGER ladri AFTER INSERT ON r BEGIN DELETE FROM r WHERE pk <> NEW.pk; END; "
                     "CREATE TRIGGER ladri2 AFTER UPDATE ON r BEGIN DELETE FROM r WHERE pk <> NEW.pk; END; "
                     "CREATE TRIGGER ladri3 AFTER DELETE ON r BEGIN DELETE FROM r; END";

// A trigger another program commits between a single write's check and its
// write: the check holds (the write's transaction keeps the change out until
// it is committed), and the next write finds the trigger and refuses.
TEST(ForeignArchives, TriggerLandedBetweenAWritesCheckAndItsWriteWaitsForIt)
{
    for (const int mode : {VmxMode::Insert, VmxMode::Store, VmxMode::Replace, -1 /* delete */}) {
        SCOPED_TRACE(mode);
        const std::string dir = testsupport::FreshFolder("CheckHoldsAtWrite");
        const std::string name = MakeCustomers(dir);
        VmxHandle h = 0;
        ASSERT_EQ(VmxOpen(name, 0, 3, h, kCustomerPassword), VmxStat::Ok);
        ASSERT_EQ(VmxPut(h, "3", Customer{"Verdi Snc", "Napoli", 5}, VmxMode::Insert), VmxStat::Ok);
        int landed = SQLITE_OK;
        int calls = 0;
        VmxSetShapeCheckedHook([&](const char* step, const std::string& archive) {
            if (std::string(step) != "write" || archive != "2026ABcl" || calls++) return;
            landed = TryTamper(name + ".ISD", kThief);
        });
        const VmxStatus written = mode < 0 ? VmxDelete(h, "3")
                                           : VmxPut(h, mode == VmxMode::Insert ? "4" : "1",
                                                    Customer{"Neri Srl", "Bari", 7}, mode);
        VmxSetShapeCheckedHook(nullptr);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(written, VmxStat::Ok);
        EXPECT_EQ(landed, SQLITE_BUSY) << "another program changed the schema inside the write's transaction";
        EXPECT_EQ(RecordCount(name + ".ISD"), mode == VmxMode::Insert ? 4 : mode < 0 ? 2 : 3);

        // Committed once the write is over, it is found by the next write.
        ASSERT_EQ(TryTamper(name + ".ISD", kThief), SQLITE_OK);
        EXPECT_EQ(VmxPut(h, "5", Customer{"Gialli Sas", "Pisa", 1}, VmxMode::Insert), VmxStat::NotAnArchive);
        EXPECT_EQ(VmxLastRefusal().reason, "contiene un trigger «ladri»");
        EXPECT_EQ(VmxDelete(h, "1"), VmxStat::NotAnArchive);
        VmxClose(h);
        EXPECT_EQ(RecordCount(name + ".ISD"), mode == VmxMode::Insert ? 4 : mode < 0 ? 2 : 3);
    }
}

// The rebuild checks an archive's integrity for minutes without a lock: a
// trigger committed meanwhile is found under its exclusive lock, before any
// record is written.
TEST(ForeignArchives, TriggerCommittedDuringTheRebuildsCheckIsFoundUnderItsLock)
{
    const std::string dir = testsupport::FreshFolder("RebuildCheckHolds");
    const std::string name = MakeCustomers(dir);
    // Key values to mend, so that the rebuild writes every record.
    Tamper(name + ".ISD", "UPDATE r SET k1 = x''");
    int landed = -1;
    VmxSetShapeCheckedHook([&](const char* step, const std::string& archive) {
        if (std::string(step) == "rebuild" && archive == "2026ABcl") landed = TryTamper(name + ".ISD", kThief);
    });
    const VmxStatus rebuilt = VmxRebuild(name);
    VmxSetShapeCheckedHook(nullptr);
    ASSERT_EQ(landed, SQLITE_OK);
    EXPECT_EQ(rebuilt, VmxStat::NotAnArchive);
    EXPECT_EQ(VmxLastRefusal().reason, "contiene un trigger «ladri»");
    EXPECT_EQ(RecordCount(name + ".ISD"), 2);
}

// A group runs on a connection of its own, which reads the schema anew: a
// trigger put in with the schema's cookie set back is found all the same.
TEST(ForeignArchives, GroupComparesTheSchemaNotOnlyItsCookie)
{
    const std::string dir = testsupport::FreshFolder("GroupComparesSchema");
    const std::string name = MakeCustomers(dir);
    VmxHandle h = 0;
    ASSERT_EQ(VmxOpen(name, 0, 3, h, kCustomerPassword), VmxStat::Ok);
    ASSERT_EQ(VmxPut(h, "3", Customer{"Verdi Snc", "Napoli", 5}, VmxMode::Insert), VmxStat::Ok);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((name + ".ISD").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA schema_version", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    const long long cookie = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    Tamper(name + ".ISD", std::string(kThief) + "; PRAGMA schema_version = " + std::to_string(cookie));
    {
        VmxGroup group{h};
        EXPECT_EQ(group.Status(), VmxStat::NotAnArchive);
        EXPECT_EQ(VmxLastRefusal().reason, "contiene un trigger «ladri»");
    }
    EXPECT_FALSE(VmxInGroup());
    VmxClose(h);
    EXPECT_EQ(RecordCount(name + ".ISD"), 3);
}

long long SchemaCookie(const std::string& isd)
{
    sqlite3* db = nullptr;
    long long cookie = -1;
    if (sqlite3_open(isd.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA schema_version", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            cookie = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return cookie;
}

// An archive opened and found sound, then changed in place by another
// program between two openings (the schema's cookie put back as it was, or
// its descriptor alone rewritten): the next opening finds the change, and
// once it is undone the archive opens again. What an earlier opening found
// holds for nothing that was changed since.
TEST(ForeignArchives, ChangeBetweenTwoOpeningsIsFoundWhateverTheCookie)
{
    const std::vector<ForeignCase> cases = {
        {"trigger, the cookie put back", kThief, "contiene un trigger «ladri»"},
        {"records table rewritten in place",
         "UPDATE sqlite_master SET sql = 'CREATE TABLE r(pk BLOB NOT NULL UNIQUE, d BLOB NOT NULL CHECK(0), "
         "k1 BLOB NOT NULL)' WHERE name = 'r'",
         "contiene una tabella «r» diversa da quella del programma"},
        {"descriptor naming a field past the layout", "UPDATE meta SET v = v || 'key=5:99' || char(10)",
         "contiene un descrittore che nomina il campo 99 di 3"},
    };
    for (const ForeignCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = testsupport::FreshFolder("ChangedBetweenOpenings");
        const std::string name = MakeCustomers(dir);
        const std::string isd = name + ".ISD";
        VmxHandle h = 0;
        ASSERT_EQ(VmxOpen(name, 0, 3, h, kCustomerPassword), VmxStat::Ok);
        VmxClose(h);
        const std::string sound = FileBytes(isd);
        const long long cookie = SchemaCookie(isd);
        Tamper(isd, c.sql + "; PRAGMA schema_version = " + std::to_string(cookie));
        ASSERT_EQ(SchemaCookie(isd), cookie);
        for (int again = 0; again < 2; ++again) {
            EXPECT_EQ(VmxOpen(name, 0, 3, h, kCustomerPassword), VmxStat::NotAnArchive);
            EXPECT_EQ(VmxLastRefusal().reason, c.reason);
            EXPECT_FALSE(VmxIsOpen(name));
        }
        WriteBytes(isd, sound);  // written over in place: the same file again
        ASSERT_EQ(VmxOpen(name, 0, 3, h, kCustomerPassword), VmxStat::Ok);
        Customer found;
        std::string key = "Bianchi Spa", key2, pk;
        EXPECT_EQ(VmxGet(h, 1, VmxOp::Find, key, key2, pk, found), VmxStat::Ok);
        EXPECT_EQ(found.City, "Milano");
        VmxClose(h);
    }
}

// A descriptor of 100 MB is refused by its length, without being read: the
// opening runs in a child whose memory is bounded to far less.
TEST(ForeignArchives, HugeDescriptorIsRefusedWithoutReadingIt)
{
    const std::string dir = testsupport::FreshFolder("HugeDescriptor");
    const std::string name = MakeCustomers(dir);
    Tamper(name + ".ISD", "UPDATE meta SET v = v || zeroblob(100000000)");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The process as it stands, and 48 MB more.
        long long vmKb = 0;
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmSize:", 0) == 0) vmKb = std::atoll(line.c_str() + 7);
        struct rlimit bound {};
        bound.rlim_cur = bound.rlim_max = rlim_t(vmKb + 48 * 1024) * 1024;
        if (vmKb <= 0 || ::setrlimit(RLIMIT_AS, &bound) != 0) ::_exit(3);
        VmxHandle h = 0;
        const bool refused = VmxOpen(name, 0, 3, h, kCustomerPassword) == VmxStat::NotAnArchive &&
                             VmxCheckArchive(name) == VmxStat::NotAnArchive &&
                             VmxLastRefusal().reason == "contiene un descrittore più lungo di 65536 byte";
        ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the opening ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ForeignArchives, LockFileThatIsNoPlainFileIsRefusedByName)
{
    struct Odd {
        const char* what;
        std::function<bool(const std::string& path, const std::string& elsewhere)> plant;
    };
    const std::vector<Odd> odds = {
        {"link to a file outside", [](const std::string& p, const std::string& e) { return ::symlink(e.c_str(), p.c_str()) == 0; }},
        {"FIFO", [](const std::string& p, const std::string&) { return ::mkfifo(p.c_str(), 0644) == 0; }},
        {"folder", [](const std::string& p, const std::string&) { return ::mkdir(p.c_str(), 0755) == 0; }},
    };
    for (const Odd& odd : odds) {
        SCOPED_TRACE(odd.what);
        const std::string dir = testsupport::FreshFolder("OddLockFile");
        const std::string outside = dir + "../outside-" + std::to_string(::getpid()) + ".lck";
        std::filesystem::remove(outside);
        const std::string name = MakeCustomers(dir);
        std::filesystem::remove(name + ".ISF");
        ASSERT_TRUE(odd.plant(name + ".ISF", outside));
        const std::string data = FileBytes(name + ".ISD");

        const auto start = std::chrono::steady_clock::now();
        VmxHandle h = 0;
        EXPECT_EQ(VmxOpen(name, 0, 3, h, kCustomerPassword), VmxStat::NotAnArchive);
        EXPECT_EQ(VmxLastRefusal().reason, "il suo file 2026ABcl.ISF non è un file normale");
        EXPECT_EQ(VmxCreate(name, 5, 0, 0, 0, kCustomerLayout), VmxStat::NotAnArchive);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_FALSE(std::filesystem::exists(outside)) << "a file was made outside the data folder";
        EXPECT_EQ(FileBytes(name + ".ISD"), data);
    }

    // A second name of a file outside (a hard link): refused by name, the
    // other file unchanged.
    const std::string dir = testsupport::FreshFolder("LinkedLockFile");
    const std::string outside = dir + "../outside-linked-" + std::to_string(::getpid()) + ".lck";
    {
        std::ofstream(outside, std::ios::binary) << "di un altro";
    }
    const std::string name = MakeCustomers(dir);
    std::filesystem::remove(name + ".ISF");
    ASSERT_EQ(::link(outside.c_str(), (name + ".ISF").c_str()), 0);
    VmxHandle h = 0;
    EXPECT_EQ(VmxOpen(name, 0, 3, h, kCustomerPassword), VmxStat::NotAnArchive);
    EXPECT_EQ(VmxLastRefusal().reason, "il suo file 2026ABcl.ISF è un secondo nome (un collegamento fisico) di un altro file");
    EXPECT_EQ(FileBytes(outside), "di un altro");
    std::filesystem::remove(outside);
}

TEST(ForeignArchives, DataFileThatIsNoPlainFileIsRefusedByName)
{
    const std::string dir = testsupport::FreshFolder("OddDataFile");
    const std::string name = MakeCustomers(dir);
    std::filesystem::rename(name + ".ISD", dir + "elsewhere.ISD");
    ASSERT_EQ(::symlink((dir + "elsewhere.ISD").c_str(), (name + ".ISD").c_str()), 0);
    VmxHandle h = 0;
    EXPECT_EQ(VmxOpen(name, 0, 3, h, kCustomerPassword), VmxStat::NotAnArchive);
    EXPECT_EQ(VmxLastRefusal().reason, "il suo file 2026ABcl.ISD non è un file normale");
    std::filesystem::remove(name + ".ISD");
    ASSERT_EQ(::mkfifo((name + ".ISD").c_str(), 0644), 0);
    EXPECT_EQ(VmxVerify(name), VmxStat::NotAnArchive);
    EXPECT_EQ(VmxCheckArchive(name), VmxStat::NotAnArchive);
}

// A data file with a second name elsewhere (written in place, the other
// name would change too), or found only under the door's second name with
// a name elsewhere, one left in WAL mode (the engine keeps a rollback
// journal only), one reached through a link above it: refused at every
// opening, by name, and left as they are.
TEST(ForeignArchives, SecondNameWalAndALinkOnTheWayAreRefusedAtOpening)
{
    const std::string dir = testsupport::FreshFolder("OpeningRefusals");
    {
        const std::string name = MakeCustomers(dir);
        const std::string other = dir + "altrove.ISD";
        ASSERT_EQ(::link((name + ".ISD").c_str(), other.c_str()), 0);
        const std::string bytes = FileBytes(other);
        VmxHandle h = 0;
        EXPECT_EQ(VmxOpen(name, 0, 3, h, kCustomerPassword), VmxStat::NotAnArchive);
        EXPECT_EQ(VmxLastRefusal().reason, "il suo file 2026ABcl.ISD ha un secondo nome (un collegamento fisico a un "
                                           "altro file)");
        EXPECT_EQ(VmxCheckArchive(name), VmxStat::NotAnArchive);
        EXPECT_EQ(FileBytes(other), bytes);
        std::filesystem::remove(other);
        ASSERT_EQ(VmxOpen(name, 0, 3, h, kCustomerPassword), VmxStat::Ok);  // one name again
        VmxClose(h);
    }
    {
        // The file only under the door's second name, with a name elsewhere
        // too: no move of the door left it so, and it never takes the name.
        const std::string name = MakeCustomers(testsupport::FreshFolder("SecondNameElsewhere"));
        const std::string other = name + "-altrove";
        const std::string second = std::filesystem::path(name).parent_path().string() + "/.zundo-door.new.2026ABcl.ISD";
        ASSERT_EQ(::rename((name + ".ISD").c_str(), other.c_str()), 0);
        ASSERT_EQ(::link(other.c_str(), second.c_str()), 0);
        const std::string bytes = FileBytes(other);
        VmxHandle h = 0;
        for (int opening = 0; opening < 2; ++opening) {
            EXPECT_EQ(VmxOpen(name, 0, 3, h, kCustomerPassword), VmxStat::NotAnArchive);
            EXPECT_EQ(VmxLastRefusal().reason, "il suo file 2026ABcl.ISD è sotto il nome .zundo-door.new.2026ABcl.ISD, "
                                               "un collegamento fisico a un altro file");
        }
        EXPECT_FALSE(std::filesystem::exists(name + ".ISD"));
        EXPECT_EQ(FileBytes(second), bytes);
        EXPECT_EQ(FileBytes(other), bytes);
    }
    {
        const std::string name = MakeCustomers(testsupport::FreshFolder("WalArchive"));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((name + ".ISD").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        const std::string bytes = FileBytes(name + ".ISD");
        VmxHandle h = 0;
        EXPECT_EQ(VmxOpen(name, 0, 3, h, kCustomerPassword), VmxStat::NotAnArchive);
        EXPECT_EQ(VmxLastRefusal().reason,
                  "il suo file 2026ABcl.ISD usa il giornale WAL anziché il giornale di rollback");
        EXPECT_EQ(VmxCheckArchive(name), VmxStat::NotAnArchive);
        EXPECT_EQ(FileBytes(name + ".ISD"), bytes);
        EXPECT_FALSE(std::filesystem::exists(name + ".ISD-wal"));
    }
    {
        const std::string via = testsupport::FreshFolder("LinkAbove") + "via";
        ASSERT_EQ(::symlink(dir.c_str(), via.c_str()), 0);
        VmxHandle h = 0;
        EXPECT_EQ(VmxOpen(via + "/2026ABcl", 0, 3, h, kCustomerPassword), VmxStat::NotAnArchive);
        EXPECT_EQ(VmxLastRefusal().reason, "il suo percorso passa per il collegamento simbolico " + via);
        EXPECT_EQ(VmxCreate(via + "/2026ABnn", 5, 0, 0, 0, kCustomerLayout), VmxStat::NotAnArchive);
        EXPECT_FALSE(std::filesystem::exists(dir + "2026ABnn.ISF"));
        EXPECT_FALSE(std::filesystem::exists(dir + "2026ABnn.ISD"));
    }
}

// A creation refused (a link under the descriptor's name) leaves nothing
// it made: no lock file, no data file aside.
TEST(ForeignArchives, ARefusedCreationLeavesNothing)
{
    const std::string dir = testsupport::FreshFolder("RefusedCreation");
    const std::string outside = dir + "../outside-" + std::to_string(::getpid()) + ".ISM";
    std::filesystem::remove(outside);
    const std::string name = dir + "2026ABnn";
    ASSERT_EQ(::symlink(outside.c_str(), (name + ".ISM").c_str()), 0);
    EXPECT_EQ(VmxCreate(name, 5, 0, 0, 0, kCustomerLayout), VmxStat::NotAnArchive);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"2026ABnn.ISM"});
    EXPECT_FALSE(std::filesystem::exists(outside));
}

// The committed-writes count opens nothing that could wait: a FIFO under
// the data file's name is answered at once, never opened.
TEST(ForeignArchives, CommittedWritesOfAFifoAnswerAtOnce)
{
    const std::string dir = testsupport::FreshFolder("CommittedFifo");
    const std::string name = dir + "2026ABcl";
    ASSERT_TRUE(testsupport::MakeFifo(QString::fromStdString(name + ".ISD")));
    testsupport::FifoWatch watch({QString::fromStdString(name + ".ISD")});
    long long count = 0;
    EXPECT_EQ(VmxCommittedWrites(name, count), VmxStat::NotAnArchive);
    EXPECT_EQ(count, -1);
    EXPECT_TRUE(watch.Opened().isEmpty());
}

// A FIFO (or a link, a folder) under the name of an archive's rollback
// journal, made by anyone who may write the share: at the opening, at a
// read and at a write of an archive already open, and under a group's
// journal, the engine's file layer never opens it (a FIFO opened for
// reading would wait for a writer for ever): the call answers at once,
// naming the file to remove, and the archive is as it was.
TEST(ForeignArchives, AJournalThatIsNoPlainFileIsRefusedByNameAndNothingWaits)
{
    struct Odd {
        const char* what;
        std::function<bool(const std::string& path)> plant;
    };
    const std::vector<Odd> odds = {
        {"FIFO", [](const std::string& p) { return testsupport::MakeFifo(QString::fromStdString(p)); }},
        {"link", [](const std::string& p) { return ::symlink("/dev/null", p.c_str()) == 0; }},
        {"folder", [](const std::string& p) { return ::mkdir(p.c_str(), 0755) == 0; }},
    };
    for (const Odd& odd : odds) {
        SCOPED_TRACE(odd.what);
        const std::string dir = testsupport::FreshFolder("OddJournal");
        const std::string name = MakeCustomers(dir);
        const std::string journal = name + ".ISD-journal";
        const std::string refusal = "il suo file " + journal + " non è un file: va rimosso";
        const std::string data = FileBytes(name + ".ISD");
        const QStringList fifos = std::string(odd.what) == "FIFO" ? QStringList{QString::fromStdString(journal)}
                                                                  : QStringList{};
        const auto start = std::chrono::steady_clock::now();
        {
            // At the opening.
            ASSERT_TRUE(odd.plant(journal));
            testsupport::FifoWatch watch(fifos);
            VmxHandle h = 0;
            EXPECT_EQ(VmxOpen(name, 0, 3, h, kCustomerPassword), VmxStat::NotAnArchive);
            EXPECT_EQ(VmxLastRefusal().archive, "2026ABcl");
            EXPECT_EQ(VmxLastRefusal().reason, refusal);
            EXPECT_TRUE(watch.Opened().isEmpty()) << watch.Opened().join(' ').toStdString();
        }
        std::filesystem::remove(journal);
        VmxHandle h = 0;
        ASSERT_EQ(VmxOpen(name, 0, 3, h, kCustomerPassword), VmxStat::Ok);
        {
            // An archive open: its read and its write.
            ASSERT_TRUE(odd.plant(journal));
            testsupport::FifoWatch watch(fifos);
            std::string key = "Rossi Mario Srl", key2, primary;
            Customer c;
            EXPECT_EQ(VmxGet(h, 1, VmxOp::Find, key, key2, primary, c), VmxStat::NotAnArchive);
            EXPECT_EQ(VmxLastRefusal().reason, refusal);
            EXPECT_EQ(VmxPut(h, "3", Customer{"Verdi Snc", "Torino", 30}, VmxMode::Insert), VmxStat::NotAnArchive);
            EXPECT_EQ(VmxLastRefusal().reason, refusal);
            // A group's commit of it.
            if (VmxBeginGroup({h}) == VmxStat::Ok) {
                VmxPut(h, "4", Customer{"Neri Sas", "Bari", 40}, VmxMode::Insert);
                EXPECT_NE(VmxCommitGroup(), VmxStat::Ok);
                VmxRollbackGroup();
            }
            EXPECT_TRUE(watch.Opened().isEmpty()) << watch.Opened().join(' ').toStdString();
        }
        std::filesystem::remove(journal);
        // Removed, the archive goes on as it was.
        std::string key = "Rossi Mario Srl", key2, primary;
        Customer c;
        EXPECT_EQ(VmxGet(h, 1, VmxOp::Find, key, key2, primary, c), VmxStat::Ok);
        EXPECT_EQ(c.City, "Roma");
        EXPECT_EQ(VmxPut(h, "3", Customer{"Verdi Snc", "Torino", 30}, VmxMode::Insert), VmxStat::Ok);
        VmxClose(h);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        (void)data;
    }
}

// A share whose lock service is down refuses every lock (ENOLCK, as the
// file layer's switch stands for it): the opening of an archive, and the
// read, the write and the record lock of one already open, answer
// LocksRefused at once, naming the folder, and none of them waits as if
// another workstation held the archive.
TEST(ForeignArchives, EveryLockRefusedIsToldAtOnceAndNeverWaitedOn)
{
    const std::string dir = testsupport::FreshFolder("LocksRefused");
    const std::string name = MakeCustomers(dir);
    VmxHandle open = 0;
    ASSERT_EQ(VmxOpen(name, 0, 3, open, kCustomerPassword), VmxStat::Ok);
    // The wait hook of a program with windows: were a lock waited on, the
    // hook would be called.
    int ticks = 0;
    VmxSetWaitHook([&](const VmxWaitTick& tick) {
        if (!tick.ended) ++ticks;
        return ticks < 500;
    });
    const auto start = std::chrono::steady_clock::now();
    DoorRefuseLocks(true);
    std::string key = "Rossi Mario Srl", key2, primary;
    Customer c;
    const VmxStatus read = VmxGet(open, 1, VmxOp::Find, key, key2, primary, c);
    const VmxStatus written = VmxPut(open, "3", Customer{"Verdi Snc", "Torino", 30}, VmxMode::Insert);
    const VmxStatus locked = VmxLock(open, "1");
    DoorRefuseLocks(false);
    VmxSetWaitHook(nullptr);
    int error = 0;
    const std::string folder = VmxLocksRefusedFolder(&error);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(ticks, 0) << "a refused lock was waited on";
    EXPECT_EQ(read, VmxStat::LocksRefused);
    EXPECT_EQ(written, VmxStat::LocksRefused);
    EXPECT_EQ(locked, VmxStat::LocksRefused);
    EXPECT_EQ(folder + "/", dir);
    EXPECT_EQ(error, ENOLCK);
    VmxClose(open);
    // A fresh opening of the archive.
    VmxHandle h = 0;
    DoorRefuseLocks(true);
    const VmxStatus again = VmxOpen(name, 0, 3, h, kCustomerPassword);
    DoorRefuseLocks(false);
    EXPECT_EQ(again, VmxStat::LocksRefused);
    // Once the locks work, everything goes on as it was.
    ASSERT_EQ(VmxOpen(name, 0, 3, h, kCustomerPassword), VmxStat::Ok);
    EXPECT_EQ(VmxGet(h, 1, VmxOp::Find, key, key2, primary, c), VmxStat::Ok);
    EXPECT_EQ(c.City, "Roma");
    std::string k3 = "Verdi Snc";
    EXPECT_EQ(VmxGet(h, 1, VmxOp::Find, k3, key2, primary, c), VmxStat::NotFound);
    VmxClose(h);
}

}  // namespace foreign_archives
