#pragma once
// What the VAT register prints read and write in the archives: the 25 vatSlots
// of the VAT table, the descriptions of VAT codes, account names, the rows of
// the three registers, and the final-print counters "regia1" and "regiv1".
// Failures are reported through ReportArchiveError with the caller's
// positions; the print goes on.
#include "vat/RegisterPrintCore.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

// Reads the vatSlots "0", "01" .. "24" from the open VAT table; a slot that
// cannot be read stays empty and its failure is reported at
// positionOf(slot).
RegisterVatSlots LoadRegisterVatSlots(const std::function<int(int slot)>& positionOf);

// The description of a VAT code found by the code index; a code the table
// lacks is reported at `position` and gives nothing. ArchiveStatus ends at 0.
std::optional<QString> RegisterVatDescription(const std::string& code, int position);

// The name of an account of the open chart; empty, silently, when missing.
QString RegisterAccountName(const std::string& code);

// The year's rows of a register in the order of its date key (opened and
// closed here; a failed open reads no row).
std::vector<PurchaseVatRecord> ReadPurchaseRegisterRows();
std::vector<SalesVatRecord> ReadSalesRegisterRows();
std::vector<TakingsVatRecord> ReadTakingsRegisterRows();

// The company lines of the heading, from the current company's record.
RegisterCompanyLines CurrentRegisterCompany();

// The rows of month `monthKey` ("01".."12") of the register `suffix` ("ia",
// "iv" or "ic") as stored, one after the other: the same text as long as no
// registration of the month is added, changed or taken out. Nothing when
// the register cannot be opened or read, or its layout is not that of its
// rows (not reported: the print reports its own reading).
std::optional<std::string> RegisterMonthRows(const char* suffix, const QString& monthKey);

// Reads a final-print counter of `pr`; a failure is reported at `position`
// and gives nothing.
std::optional<RegisterFinalMark> ReadRegisterMark(const QString& counter, int position);
// Writes it whole and flushes `pr`; a failure is reported at `position`.
bool WriteRegisterMark(const QString& counter, const RegisterFinalMark& mark, int position);
