#pragma once
// What the benchmarks over a company share: the clock, the article codes
// and an empty company "BB" of 2024 in a folder of its own.
#include "archive/Archives.h"
#include "archive/ArticleRecord.h"
#include "common/RunState.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;
// The middle of the runs' times.
inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

inline std::string BenchArticleCode(int i)
{
    char b[16];
    std::snprintf(b, sizeof b, "ART%06d", i);
    return b;
}

// Article i of the benchmarks: its code, a description and category "CAT".
inline ArticleRecord BenchArticle(int i)
{
    ArticleRecord a;
    a.Code = BenchArticleCode(i);
    a.Description = "ARTICOLO " + a.Code;
    a.Category = "CAT";
    return a;
}

// Runs the insert `s` with `texts` bound to its first parameters and
// `numbers` to the ones after them, and makes it ready for the next row.
inline void InsertPlainRow(sqlite3_stmt* s, std::initializer_list<std::string> texts,
                           std::initializer_list<double> numbers = {})
{
    int i = 0;
    for (const std::string& t : texts) sqlite3_bind_text(s, ++i, t.c_str(), -1, SQLITE_TRANSIENT);
    for (double n : numbers) sqlite3_bind_double(s, ++i, n);
    sqlite3_step(s);
    sqlite3_reset(s);
}

// Makes /tmp/<name>_<pid>/ the data folder, with every archive of company
// "BB" of 2024 created empty; answers the folder (ending with "/").
inline std::string StartBenchCompany(const std::string& name)
{
    const std::string folder = "/tmp/" + name + "_" + std::to_string(getpid()) + "/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    DataFolder = QString::fromStdString(folder);
    CompanyCode = QStringLiteral("BB");
    SetWorkingYear(QStringLiteral("2024"));
    for (const ArchiveSpec* spec : CompanyArchiveSet()) CreateSetArchive(*spec, WorkingYear, CompanyCode, 1);
    return folder;
}
