#pragma once
// The VAT code an operator typed, looked up in the VAT table ("civa"). Codes
// are matched without regard to case: "e" finds the code "E". A code stored
// exactly as typed is preferred, so that a table holding both "e" and "E"
// gives each its own. The record found carries the code as the table holds
// it, and that is the code the registrations store.
#include "archive/VatCodeRecord.h"
#include "isam/vmx_record.h"

#include <QString>
#include <optional>

// On an open handle of "civa". An empty code, a code the table does not
// hold, or a failed read give nothing; nothing is reported.
std::optional<VatCodeRecord> MatchVatCode(VmxHandle civa, const QString& typed);
