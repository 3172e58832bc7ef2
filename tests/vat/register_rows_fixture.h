#pragma once
// Rows of the three VAT registers (purchases, sales, takings), as the
// register tests write them: every date in 2024.
#include "archive/TakingsVatRecord.h"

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

// A takings row registered on `day` of `month` 2024.
inline TakingsVatRecord Take(const char* month, const char* day, const char* description, double taxable,
                             const char* code, const char* rate, double vat, double outside = 0)
{
    TakingsVatRecord r;
    r.Month = month;
    r.RegistrationDateKey = std::string("2024") + month + day;
    r.Description = description;
    r.Taxable = taxable;
    r.VatCode = code;
    r.VatRate = rate;
    r.VatAmount = vat;
    r.NonVatAmount = outside;
    return r;
}

}  // namespace registerrows
