/*
 * Reads the accounts of `cc` and lays their balances out as text in two padded columns, name and
 * amount. LoadAccountSituation does the reading and hands the records to AccountSituationLines,
 * which touches no archive and only adds and formats. The columns line up by counting characters,
 * so the lines need a fixed-pitch font.
 */
#include "bank/BankSituation.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "common/Currency.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"

#include <string>

namespace {

// Padding does not cut: a description longer than 31 characters keeps its full length and pushes
// its amount to the right.
constexpr int kSituationNameWidth = 31;

QString SituationAmount(Currency amount)
{
    return Format(amount.ToDouble(), QStringLiteral("###,##0.00")).rightJustified(kSituationAmountWidth, QLatin1Char(' '));
}

// Each of the two balances is rounded to Currency before the sum, so the totals add exact
// ten-thousandths and not binary fractions.
Currency SituationBalance(const BankAccountRecord& r)
{
    return Currency::FromDouble(r.Balance) + Currency::FromDouble(r.SecondBalance);
}

QString SituationAccountLine(const QString& name, Currency balance)
{
    return name.leftJustified(kSituationNameWidth, QLatin1Char(' ')) + SituationAmount(balance);
}

QString SituationTotalLine(Currency total)
{
    return QString(kSituationNameWidth, QLatin1Char(' ')) + SituationAmount(total);
}

QString SituationRule()
{
    return QString(kSituationNameWidth, QLatin1Char(' ')) + QString(kSituationAmountWidth, QLatin1Char('-'));
}

}  // namespace

QStringList AccountSituationLines(const std::vector<BankAccountRecord>& banks,
                                  const std::optional<BankAccountRecord>& cash)
{
    QStringList lines;
    Currency total;
    for (const BankAccountRecord& r : banks) {
        lines << SituationAccountLine(QString::fromStdString(r.Description), SituationBalance(r));
        total += SituationBalance(r);
    }
    lines << SituationRule() << SituationTotalLine(total) << QString();
    const Currency cashBalance = cash ? SituationBalance(*cash) : Currency();
    lines << SituationAccountLine(cash ? QString::fromStdString(cash->Description) : QStringLiteral("Cassa contante"),
                                  cashBalance);
    total += cashBalance;
    lines << SituationRule() << SituationTotalLine(total) << QString();
    return lines;
}

// 31 + 15 - 6 gives 40 spaces; "Saldo" then ends at column 45, one short of the right edge of the
// amounts.
QString AccountSituationHeading()
{
    return QString(kSituationNameWidth + kSituationAmountWidth - 6, QLatin1Char(' ')) + QStringLiteral("Saldo");
}

QStringList LoadAccountSituation()
{
    std::vector<BankAccountRecord> banks;
    std::optional<BankAccountRecord> cash;
    OpenCc();
    if (ArchiveStatus == VmxStat::Ok) {
        VmxBOF(HandleCc, 1);
        BankAccountRecord r;
        std::string k, k2, primaryKey;
        while (VmxGet(HandleCc, 1, VmxOp::Next, k, k2, primaryKey, r) == VmxStat::Ok)
            if (primaryKey != CashAccountKey) banks.push_back(r);
        cash = BankAccountByCode(HandleCc, QLatin1String(CashAccountKey)).record;
        CloseCc();
    }
    // A failed open leaves its status here; it is cleared so that later code does not take it for
    // its own.
    ArchiveStatus = 0;
    return AccountSituationLines(banks, cash);
}
