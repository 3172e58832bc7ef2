#pragma once
// The loads of the communication lists from the VAT registers of the
// working year: the sales register "iv" gives the issued invoices (FE) and
// credit notes (NE), the purchase register "ia" the received ones (FR, NR).
//
// One list row per registration: the register rows of one registration id
// are added up in whole cents, so an invoice and a credit note, or two
// registers, that carry the same number stay two rows. A registration is
// classified once, by the sign of its taxable total (by the VAT total when
// the taxable total is 0): positive is an invoice, negative a credit note,
// both 0 is neither. The amounts are shown in whole euros, truncated.
//
// Rows left out: those of another year (the last four characters of the
// registration date), those whose VAT code is one of the excluded codes
// (compared upper-cased), the amounts outside VAT (no number), and
// registrations whose customer has neither VAT number nor tax code, or whose
// supplier has no VAT number, or whose account is not found.
#include "archive/AccountRecord.h"
#include "archive/ArchiveReads.h"
#include "archive/PurchaseVatRecord.h"
#include "archive/SalesVatRecord.h"
#include "isam/vmx.h"
#include "vatlists/CommunicationLists.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// The excluded codes repeat a code that the loads keep and mark (VAT not
// shown, reverse charge). Empty choices never conflict.
bool ExcludedCodesConflict(const CommunicationVatCodes& codes);

// What the loads take besides the register rows.
struct CommunicationLoadSettings {
    QString year;             // the working year, four digits
    CommunicationVatCodes codes;
    QString companyVatNumber; // marks a self-invoice (compared exactly)
};

// The account of a five-digit code: the chart of accounts' answer.
using CommunicationAccountLookup = std::function<ArchiveRead<AccountRecord>(const QString& code)>;

// The issued side: FE and NE rows, in register number order.
struct IssuedCommunicationLoad {
    std::vector<CommunicationFeRow> invoices;
    std::vector<CommunicationNeRow> creditNotes;
    bool vatNotShownWithVat = false;  // an invoice marked "IVA non esposta" has VAT
};
IssuedCommunicationLoad LoadIssuedDocuments(const std::vector<SalesVatRecord>& rows,
                                            const CommunicationLoadSettings& settings,
                                            const CommunicationAccountLookup& account);

// The received side: FR and NR rows, in protocol order.
struct ReceivedCommunicationLoad {
    std::vector<CommunicationFrRow> invoices;
    std::vector<CommunicationNrRow> creditNotes;
    bool vatNotShownWithVat = false;        // an invoice marked "IVA non esposta" has VAT
    bool reverseChargeSelfInvoice = false;  // an invoice both reverse charge and self-invoice
};
ReceivedCommunicationLoad LoadReceivedDocuments(const std::vector<PurchaseVatRecord>& rows,
                                                const CommunicationLoadSettings& settings,
                                                const CommunicationAccountLookup& account);

// The same over the open registers and the chart of accounts `pc`. `status`
// is Ok, or the failure that cut the register walk short (the rows read
// before it are loaded).
IssuedCommunicationLoad LoadIssuedFromRegister(VmxHandle iv, VmxHandle pc, const CommunicationLoadSettings& settings,
                                               VmxStatus* status = nullptr);
ReceivedCommunicationLoad LoadReceivedFromRegister(VmxHandle ia, VmxHandle pc,
                                                   const CommunicationLoadSettings& settings,
                                                   VmxStatus* status = nullptr);

// An amount in whole cents (a non-finite amount counts as 0).
std::int64_t CommunicationCents(double amount);
// Whole euros of a sum in cents, truncated towards 0, as list text ("0",
// never "-0").
QString CommunicationEuros(std::int64_t cents);
// The same with a leading minus whatever the sign (credit-note lists).
QString CommunicationNegativeEuros(std::int64_t cents);
// A stored number ("00012") as the lists show it ("12").
QString CommunicationNumberText(const std::string& stored);
