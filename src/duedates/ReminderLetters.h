#pragma once
// Payment reminder letters to customers: the open due dates of a customer
// up to a date, and the letter's lines (address block, the operator's
// twelve text lines, the table of open items and their total).
#include "archive/CustomerDueDateRecord.h"
#include "archive/LoadedRecordRewrite.h"
#include "archive/ParameterRecord.h"
#include "common/Currency.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

struct ReminderAddress {
    QString code;
    QString name, secondLine, address, city, province, postcode;
};

struct ReminderLetterText {
    int skipLines = 0;          // blank lines before the letter
    QString letterDate;         // as typed; no date line when it reads 0
    std::array<QString, 12> lines;
};

struct ReminderItems {
    QStringList lines;   // at most 200, in due-date order
    int count = 0;       // every item selected
    Currency total;      // of every item selected
};

// The open due dates of `code` up to `limitKey` (yyyymmdd, included), from
// due dates given in account-and-due-date order.
ReminderItems SelectReminderItems(const std::vector<CustomerDueDateRecord>& dueDates, const QString& code,
                                  const QString& limitKey);

// One item line of 50 characters (wider only when the amount does not fit).
QString ReminderItemLine(const CustomerDueDateRecord& r);

QStringList ReminderLetterLines(const ReminderAddress& customer, const ReminderLetterText& text,
                                const ReminderItems& items);

// The due dates of one customer from `sd` in account-and-due-date order
// (the archive is open).
std::vector<CustomerDueDateRecord> ReadCustomerDueDatesOf(const QString& code);

// The customer named `name` exactly; nothing when no customer bears it.
std::optional<ReminderAddress> ReminderCustomerByName(const QString& name);
// Every customer in name order.
std::vector<ReminderAddress> ReminderCustomers();

// Stores the twelve lines and the blank-line count in the parameters, over
// the parameters the window loaded as `loaded` (SaveParameters with it): a
// letter changed meanwhile on another workstation is asked about through
// `ask` first; when the operator keeps it nothing is written and `kept` is
// set (the parameters' loaded copy holds the stored letter).
// `loaded` is nothing when no parameters were stored at the load (a first
// save: see SaveParameters).
bool SaveReminderLetterText(const ReminderLetterText& text, const std::optional<ParameterRecord>& loaded,
                            const ChangedElsewhereQuestion& ask, bool* kept = nullptr);

