/*
 * Adds up what the three VAT registers hold against accounts of the chart and lays the result out
 * as text pages. For the totals, CollectLedgers builds the vector, AccumulateLedgerTotals adds
 * into it, and SummariseLedgers or GeneralSummaryPages reads it, in that order. For the card,
 * CollectLedgerCard gives the sorted entries that LedgerCardPages prints. Each register walk opens
 * a handle of its own, while account reads go through the shared HandlePc, and ArchiveStatus is
 * shared by the opens and the error reports.
 */
#include "entries/EnquiryLedgers.h"

#include "accounts/AccountArchive.h"
#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"

#include <QHash>
#include <algorithm>

namespace {

// Walks one register from its first row in the order of `keyNumber`, handing
// every row to `visit`. A register that does not open is reported by the
// open and visits nothing.
template <class Record, class Visit>
void WalkEnquiryRegister(const char* suffix, int openPosition, int closePosition, int keyNumber, Visit visit)
{
    VmxHandle handle = 0;
    OpenArchive(handle, suffix, openPosition);
    if (ArchiveStatus != VmxStat::Ok) return;
    std::string key, key2, primary;
    Record row;
    // The loop goes by the status VmxGet returns and not by ArchiveStatus, which a visitor may
    // overwrite when an account lookup fails. A return inside `visit` only skips that row, so the
    // close below is still reached.
    while (VmxGet(handle, keyNumber, VmxOp::Next, key, key2, primary, row) == VmxStat::Ok)
        visit(row);
    CloseArchive(handle, Record::kArchiveNumber, closePosition);
}

// Text comparison gives date order because both sides are yyyymmdd: with 20240301 to 20240331,
// 20240331 passes and 20240401 does not. Without a range every row passes, even one with an empty
// key.
bool EnquiryInRange(const QString& dateKey, const std::optional<DateKeyRange>& range)
{
    return !range || (dateKey >= range->from && dateKey <= range->to);
}

QString RightInWidth(const QString& text, int width)
{
    return text.size() < width ? QString(width - text.size(), QLatin1Char(' ')) + text : text;
}

// The print heading block: rule, heading, company, rule, column line.
QStringList EnquiryHeadingBlock(const QString& heading, const QString& companyName, const QString& columns)
{
    // The page counters start from these five lines; a line more or less here means changing the 5
    // in both page builders.
    return {EnquiryReportRule(), heading, companyName, EnquiryReportRule(), columns};
}

}  // namespace

QString EnquiryReportRule()
{
    return QString(95, QChar(0x00AF));
}

// Jumps to the first "m" row of index 11 and reads on until the kind changes, which takes in all
// ledgers only because that index keeps equal kinds together. The row's own key comes back in
// `primary` and becomes the ledger code.
std::vector<LedgerTotal> CollectLedgers()
{
    std::vector<LedgerTotal> ledgers;
    std::string key = "m", key2, primary;
    AccountRecord account;
    VmxStatus status = VmxGet(HandlePc, 11, VmxOp::Find, key, key2, primary, account);
    while (status == VmxStat::Ok && account.AccountKind == "m") {
        ledgers.push_back({QString::fromStdString(primary), QString::fromStdString(account.AccountName),
                           QString::fromStdString(account.Nature), Currency()});
        status = VmxGet(HandlePc, 11, VmxOp::Next, key, key2, primary, account);
    }
    return ledgers;
}

// Maps each row to a ledger in two steps: counter-account to LedgerCode in the chart, then
// LedgerCode to a place in `ledgers`. Totals are added to what the vector already holds, so a
// second call on the same vector counts the rows twice.
void AccumulateLedgerTotals(std::vector<LedgerTotal>& ledgers, const std::optional<DateKeyRange>& range)
{
    QHash<QString, int> ledgerIndex;
    for (int i = 0; i < int(ledgers.size()); ++i) ledgerIndex.insert(ledgers[i].code, i);
    // Ledger of each counter-account met (-1: none), read once per walk.
    QHash<QString, int> ledgerOfAccount;
    auto add = [&](const std::string& counterAccount, double taxable, double nonVat) {
        if (counterAccount.empty()) return;
        const QString code = QString::fromStdString(counterAccount);
        auto known = ledgerOfAccount.constFind(code);
        if (known == ledgerOfAccount.cend()) {
            const ArchiveRead<AccountRecord> account = AccountByCode(HandlePc, code);
            int index = -1;
            if (account.found())
                index = ledgerIndex.value(QString::fromStdString(account.record->LedgerCode), -1);
            // The answer is kept even when it is -1, so an account that is missing or belongs to
            // no listed ledger is looked up once and not for each of its rows.
            known = ledgerOfAccount.insert(code, index);
        }
        if (*known < 0) return;
        LedgerTotal& ledger = ledgers[*known];
        ledger.total += Currency::FromDouble(taxable);
        ledger.total += Currency::FromDouble(nonVat);
    };
    WalkEnquiryRegister<PurchaseVatRecord>("ia", 23, 42, 12, [&](const PurchaseVatRecord& r) {
        if (!EnquiryInRange(ConvertDateToKey(QString::fromStdString(r.RegistrationDate)), range)) return;
        add(r.CounterAccount, r.Taxable, r.NonVatAmount);
    });
    WalkEnquiryRegister<SalesVatRecord>("iv", 25, 44, 11, [&](const SalesVatRecord& r) {
        if (!EnquiryInRange(ConvertDateToKey(QString::fromStdString(r.RegistrationDate)), range)) return;
        add(r.CounterAccount, r.Taxable, r.NonVatAmount);
    });
    WalkEnquiryRegister<TakingsVatRecord>("ic", 24, 43, 9, [&](const TakingsVatRecord& r) {
        // Takings store the registration date as a key already, so it is compared without
        // conversion.
        if (!EnquiryInRange(QString::fromStdString(r.RegistrationDateKey), range)) return;
        add(r.CounterAccount, r.Taxable, r.NonVatAmount);
    });
}

