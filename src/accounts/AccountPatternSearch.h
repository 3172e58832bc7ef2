#pragma once
// The wildcard search of customers or suppliers: the records of one kind one
// of whose name, second name line, address, city, VAT number or tax code
// matches a pattern.
//
// Wildcards (a whole-text match, case ignored): "*" any run of characters,
// also none; "?" any one character; "#" any one digit; "[abc]" / "[a-z]"
// one character of the list, "[!abc]" one character not in it; anything
// else stands for itself.
#include <QList>
#include <QString>

struct AccountRecord;

// True when `text` matches `pattern` as a whole (both compared as given).
bool LikeMatch(const QString& text, const QString& pattern);

// One result row: the five columns of the list, each the stored value as it
// is (an "&" stays one "&").
struct AccountSearchRow {
    QString name, address, city, vatNumber, taxCode;
    bool operator==(const AccountSearchRow&) const = default;
};
AccountSearchRow SearchRowOf(const AccountRecord& record);

// The rows of the records of `kind` ("c" or "f") that match `pattern`
// (upper-cased here), in the order of the kind index.
QList<AccountSearchRow> SearchAccounts(const QString& pattern, const char* kind);
