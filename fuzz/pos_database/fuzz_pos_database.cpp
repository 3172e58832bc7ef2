// The point-of-sale component's database (ComponentePOS/RPTDATA.MDB), a file
// of another program's that the hand-off writes into: whatever its bytes,
// the hand-off runs nothing of its schema, writes only into a database of
// the two tables alone, and either commits exactly the rows it was given or
// says why not.
#include "archive/PosHandOff.h"
#include "fuzz_support.h"

#include <sqlite3.h>

namespace {

PosHandOffData HandOff()
{
    PosHandOffData data;
    data.header = {QStringLiteral("Rossi Mario Srl\nVia Roma 1\n00100 Roma\n01234567890"), QStringLiteral("12"),
                   QStringLiteral("05/03/2026"), QStringLiteral("12,20"), QStringLiteral("10,00"),
                   QStringLiteral("2,20")};
    data.lines.push_back({QStringLiteral("ART1"), QString::fromUtf8("Caffè"), QStringLiteral("2"),
                          QStringLiteral("5,00"), QStringLiteral("10,00")});
    return data;
}

// The header's rows as another connection reads them after the hand-off.
int HeaderRows(const QString& path)
{
    sqlite3* db = nullptr;
    int rows = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW,
                        nullptr) == SQLITE_OK) {
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM DocumentiIntestazione", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            rows = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzzing::FreshScratch() + QStringLiteral("RPTDATA.MDB");
    if (!fuzzing::WriteFile(path, fuzzing::Bytes(data, size))) std::abort();
    QString error;
    const bool written = WritePosDatabase(path, HandOff(), error);
    if (!written && error.isEmpty()) std::abort();
    if (written && HeaderRows(path) != 1) std::abort();
    return 0;
}
