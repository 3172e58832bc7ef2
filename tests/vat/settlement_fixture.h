/*
 * Builds the inputs the settlement tests feed to the computation: a code table with five filled
 * slots, single register rows, and options for a monthly or a quarterly period of 2024. The
 * quarterly options start from the monthly ones, so both share the company lines, the working year
 * and the minimum debt. Each helper returns a fresh value, which a test can change without
 * touching another.
 */
#pragma once
// A small VAT table and register rows for the settlement tests.
#include "vat/SettlementComputation.h"

#include <QString>

// Slots: 0 "0" exempt, 4 "04" 4 %, 10 "10" 10 %, 22 "22" 22 %, 24 "99" 22 %
// non-deductible.
inline SettlementCodeTable SettlementVatTable()
{
    SettlementCodeTable t;
    t[0] = {QStringLiteral("0"), 0, 0, QStringLiteral("Esente art.10")};
    t[4] = {QStringLiteral("04"), 4, 0, QStringLiteral("Iva 4%")};
    t[10] = {QStringLiteral("10"), 10, 0, QStringLiteral("Iva 10%")};
    t[22] = {QStringLiteral("22"), 22, 0, QStringLiteral("Iva 22%")};
    t[24] = {QStringLiteral("99"), 22, 100, QStringLiteral("Indetraibile")};
    return t;
}

inline SettlementRow SettlementTestRow(const char* month, double taxable, const char* code, double vat)
{
    return SettlementRow{QLatin1String(month), taxable, QString::fromUtf8(code), vat};
}

inline SettlementOptions MonthlySettlementOptions(int month)
{
    SettlementOptions o;
    o.kind = SettlementPeriodKind::Monthly;
    o.month = month;
    o.workingYear = QStringLiteral("2024");
    o.companyLines = {QStringLiteral("ZUNDO SRL"), QStringLiteral("VIA ROMA 1"), QStringLiteral("MILANO"),
                      QStringLiteral("01234567890")};
    o.MinimumVatDebt = 25.82;
    return o;
}

inline SettlementOptions QuarterlySettlementOptions(int quarter)
{
    // The month stays 1 beside the quarter set below.
    SettlementOptions o = MonthlySettlementOptions(1);
    o.kind = SettlementPeriodKind::Quarterly;
    o.quarter = quarter;
    return o;
}

inline SettlementBalances ZeroSettlementBalances() { return SettlementBalances{}; }
