#pragma once
// Check digits of the Italian VAT number (partita IVA) and tax code (codice
// fiscale), as the exchange system of electronic invoices checks them.
#include <QString>

// Eleven digits, not seven zeros in front, a known provincial office code
// (001-100, 120, 121, 888, 999) and the last digit the Luhn check digit.
bool IsValidVatNumber(const QString& number);

// Sixteen characters (surname, name, birth date and place, check letter; the
// digits may be replaced by the letters L-V), upper or lower case, or the
// eleven-digit code of a company, which is its VAT number.
bool IsValidTaxCode(const QString& code);
