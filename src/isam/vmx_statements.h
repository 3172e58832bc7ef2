#pragma once
// The statements of one connection of the engine, kept prepared for the
// next call that runs the same text, at most kMostStatements of them.

#include <sqlite3.h>

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace vmxengine {

// A write names the key columns it changes, so an archive of many keys
// could make one statement for each set of them: the cache keeps the
// kMostStatements used last and finalizes the one used least recently as
// another comes in. A statement a call is still stepping through (a walk
// whose visitor writes) is passed over, never finalized under it; the one
// just asked for stays.
class StatementCache {
public:
    static constexpr std::size_t kMostStatements = 48;

    explicit StatementCache(sqlite3* db) : m_db(db) {}
    ~StatementCache() { Clear(); }
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // Finalizes every statement kept.
    void Clear();
    // The statement of `sql`, prepared when not kept; nullptr with the
    // result code in `rc` when it cannot be.
    sqlite3_stmt* Get(const std::string& sql, int& rc);

private:
    // Finalizes the least recently used past the bound, the newest kept.
    void Trim();

    using Used = std::list<std::pair<std::string, sqlite3_stmt*>>;
    sqlite3* m_db;
    Used m_used;  // the statement used last first
    std::unordered_map<std::string_view, Used::iterator> m_index;  // texts owned by m_used
};

}  // namespace vmxengine
