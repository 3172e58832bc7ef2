/*
 * Builds payment reminder letters as plain lines of text and reads the archive data behind them.
 * ReadCustomerDueDatesOf collects the due dates of one account, SelectReminderItems filters and
 * totals them, and ReminderLetterLines sets the result under an address and the operator's text.
 * The archive reads share HandleSd and HandlePc, which must be open beforehand and whose position
 * these walks move. Selection and layout work on their arguments alone.
 */
#include "duedates/ReminderLetters.h"

#include "archive/AccountRecord.h"
#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "isam/vmx_record.h"
#include "shell/Parameters.h"

namespace {

// Caps the printed lines but not the figures: 203 matching due dates give 200 lines, a count of
// 203 and a total over 203.
constexpr int kReminderStoredItems = 200;

// The values are matched to the members of ReminderAddress by position, so a change in the order
// of that struct must be repeated here.
ReminderAddress ReminderAddressOf(const std::string& code, const AccountRecord& r)
{
    return {QString::fromStdString(code), QString::fromStdString(r.AccountName), QString::fromStdString(r.NameLine2),
            QString::fromStdString(r.Address), QString::fromStdString(r.City), QString::fromStdString(r.Province),
            QString::fromStdString(r.PostCode)};
}

}  // namespace

QString ReminderItemLine(const CustomerDueDateRecord& r)
{
    // Number 0000123 is cut to 00123 before formatting. The columns add up to 5+5+3+10+14+3+10 =
    // 50.
    const QString number = QString::fromStdString(r.DocumentNumber).right(5);
    // The amount is never cut: a text wider than its column keeps every digit.
    return QString(5, QLatin1Char(' ')) + Format(number, QStringLiteral("#####")).rightJustified(5, QLatin1Char(' ')) +
           QString(3, QLatin1Char(' ')) + ConvertKeyToDate(QString::fromStdString(r.DocumentDate)) +
           Format(Currency::FromDouble(r.Amount), QStringLiteral(" ###,###,##0.00")).rightJustified(14, QLatin1Char(' ')) +
           QString(3, QLatin1Char(' ')) + ConvertKeyToDate(QString::fromStdString(r.DueDate));
}

ReminderItems SelectReminderItems(const std::vector<CustomerDueDateRecord>& dueDates, const QString& code,
                                  const QString& limitKey)
{
    ReminderItems items;
    const std::string account = code.toStdString(), limit = limitKey.toStdString();
    for (const CustomerDueDateRecord& r : dueDates) {
        // An empty payment date marks an open item. Due dates compare as text, which is calendar
        // order for yyyymmdd: with limit 20240331, 20240331 stays and 20240401 drops out.
        if (r.AccountCode != account || !r.PaymentDate.empty() || r.DueDate > limit) continue;
        ++items.count;
        items.total += Currency::FromDouble(r.Amount);
        if (items.count <= kReminderStoredItems) items.lines << ReminderItemLine(r);
    }
    return items;
}

QStringList ReminderLetterLines(const ReminderAddress& c, const ReminderLetterText& text, const ReminderItems& items)
{
    QStringList out;
    const QString indent(10, QLatin1Char(' '));
    const QString block(50, QLatin1Char(' '));
    const QString rule = QStringLiteral("   ") + QString(50, QChar(0x00AF));
    for (int i = 0; i < text.skipLines; ++i) out << QString();
    // Val reads the leading number, so "05/03/2024" gives 5 and prints, while an empty date gives
    // 0 and adds no line.
    if (Val(text.letterDate) != 0) out << indent + text.letterDate;
    out << block + QStringLiteral("Spett.") << block + c.name;
    if (!c.secondLine.isEmpty()) out << block + c.secondLine;
    out << block + c.address;
    out << block + c.postcode + QLatin1Char(' ') + c.city + QStringLiteral("  ") + c.province;
    for (int i = 0; i < 4; ++i) out << QString();
    for (const QString& line : text.lines) out << indent + line;
    for (int i = 0; i < 3; ++i) out << QString();
    out << indent + rule;
    out << indent + QStringLiteral("     N.Fatt.  Data            Importo   Scadenza");
    for (const QString& line : items.lines) out << indent + line;
    out << indent + rule;
    // A single item already shows its amount, so the total appears from two items on.
    if (items.count > 1)
        out << indent + QStringLiteral("   Totale: ") + Format(items.total, QStringLiteral("###,##0.00"));
    return out;
}

std::vector<CustomerDueDateRecord> ReadCustomerDueDatesOf(const QString& code)
{
    std::vector<CustomerDueDateRecord> out;
    const std::string account = code.toStdString();
    std::string k = account, k2, pk;
    CustomerDueDateRecord r;
    // The walk of key 7 from the account code: a find that misses leaves the
    // position before the first of the account's due dates.
    if (VmxGet(HandleSd, 7, VmxOp::Find, k, k2, pk, r) == VmxStat::Ok) out.push_back(r);
    while (VmxGet(HandleSd, 7, VmxOp::Next, k, k2, pk, r) == VmxStat::Ok) {
        // Stopping here relies on key 7 returning account codes in ascending order.
        if (r.AccountCode > account) break;  // past the account: nothing more of it follows
        out.push_back(r);
    }
    return out;
}

std::optional<ReminderAddress> ReminderCustomerByName(const QString& name)
{
    const ArchiveRead<AccountRecord> read = AccountByName(HandlePc, name);
    // A name held by an account of another kind counts as not found.
    if (!read.found() || read.record->AccountKind != "c") return std::nullopt;
    return ReminderAddressOf(read.key, *read.record);
}

std::vector<ReminderAddress> ReminderCustomers()
{
    std::vector<ReminderAddress> out;
    // Moves before the first record of key 1, so that the first Next returns it.
    VmxBOF(HandlePc, 1);
    std::string k, k2, pk;
    AccountRecord r;
    while (VmxGet(HandlePc, 1, VmxOp::Next, k, k2, pk, r) == VmxStat::Ok)
        if (r.AccountKind == "c") out.push_back(ReminderAddressOf(pk, r));
    return out;
}

bool SaveReminderLetterText(const ReminderLetterText& text, const std::optional<ParameterRecord>& loaded,
                            const ChangedElsewhereQuestion& ask, bool* kept)
{
    return SaveParameters(
        [&](ParameterRecord& p) {
            for (int i = 0; i < 12; ++i) p.ReminderLetterText[i + 1] = text.lines[i].toStdString();
            p.ReminderLetterSkipLines = static_cast<std::int16_t>(text.skipLines);
        },
        2402, 2404, loaded, ask, kept);
}
