#pragma once
// The VAT settlement of a month, a quarter or the whole year, as a function
// over plain values: the 25 VAT codes, the rows of the three VAT registers,
// the balances and the options chosen in the window. It answers the printed
// lines and the figures; reading the archives, printing and storing are the
// caller's (SettlementRun.h). No window.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// One entry of the code table, by slot 0..24; an empty code is a blank slot.
struct SettlementCode {
    QString code;
    double rate = 0;
    std::int16_t nonDeductible = 0;  // above 0: non-deductible
    QString description;
};
using SettlementCodeTable = std::array<SettlementCode, 25>;

// One register row as the settlement reads it.
struct SettlementRow {
    QString month;  // "01".."12"
    double taxable = 0;
    QString vatCode;  // empty: an amount outside VAT
    double vat = 0;
};

enum class SettlementPeriodKind { Monthly, Quarterly, Year };

struct SettlementOptions {
    SettlementPeriodKind kind = SettlementPeriodKind::Monthly;
    int month = 1;    // 1..12, monthly
    int quarter = 1;  // 1..4, quarterly
    QString workingYear;

    bool companyHeading = true;
    QStringList companyLines;  // name, address, city, VAT number (without "P.IVA ")
    int skipLines = 0;
    bool descriptions = false;  // "Stampa anche descrizione codici"

    bool ventilation = false;
    double takingsAmount = 0;
    QStringList excludedCodes;  // the five boxes, as typed

    bool wholeEuro = false;
    bool proRata = false;
    double proRataPercent = 0;
    bool interest = false;
    double interestPercent = 0;
    QString note1, note2;

    bool definitive = false;
    double MinimumVatDebt = 0;  // a debt below it is carried, not paid
};

// The thirteen balances of the balance record: [0..11] periods 1..12,
// [12] the previous-year credit.
using SettlementBalances = std::array<double, 13>;

struct SettlementResult {
    QStringList lines;
    double purchaseVat = 0;
    double salesVat = 0;
    double takingsVat = 0;
    double PreviousBalance = 0;
    double deductibleVat = 0;
    double balance = 0;  // positive or 0: credit; negative: debt
    double Interest = 0;
    bool interestApplied = false;
    // Purchase rows whose code the table lacks, met by the ventilation (one
    // entry per row, in register order).
    QStringList unknownVentilationCodes;
    // Codes of rows of the period (any register) that no slot of the table
    // holds: their amounts are in no sum. Each once, as "«W1» (registro IVA
    // vendite)", in the order met (purchases, sales, takings); with the
    // ventilation the purchases' are in unknownVentilationCodes instead.
    QStringList codesNotInTable;
    // The ventilation was refused because the purchases it spreads over sum
    // to 0 or less; no row was printed and the takings VAT is 0.
    bool ventilationBaseInvalid = false;
    // The slot (1..12) a final run stores into and the amount, when the run
    // is final and its balances were read.
    std::optional<int> storeSlot;
    double storeAmount = 0;
    // The registers not read to their end ("registro IVA vendite", …): the
    // sums are not the registers', nothing is printed nor stored.
    QStringList registersNotRead;
};

// The message of a run whose registers of the period hold codes the table
// lacks (SettlementResult::codesNotInTable), and whether the run was final
// (then nothing is printed nor stored).
QString CodesNotInTableMessage(const QStringList& codes, bool final);

// The message of a run refused because registers were not read to their
// end (SettlementResult::registersNotRead).
QString RegistersNotReadMessage(const QStringList& registers);

// The message of a refused ventilation base.
QString VentilationBaseMessage();
// The message of a ventilation without a takings amount.
inline const char* kNoTakingsAmountMessage = "Non è stato inserito l'importo";

// Refusal before anything is read: ventilation without an amount above 0.
bool SettlementNeedsTakingsAmount(const SettlementOptions& options);

// The slot of the balance carried into the period (1..13), and the slot a
// final run stores into (1..12). Not for the yearly summary.
int PreviousBalanceSlot(const SettlementOptions& options);
int PeriodSlot(const SettlementOptions& options);

// Whether a register row's month belongs to the period (the yearly summary
// takes every month).
bool InSettlementPeriod(const SettlementOptions& options, const QString& month);
// Whether a purchase row's month belongs to the ventilation (January up to
// the end of the period; the whole year for the yearly summary).
bool InVentilationPeriod(const SettlementOptions& options, const QString& month);

// The slot of a code (upper case on both sides), -1 when none. The table's
// own lookup by code is exact (ventilation).
int FindSlotIgnoringCase(const SettlementCodeTable& table, const QString& code);
int FindSlotExact(const SettlementCodeTable& table, const QString& code);

// Ventilation of takings over per-slot purchase sums.
struct VentilationRow {
    double VentilatedRate = 0;
    double VentilatedTaxable = 0;
    double VentilatedVat = 0;  // to the cent
};
struct VentilationOutcome {
    std::vector<VentilationRow> rows;
    double VentilatedVatTotal = 0;
    bool baseInvalid = false;
};
VentilationOutcome Ventilate(const SettlementCodeTable& table, const std::array<double, 25>& taxable,
                             const std::array<double, 25>& vat, double takingsAmount);

// The whole settlement. `balances` empty: the balance record could not be
// read; the run uses zeros and a final run stores nothing. With
// kind == Year the yearly summary is computed (slot 13 as previous balance,
// no interest, notes or store).
SettlementResult ComputeSettlement(const SettlementCodeTable& table, const std::vector<SettlementRow>& purchases,
                                   const std::vector<SettlementRow>& sales,
                                   const std::vector<SettlementRow>& takings,
                                   const std::optional<SettlementBalances>& balances,
                                   const SettlementOptions& options);

// Layout helpers: a text preceded (right) or followed (left) by blanks up to
// `width`; a wider text is kept whole.
QString SettlementRight(const QString& text, int width);
QString SettlementLeft(const QString& text, int width);
// The rate as plain number text ("22", "4", "5.5").
QString SettlementRateText(double rate);
