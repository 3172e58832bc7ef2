// The walk of an archive's indexes against its records: it answers as
// SQLite's own integrity check does on files another tool wrote, and a
// schema row out of SQLite's shape is damage, never a table passed over.
#include "isam/vmx_index_check.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

namespace index_check {

class Database {
public:
    explicit Database(const std::string& path) { EXPECT_EQ(sqlite3_open(path.c_str(), &m_db), SQLITE_OK); }
    ~Database() { sqlite3_close(m_db); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* Get() const { return m_db; }
    void Run(const std::string& sql)
    {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << sql;
        sqlite3_free(error);
    }
    std::string IntegrityCheck()
    {
        sqlite3_stmt* s = nullptr;
        std::string out;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, "PRAGMA integrity_check", -1, &s, nullptr), SQLITE_OK);
        while (sqlite3_step(s) == SQLITE_ROW) out += reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
        return out;
    }
    int IndexesAgree() { return VmxIndexesAgree(m_db, 100, nullptr); }

private:
    sqlite3* m_db = nullptr;
};

TEST(IndexCheck, IntegersAndRealsOrderedAsSQLiteOrdersThem)
{
    // Each pair rounds to one double; SQLite tells them apart, and so must
    // the walk of a unique index holding both.
    const char* pairs[][2] = {
        {"9007199254740993", "9007199254740992.0"},
        {"9007199254740992.0", "9007199254740993"},
        {"9223372036854775807", "9223372036854775808.0"},
        {"-9223372036854775807", "-9223372036854775808.0"},
        {"4611686018427387905", "4611686018427387904.0"},
        {"-9007199254740993", "-9007199254740992.0"},
        {"1", "1.5"},
        {"-1", "-1.5"},
    };
    const std::string folder = testsupport::FreshFolder("index_check_numbers");
    int n = 0;
    for (const auto& pair : pairs) {
        const std::string what = std::string(pair[0]) + " and " + pair[1];
        Database db(folder + std::to_string(++n) + ".db");
        db.Run(std::string("CREATE TABLE r(pk BLOB NOT NULL UNIQUE, k BLOB NOT NULL); CREATE UNIQUE INDEX i1 ON r(k);"
                           "INSERT INTO r(pk, k) VALUES ('a', ") + pair[0] + "), ('b', " + pair[1] + ")");
        ASSERT_EQ(db.IntegrityCheck(), "ok") << what;
        EXPECT_EQ(db.IndexesAgree(), SQLITE_OK) << what;
    }
}

TEST(IndexCheck, SchemaRowOutOfShapeIsDamageNotSkipped)
{
    struct Case {
        const char* what;
        const char* sql;  // run with the schema writable, on a table whose index is damaged
    };
    const Case cases[] = {
        {"a table's type with a flipped bit", "UPDATE sqlite_master SET type = 'tablE' WHERE name = 'r'"},
        {"an index's type with a flipped bit", "UPDATE sqlite_master SET type = 'indeX' WHERE name = 'i1'"},
        {"a table's text in lower case", "UPDATE sqlite_master SET sql = 'create' || substr(sql, 7) WHERE name = 'r'"},
        {"an unknown type", "UPDATE sqlite_master SET type = 'tabla' WHERE name = 'r'"},
    };
    const std::string folder = testsupport::FreshFolder("index_check_schema");
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = folder + std::to_string(++n) + ".db";
        {
            Database db(path);
            db.Run("CREATE TABLE r(pk BLOB NOT NULL UNIQUE, a BLOB NOT NULL, b BLOB NOT NULL);"
                   "CREATE INDEX i1 ON r(a, pk);"
                   "INSERT INTO r VALUES ('1', 'x', 'y'), ('2', 'z', 'w')");
            EXPECT_EQ(db.IndexesAgree(), SQLITE_OK) << c.what;
            // The index now claims the other column: what it holds no longer
            // agrees with the records.
            db.Run("PRAGMA writable_schema = ON;"
                   "UPDATE sqlite_master SET sql = 'CREATE INDEX i1 ON r(b, pk)' WHERE name = 'i1'");
        }
        {
            Database db(path);
            EXPECT_EQ(db.IndexesAgree(), SQLITE_CORRUPT) << c.what;
            db.Run(std::string("PRAGMA writable_schema = ON;") + c.sql);
        }
        Database db(path);
        EXPECT_EQ(db.IndexesAgree(), SQLITE_CORRUPT) << c.what;
    }
    // A schema in SQLite's own shape, with a view and a trigger, still passes.
    Database db(folder + "own.db");
    db.Run("CREATE TABLE r(pk BLOB NOT NULL UNIQUE, a BLOB NOT NULL); CREATE INDEX i1 ON r(a, pk);"
           "CREATE VIEW v AS SELECT pk FROM r; CREATE TRIGGER t AFTER INSERT ON r BEGIN SELECT 1; END;"
           "INSERT INTO r VALUES ('1', 'x'), ('2', 'y')");
    EXPECT_EQ(db.IndexesAgree(), SQLITE_OK);
}

}  // namespace index_check
