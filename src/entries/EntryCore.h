#pragma once
// The first-note entry form, apart from its window: what one variant of the
// form is (EntryFormConfig), what the operator typed (EntryInput), the VAT
// of a row, the sum of the rows and the checks that "&Registra" runs before
// anything is written. Plain values only: no window, no archive.
//
// Every first-note window (sales, purchase and takings invoices, credit
// notes and their revisions) is one EntryForm (EntryForm.h) made from one
// of these configurations; the windows differ in the configuration and in
// the registration function they call.
#include "common/Currency.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

// The VAT register a form writes.
enum class EntryRegister { Sales, Purchase, Takings };

// What "&Registra" asks of the total before the balance check.
enum class EntryTotalCheck {
    AnyTaxable,     // some row has a taxable amount ("Non è stato inserito nessun imponibile")
    TotalRequired,  // the total is not 0 ("NON E' STATO INSERITO L'IMPORTO DELLA FATTURA")
    None,
};

// When the party's due dates are written.
enum class EntryDueDates {
    Never,
    WithPaymentCondition,   // the party has a payment condition and the total is not 0
    CreditNoteParameter,    // the same, only while the credit-note due-dates parameter is on
};

// The row tests of "&Registra".
enum class EntryRowChecks {
    WithAccount,     // account without taxable, taxable without account/code, VAT without account/code
    WithoutAccount,  // code without taxable, taxable without code, VAT without code
    None,
};

struct EntryFormConfig {
    const char* windowName = "";      // the window class, also the objectName
    QString caption;                  // the window title
    EntryRegister reg = EntryRegister::Sales;
    int rows = 9;                     // grid rows
    bool accountColumn = true;        // rows carry a counter-account ("controp")
    QString accountKind = QStringLiteral("cc");  // the kind of the row accounts
    QString partyKind = QStringLiteral("c");     // the kind of the party field ("c", "f"; "" none)
    int sign = 1;                     // -1: amounts typed positive, stored negated
    bool revision = false;            // loads the registration it is handed, "&Elimina", closes after "&Registra"
    bool totalEditable = true;        // "text6" typed by the operator (false: read-only, the rows' sum)
    EntryTotalCheck totalCheck = EntryTotalCheck::AnyTaxable;
    EntryRowChecks rowChecks = EntryRowChecks::WithAccount;
    EntryDueDates dueDates = EntryDueDates::WithPaymentCondition;
    QString lockedCounter = QStringLiteral("iv");  // counter held during the whole registration (it gives the id)
    bool raisesProtocol = false;      // the purchase protocol counter "prot1" is raised
    QString lastUsedTag;              // "FV"/"FA": party field fills row 0 and the registration stores it; "" none
    bool earlierYearBox = false;      // "Check1": credit note about an earlier year
    bool offersImage = false;         // the document image is offered after a registration
    bool refusesNonDeductible = true; // a non-deductible VAT code cannot be left in "codiva"
    int withoutAccountFlag = 0;       // stored in the register rows
    QString earlierYearUnset = QStringLiteral("0");  // the earlier-year mark of rows without it ("0" or "")
    bool documentHeader = true;       // number, document date and total shown and checked (false: takings)
    QString descriptionLabel;         // a description field "text4" beside the date ("": none)
    QString descriptionDefault;       // its text when an entry window opens
    bool splitBox = false;            // "Check1" "Scorporo Iva ": VAT-inclusive amounts split at the code
    int wholeDigits = 6;              // digits before the comma of the amount fields
    // Labels of the header fields.
    QString numberLabel = QStringLiteral("N. fattura:");
    QString dateLabel = QStringLiteral("Data fattura:");
    QString partyLabel = QStringLiteral("Cliente:");
    QString totalLabel = QStringLiteral("Importo fattura:");
    QString partyMissing = QStringLiteral("NON E' STATO INSERITO IL CLIENTE");
    QString numberTaken = QStringLiteral("Fattura già registrata");
    // "text2" holds the other party's document number as typed (purchase
    // side: up to 16 characters of any kind, no check on leaving); the
    // window numbers the document in a field of its own.
    bool documentNumberText = false;
};

// The VAT code a row's VAT was worked out with in its window, as the table
// spelt it, and the rate and deduction it had then. A registration compares
// them with the table under its locks: a rate changed on another
// workstation meanwhile refuses it (entries/EntryWrite.h).
struct EntryComputedRate {
    QString code;
    double rate = 0;
    bool nonDeductible = false;
};

// What a row's last split of a VAT-inclusive amount left: the amount the
// operator typed, the taxable amount shown in its place, and the code.
struct EntryRowSplit {
    Currency typed;
    Currency taxable;
    QString code;
};

