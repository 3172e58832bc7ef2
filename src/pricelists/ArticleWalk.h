#pragma once
// The walk over the articles that the warehouse prints and the price lists
// share: every article of `ma` (open on HandleMa) in the order of one key.
#include "archive/ArticleRecord.h"
#include "isam/vmx.h"

#include <functional>
#include <string>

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
