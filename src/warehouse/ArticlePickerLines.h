#pragma once
// What the article pickers list: the articles of `ma` from a typed text
// onward, in description order (ricercam, F5) or in code order (ricercam2,
// F6), one fixed-layout line per article (see ArticlePickers.h for the
// windows and the protocol of a code field).
//
//   by description: description (30 at most) padded to 31, then the code
//                   from character 32 (13 at most)
//   by code:        code (13 at most) padded to 14, then the description
//
// A line holds the texts as stored: the list control shows "&" as it is, so
// no doubling is needed and a line reads back exactly as it was built.
#include <QString>
#include <QStringList>

enum class ArticlePickerOrder { ByDescription, ByCode };

// The line of one article.
QString ArticlePickerLine(ArticlePickerOrder order, const QString& code, const QString& description);
// The article code a line stands for (blanks trimmed); "" for an empty line.
QString ArticleCodeOfPickerLine(ArticlePickerOrder order, const QString& line);
// The heading above the list.
QString ArticlePickerHeading(ArticlePickerOrder order);

// The number of further entries a picker reads after the typed text (the
// parameter "Numero massimo descrizioni nelle finestre di ricerca:"), never
// below 0.
int ArticlePickerRows();

// The lines a picker shows for `start` with `rows` further reads: the article
// whose key is `start` itself first, when there is one, then at most `rows`
// articles that follow `start` in the order of the index. Opens and closes
// `ma`; a failed open is reported by OpenMa and gives no line; a failed
// positioning of the description index is reported ("lettura dati",
// archive 14) and the list is built all the same. Misses and the end of the
// index are expected and not reported. Never reads more than rows + 2
// entries.
QStringList ReadArticlePickerLines(ArticlePickerOrder order, const QString& start, int rows);
