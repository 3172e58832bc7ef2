#pragma once
// The depreciation plan of a fixed asset: one row per year, computed from
// the amount to depreciate, the yearly rate, the purchase year and the
// first-year halving, then adjusted row by row by the operator.
//
// A plan is plain values (no window, no archive): PlanRow holds the columns
// of the plan grid, and the record's plan arrays are filled from it and
// read back into it by PlanToRecord / PlanFromRecord.
#include "archive/FixedAssetRecord.h"
#include "common/Currency.h"

#include <QString>
#include <optional>
#include <vector>

// One year of the plan (the columns of the plan grid, in order).
struct PlanRow {
    int number = 0;               // row number shown, 1 for the first year
    int year = 0;                 // "Anno"
    double cost = 0;              // "Costo": the amount the percentages apply to
    double ordinaryRate = 0;      // "% Ord."
    double rateAdjustment = 0;    // "-Ri +Ac": negative reduces, positive raises
    double totalRate = 0;         // "% Tot."
    double ordinaryQuota = 0;     // "Quota ord."
    double acceleratedRate = 0;   // "% Ant."
    double acceleratedQuota = 0;  // "Quota ant."
    double totalQuota = 0;        // "Totale": the amount depreciated in the year
    QString note;                 // "Note"
    bool operator==(const PlanRow&) const = default;
};
using DepreciationPlan = std::vector<PlanRow>;

// The yearly rates of a plan computed from `rate` (percent, 2 to 100):
// without halving round(100 / rate) years of the rate (a half to the even
// neighbour); with halving half the rate in the first year, then whole
// rates while they fit, then the remainder to 100. Empty for a rate not
// above 0.
std::vector<double> PlanRates(double rate, bool firstYearHalved);

// The plan of `amountToDepreciate` at `rate` from `purchaseYear`: every row
// costs the whole amount, its ordinary quota is cost × rate / 100 and its
// total that quota rounded half up to the cent; the last row's total takes
// the difference between the amount and the sum of the totals, so that the
// totals add up to the amount to the cent. Empty for a rate not above 0.
DepreciationPlan ComputeDepreciationPlan(double amountToDepreciate, double rate, int purchaseYear,
                                         bool firstYearHalved);

// The sum of the yearly totals, each taken to four decimals.
Currency PlanTotal(const DepreciationPlan& plan);

// ---------------------------------------------------------------- edits of the plan grid

// After the adjustment ("-Ri +Ac") of row `row` was typed: the row's total
// rate becomes ordinary + adjustment (not below 0); a row before the last
// sends the last row back to the rate; then the plan is re-balanced.
void ApplyRateAdjustment(DepreciationPlan& plan, int row, double rate);
// After the accelerated rate ("% Ant.") of row `row` was typed: the row's
// accelerated quota becomes cost × rate / 100; a row before the last sends
// the last row back to the rate; then the plan is re-balanced.
void ApplyAcceleratedRate(DepreciationPlan& plan, int row, double rate);

// Makes the total and accelerated rates of the plan add up to 100 again:
// rows after the one where the running sum reaches 100 are dropped (that
// row takes the remainder when the sum passes 100), and rows are appended
// when the sum falls short (rows of `rate`, the last one the rest); then
// every row's quotas are recomputed, unrounded.
void RebalancePlan(DepreciationPlan& plan, double rate);

// Appends one year of `percent` after the last row (next number and year,
// the same cost).
void AppendPlanRow(DepreciationPlan& plan, double percent);

// The row of a manual plan recomputed from its cost and percentages alone:
// total rate = ordinary + adjustment (no lower limit), quotas unrounded.
void RecomputeManualRow(PlanRow& row);
// The row a manual plan appends after `previous`: next number and year, the
// same cost, every percentage and quota 0, no note.
PlanRow NextManualRow(const PlanRow& previous);

// ---------------------------------------------------------------- typing in the plan grid

// Whether typing `ch` into a cell of plan column `column` (2 "Costo" ... 10
// "Note") that holds `text` is accepted. Columns in `limitedColumns` take a
// number whose whole part stays below 100; column 4 takes a leading minus;
// numeric columns take digits and one comma; the note takes anything.
bool PlanKeyAccepted(int column, const QString& text, QChar ch, const std::vector<int>& limitedColumns);

// A cell's text as a number: the comma is the decimal separator; a text
// that is not a number reads as nothing.
std::optional<double> PlanCellNumber(const QString& text);

// ---------------------------------------------------------------- record

// The plan rows stored in `record` (rows 0..LastPlanRow), numbered from 1.
DepreciationPlan PlanFromRecord(const FixedAssetRecord& record);
// Writes `plan` into the plan arrays of `record` (years, the eight values
// and the notes of rows 0..size-1) and sets LastPlanRow; with
// `clearOtherRows` the rows after the plan are cleared too. The registered
// flags are left to the caller. False, with nothing changed, for an empty
// plan or a plan longer than the record holds (61 rows).
bool PlanToRecord(const DepreciationPlan& plan, FixedAssetRecord& record, bool clearOtherRows);

// The refusal of a plan longer than the record holds, or nothing.
std::optional<QString> PlanLengthRefusal(const DepreciationPlan& plan);
