#pragma once
// Shared routines that read the archives for single features of other
// windows: the purchase-side date warnings and the register totals of one
// account.
#include <QString>

// The warnings of the purchase and takings entry windows: they read the register
// counter of the protocol counter `protocolCounter` ("prot1".."prot9", read
// as "regia1".."regia9") or "giornale"
// from `pr` and warn when the typed date falls in a period already printed.
// A counter that cannot be read is reported and gives no warning.
// A protocol counter other than "prot1".."prot9" (none chosen yet) reads
// nothing and gives no warning.
void WarnPurchaseRegisterPrinted(const QString& protocolCounter, const QString& date);
void WarnJournalPrinted(const QString& date);

// Totals the taxable amounts and amounts outside VAT that the purchase, sales
// and takings registers booked to the account `AccountKey`, into
// `AccountRegisterTotal`.
void ReadVatTotalsOfAccount();
