/*
 * Turns VAT register rows into fixed-width text lines and decides which revision window a chosen
 * line opens. ReadRegisterListing walks one register on a handle of its own, looks names up
 * through the shared HandlePc, and keeps each composed line together with its id and amounts.
 * ReadRegistrationFacts takes such an id and reads the registration afresh, and
 * ChooseRevisionWindow combines those facts with the line's own amount outside VAT.
 */
#include "entries/EnquiryListing.h"

#include "accounts/AccountArchive.h"
#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "archive/VatRegisters.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"

namespace {

// Writes `text` into `line` from column `first` (1-based), at most `width`
// characters, left-aligned.
void ListingPutLeft(QString& line, int first, int width, const QString& text)
{
    const QString cut = text.left(width);
    // Replaces as many characters as it writes, so the line keeps its length: column 33 with width
    // 30 covers at most indexes 32 to 61.
    line.replace(first - 1, cut.size(), cut);
}

// Writes `text` so that it ends in column `last`; a text longer than `width`
// covers the characters to its left (never before column 1).
void ListingPutRight(QString& line, int last, int width, const QString& text)
{
    QString padded = text.size() < width ? QString(width - text.size(), QLatin1Char(' ')) + text : text;
    // With `last` 72 and `width` 10, a text of 7 characters is padded to 10 and starts at index
    // 62, which is column 63; one of 12 starts at index 60 and covers columns 61 and 62 too.
    int start = last - int(padded.size());
    if (start < 0) {
        padded = padded.right(last);
        start = 0;
    }
    line.replace(start, padded.size(), padded);
}

// Zero is tested after the conversion to Currency, so a residue too small for Currency leaves the
// column blank, as a plain 0 does.
QString ListingAmount(double v, const char* mask)
{
    const Currency c = Currency::FromDouble(v);
    if (c == Currency()) return QString();
    return Format(c, QLatin1String(mask));
}

// Goes through Val to drop leading zeros, "000123" giving "123"; a text whose value is 0 leaves
// the column blank.
QString ListingNumber(const std::string& stored)
{
    const QString text = QString::fromStdString(stored).trimmed();
    if (text.isEmpty() || Val(text) == 0) return QString();
    return Format(Val(text), QStringLiteral("#####"));
}

// A field left at its default leaves its column blank, which is how takings go without number and
// invoice date.
struct ListingColumns {
    QString date, number, invoiceDate, description, vatCode, id;
    double taxable = 0, vat = 0, nonVat = 0;
};

// Writes the columns from left to right, and the order matters: an amount too long for its column
// covers the text before it instead of being overwritten by it. A taxable amount of 12 characters
// thus takes the last two places of the description.
QString ComposeListingLine(const ListingColumns& c)
{
    QString line(kListingLineLength, QLatin1Char(' '));
    ListingPutLeft(line, 1, 10, c.date);
    ListingPutRight(line, 18, 8, c.number);
    ListingPutLeft(line, 20, 10, c.invoiceDate);
    ListingPutLeft(line, 33, 30, c.description);
    ListingPutRight(line, 72, 10, ListingAmount(c.taxable, "######0.00"));
    ListingPutLeft(line, 77, 3, c.vatCode);
    ListingPutRight(line, 90, 11, ListingAmount(c.vat, "######0.00"));
    ListingPutRight(line, 101, 11, ListingAmount(c.nonVat, "#####0.00"));
    ListingPutLeft(line, 108, 8, c.id);
    return line;
}

// The amount columns and the registration id, alike in the three registers.
template <typename Row>
ListingColumns ListingAmountColumns(const Row& row)
{
    ListingColumns c;
    c.taxable = row.Taxable;
    c.vatCode = QString::fromStdString(row.VatCode);
    c.vat = row.VatAmount;
    c.nonVat = row.NonVatAmount;
    c.id = QString::fromStdString(row.RegistrationId);
    return c;
}

// The name of a supplier or customer code; a code the chart does not hold
// is reported and gives "".
QString ListingAccountName(const std::string& code)
{
    const ArchiveRead<AccountRecord> account = AccountByCode(HandlePc, QString::fromStdString(code));
    if (account.found()) return QString::fromStdString(account.record->AccountName);
    // ReportArchiveError is not handed a status, so the lookup's status goes into ArchiveStatus
    // first. The register walk under way is not disturbed, as it tests what VmxGet returns.
    ArchiveStatus = account.status;
    ReportArchiveError(ArchiveOp::Read, AccountRecord::kArchiveNumber, 802);
    return QString();
}

QString ListingDescriptionOf(const std::string& accountCode, const std::string& causal)
{
    if (accountCode.empty()) return QString::fromStdString(causal);
    return ListingAccountName(accountCode);
}

// Walks one register by its date index: from `fromKey` (yyyymmdd) with the
// date test, or from the first row. `dateKeyOf` gives the eight leading
// characters compared; `keep` may leave a row out; `add` makes its entry.
template <class Record, class DateKeyOf, class Keep, class Add>
void WalkListingRegister(const char* suffix, int openPosition, int closePosition, int keyNumber,
                         const std::optional<QString>& fromKey, DateKeyOf dateKeyOf, Keep keep, Add add)
{
    VmxHandle handle = 0;
    OpenArchive(handle, suffix, openPosition);
    if (ArchiveStatus != VmxStat::Ok) return;
    Record row;
    std::string key = fromKey ? fromKey->toStdString() : std::string(), key2, primary;
    VmxStatus status = VmxStat::Ok;
    // Find loads a row itself and the loop below starts with Next, so a row found here has to be
    // handed on now or it would be lost. The loop runs whatever Find returned.
    if (fromKey) {
        status = VmxGet(handle, keyNumber, VmxOp::Find, key, key2, primary, row);
        if (status == VmxStat::Ok && keep(row)) add(row);
    }
    for (;;) {
        status = VmxGet(handle, keyNumber, VmxOp::Next, key, key2, primary, row);
        if (status != VmxStat::Ok) break;
        // Earlier rows are skipped and do not end the walk, so one that resumes before the wanted
        // date still reaches it. Only eight characters are compared, as a key may carry more after
        // the date.
        if (fromKey && dateKeyOf(row).left(8) < *fromKey) continue;
        if (keep(row)) add(row);
    }
    CloseArchive(handle, FindArchiveSpec(QLatin1String(suffix))->number, closePosition);
}

}  // namespace

