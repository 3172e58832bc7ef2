#pragma once
// Dates: typed "dd/mm/yyyy", keys "yyyymmdd", digits "ddmmyyyy".
#include <QString>

// True for a valid date of the working year. An untouched mask ("__/__/__",
// "__/__/____", DateMask) or a text without a leading non-zero number empties
// the caller's text. On failure beeps and shows "La data inserita non è valida".
bool CheckDateInYear(QString& date);
bool CheckDateInYear(const QString& date);

// The same for any date from 1900 to 2099.
bool CheckDate(QString& date);
bool CheckDate(const QString& date);

// "dd/mm/yyyy" -> "yyyymmdd".
QString ConvertDateToKey(const QString& date);
// "yyyymmdd" -> "ddmmyyyy".
QString ConvertKeyToDigits(const QString& key);
// "ddmmyyyy" -> "dd/mm/yyyy".
QString ConvertDigitsToDate(const QString& digits);
// Shown form of a stored key: "yyyymmdd" -> "dd/mm/yyyy".
inline QString ConvertKeyToDate(const QString& key) { return ConvertDigitsToDate(ConvertKeyToDigits(key)); }
// "dd/mm/yy" or "dd/mm/yyyy" -> "yyyymmdd". A two-digit year of 90 or more
// is in the 1900s, below 90 in the 2000s; a four-digit year is kept.
QString ExpandTwoDigitYear(const QString& date);

// The warnings of the purchase-side entry windows, given the counter values
// they compare with: the text of "regia1".."regia9" (last printed month,
// "01".."12", empty when never printed) and the text of "giornale" (date key
// up to which the journal was printed). An incomplete date never warns.
void WarnPurchaseRegisterPrintedAt(const QString& date, const QString& printedMonth);
void WarnJournalPrintedAt(const QString& date, const QString& journalKey);

// The register counter that goes with a protocol counter: "prot3" -> "regia3".
QString PurchaseRegisterCounterName(const QString& protocolCounter);

// Whether a date typed "dd/mm/yyyy" can be stored as it stands: every digit
// typed (never a blank of the mask), a day and a month that exist (29/02
// only in a leap year), a year from 1900 to 2099 and, with `inWorkingYear`,
// the working year. Shows nothing: a registration asks it of every date it
// stores before its first write, and refuses with InvalidDateMessage().
bool IsStorableDate(const QString& date, bool inWorkingYear = false);
// The same for a stored key "yyyymmdd".
bool IsStorableDateKey(const QString& key, bool inWorkingYear = false);
// "La data inserita non è valida": the message of the date checks.
const QString& InvalidDateMessage();

// True when the text has digits in every part of the dd/mm/yyyy mask.
bool IsCompleteDate(const QString& date);
// Gregorian leap year.
bool IsLeapYear(int year);
