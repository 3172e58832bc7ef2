#pragma once
// The listing of the three VAT registers (purchases `ia`, sales `iv`,
// takings `ic`) as fixed-width lines of 115 characters, one per register
// row, in the order of the register's date index; and the choice of the
// revision window that reopens a listed registration.
//
// Columns of a line (from 1):
//   1-10    registration date dd/mm/yyyy
//   11-18   protocol / invoice number without leading zeros, right-aligned
//   20-29   invoice date
//   33-62   supplier / customer name, else the causal text (takings: the
//           description), padded to 30
//   63-72   taxable, "######0.00", blank when 0
//   77-79   VAT code
//   80-90   VAT amount
//   91-101  amount outside VAT ("#####0.00")
//   108-115 registration id
// A text longer than its column is cut; an amount longer than its column
// keeps its last character in the column's last place and covers the
// characters to its left, so the later columns never move.
//
// Nothing here writes; every walk opens the register on a handle of its own
// and closes it again.
#include "common/Currency.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct PurchaseVatRecord;
struct SalesVatRecord;
struct TakingsVatRecord;

enum class VatRegisterChoice { Purchases = 1, Sales = 2, Takings = 3 };

inline constexpr int kListingLineLength = 115;

// The column heading above a listing.
QString ListingHeading(VatRegisterChoice reg);
// The heading a listing window shows before a register is chosen.
QString ListingOpeningHeading();

// One line of each register. `name` is the looked-up name of the row's
// supplier or customer (empty when the row carries none or it is missing).
QString PurchaseListingLine(const PurchaseVatRecord& row, const QString& name);
QString SalesListingLine(const SalesVatRecord& row, const QString& name);
QString TakingsListingLine(const TakingsVatRecord& row);

// One listed row: its line and what the selector needs of it.
struct ListingEntry {
    QString line;
    QString registrationId;
    Currency taxable;
    Currency nonVatAmount;
};

// Lists a register of the current company and year in the order of its date
// index. With `fromDate` ("dd/mm/yyyy") only the rows registered on that day
// or later, and the sales rows written by the document issue are left out;
// without it every row. A register that does not open is reported by the
// open and gives no lines; a supplier or customer code missing from the
// chart is reported ("lettura dati", archive 1, position 802) and gives an
// empty description.
std::vector<ListingEntry> ReadRegisterListing(VatRegisterChoice reg, const std::optional<QString>& fromDate);

// ---------------------------------------------------------------- selector

// What the selector does for a chosen line.
struct RevisionChoice {
    QString window;       // the revision window's key; empty: none
    bool relist = true;   // list the register again afterwards
};

// The facts of a listed registration as the register holds them now.
struct RegistrationFacts {
    bool found = false;   // at least one row bears the id
    double flag = 0;      // "without counter-accounts" mark of its first row
    Currency totalTaxable;  // sum of the taxable amounts of all its rows
};

// Reads the rows of registration `id` in purchases or sales (key 15 / 14).
RegistrationFacts ReadRegistrationFacts(VatRegisterChoice reg, const QString& id);

// The revision window of a listed line: an amount outside VAT opens the
// window of amounts outside VAT whatever the register; takings open the
// takings revision; purchases and sales go by the registration's flag and
// the sign of its total taxable. A registration no longer in the register
// opens nothing and the list is rebuilt; an unknown flag opens nothing and
// leaves the list as it is.
RevisionChoice ChooseRevisionWindow(VatRegisterChoice reg, const Currency& lineNonVat,
                                    const RegistrationFacts& facts);