// The spacing must follow the columns of ComposeListingLine: "Prot." and "N.fatt." both end in
// column 18, where the number ends, and "Data fatt." starts in column 20.
QString ListingHeading(VatRegisterChoice reg)
{
    switch (reg) {
    case VatRegisterChoice::Purchases:
        return QStringLiteral("Data reg.    Prot. Data fatt.   Descrizione                   Imponibile Cod.iva      Iva  altri importi");
    case VatRegisterChoice::Sales:
        return QStringLiteral("Data reg.  N.fatt. Data fatt.   Descrizione                   Imponibile Cod.iva      Iva  altri importi");
    case VatRegisterChoice::Takings:
        return QStringLiteral("Data reg.                       Descrizione                   Imponibile Cod.iva      Iva  altri importi");
    }
    return QString();
}

QString ListingOpeningHeading()
{
    return QStringLiteral("Data reg.    Prot. Data fatt.   Descrizione                   Imponibile Cod.iva      Iva  Altri importi");
}

QString PurchaseListingLine(const PurchaseVatRecord& row, const QString& name)
{
    ListingColumns c = ListingAmountColumns(row);
    c.date = QString::fromStdString(row.RegistrationDate);
    c.number = ListingNumber(row.Protocol);
    c.invoiceDate = QString::fromStdString(row.InvoiceDate);
    c.description = name;
    return ComposeListingLine(c);
}

QString SalesListingLine(const SalesVatRecord& row, const QString& name)
{
    ListingColumns c = ListingAmountColumns(row);
    c.date = QString::fromStdString(row.RegistrationDate);
    c.number = ListingNumber(row.InvoiceNumber);
    c.invoiceDate = QString::fromStdString(row.InvoiceDate);
    c.description = name;
    return ComposeListingLine(c);
}

QString TakingsListingLine(const TakingsVatRecord& row)
{
    ListingColumns c = ListingAmountColumns(row);
    c.date = ConvertKeyToDate(QString::fromStdString(row.RegistrationDateKey));
    c.description = QString::fromStdString(row.Description);
    return ComposeListingLine(c);
}

