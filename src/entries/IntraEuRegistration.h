#pragma once
// An intra-EU or reverse-charge purchase: the purchase lines go into the
// purchase VAT register under one registration id, and the integrated invoice
// (one line, the sums of the purchase lines) into the sales VAT register
// under an id of its own, registered without counter-accounts. Both sides,
// their typed lines, the protocol counter and the supplier's due dates are
// written in one atomic group, after both numbers have been checked under the
// registration lock.
#include "common/Currency.h"
#include "entries/EntryCore.h"

#include <QString>
#include <array>
#include <optional>
#include <string>

inline constexpr int kIntraEuPurchaseLines = 5;

struct IntraEuLine {
    QString account;      // counter-account's name (purchase lines only)
    QString taxableText;  // as shown
    Currency taxable;
    QString vatCode;
    QString vatText;      // as shown
    Currency vat;
    // The code and rate the window worked the VAT out with (unset: read at
    // the registration).
    std::optional<EntryComputedRate> computedWith;
};

struct IntraEuEntry {
    QString registrationDate;  // text1
    QString protocol;          // text7
    QString supplierInvoice;   // text2
    QString documentDate;      // text3
    QString supplier;          // text5
    Currency total;            // text6
    std::array<IntraEuLine, kIntraEuPurchaseLines> lines;
    QString salesNumber;       // Text2x
    QString customer;          // Text5x
    IntraEuLine sales;         // imponibile(5), codiva(5), importoiva(5)
};

// The field a refusal puts the focus on.
enum class IntraEuField {
    None, RegistrationDate, Protocol, DocumentDate, Supplier, Customer, SalesNumber, SalesVatCode,
    LineAccount, LineTaxable, LineVatCode
};

struct IntraEuRefusal {
    QString message;  // empty: already shown (an archive error report)
    QString title;
    bool beep = true;
    IntraEuField field = IntraEuField::None;
    int line = -1;
};

// The document date left empty (or as the bare mask) takes the registration
// date; `dateMask` is the mask of the working year.
void DefaultIntraEuDocumentDate(IntraEuEntry& entry, const QString& dateMask);

// The checks before any lock, in order; the first that fails.
std::optional<IntraEuRefusal> CheckIntraEu(const IntraEuEntry& entry);

// The sums the window shows: the total (taxable + VAT of the purchase
// lines), and the sales line's taxable amount and VAT.
struct IntraEuSums {
    Currency total;
    Currency salesTaxable;
    Currency salesVat;
};
IntraEuSums SumIntraEuLines(const IntraEuEntry& entry);

// "7" -> "00007"; an empty text "00000".
QString IntraEuNumberKey(const QString& text);

struct IntraEuOutcome {
    bool written = false;
    std::optional<IntraEuRefusal> refusal;  // a message not yet shown
    std::string purchaseId;
    std::string salesId;
    QString settledNotice;  // into a month settled as final: the words to tell (or "")
};

// The amounts: the total, each purchase line's taxable amount and VAT, and
// their sums, finite and up to 999.999.999,99 either side of 0.
// RegisterIntraEu runs it first.
std::optional<IntraEuRefusal> CheckIntraEuAmounts(const IntraEuEntry& entry);

// The amounts, the dates (the registration date a date of the working year,
// the document date one that exists: "La data inserita non è valida"),
// checks, lookups, then under the lock of counter "iv": the protocol and the
// integrated invoice number must both be free; then one group writes
// everything. The protocol counter "prot1" becomes the larger of its stored
// value and the typed protocol.
IntraEuOutcome RegisterIntraEu(IntraEuEntry entry, const QString& dateMask);
