#pragma once
// The walk over the articles that the warehouse prints and the price lists
// share: every article of `ma` (open on HandleMa) in the order of one key.
#include "archive/ArticleRecord.h"
#include "isam/vmx.h"

#include <functional>
#include <string>
#include <vector>

// The key orders of a walk: the article code (key 1, or the primary key 0,
// which is the same order) and the description (key 4).
inline constexpr int kArticleCodeOrder = 1;
inline constexpr int kArticleDescriptionOrder = 4;

// Hands every article to `visit` with its primary key, from the first in
// the order of `keyNumber`. The walk ends at the end of the archive, where
// it answers NotFound, or at the first read that fails otherwise, whose
// status it answers (a failing read is never repeated, so a walk over an
// archive that cannot be read still ends). ArchiveStatus is left alone.
VmxStatus ForEachArticleInOrder(int keyNumber,
                                const std::function<void(const ArticleRecord&, const std::string& primaryKey)>& visit);

// Every article code of `ma` in code order (the primary key), as the locks
// of a change to all the articles take them; a read that does not answer 0
// ends the list.
std::vector<std::string> ArticleCodesInCodeOrder();

// What a change of RewriteChangedArticles answers for one article.
enum class ArticleChange { Unchanged, Changed, Stop };

// Inside an open group: every article in the order of `keyNumber` handed to
// `change`, which alters it in memory; once the walk has ended the changed
// ones are written back, `rewritten` telling how many. A change that
// answers Stop ends the walk and nothing is written. Answers 0, or the
// status of the read or the write that failed (in ArchiveStatus, reported
// at `errorPosition`).
int RewriteChangedArticles(int keyNumber, int errorPosition,
                           const std::function<ArticleChange(ArticleRecord&, const std::string& primaryKey)>& change,
                           int& rewritten);
