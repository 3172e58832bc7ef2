/*
 * Supplies the empty account and clears a draft for a new document, giving it that same account.
 */
#include "documents/DocumentDraft.h"

AccountRecord EmptyDocumentAccount()
{
    AccountRecord account;
    account.AutoDiscount = 1;
    return account;
}

void ClearDraftForNewDocument(DocumentDraft& draft)
{
    // Clears every element, the unused 0 included. Fields not named in this function, such as Kind
    // and VatTable, keep their values.
    for (DocumentLine& line : draft.Lines)
        line = DocumentLine{};
    draft.Totals.SlotTaxable.fill(Currency());
    draft.Totals.SlotVat.fill(Currency());
    draft.Totals.WithholdingAmount = Currency();
    draft.Number = 0;
    draft.AccountName.clear();
    draft.AccountCode.clear();
    draft.Account = EmptyDocumentAccount();
    draft.DestinationNumber = 0;
    draft.PackageCount = 0;
    draft.NetWeight = 0;
    draft.GrossWeight = 0;
    draft.NoteLine.clear();
    draft.CashDiscountPercent = 0;
    draft.CreditNotePreviousYear = false;
}
