#pragma once
// Due dates of an invoice, a credit note or a document, from the payment
// condition of its account.
//
// ComputeDueDateSchedule is the whole rule set as a plain function (payment
// terms + amount + document date -> due dates); GenerateDueDates reads the
// account and its condition and writes the schedule into `sd` (customers) or
// `sf` (suppliers and agents), numbering each due date from its counter.
#include "common/Currency.h"

#include <QString>
#include <vector>

// What a payment condition says about the schedule.
struct PaymentTerms {
    QString type;           // "rd", "rb"; empty: a condition kept only as a description
    int instalments = 0;    // 0 (one due date on the document date) to 4
    int intervalMonths = 1; // months from the document to the first instalment
    int dayRule = 0;        // 0 the document's day, 10/15/20 that day, 30 end of month
    int augustRule = 0;     // 1 August -> 31 August; 2 August and December -> 15th of the next month
    int skipAugust = 0;     // 1 an August due date moves to September
};

struct ScheduledDueDate {
    QString dueDateKey;  // yyyymmdd
    Currency amount;
    QString type;        // "rd" or "rb"
};

// The due dates for `amount` on the document date `documentDateKey`
// (yyyymmdd). An empty type gives none; a negative amount (credit note) gives
// one due date of type "rd" on the document date for the whole amount.
std::vector<ScheduledDueDate> ComputeDueDateSchedule(const PaymentTerms& terms, Currency amount,
                                                     const QString& documentDateKey);

// The instalment amounts: each is amount / n to four decimals cut to the
// cent, and the first also takes what is left over (100,00 in three:
// 33,34 33,33 33,33). n below 1 gives the whole amount.
std::vector<Currency> SplitInstalments(Currency amount, int n);

// Last day of the month (Gregorian leap years).
int DaysInMonth(int year, int month);

// Writes the due dates of a document for the account named `accountName`
// (which receives the name as stored). `pc` and `pr` must be open. Answers 0
// when the schedule was written whole or nothing was to be written, otherwise
// the status of the failed archive call (already reported); then nothing of
// the schedule is left written. Without a group of the caller's, the
// schedule and its counter form a group of their own, under the counter's
// lock; a caller that runs its registration in a group takes the counter
// lock ("scaclird" / "scafornrd") before beginning it, includes `sd` or `sf`
// (opened on a handle of its own) and `pr` in it, and rolls it back on a
// failure. A condition no longer stored is told ("La condizione di
// pagamento … non risulta più registrata") and nothing written, answering 0;
// inside a caller's group nothing is told and NotFound answered (the
// registrations look the condition up under its lock before their group).
int GenerateDueDates(QString& accountName, double amount, const QString& documentNumber,
                     const QString& documentDateKey);