std::vector<ListingEntry> ReadRegisterListing(VatRegisterChoice reg, const std::optional<QString>& fromDate)
{
    std::vector<ListingEntry> entries;
    // Converted once here, as the register keys begin with yyyymmdd and the caller gives
    // dd/mm/yyyy.
    const std::optional<QString> fromKey =
        fromDate ? std::optional<QString>(ConvertDateToKey(*fromDate)) : std::nullopt;
    auto entryOf = [](const QString& line, const std::string& id, double taxable, double nonVat) {
        return ListingEntry{line, QString::fromStdString(id), Currency::FromDouble(taxable),
                            Currency::FromDouble(nonVat)};
    };
    switch (reg) {
    case VatRegisterChoice::Purchases:
        WalkListingRegister<PurchaseVatRecord>(
            "ia", 23, 42, 14, fromKey,
            [](const PurchaseVatRecord& r) { return QString::fromStdString(r.DateProtocolKey); },
            [](const PurchaseVatRecord&) { return true; },
            [&](const PurchaseVatRecord& r) {
                const QString name = ListingDescriptionOf(r.SupplierCode, r.Description);
                entries.push_back(entryOf(PurchaseListingLine(r, name), r.RegistrationId, r.Taxable, r.NonVatAmount));
            });
        break;
    case VatRegisterChoice::Sales: {
        // The mark is tested only together with a from date: a row with OriginMark 1 is then left
        // out, but is listed when the whole register is read.
        const bool firstNoteOnly = fromKey.has_value();
        WalkListingRegister<SalesVatRecord>(
            "iv", 25, 44, 13, fromKey,
            [](const SalesVatRecord& r) { return QString::fromStdString(r.DateNumberKey); },
            [firstNoteOnly](const SalesVatRecord& r) { return !firstNoteOnly || r.OriginMark == 0; },
            [&](const SalesVatRecord& r) {
                const QString name = ListingDescriptionOf(r.CustomerCode, r.Description);
                entries.push_back(entryOf(SalesListingLine(r, name), r.RegistrationId, r.Taxable, r.NonVatAmount));
            });
        break;
    }
    case VatRegisterChoice::Takings:
        WalkListingRegister<TakingsVatRecord>(
            "ic", 24, 43, 2, fromKey,
            [](const TakingsVatRecord& r) { return QString::fromStdString(r.RegistrationDateKey); },
            [](const TakingsVatRecord&) { return true; },
            [&](const TakingsVatRecord& r) {
                entries.push_back(entryOf(TakingsListingLine(r), r.RegistrationId, r.Taxable, r.NonVatAmount));
            });
        break;
    }
    return entries;
}

// ---------------------------------------------------------------- selector

namespace {

// A failed open and an id without rows both return `found` false. The flag is taken from the first
// row alone, while the taxable amounts of all rows are summed, so rows of 100.00 and -30.00 give
// 70.00.
template <class Record>
RegistrationFacts ReadRegistrationFactsOf(const char* suffix, int openPosition, int closePosition, const QString& id)
{
    RegistrationFacts facts;
    VmxHandle handle = 0;
    OpenArchive(handle, suffix, openPosition);
    if (ArchiveStatus != VmxStat::Ok) return facts;
    const auto rows = VatRowsOfRegistration<Record>(handle, id.toStdString()).rows;
    if (!rows.empty()) {
        facts.found = true;
        facts.flag = rows.front().record.WithoutAccountFlag;
        for (const auto& row : rows) facts.totalTaxable += Currency::FromDouble(row.record.Taxable);
    }
    CloseArchive(handle, FindArchiveSpec(QLatin1String(suffix))->number, closePosition);
    return facts;
}

}  // namespace

RegistrationFacts ReadRegistrationFacts(VatRegisterChoice reg, const QString& id)
{
    switch (reg) {
    case VatRegisterChoice::Purchases:
        return ReadRegistrationFactsOf<PurchaseVatRecord>("ia", 23, 42, id);
    case VatRegisterChoice::Sales:
        return ReadRegistrationFactsOf<SalesVatRecord>("iv", 25, 44, id);
    // No facts are read for takings; ChooseRevisionWindow settles them before it looks at `found`.
    case VatRegisterChoice::Takings:
        break;
    }
    return {};
}

// The tests stand in order of precedence: the line's own amount outside VAT, then takings, and
// only then the facts, so the first two work with default facts too.
RevisionChoice ChooseRevisionWindow(VatRegisterChoice reg, const Currency& lineNonVat, const RegistrationFacts& facts)
{
    if (lineNonVat != Currency()) return {QStringLiteral("mcyy2"), true};
    if (reg == VatRegisterChoice::Takings) return {QStringLiteral("mcco2"), true};
    if (!facts.found) return {QString(), true};
    const bool purchases = reg == VatRegisterChoice::Purchases;
    const Currency zero;
    // With flag 0 the sign decides: for purchases a total of 70.00 opens MCFA2 and -70.00 opens
    // MCCA2, while 0 opens nothing and still has the list rebuilt.
    if (facts.flag == 0) {
        if (facts.totalTaxable > zero) return {purchases ? QStringLiteral("MCFA2") : QStringLiteral("mcfv2"), true};
        if (facts.totalTaxable < zero) return {purchases ? QStringLiteral("MCCA2") : QStringLiteral("mccv2"), true};
        return {QString(), true};
    }
    // With flag 1 only a positive total has a window; a zero or negative one opens nothing, yet
    // the list is rebuilt.
    if (facts.flag == 1) {
        if (facts.totalTaxable > zero) return {purchases ? QStringLiteral("MCFAW2") : QStringLiteral("mcfv2w"), true};
        return {QString(), true};
    }
    return {QString(), false};
}
