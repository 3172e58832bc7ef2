/*
 * Turns what the operator typed into list rows, in two steps for each kind of entry: a check that
 * stops at the first problem and names it, then a builder that copies the entry into the row's
 * cells as text. The builders do not check again, so they rely on the caller having got Ok for the
 * same entry. Invoices and credit notes also take the holders found for the named account, while
 * the DF and foreign rows come from the entry alone. A minus is added only by the credit-note
 * builders. No state is kept between calls.
 */
#include "vatlists/CommunicationManualRows.h"

namespace communication_manual_rows {
namespace {

QString Flag(bool set) { return set ? QStringLiteral("X") : QString(); }
QString Digits(std::int64_t amount) { return QString::number(amount); }

}  // namespace
}  // namespace communication_manual_rows

using namespace communication_manual_rows;

// There is no default label, so a compiler that warns about unhandled enumerators points here when
// one is added. The cases that break end in the empty text, which means there is no message to
// show.
QString ManualEntryMessage(ManualEntryCheck check)
{
    switch (check) {
    case ManualEntryCheck::NoName: return QStringLiteral("Non \u00E8 stato inserito il nominativo");
    case ManualEntryCheck::NoAmounts: return QStringLiteral("Non \u00E8 stato inserito l'imponibile e l'iva");
    case ManualEntryCheck::ReverseAndSelf:
        return QStringLiteral("Non \u00E8 possibile selezionare sia reverse charge sia autofattura");
    case ManualEntryCheck::VatNotShownWithVat:
        return QStringLiteral("Se selezionato iva non esposta, l'importo iva deve essere zero");
    case ManualEntryCheck::NoTaxCode: return QStringLiteral("Non \u00E8 stato inserito il codice fiscale");
    case ManualEntryCheck::NoAmount: return QStringLiteral("Non \u00E8 stato inserito l'importo");
    case ManualEntryCheck::NoTaxable: return QStringLiteral("Non \u00E8 stato inserito l'imponibile");
    case ManualEntryCheck::Ok:
    case ManualEntryCheck::BadDate:
    case ManualEntryCheck::BadBirthDate: break;
    }
    return {};
}

// The date is asked for only once the name and an amount are there, because the date routine may
// talk to the operator and one attempt should give one message. One amount is enough: taxable 100
// with VAT 0 passes, 0 with 0 does not.
ManualEntryCheck CheckManualIssuedInvoice(const ManualInvoiceEntry& entry, const CommunicationDateCheck& anyYear)
{
    if (entry.name.trimmed().isEmpty()) return ManualEntryCheck::NoName;
    if (entry.taxable == 0 && entry.vat == 0) return ManualEntryCheck::NoAmounts;
    if (!anyYear(entry.date)) return ManualEntryCheck::BadDate;
    if (entry.vatNotShown && entry.vat != 0) return ManualEntryCheck::VatNotShownWithVat;
    return ManualEntryCheck::Ok;
}

ManualEntryCheck CheckManualReceivedInvoice(const ManualInvoiceEntry& entry, const CommunicationDateCheck& inYear)
{
    // A summary row needs no supplier, so a blank name is refused only when `summary` is off.
    if (!entry.summary && entry.name.trimmed().isEmpty()) return ManualEntryCheck::NoName;
    if (entry.taxable == 0 && entry.vat == 0) return ManualEntryCheck::NoAmounts;
    if (!inYear(entry.date)) return ManualEntryCheck::BadDate;
    // Reverse charge with self-invoice is tested before the VAT mark, so an entry that breaks both
    // rules reports this one first.
    if (entry.selfInvoice && entry.reverseCharge) return ManualEntryCheck::ReverseAndSelf;
    if (entry.vatNotShown && entry.vat != 0) return ManualEntryCheck::VatNotShownWithVat;
    return ManualEntryCheck::Ok;
}

CommunicationFeRow ManualFeRow(const ManualInvoiceEntry& entry, const CommunicationAccountHolders& holders)
{
    CommunicationFeRow row;
    row.accountCode = holders.accountCode;
    row.name = ElencoCellName(entry.name);
    row.vatNumber = holders.vatNumber;
    // The tax code stands in for a missing VAT number: a customer with both gets only the VAT
    // number in the row, a customer with a blank VAT number gets the tax code.
    if (holders.vatNumber.trimmed().isEmpty()) row.taxCode = holders.taxCode;
    row.registrationDate = entry.date;
    row.number = entry.number.trimmed();
    row.taxable = Digits(entry.taxable);
    row.vat = Digits(entry.vat);
    row.vatNotShown = Flag(entry.vatNotShown);
    row.selfInvoice = Flag(entry.selfInvoice);
    row.rental = entry.rental.trimmed();
    row.registerMark = QStringLiteral("1");
    return row;
}

CommunicationFrRow ManualFrRow(const ManualInvoiceEntry& entry, const CommunicationAccountHolders& holders)
{
    CommunicationFrRow row;
    // An empty name passes the check only for a summary. The holders may then still be those of
    // the supplier named before, so the tag is left empty instead of tying the row to that
    // account.
    row.accountCode = entry.name.isEmpty() ? QString() : holders.accountCode;
    row.name = ElencoCellName(entry.name);
    // The word takes the place of the VAT number even when a supplier was named and found.
    row.vatNumber = entry.summary ? QStringLiteral("RIEPILOGATIVO") : holders.vatNumber;
    row.registrationDate = entry.date;
    row.taxable = Digits(entry.taxable);
    row.vat = Digits(entry.vat);
    row.vatNotShown = Flag(entry.vatNotShown);
    row.reverseCharge = Flag(entry.reverseCharge);
    row.selfInvoice = Flag(entry.selfInvoice);
    return row;
}

