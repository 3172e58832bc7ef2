#pragma once
// Rows of the purchase and sales VAT registers, as the register tests write
// them: every date in 2024.
#include <string>

namespace registerrows {

// The fields a purchase row and a sales row fill alike; the dates are
// "dd/mm/2024" from the day given and the row's month.
template <typename Row>
Row RegisterRow(const char* month, const std::string& invoiceDay, const std::string& registrationDay, double taxable,
                const char* code, const char* rate, double vat, double outside, const char* description)
{
    Row r;
    r.Month = month;
    r.InvoiceDate = invoiceDay + "/" + month + "/2024";
    r.Taxable = taxable;
    r.VatCode = code;
    r.VatRate = rate;
    r.VatAmount = vat;
    r.RegistrationDate = registrationDay + "/" + month + "/2024";
    r.NonVatAmount = outside;
    r.Description = description;
    return r;
}

}  // namespace registerrows
