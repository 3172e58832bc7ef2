/*
 * Prints cash movements as fixed-width text lines with a running balance of debits minus credits.
 * Both prints build their page heading, create the report, walk the movement archive through one
 * of its keys, add a row for each movement in the date range and then finish the report. The
 * archive handles and `ArchiveStatus` are shared globals, so the outcome of an open has to be read
 * before the next archive call overwrites it.
 */
#include "bank/BankMovementPrint.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "print/PrintSettings.h"
#include "print/ReportPrint.h"

#include <QDate>
#include <string>

namespace {

// 10 characters of date, 1 blank and 41 of description make 52, the column where the debit field
// starts.
constexpr int kPrintDescriptionEnd = 52;  // date, blank, 41 of description

// A zero amount still fills its 15 columns with blanks, so that the fields after it keep their
// place.
QString PrintAmountField(double amount)
{
    if (amount == 0) return QString(kMovementPrintAmountWidth, QLatin1Char(' '));
    return Format(amount, QStringLiteral("#,###,##0.00")).rightJustified(kMovementPrintAmountWidth, QLatin1Char(' '));
}

// U+00AF is the macron, drawn at the top of the character cell; repeated, it gives a horizontal
// rule.
QString PrintRule(int length) { return QString(length, QChar(0x00AF)); }

// The widths must match those of `MovementPrintLine`: "Data" takes 11 characters, the 10 of the
// date and the blank after it.
QString PrintColumnHeading()
{
    return QStringLiteral("Data").leftJustified(11, QLatin1Char(' ')) +
           QStringLiteral("Descrizione").leftJustified(41, QLatin1Char(' ')) +
           QStringLiteral("Dare").rightJustified(kMovementPrintAmountWidth, QLatin1Char(' ')) +
           QStringLiteral("Avere").rightJustified(kMovementPrintAmountWidth, QLatin1Char(' ')) +
           QStringLiteral("Saldo").rightJustified(kMovementPrintAmountWidth, QLatin1Char(' '));
}

// 52 + 3 * 15 = 97 characters, without the reference.
constexpr int kPrintLineLength = kPrintDescriptionEnd + 3 * kMovementPrintAmountWidth;

// Walks `cx` by key `keyNumber` from the start, handing every movement up to
// the end date to `line` with the running balance; `accountCode` (when not
// empty) keeps only that account's movements.
template <class F>
void WalkMovementsForPrint(int keyNumber, const std::string& accountCode, const std::string& start,
                           const std::string& end, F&& line)
{
    // Starts at zero on the first movement read, not at the start date. With a debit of 100 before
    // the start and a credit of 30 after it, the first line handed over shows 70.
    Currency balance;
    VmxBOF(HandleCx, keyNumber);
    CashMovementRecord m;
    std::string k, k2, primaryKey;
    bool inAccount = false;
    while (VmxGet(HandleCx, keyNumber, VmxOp::Next, k, k2, primaryKey, m) == VmxStat::Ok) {
        // Needs a key that keeps an account's movements together: those of the accounts before it
        // are skipped, and the first one of another account after it ends the walk.
        if (!accountCode.empty() && m.AccountCode != accountCode) {
            if (inAccount) break;
            continue;
        }
        inAccount = true;
        // Ending here is right only because the key gives the movements in date order, within the
        // account when one is given. Dates are yyyymmdd text, so comparing text compares dates.
        if (m.MovementDate > end) break;
        balance += Currency::FromDouble(m.Debit);
        balance -= Currency::FromDouble(m.Credit);
        if (m.MovementDate >= start) line(m, balance);
    }
}

}  // namespace

QStringList AllAccountsPrintHeading(const QString& company, bool withReference)
{
    // 97 + 2 blanks + 30 of account description = 129 characters.
    const int length = withReference ? kPrintLineLength + 2 + 30 : kPrintLineLength;
    QString heading = PrintColumnHeading();
    if (withReference) heading += QStringLiteral("  Riferimento");
    return {PrintRule(length), QString(46, QLatin1Char(' ')) + QStringLiteral("MOVIMENTI CASSA"), company,
            PrintRule(length), heading};
}