// Leaving a row's code with "Scorporo Iva": the amount to split at the
// code's rate now, or nothing when the row's split stands (the taxable
// field still holds what the last split left, split with that code at that
// rate). While the field holds what the last split left, the amount split
// is the one typed, whatever came between (another code, a refusal of the
// code removed, re-rated or changed on another workstation), never the net
// amount shown. `shown` is the taxable field; `computed` the code and rate
// the row's VAT was last worked out with.
std::optional<Currency> EntryAmountToSplit(Currency shown, const std::optional<EntryRowSplit>& last,
                                           const std::optional<EntryComputedRate>& computed, const QString& code,
                                           double rate);

// One grid row as typed.
struct EntryRowInput {
    QString account;      // counter-account name
    QString taxableText;  // the taxable field as shown
    QString vatCode;
    QString vatText;      // the VAT field as shown
    Currency taxable;
    Currency vat;
    // The code and rate the window worked the row's VAT out with (unset: the
    // window worked out none for the code the row holds; the registration
    // takes the rate it reads).
    std::optional<EntryComputedRate> computedWith;

    bool isBlank() const { return account.isEmpty() && taxable.IsZero() && vatCode.trimmed().isEmpty() && vat.IsZero(); }
};

// The whole form as typed.
struct EntryInput {
    QString registrationDate;  // "dd/mm/yyyy"
    QString number;            // digits as typed
    QString documentDate;      // "dd/mm/yyyy"
    QString party;             // customer or supplier name
    QString totalText;         // the total field as shown
    Currency total;
    bool earlierYear = false;
    std::vector<EntryRowInput> rows;
};

// Where the focus goes after a refusal.
// Protocol: the purchase protocol field ("text7").
enum class EntryFocus { Unchanged, RegistrationDate, Number, DocumentDate, Party, Total, RowAccount, RowTaxable, RowVatCode, Protocol };

// A refusal of "&Registra": the message to show and where the focus goes.
struct EntryRefusal {
    QString text;
    int style = 48;
    QString title;
    EntryFocus focus = EntryFocus::Unchanged;
    int row = -1;
    bool beep = true;
};

// The VAT of a row: taxable × rate / 100, half up to the cent (2,85 at 10 %
// is 0,29; 10,25 at 22 % is 2,26). Negative amounts are rounded by the same
// rule toward the cent above.
Currency EntryRowVat(Currency taxable, double rate);

// The sum over the rows of taxable plus VAT.
Currency SumEntryRows(const std::vector<EntryRowInput>& rows);

// The number as stored: digits padded with zeros to five ("7" -> "00007").
QString EntryNumberKey(const QString& number);

// A rate as the register rows store it: " 22", " 4", " 0", " 10.5".
QString EntryRateText(double rate);

// The invoice date defaulting of "&Registra": an untouched or empty date
// takes the registration date.
QString EntryDefaultDocumentDate(const QString& documentDate, const QString& registrationDate,
                                 const QString& dateMask);

// The amounts of the form: the total and each row's taxable amount and VAT
// must be finite numbers up to 999.999.999,99 either side of 0, and so must
// the rows' sum, computed without overflow. The refusal (title "Errore",
// the focus on the field) or nothing. CheckEntry runs it first; the
// registrations run it again before anything is written.
std::optional<EntryRefusal> CheckEntryAmounts(const EntryInput& input);

// The refusal of one amount a registration is about to write (a register
// row's amount, a due date's amount): a finite number up to 999.999.999,99
// either side of 0. `what` names it in the message.
std::optional<EntryRefusal> EntryWrittenAmountRefusal(double value, const QString& what);

// The dates a registration stores, as the form's fields check them: the
// registration date a date of the working year, the document date (with
// `documentDate`) any date that exists. The refusal is the fields' own
// ("La data inserita non è valida", title "Errore", the focus on the date)
// or nothing. CheckEntry runs it after the amounts; the registrations run
// it again before anything is written, whatever called them.
std::optional<EntryRefusal> CheckEntryDates(const EntryInput& input, bool documentDate = true);
// That refusal, the focus on `date`.
EntryRefusal InvalidEntryDateRefusal(EntryFocus date);

// The checks of "&Registra", in order, before anything is locked or
// written. The amounts (CheckEntryAmounts) come first, then the dates
// (CheckEntryDates). `numberTaken` answers whether a register row carries the number
// (five digits). The first failing check is answered; none: nullopt.
std::optional<EntryRefusal> CheckEntry(const EntryFormConfig& config, const EntryInput& input,
                                       const std::function<bool(const QString&)>& numberTaken);
