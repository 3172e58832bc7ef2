/*
 * Slices dates at fixed character positions to turn the typed form into digits or a year-first key
 * and back, and decides which dates are acceptable. The checks share one path: the text is split
 * into numbers, then day and month are tested against the calendar, then the year. The Check
 * functions first let the caller's text be emptied and announce a refusal with a beep and a
 * message, while the IsStorable ones answer silently. The working year is read from the global
 * WorkingYear at each call, so the same date can pass or fail as that changes.
 */
#include "common/Dates.h"
#include "common/Messages.h"
#include "common/RunState.h"

#include <QApplication>

namespace {

// Characters start..start+length-1 (1-based); whatever exists.
QString Mid(const QString& s, int start, int length)
{
    // A start past the end gives an empty text, and a tail that is too short comes back short:
    // Mid("12/3", 4, 2) is "3". Callers that need full pieces must test the length themselves.
    if (start > s.size())
        return QString();
    return s.mid(start - 1, length);
}

QString Right(const QString& s, int length)
{
    return s.size() <= length ? s : s.right(length);
}

// The number the text begins with (leading blanks skipped); 0 without digits.
int LeadingNumber(const QString& s)
{
    int i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char(' '))
        ++i;
    long long value = 0;
    bool any = false;
    // isDigit also accepts digits of other scripts; the limit of 128 keeps the subtraction of '0'
    // correct.
    while (i < s.size() && s.at(i).isDigit() && s.at(i).unicode() < 128) {
        value = value * 10 + (s.at(i).unicode() - '0');
        // Capped after every digit, so the next step reaches at most 10,000,000,009, which long
        // long holds, and the final cast fits an int.
        if (value > 1000000000)
            value = 1000000000;
        any = true;
        ++i;
    }
    return any ? int(value) : 0;
}

bool AllDigits(const QString& s)
{
    // The loop below would accept an empty text, so a missing date part has to be refused here.
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    return true;
}

int DaysInMonth(int month, int year)
{
    // Does not check the month: 0 or 13 also gets 31 days, so the range must be tested before this
    // answer counts.
    switch (month) {
    case 4: case 6: case 9: case 11: return 30;
    case 2: return IsLeapYear(year) ? 29 : 28;
    default: return 31;
    }
}

// The untouched mask or a text without a leading non-zero number empties the text.
void Normalise(QString& date)
{
    // Only the first number matters: "00/05/2024" reads as 0 and is emptied, while "5_/__/____"
    // reads as 5, stays as typed and fails later in SplitDate.
    if (date == QStringLiteral("__/__/__") || date == QStringLiteral("__/__/____")
        || LeadingNumber(date) == 0)
        date.clear();
}

// Day, month and year read from a complete date; false when the text is not
// exactly dd?mm?yyyy with digits in every part.
bool SplitDate(const QString& date, int& day, int& month, int& year)
{
    // The two separators are not looked at, so "05-03-2024" also splits into 5, 3 and 2024. On
    // failure the three outputs keep the caller's values.
    if (!IsCompleteDate(date))
        return false;
    day = Mid(date, 1, 2).toInt();
    month = Mid(date, 4, 2).toInt();
    year = Mid(date, 7, 4).toInt();
    return true;
}

bool DayMonthValid(int day, int month, int year)
{
    // The month range comes first because DaysInMonth relies on it. 29/02/2023 fails as 29 > 28.
    return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(month, year);
}

bool Reject()
{
    // Returns false itself, so a check can refuse and report in one return statement.
    QApplication::beep();
    ShowMessage(InvalidDateMessage(), MsgWarning, QStringLiteral("Errore"));
    return false;
}

} // namespace

