#include "documents/DocumentAccount.h"

#include "archive/Archives.h"

std::optional<FoundAccount> DocumentAccountByName(const std::string& name)
{
    if (HandlePc == 0 || name.empty())
        return std::nullopt;
    std::string key = name, key2;
    FoundAccount found;
    if (VmxGet(HandlePc, 1, VmxOp::Find, key, key2, found.code, found.record) != VmxStat::Ok)
        return std::nullopt;
    return found;
}

AccountLookup LookUpDocumentAccount(DocumentDraft& draft, const std::string& name)
{
    if (name.empty())
        return AccountLookup::Empty;
    const std::optional<FoundAccount> found = DocumentAccountByName(name);
    AccountLookup outcome = AccountLookup::Found;
    if (!found)
        outcome = AccountLookup::NotFound;
    else if (!AccountKindAccepted(draft.Kind, found->record.AccountKind))
        outcome = AccountLookup::WrongKind;
    if (outcome != AccountLookup::Found) {
        draft.AccountCode.clear();
        draft.Account = EmptyDocumentAccount();
        return outcome;
    }
    draft.AccountName = name;
    draft.AccountCode = found->code;
    draft.Account = found->record;
    return outcome;
}

bool RefreshDocumentAccount(DocumentDraft& draft)
{
    const std::optional<FoundAccount> found = DocumentAccountByName(draft.AccountName);
    if (!found)
        return false;
    draft.AccountCode = found->code;
    draft.Account = found->record;
    return true;
}