ManualEntryCheck CheckManualIssuedNote(const ManualCreditNoteEntry& entry, const CommunicationDateCheck& anyYear)
{
    if (entry.name.trimmed().isEmpty()) return ManualEntryCheck::NoName;
    if (entry.taxable == 0 && entry.vat == 0) return ManualEntryCheck::NoAmounts;
    if (!anyYear(entry.date)) return ManualEntryCheck::BadDate;
    return ManualEntryCheck::Ok;
}

ManualEntryCheck CheckManualReceivedNote(const ManualCreditNoteEntry& entry, const CommunicationDateCheck& inYear)
{
    if (entry.name.trimmed().isEmpty()) return ManualEntryCheck::NoName;
    if (entry.taxable == 0 && entry.vat == 0) return ManualEntryCheck::NoAmounts;
    if (!inYear(entry.date)) return ManualEntryCheck::BadDate;
    return ManualEntryCheck::Ok;
}

// The sign comes from `negative` alone, so `amount` must be unsigned: 120 gives "-120" or "120",
// and a negative amount with the flag set would get two minus signs.
QString ManualNoteAmount(std::int64_t amount, bool negative)
{
    // A zero amount stays "0": "-0" is no amount the communication takes.
    if (amount == 0) return QStringLiteral("0");
    return (negative ? QStringLiteral("-") : QString()) + Digits(amount);
}

CommunicationNeRow ManualNeRow(const ManualCreditNoteEntry& entry, const CommunicationAccountHolders& holders)
{
    CommunicationNeRow row;
    row.accountCode = holders.accountCode;
    row.name = ElencoCellName(entry.name);
    row.vatNumber = holders.vatNumber;
    if (holders.vatNumber.trimmed().isEmpty()) row.taxCode = holders.taxCode;
    row.registrationDate = entry.date;
    row.number = entry.number.trimmed();
    // Each amount gets its sign on its own: a credit note of 100 with VAT 0 shows "-100" and "0".
    // With the box unticked both stay positive.
    row.taxable = ManualNoteAmount(entry.taxable, entry.creditNote);
    row.vat = ManualNoteAmount(entry.vat, entry.creditNote);
    row.registerMark = QStringLiteral("1");
    return row;
}

CommunicationNrRow ManualNrRow(const ManualCreditNoteEntry& entry, const CommunicationAccountHolders& holders)
{
    CommunicationNrRow row;
    row.accountCode = holders.accountCode;
    row.name = ElencoCellName(entry.name);
    row.vatNumber = holders.vatNumber;
    row.registrationDate = entry.date;
    row.taxable = ManualNoteAmount(entry.taxable, entry.creditNote);
    row.vat = ManualNoteAmount(entry.vat, entry.creditNote);
    return row;
}

// The name is not tested, since the row can do without it; the tax code is what identifies the
// party.
ManualEntryCheck CheckManualDf(const ManualDfEntry& entry, const CommunicationDateCheck& inYear)
{
    if (entry.taxCode.isEmpty()) return ManualEntryCheck::NoTaxCode;
    if (entry.amount == 0) return ManualEntryCheck::NoAmount;
    if (!inYear(entry.date)) return ManualEntryCheck::BadDate;
    return ManualEntryCheck::Ok;
}

CommunicationDfRow ManualDfRow(const ManualDfEntry& entry)
{
    CommunicationDfRow row;
    row.name = ElencoCellName(entry.name);
    row.taxCode = entry.taxCode;
    row.date = entry.date;
    row.amount = Digits(entry.amount);
    row.rental = entry.rental;
    return row;
}

// Only the taxable amount is required, so an operation with VAT 0 passes. The two dates go to
// different routines: the registration date must satisfy `inYear`, the birth date `anyYear`.
ManualEntryCheck CheckManualForeign(const ManualForeignEntry& entry, const CommunicationDateCheck& inYear,
                                    const CommunicationDateCheck& anyYear)
{
    if (entry.taxable == 0) return ManualEntryCheck::NoTaxable;
    if (!inYear(entry.registrationDate)) return ManualEntryCheck::BadDate;
    if (!entry.birthDate.isEmpty() && entry.birthDate != kEmptyDateMask && !anyYear(entry.birthDate))
        return ManualEntryCheck::BadBirthDate;
    return ManualEntryCheck::Ok;
}

namespace communication_manual_rows {
namespace {

// A template, so that FN and SE rows can share the copying without a common base; both row types
// must keep these member names.
template <class Row>
void FillForeignParty(Row& row, const ManualForeignEntry& entry)
{
    row.companyName = ElencoCellName(entry.companyName);
    row.address = entry.address;
    row.city = entry.city;
    row.stateCode = entry.stateCode;
    row.surname = entry.surname;
    row.firstName = entry.firstName;
    // The untouched mask counts as no date, as in CheckManualForeign, and must not reach the list
    // as text.
    row.birthDate = entry.birthDate == kEmptyDateMask ? QString() : entry.birthDate;
    row.birthPlace = entry.birthPlace;
    row.birthProvince = entry.birthProvince;
    row.domicileStateCode = entry.domicileStateCode;
    row.registrationDate = entry.registrationDate;
    row.number = entry.number.trimmed();
    row.taxable = Digits(entry.taxable);
    row.vat = Digits(entry.vat);
}

}  // namespace
}  // namespace communication_manual_rows

CommunicationFnRow ManualFnRow(const ManualForeignEntry& entry)
{
    CommunicationFnRow row;
    FillForeignParty(row, entry);
    row.rental = entry.rental;
    return row;
}

CommunicationSeRow ManualSeRow(const ManualForeignEntry& entry)
{
    CommunicationSeRow row;
    FillForeignParty(row, entry);
    row.vatIdCode = entry.vatIdCode;
    return row;
}
