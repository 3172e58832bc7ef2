#pragma once
// The three VAT register prints (purchases, sales, takings) as plain
// computations: from the month's options, the rows of the register in key
// order, the 25 vatSlots of the VAT table and two look-ups, they compose the
// printed lines, page breaks and the numbering notices, and give the last
// progressive number of the month. The windows read the archives, replay the
// steps on the print surface and keep the final-print counters.
//
// Columns are counted from 1. A text "right in n" is preceded by blanks up to
// n characters, "left in n" followed by blanks up to n. A name or description
// longer than its column is cut to it; an amount is never cut: a text wider
// than its column keeps every digit and its sign and pushes the rest of the
// line to the right.
#include "archive/PurchaseVatRecord.h"
#include "archive/SalesVatRecord.h"
#include "archive/TakingsVatRecord.h"
#include "common/Currency.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// One slot of the VAT table with the month's sums of its code.
struct RegisterVatSlot {
    QString code;  // empty: slot not in use (never matches a row)
    double rate = 0;
    int nonDeductible = 0;  // above 0: non-deductible
    QString description;
    Currency taxable;
    Currency tax;
};
using RegisterVatSlots = std::array<RegisterVatSlot, 25>;

struct RegisterCompanyLines {
    QString name, address, city, vatNumber;
};

struct RegisterPrintOptions {
    int month = 1;                 // 1..12
    QString year;                  // four digits
    int firstProgressive = 1;      // "Numero progressivo:" (purchases, sales)
    int topBlankLines = 0;         // "Salto righe iniziali:"
    bool companyLines = true;      // "Intestazione azienda "
    bool sheetNumbering = false;   // "Numerazione fogli dal n.:"
    int firstSheet = 0;
    bool sheetWithYear = false;    // "Stampa: <year>/numero"
    bool invoiceWithYear = false;  // sales: "Stampa numero fattura/anno"
    int rowsPerPage = 60;
};

// What a print does, in order: a line (empty text: an empty line), a new
// page, or a notice the operator closes before the print goes on.
struct RegisterPrintStep {
    enum Kind { Line, NewPage, Notice };
    Kind kind = Line;
    QString text;
};

struct RegisterPrintResult {
    std::vector<RegisterPrintStep> steps;
    int lastProgressive = 0;  // number of the last registration printed
    RegisterVatSlots vatSlots;   // with the month's sums
    Currency outsideVatTotal;
};

// The refusal of a print, empty when it may run.
QString RegisterPrintRefusal(const RegisterPrintOptions& options);

// Look-ups: the name of an account by its code (empty when the chart lacks
// it) and the description of a VAT code by the code index (nothing when the
// table lacks it; the window reports that).
using RegisterAccountLookup = std::function<QString(const std::string& code)>;
using RegisterVatNote = std::function<std::optional<QString>(const std::string& code)>;

// `rows` holds the year's rows in key order; those of other months are
// skipped. `vatSlots` carries the table without sums.
RegisterPrintResult ComposePurchaseRegister(const RegisterPrintOptions& options,
                                            const RegisterCompanyLines& company,
                                            const std::vector<PurchaseVatRecord>& rows,
                                            const RegisterVatSlots& vatSlots,
                                            const RegisterAccountLookup& accountName,
                                            const RegisterVatNote& vatNote);
RegisterPrintResult ComposeSalesRegister(const RegisterPrintOptions& options,
                                         const RegisterCompanyLines& company,
                                         const std::vector<SalesVatRecord>& rows,
                                         const RegisterVatSlots& vatSlots,
                                         const RegisterAccountLookup& accountName,
                                         const RegisterVatNote& vatNote);
RegisterPrintResult ComposeTakingsRegister(const RegisterPrintOptions& options,
                                           const RegisterCompanyLines& company,
                                           const std::vector<TakingsVatRecord>& rows,
                                           const RegisterVatSlots& vatSlots,
                                           const RegisterVatNote& vatNote);

// The lines of a composed print, page by page (notices left out).
std::vector<QStringList> RegisterPrintPages(const RegisterPrintResult& result);

// Final-print bookkeeping of the purchase and sales registers: the counter
// holds the last progressive number printed finally and its month as "01" to
// "12" (empty before the first final print).
struct RegisterFinalMark {
    int progressive = 0;
    QString monthKey;

    bool operator==(const RegisterFinalMark&) const = default;
};

// What the window shows when it opens: the month name of the last final print
// ("" for none) and the proposed first progressive number.
QString RegisterLastPrintedMonthName(const QString& monthKey);

// True when recording `monthKey` would move the last printed month of
// `current` backwards (an earlier month than the one already recorded).
bool RegisterMarkGoesBack(const RegisterFinalMark& current, const QString& monthKey);

// What a register's final print keeps in its pending entry until it is
// recorded: "<month>;<last progressive>;<digest>", the digest the month's
// rows' SHA-256 in lower-case hexadecimal, or "-" for a month without rows.
struct RegisterPendingWords {
    int month = 0;            // 1..12
    int lastProgressive = 0;  // 0..9999999
    QByteArray digest;
};
// The words read back, each within the window's limits; nothing when any
// is out of shape.
std::optional<RegisterPendingWords> ParseRegisterPendingWords(const QString& data);
// Empty, or why an entry of `words` is no longer to be recorded with the
// counter now `current`: a later month recorded, or its month recorded with
// another last number (which came first is not known, and not said).
QString RegisterPendingSuperseded(const RegisterFinalMark& current, const RegisterPendingWords& words);