// A seven-letter name gets 23 blanks and an eight-character amount six, 44 characters in all. A
// name over 30 is not cut and moves the amount to the right.
QString LedgerSummaryLine(const QString& name, const Currency& total)
{
    return name.leftJustified(30) + RightInWidth(Format(total, QStringLiteral("##,###,##0.00")), 14);
}

// A ledger with a nature other than "r" or "c" gives neither a line nor an amount. One without
// movements keeps its line, with a zero total.
CostRevenueSummary SummariseLedgers(const std::vector<LedgerTotal>& ledgers)
{
    CostRevenueSummary s;
    for (const LedgerTotal& l : ledgers) {
        if (l.nature == QLatin1String("r")) {
            s.revenueLines << LedgerSummaryLine(l.name, l.total);
            s.revenues += l.total;
        } else if (l.nature == QLatin1String("c")) {
            s.costLines << LedgerSummaryLine(l.name, l.total);
            s.costs += l.total;
        }
    }
    return s;
}

QString SummaryTotalText(const Currency& amount)
{
    return Format(amount, QStringLiteral("###,###,##0.00"));
}

// Goes through the ledgers twice, revenues first and then costs, and writes to the last page in
// `pages`. With no ledgers one page still comes out, with the heading and zero totals.
std::vector<QStringList> GeneralSummaryPages(const std::vector<LedgerTotal>& ledgers, const QString& printDate,
                                             const QString& companyName, int rowsPerPage)
{
    const QStringList heading = EnquiryHeadingBlock(
        QStringLiteral("Data: ") + printDate + QString(26, QLatin1Char(' ')) + QStringLiteral("RIEPILOGO RICAVI E COSTI"),
        companyName, QStringLiteral("Descrizione                         Totale importi registrati"));
    const QString shortRule(45, QLatin1Char('-'));
    std::vector<QStringList> pages(1, heading);
    int counter = 5;
    auto section = [&](const char* nature, Currency& total) {
        for (const LedgerTotal& l : ledgers) {
            if (l.nature == QLatin1String(nature)) {
                pages.back() << LedgerSummaryLine(l.name, l.total);
                ++counter;
                total += l.total;
            }
            // Tested after each ledger, whatever its nature, so the four lines added after the
            // revenues also count towards a break in the second pass. With rowsPerPage 60 the
            // counter goes from 5 to 61 after 56 lines; then the rule closes the page and the
            // heading opens the next.
            if (counter > rowsPerPage) {
                pages.back() << EnquiryReportRule();
                pages.push_back(heading);
                counter = 5;
            }
        }
    };
    auto totalLine = [](const char* label, const Currency& amount) {
        return QString::fromUtf8(label).leftJustified(30) +
               RightInWidth(Format(amount, QStringLiteral("##,###,##0.00")), 14);
    };
    Currency revenues, costs;
    section("r", revenues);
    pages.back() << shortRule << totalLine("Totale ricavi:", revenues) << QString() << QString();
    counter += 4;
    section("c", costs);
    pages.back() << shortRule << totalLine("Totale costi:", costs) << QString() << QString()
                 << totalLine("Ricavi - Costi:", revenues - costs);
    return pages;
}

// ---------------------------------------------------------------- ledger card

namespace {

QString LedgerCardAccountName(const std::string& code)
{
    const ArchiveRead<AccountRecord> account = AccountByCode(HandlePc, QString::fromStdString(code));
    if (account.found()) return QString::fromStdString(account.record->AccountName);
    ArchiveStatus = account.status;
    ReportArchiveError(ArchiveOp::Read, AccountRecord::kArchiveNumber, 802);
    return QString();
}

// The causal stands in only when the row has no account code; a code the chart lacks gives an
// empty text, not the causal.
QString LedgerCardDescriptionOf(const std::string& accountCode, const std::string& causal)
{
    return accountCode.empty() ? QString::fromStdString(causal) : LedgerCardAccountName(accountCode);
}

Currency LedgerCardAmountOf(double taxable, double nonVat)
{
    return Currency::FromDouble(taxable) + Currency::FromDouble(nonVat);
}

}  // namespace

