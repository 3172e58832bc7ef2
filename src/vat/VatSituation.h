#pragma once
// The VAT situation of a month or a quarter: the balance carried in from the
// previous period, the VAT of the purchases (deductible codes only), of the
// sales and of the takings registered in the period, and the balance that
// results. Straight sums of the register rows: no ventilation, pro-rata,
// interest, rounding or minimum payment.
#include "archive/PurchaseVatRecord.h"
#include "archive/SalesVatRecord.h"
#include "archive/TakingsVatRecord.h"
#include "archive/VatBalanceRecord.h"
#include "archive/VatCodeRecord.h"
#include "common/Currency.h"

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

struct VatSituationPeriod {
    bool quarterly = false;
    int month = 1;    // 1..12, used when monthly
    int quarter = 1;  // 1..4, used when quarterly

    // True when a register row of that month ("01".."12") belongs to the period.
    bool Holds(const std::string& monthText) const;
    // The slot of the balance record (1..13) that holds the balance carried
    // into the period: January and the first quarter take 13 (the previous
    // year's credit), month m slot m - 1, quarter q slot q - 1.
    int PreviousBalanceSlot() const;
};

// The quarter (1..4) that holds a month.
int QuarterOfMonth(int month);

// Slot 1..13 of the balance record.
double VatBalanceSlot(const VatBalanceRecord& record, int slot);

struct VatSituation {
    Currency PreviousBalance;
    Currency purchaseVat;
    Currency salesVat;
    Currency takingsVat;
    // PreviousBalance + purchases - sales - takings; 0 or more is a credit.
    Currency Balance() const { return PreviousBalance + purchaseVat - salesVat - takingsVat; }
    bool IsDebt() const { return Balance() < Currency(); }
};

// The non-deductible mark of a VAT code (found by its exact text), or nothing
// when the table has no such code.
using VatMarkLookup = std::function<std::optional<int>(const std::string& code)>;

// Sums the rows of one period as they are walked.
class VatSituationSums {
public:
    VatSituationSums(const VatSituationPeriod& period, VatMarkLookup lookup);

    // The balance carried in; a record that could not be read counts as all
    // zeros.
    void SetBalances(const std::optional<VatBalanceRecord>& record);
    // A purchase row counts only when its code is in the table with mark 0:
    // a non-deductible code, or a code the table lacks, adds nothing.
    void AddPurchase(const PurchaseVatRecord& row);
    void AddSales(const SalesVatRecord& row);
    void AddTakings(const TakingsVatRecord& row);

    const VatSituation& Result() const { return m_result; }

private:
    bool Deductible(const std::string& code);

    VatSituationPeriod m_period;
    VatMarkLookup m_lookup;
    std::unordered_map<std::string, bool> m_deductible;  // looked up once per code
    VatSituation m_result;
};

// The situation of a period read from the working year's archives: record
// "1" of `si` (a failed read reported at position 447; the balance carried in
// is then 0) and the three registers walked whole in primary-key order. A
// register whose walk stops on a failure other than its end is reported as a
// read of that register at position 447, and nothing is answered.
std::optional<VatSituation> ReadVatSituation(const VatSituationPeriod& period);
