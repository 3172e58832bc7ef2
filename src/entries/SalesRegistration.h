#pragma once
// Registration of the sales first-note windows (invoices, credit notes,
// invoices without counter-accounts, and their revisions) into the sales
// VAT register `iv`, the typed rows `tt`, the customer's due dates `sd` and
// the last-used record `nx`.
//
// PlanSalesRegistration computes, from what was typed, every record the
// registration writes (all but the keys and the registration id, which come
// from the counters at writing time) or the refusal. WriteSalesRegistration
// writes a plan as one atomic group under the lock of counter "iv": the
// number is checked again under the lock, then the registration id, the
// register rows, the typed rows, the due dates and the last-used record;
// a revision first takes the old registration out in the same group.
// No window.
#include "archive/Records.h"
#include "entries/EntryCore.h"
#include "entries/EntryWrite.h"

#include <QString>
#include <optional>
#include <variant>
#include <vector>

struct SalesRegistrationPlan {
    std::vector<SalesVatRecord> ivRows;   // one per row with a taxable amount; RegistrationId set when written
    std::vector<EntryRowRecord> ttRows;   // the rows as typed; RegistrationId set when written
    EntryAccount customer;
    std::vector<EntryNamedAccount> namedAccounts;  // the customer and the rows' accounts, checked under the lock
    EntryNamed named;                     // the rows' VAT codes and the due dates' condition, checked under the lock
    QString numberKey;                    // five digits
    bool dueDates = false;
    Currency dueAmount;                   // signed
    QString dueDateKey;                   // the document date, yyyymmdd
    QString lastUsedKey;                  // "FV" & customer code; "" when none is stored
    LastUsedRecord lastUsed;
};

using SalesPlanResult = std::variant<SalesRegistrationPlan, EntryRefusal>;

// The plan of one registration (after CheckEntry has passed). Refuses the
// amounts and dates CheckEntry refuses, a
// customer, counter-account or VAT code that the lookups do not find (or of
// the wrong kind) before anything is written. `creditNoteDueDates`: the
// parameter that gives credit notes their due dates.
SalesPlanResult PlanSalesRegistration(const EntryFormConfig& config, const EntryInput& input,
                                      const EntryLookups& lookups, bool creditNoteDueDates);

// The dates and amounts of a plan, checked before anything is written: the
// register rows' registration dates are dates of the working year, their
// invoice dates and the due dates' document date dates that exist
// (CheckEntryDates); register rows and due dates hold finite amounts up to
// 999.999.999,99 either side of 0.
std::optional<EntryRefusal> SalesPlanRefusal(const SalesRegistrationPlan& plan);

// Writes the plan (refused, with nothing written, when SalesPlanRefusal
// refuses it); `revisedId` (eight digits, or "") is a registration taken
// out in the same group before the new one is written. Refusals found under
// the lock: the number taken by another registration ("Fattura già
// registrata", empty title), a paid due date of the revised document.
EntryWriteResult WriteSalesRegistration(const EntryFormConfig& config, const SalesRegistrationPlan& plan,
                                        const QString& revisedId);

// Deletes a registration (register rows and the due dates of its document)
// as one group; the typed rows stay. Refused when a due date is paid.
EntryWriteResult DeleteSalesRegistration(const QString& registrationId);

// True when a register row other than those of `exceptId` carries the
// number (five digits).
bool SalesNumberTaken(const QString& numberKey, const QString& exceptId = QString());

// A registration as the revision windows show it. Nothing is written.
struct LoadedSalesRegistration {
    bool found = false;             // register rows of the id exist
    QString registrationDate;
    QString number;                 // without leading zeros
    QString numberKey;              // as stored
    QString documentDate;
    QString customerCode;
    QString customerName;           // "" when the account is gone
    bool earlierYear = false;
    std::vector<EntryRowRecord> rows;  // the typed rows, at most the form's rows
};
LoadedSalesRegistration LoadSalesRegistration(const QString& registrationId, int maxRows);

// Whether the sales register holds rows of registration `registrationId`
// (a failed read answers true).
bool SalesRegistrationStored(const QString& registrationId);

// The register rows of a registration, in key order.
std::vector<SalesVatRecord> ReadSalesRegistrationRows(const QString& registrationId);
