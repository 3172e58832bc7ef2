#pragma once
// Master data deleted by another workstation since a registration was typed.
// A registration looks up, under its locks and inside its group, right
// before its first write, every article and account it names: one that is
// no longer there refuses the registration before anything is written, in
// words naming it. Because the deletions of articles and accounts take the
// same locks (an article's record lock, the account's group on the
// registers), a deletion either lands before the registration's check, which
// then refuses, or waits until the registration is stored, and then finds
// the totals, rows or due dates it added.
//
// The calls read on the handle the caller passes (inside its group), open
// and close nothing, report nothing and leave ArchiveStatus as it was.
#include "isam/vmx.h"

#include <QString>
#include <optional>
#include <string>
#include <vector>

// "L'articolo A099 è stato cancellato su un'altra postazione"
QString ArticleDeletedMessage(const QString& code);

// The message for an account of kind `kind` ("c" customer, "f" supplier,
// anything else an account of the chart) named `name`, deleted meanwhile:
// "Il cliente «ROSSI SPA» è stato cancellato su un'altra postazione".
QString AccountDeletedMessage(const QString& name, const std::string& kind);

struct MissingMasterRecord {
    std::size_t index = 0;   // its place in the list looked up
    QString message;         // ArticleDeletedMessage / AccountDeletedMessage
};

struct MasterDataCheck {
    std::optional<MissingMasterRecord> missing;  // the first one no longer there
    VmxStatus status = VmxStat::Ok;              // a failed read other than "not found" (not reported)
    bool ok() const { return !missing && status == VmxStat::Ok; }
};

// The first of `codes` (article codes; blanks at either end ignored, an
// empty code skipped) that names no article of the open `ma`.
MasterDataCheck FirstArticleDeleted(VmxHandle ma, const std::vector<std::string>& codes);

// An account of the chart the registration names, as it read it.
struct NamedAccount {
    QString code;   // primary key in `pc`; empty: nothing to look up
    QString name;   // as shown to the operator
    std::string kind;
};
// The first of `accounts` whose code the open `pc` no longer holds.
MasterDataCheck FirstAccountDeleted(VmxHandle pc, const std::vector<NamedAccount>& accounts);
