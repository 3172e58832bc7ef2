/*
 * Ties an account to a document draft through its name, and reads that account again later from
 * the name the draft has kept.
 */
#include "documents/DocumentAccount.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"

AccountLookup LookUpDocumentAccount(DocumentDraft& draft, const std::string& name)
{
    if (name.empty())
        return AccountLookup::Empty;
    ArchiveRead<AccountRecord> found = AccountByName(HandlePc, QString::fromStdString(name));
    AccountLookup outcome = AccountLookup::Found;
    if (!found.found())
        outcome = AccountLookup::NotFound;
    else if (!AccountKindAccepted(draft.Kind, found.record->AccountKind))
        outcome = AccountLookup::WrongKind;
    // A failed lookup empties the code and record, so no earlier account stays behind, but
    // AccountName keeps its old value.
    if (outcome != AccountLookup::Found) {
        draft.AccountCode.clear();
        draft.Account = EmptyDocumentAccount();
        return outcome;
    }
    draft.AccountName = name;
    draft.AccountCode = std::move(found.key);
    draft.Account = std::move(*found.record);
    return outcome;
}

// Unlike the lookup, a miss leaves the draft untouched, and the account's kind is not checked
// again.
bool RefreshDocumentAccount(DocumentDraft& draft)
{
    ArchiveRead<AccountRecord> found = AccountByName(HandlePc, QString::fromStdString(draft.AccountName));
    if (!found.found())
        return false;
    draft.AccountCode = std::move(found.key);
    draft.Account = std::move(*found.record);
    return true;
}
