#pragma once
// The article search (window ricercam7, F7 in an article-code field): every
// article one of whose chosen text fields contains the typed text, with a
// choice of columns, and the settings the window keeps in the data folder.
//
//   "ricm.dat"   line 1: six digits, the fields searched (code, description,
//                alternative description, category, free field 1 and 2)
//   "ricm2.dat"  line 1: thirteen digits, the columns 2 to 14 shown;
//                lines 2 to 4: the price lists of columns 8, 9 and 10
//
// Both files are plain text with CRLF line ends; a digit is 1 for ticked and
// 0 for not ticked.
#include <QString>
#include <QStringList>
#include <array>

struct ArticleRecord;

struct ArticleSearchSettings {
    // Code, Description, AlternativeDescription, Category, FreeField1, FreeField2.
    std::array<bool, 6> fields{true, true, true, true, true, true};
    // The switches of columns 2 to 14 (switch i shows column i + 1).
    std::array<bool, 13> columns{true, false, false, false, false, false, true, false, false, true, true, true, true};
    // The price lists of columns 8, 9 and 10, 1 to 50.
    std::array<int, 3> priceLists{1, 2, 3};
    bool operator==(const ArticleSearchSettings&) const = default;
};

// The settings of the data folder; what is missing, empty or malformed keeps
// the defaults above.
ArticleSearchSettings ReadArticleSearchSettings();
// Writes both files anew, each whole or not at all (a file that cannot be
// written keeps its earlier settings). Empty, else the reason.
QString WriteArticleSearchSettings(const ArticleSearchSettings& settings);

// The columns of the result list.
constexpr int kArticleSearchColumns = 15;
// The heading of column `column` (1 to 15) with the price lists of `settings`.
QString ArticleSearchHeading(int column, const ArticleSearchSettings& settings);

// The pattern searched for a typed text: "*" + the text upper-cased and
// trimmed + "*".
QString ArticleSearchPattern(const QString& typed);
// True when one of the fields ticked in `fields` matches `pattern` (see
// LikeMatch: "*", "?", "#", "[..]", "[!..]"), the field upper-cased.
bool ArticleMatchesSearch(const ArticleRecord& article, const QString& pattern, const std::array<bool, 6>& fields);

// One result row: the fifteen cells of the list, texts as stored.
QStringList ArticleSearchRow(const ArticleRecord& article, const ArticleSearchSettings& settings,
                             int unitPriceDecimals);

// The rows of every article of `ma` that matches `typed`, in code order.
// Opens and closes `ma` (a failed open is reported by OpenMa and gives no
// row); the walk ends at the first read that does not answer 0.
QList<QStringList> RunArticleSearch(const QString& typed, const ArticleSearchSettings& settings,
                                    int unitPriceDecimals);