std::vector<LedgerCardEntry> CollectLedgerCard(const QString& accountCode, const DateKeyRange& range)
{
    std::vector<LedgerCardEntry> entries;
    const std::string code = accountCode.toStdString();
    const std::optional<DateKeyRange> within(range);
    // The account and date tests come before the description, so a chart lookup, and a possible
    // error report, happens only for rows that go on the card.
    WalkEnquiryRegister<PurchaseVatRecord>("ia", 23, 42, 14, [&](const PurchaseVatRecord& r) {
        if (r.CounterAccount != code) return;
        const QString dateKey = ConvertDateToKey(QString::fromStdString(r.RegistrationDate));
        if (!EnquiryInRange(dateKey, within)) return;
        entries.push_back({dateKey, QString::fromStdString(r.Protocol), QString::fromStdString(r.InvoiceDate),
                           QString::fromStdString(r.InvoiceNumber), LedgerCardDescriptionOf(r.SupplierCode, r.Description),
                           LedgerCardAmountOf(r.Taxable, r.NonVatAmount)});
    });
    WalkEnquiryRegister<SalesVatRecord>("iv", 25, 44, 13, [&](const SalesVatRecord& r) {
        if (r.CounterAccount != code) return;
        const QString dateKey = ConvertDateToKey(QString::fromStdString(r.RegistrationDate));
        if (!EnquiryInRange(dateKey, within)) return;
        entries.push_back({dateKey, QString(), QString::fromStdString(r.InvoiceDate),
                           QString::fromStdString(r.InvoiceNumber), LedgerCardDescriptionOf(r.CustomerCode, r.Description),
                           LedgerCardAmountOf(r.Taxable, r.NonVatAmount)});
    });
    WalkEnquiryRegister<TakingsVatRecord>("ic", 24, 43, 2, [&](const TakingsVatRecord& r) {
        if (r.CounterAccount != code) return;
        const QString dateKey = QString::fromStdString(r.RegistrationDateKey);
        if (!EnquiryInRange(dateKey, within)) return;
        entries.push_back({dateKey, QString(), QString(), QString(), QString::fromStdString(r.Description),
                           LedgerCardAmountOf(r.Taxable, r.NonVatAmount)});
    });
    // Merges the three walks into one date order, as yyyymmdd keys sort as text. An unstable sort
    // could mix the registers within a day.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const LedgerCardEntry& a, const LedgerCardEntry& b) { return a.dateKey < b.dateKey; });
    return entries;
}

// The widths add up as 10+1+6+1+10+1+16+1+31+13 = 90. A protocol over six characters keeps its
// first six, while a long amount stays whole and lengthens the line.
QString LedgerCardLineText(const LedgerCardEntry& e)
{
    const QString protocol = e.protocol.trimmed().isEmpty() ? QString() : Format(e.protocol, QStringLiteral("######"));
    return ConvertKeyToDate(e.dateKey).leftJustified(10, QLatin1Char(' '), true) + QLatin1Char(' ') +
           RightInWidth(protocol, 6).left(6) + QLatin1Char(' ') +
           e.documentDate.leftJustified(10, QLatin1Char(' '), true) + QLatin1Char(' ') +
           e.documentNumber.leftJustified(16, QLatin1Char(' '), true) + QLatin1Char(' ') +
           e.description.leftJustified(31, QLatin1Char(' '), true) +
           RightInWidth(Format(e.amount, QStringLiteral("##,###,##0.00")), 13);
}

std::vector<QStringList> LedgerCardPages(const std::vector<LedgerCardEntry>& entries, const QString& accountName,
                                         const QString& printDate, const QString& companyName, int rowsPerPage)
{
    const QStringList heading = EnquiryHeadingBlock(
        QStringLiteral("Data: ") + printDate + QString(26, QLatin1Char(' ')) + QStringLiteral("SCHEDA CONTABILE: ") +
            accountName,
        companyName,
        QStringLiteral("Data reg.   Prot. Data doc.  Num.             Descrizione                          Importo"));
    std::vector<QStringList> pages(1, heading);
    int counter = 5;
    Currency total;
    for (const LedgerCardEntry& e : entries) {
        pages.back() << LedgerCardLineText(e);
        ++counter;
        // The break comes right after the entry that exceeds the limit, so when that is the last
        // one the total stands alone under a fresh heading.
        if (counter > rowsPerPage) {
            pages.back() << EnquiryReportRule();
            pages.push_back(heading);
            counter = 5;
        }
        total += e.amount;
    }
    pages.back() << QString() << QStringLiteral("Totale: ") + Format(total, QStringLiteral("###,###,##0.00"));
    return pages;
}
