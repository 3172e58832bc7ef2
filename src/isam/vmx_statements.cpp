// The statement cache of the engine's connections (isam/vmx_statements.h).
#include "isam/vmx_statements.h"
#include "isam/vmx_wait.h"

namespace vmxengine {

void StatementCache::Clear()
{
    for (auto& [sql, s] : m_used) sqlite3_finalize(s);
    m_index.clear();
    m_used.clear();
}

sqlite3_stmt* StatementCache::Get(const std::string& sql, int& rc)
{
    if (const auto it = m_index.find(std::string_view(sql)); it != m_index.end()) {
        m_used.splice(m_used.begin(), m_used, it->second);
        rc = SQLITE_OK;
        return it->second->second;
    }
    sqlite3_stmt* s = nullptr;
    // Preparing reads the schema, which waits for another process's
    // transaction like any read: that wait goes on outside SQLite, where the
    // window may live and the operator give it up (isam/vmx_wait.h).
    rc = vmxwait::PrepareWaitingV3(m_db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &s,
                                   nullptr);
    if (rc != SQLITE_OK) return nullptr;
    m_used.emplace_front(sql, s);
    m_index.emplace(std::string_view(m_used.front().first), m_used.begin());
    Trim();
    return s;
}

void StatementCache::Trim()
{
    auto it = m_used.end();
    while (m_used.size() > kMostStatements) {
        --it;
        if (it == m_used.begin()) break;
        if (sqlite3_stmt_busy(it->second)) continue;
        sqlite3_finalize(it->second);
        m_index.erase(std::string_view(it->first));
        it = m_used.erase(it);
    }
}

}  // namespace vmxengine