QStringList AccountPrintHeading(const QString& company, const QString& today, const QString& accountText)
{
    return {PrintRule(kPrintLineLength),
            QStringLiteral("Data: ") + today + QString(20, QLatin1Char(' ')) + accountText.left(30), company,
            PrintRule(kPrintLineLength), PrintColumnHeading()};
}

QString MovementPrintLine(const CashMovementRecord& m, Currency balance, const QString* reference)
{
    // A description of at most 40 characters leaves at least one blank before the debit.
    QString line = ConvertDigitsToDate(ConvertKeyToDigits(QString::fromStdString(m.MovementDate))) +
                   QLatin1Char(' ') + QString::fromStdString(m.Description).leftJustified(41, QLatin1Char(' ')) +
                   PrintAmountField(m.Debit) + PrintAmountField(m.Credit);
    if (balance != Currency())
        line += Format(balance.ToDouble(), QStringLiteral("#,###,##0.00"))
                    .rightJustified(kMovementPrintAmountWidth, QLatin1Char(' '));
    if (reference) line += QStringLiteral("  ") + *reference;
    return line;
}

void PrintAllAccountsMovements(const QString& from, const QString& to, bool withReference, bool preview)
{
    const QStringList heading = AllAccountsPrintHeading(QString::fromStdString(ReadBufferDataz.Name), withReference);
    // The orientation is a shared setting: it is changed only while the report is constructed,
    // then put back so that later prints are not affected.
    const int orientation = RunPrintSettings().PrintOrientation;
    if (withReference) RunPrintSettings().PrintOrientation = 1;  // the wider lines go landscape
    ReportPrint report(preview, [heading](int) { return heading; }, {heading.front()});
    RunPrintSettings().PrintOrientation = orientation;

    OpenCx();
    const bool cxOpen = ArchiveStatus == VmxStat::Ok;
    OpenCc();
    const bool ccOpen = ArchiveStatus == VmxStat::Ok;
    // Without the movements the report is finished with no rows; without the accounts the
    // movements are still printed, with an empty reference.
    if (cxOpen)
        WalkMovementsForPrint(2, std::string(), ConvertDateToKey(from).toStdString(), ConvertDateToKey(to).toStdString(),
                              [&](const CashMovementRecord& m, Currency balance) {
                                  QString reference;
                                  if (ccOpen)
                                      if (const auto account =
                                              BankAccountByCode(HandleCc, QString::fromStdString(m.AccountCode));
                                          account.found())
                                          reference = QString::fromStdString(account.record->Description);
                                  report.AddRow(MovementPrintLine(m, balance, withReference ? &reference : nullptr));
                              });
    if (ccOpen) CloseCc();
    if (cxOpen) CloseCx();
    ArchiveStatus = 0;
    report.Finish();
}

void PrintAccountMovements(const QString& listText, const QString& from, const QString& to, bool preview)
{
    OpenCc();
    if (ArchiveStatus != VmxStat::Ok) return;
    // The 30 characters are looked up through key 1, and the read hands back the account's primary
    // key in `code`, which then selects the movements.
    std::string key = listText.left(30).toStdString(), k2, code;
    BankAccountRecord account;
    const bool found = VmxGet(HandleCc, 1, VmxOp::Find, key, k2, code, account) == VmxStat::Ok;
    CloseCc();
    ArchiveStatus = 0;
    // Leaves before the report is created, so no print window appears.
    if (!found) return;

    const QStringList heading = AccountPrintHeading(QString::fromStdString(ReadBufferDataz.Name),
                                                    QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")),
                                                    listText);
    ReportPrint report(preview, [heading](int) { return heading; }, {heading.front()});
    OpenCx();
    if (ArchiveStatus == VmxStat::Ok) {
        // Key 3 orders by account code and then date, as the account filter of the walk requires.
        WalkMovementsForPrint(3, code, ConvertDateToKey(from).toStdString(), ConvertDateToKey(to).toStdString(),
                              [&](const CashMovementRecord& m, Currency balance) {
                                  report.AddRow(MovementPrintLine(m, balance, nullptr));
                              });
        CloseCx();
    }
    ArchiveStatus = 0;
    report.Finish();
}