bool IsLeapYear(int year)
{
    // 2024 and 2000 are leap years, 1900 is not: it divides by 100 but not by 400.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool IsCompleteDate(const QString& date)
{
    // The exact length guarantees that each Mid below yields a full piece; digits alone would let
    // a short year through.
    return date.size() == 10 && AllDigits(Mid(date, 1, 2)) && AllDigits(Mid(date, 4, 2))
        && AllDigits(Mid(date, 7, 4));
}

const QString& InvalidDateMessage()
{
    // Built once and kept until the program ends, so the returned reference stays valid.
    static const QString message = QStringLiteral("La data inserita non è valida");
    return message;
}

bool IsStorableDate(const QString& date, bool inWorkingYear)
{
    int day = 0, month = 0, year = 0;
    // SplitDate must come first: it proves there are ten characters, which makes at(2) and at(5)
    // valid indexes.
    if (!SplitDate(date, day, month, year) || date.at(2) != QLatin1Char('/') || date.at(5) != QLatin1Char('/') ||
        !DayMonthValid(day, month, year) || year < 1900 || year > 2099)
        return false;
    if (!inWorkingYear)
        return true;
    bool yearOk = false;
    // A working year that is not a number refuses the date instead of being compared as 0.
    const int working = WorkingYear.trimmed().toInt(&yearOk);
    return yearOk && year == working;
}

bool IsStorableDateKey(const QString& key, bool inWorkingYear)
{
    if (key.size() != 8 || !AllDigits(key))
        return false;
    // "20240229" becomes "29022024", then "29/02/2024", and passes the same test as a typed date.
    // The conversions slice without checking, hence the test for eight digits above.
    return IsStorableDate(ConvertDigitsToDate(ConvertKeyToDigits(key)), inWorkingYear);
}

bool CheckDateInYear(QString& date)
{
    // The caller's text may be emptied even though the answer is false: an emptied text cannot be
    // split, so it ends in Reject like any other bad date.
    Normalise(date);
    int day = 0, month = 0, year = 0;
    if (!SplitDate(date, day, month, year) || !DayMonthValid(day, month, year))
        return Reject();
    bool yearOk = false;
    const int working = WorkingYear.trimmed().toInt(&yearOk);
    if (!yearOk || year != working)
        return Reject();
    return true;
}

bool CheckDateInYear(const QString& date)
{
    // The copy takes the emptying in place of the caller's text, and being non-const it selects
    // the other overload; passing `date` itself would call this function again without end.
    QString copy = date;
    return CheckDateInYear(copy);
}

bool CheckDate(QString& date)
{
    Normalise(date);
    int day = 0, month = 0, year = 0;
    if (!SplitDate(date, day, month, year) || !DayMonthValid(day, month, year)
        || year < 1900 || year > 2099)
        return Reject();
    return true;
}

bool CheckDate(const QString& date)
{
    QString copy = date;
    return CheckDate(copy);
}

QString ConvertDateToKey(const QString& date)
{
    // "05/03/2024" gives "20240305". With the year first, comparing two keys as text follows the
    // order of the dates, which WarnJournalPrintedAt relies on.
    return Right(date, 4) + Mid(date, 4, 2) + Mid(date, 1, 2);
}

QString ConvertKeyToDigits(const QString& key)
{
    return Right(key, 2) + Mid(key, 5, 2) + key.left(4);
}

QString ConvertDigitsToDate(const QString& digits)
{
    // Nothing is validated: "05032024" gives "05/03/2024", and an empty text gives "//".
    return Mid(digits, 1, 2) + QLatin1Char('/') + Mid(digits, 3, 2) + QLatin1Char('/') + Right(digits, 4);
}

QString ExpandTwoDigitYear(const QString& date)
{
    // A typed four-digit year keeps its century.
    if (date.size() >= 10 && AllDigits(Mid(date, 7, 4)))
        return Mid(date, 7, 4) + Mid(date, 4, 2) + Mid(date, 1, 2);
    const QString yy = Right(date, 2);
    // "01/02/95" becomes "19950201" and "01/02/05" becomes "20050201". A year without leading
    // digits counts as 0 and so gets "20".
    const QString century = LeadingNumber(yy) >= 90 ? QStringLiteral("19") : QStringLiteral("20");
    return century + yy + Mid(date, 4, 2) + Mid(date, 1, 2);
}

QString PurchaseRegisterCounterName(const QString& protocolCounter)
{
    // Only the last character is carried over, so the counter number is a single digit.
    return QStringLiteral("regia") + Right(protocolCounter, 1);
}

void WarnPurchaseRegisterPrintedAt(const QString& date, const QString& printedMonth)
{
    if (!IsCompleteDate(date))
        return;
    const QString month = Mid(date, 4, 2);
    // Two-digit months compare correctly as text. With "03" printed, a date in "02" or "03" warns
    // and one in "04" does not; an empty printed month sorts before every month and never warns.
    if (month.compare(printedMonth) <= 0) {
        QApplication::beep();
        ShowMessage(QStringLiteral("Il registro iva acquisti è stato stampato al mese di ")
                        + MonthName(printedMonth.trimmed().toInt()),
                    MsgWarning, QStringLiteral("ATTENZIONE"));
    }
}

void WarnJournalPrintedAt(const QString& date, const QString& journalKey)
{
    if (!IsCompleteDate(date))
        return;
    // The printed day itself counts as printed, so an equal key warns too.
    if (ConvertDateToKey(date).compare(journalKey) <= 0) {
        QApplication::beep();
        ShowMessage(QStringLiteral("Il giornale di contabilità è stato stampato al ")
                        + ConvertKeyToDate(journalKey),
                    MsgWarning, QStringLiteral("ATTENZIONE"));
    }
}
