/*
 * Turns the rows of the VAT registers into the list rows of issued and received invoices and
 * credit notes. The register rows are first reduced to one common shape, then summed into
 * registrations, and each total's sign decides whether it becomes an invoice or a credit note. The
 * account lookup then supplies name and VAT number, and registrations without a usable account are
 * left out. The register entry points only read the rows and build the lookup; the loading itself
 * works on plain vectors. Amounts stay in whole cents until the row text is made, so euros are cut
 * once per registration.
 */
#include "vatlists/CommunicationLoads.h"

#include "archive/VatRegisters.h"

#include <cmath>
#include <map>
#include <string>

namespace communication_loads {
namespace {

// One registration as the walk gathers it: sums in cents, and the fields of
// its last row in register order.
struct Gathered {
    std::int64_t taxable = 0;
    std::int64_t vat = 0;
    std::string number;
    std::string date;
    std::string account;
    std::string vatCode;
    std::string supplierNumber;  // purchases: the supplier's document number
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Compares without regard to case. Empty choices are skipped, since otherwise a row without a VAT
// code would match every unused one.
bool IsExcluded(const CommunicationVatCodes& codes, const std::string& vatCode)
{
    const QString code = Q(vatCode).toUpper();
    for (const QString& excluded : codes.excluded)
        if (!excluded.isEmpty() && excluded.toUpper() == code) return true;
    return false;
}

bool IsOneOf(const std::string& vatCode, const QString& a, const QString& b)
{
    const QString code = Q(vatCode);
    return (!a.isEmpty() && code == a) || (!b.isEmpty() && code == b);
}

bool OfYear(const std::string& date, const QString& year)
{
    // The year is the last four characters, "2012" in "15/03/2012". An empty year accepts no row;
    // without that test it would match rows with an empty date.
    return !year.isEmpty() && Q(date).right(4) == year;
}

// +1 invoice, -1 credit note, 0 neither: by the taxable total, by the VAT
// total when there is no taxable amount.
int Side(const Gathered& g)
{
    // With taxable 0 and VAT -2200 the result is -1. With taxable 10000 and VAT -2200 it is +1, as
    // the VAT is not looked at.
    const std::int64_t lead = g.taxable != 0 ? g.taxable : g.vat;
    return lead > 0 ? 1 : (lead < 0 ? -1 : 0);
}

// Gathers the rows of the year into registrations, in order of their first
// row. `id`, `number`... pick the fields of a register row.
template <class R, class Pick>
std::vector<Gathered> Gather(const std::vector<R>& rows, const CommunicationLoadSettings& settings, Pick pick)
{
    std::vector<Gathered> out;
    // Maps a key to a position in the result rather than to an element, because positions stay
    // valid when the vector grows.
    std::map<std::string, std::size_t> index;
    for (const R& row : rows) {
        const auto f = pick(row);
        if (f.number.empty()) continue;  // an amount outside VAT
        if (!OfYear(f.date, settings.year)) continue;
        // Exclusion works row by row: a registration with 100.00 under an allowed code and 50.00
        // under an excluded one goes on with 10000 cents.
        if (IsExcluded(settings.codes, f.vatCode)) continue;
        // The prefixes keep the two kinds of key apart, so a row with id "12" never joins a row
        // that has no id but number "12".
        const std::string key = f.id.empty() ? "n" + f.number : "r" + f.id;
        // The size is taken before the new element is appended, so it is exactly the position that
        // element gets.
        auto [it, added] = index.try_emplace(key, out.size());
        if (added) out.emplace_back();
        Gathered& g = out[it->second];
        // Amounts add up while the fields below are overwritten, so the last accepted row decides
        // date, account and VAT code, and with the code the marks set on the loaded row.
        g.taxable += CommunicationCents(f.taxable);
        g.vat += CommunicationCents(f.vat);
        g.number = f.number;
        g.date = f.date;
        g.account = f.account;
        g.vatCode = f.vatCode;
        g.supplierNumber = f.supplierNumber;
    }
    return out;
}

// The common shape of a sales or purchase row, which lets one gathering routine serve both
// registers.
struct Picked {
    std::string id, number, date, account, vatCode, supplierNumber;
    double taxable = 0, vat = 0;
};

bool Blank(const std::string& s) { return Q(s).trimmed().isEmpty(); }

// A row loaded from a register: the account, its name and VAT number, the
// registration date, and the amounts in whole euros (negative for a credit
// note).
template <class Row>
Row LoadedRow(const std::string& accountKey, const AccountRecord& a, const Gathered& g, bool creditNote)
{
    // Works for any row type that has these six fields; the caller fills in the ones that differ
    // between lists.
    Row row;
    row.accountCode = Q(accountKey);
    row.name = ElencoCellName(Q(a.AccountName));
    row.vatNumber = Q(a.VatNumber);
    row.registrationDate = Q(g.date);
    row.taxable = creditNote ? CommunicationNegativeEuros(g.taxable) : CommunicationEuros(g.taxable);
    row.vat = creditNote ? CommunicationNegativeEuros(g.vat) : CommunicationEuros(g.vat);
    return row;
}

}  // namespace
}  // namespace communication_loads

using namespace communication_loads;

std::int64_t CommunicationCents(double amount)
{
    // Rounding an infinite or NaN value has no defined result, so such an amount counts as zero.
    // Rounding is needed because 19.99 * 100 falls just under 1999 in binary and a plain cast
    // would give 1998.
    if (!std::isfinite(amount)) return 0;
    return static_cast<std::int64_t>(std::llround(amount * 100.0));
}

QString CommunicationEuros(std::int64_t cents)
{
    return QString::number(cents / 100);  // C++ division truncates towards 0
}

QString CommunicationNegativeEuros(std::int64_t cents)
{
    // The sign of the input is ignored: both 250 and -250 give "-2". Below one euro the result is
    // "0", never "-0".
    const std::int64_t euros = (cents < 0 ? -cents : cents) / 100;
    return euros == 0 ? QStringLiteral("0") : QStringLiteral("-") + QString::number(euros);
}

QString CommunicationNumberText(const std::string& stored)
{
    // Keeps the leading digits only and strips their zeros: "00123/A" gives "123" and "A12" gives
    // "0". The second loop stops before the last digit, so "000" gives "0" and not an empty text.
    const QString s = Q(stored).trimmed();
    qsizetype digits = 0;
    while (digits < s.size() && s.at(digits).isDigit()) ++digits;
    if (digits == 0) return QStringLiteral("0");
    const QString n = s.left(digits);
    qsizetype first = 0;
    while (first < n.size() - 1 && n.at(first) == QLatin1Char('0')) ++first;
    return n.mid(first);
}

bool ExcludedCodesConflict(const CommunicationVatCodes& codes)
{
    for (const QString& excluded : codes.excluded) {
        // Two unused choices are both empty and would otherwise count as a conflict.
        if (excluded.isEmpty()) continue;
        for (const QString* marking : {&codes.notShown1, &codes.notShown2, &codes.reverseCharge1, &codes.reverseCharge2})
            if (excluded == *marking) return true;
    }
    return false;
}

IssuedCommunicationLoad LoadIssuedDocuments(const std::vector<SalesVatRecord>& rows,
                                            const CommunicationLoadSettings& settings,
                                            const CommunicationAccountLookup& account)
{
    IssuedCommunicationLoad out;
    const auto groups = Gather(rows, settings, [](const SalesVatRecord& r) {
        Picked p;
        p.id = r.RegistrationId;
        p.number = r.InvoiceNumber;
        p.date = r.RegistrationDate;
        p.account = r.CustomerCode;
        p.vatCode = r.VatCode;
        p.taxable = r.Taxable;
        p.vat = r.VatAmount;
        return p;
    });
    for (const Gathered& g : groups) {
        const int side = Side(g);
        // Registrations whose amounts cancel out belong to neither list.
        if (side == 0) continue;
        const ArchiveRead<AccountRecord> found = account(Q(g.account));
        if (!found.found()) continue;
        const AccountRecord& a = *found.record;
        if (Blank(a.VatNumber) && Blank(a.TaxCode)) continue;
        // The tax code stands in only when the VAT number is blank, so a row does not carry both.
        const QString taxCode = Blank(a.VatNumber) ? Q(a.TaxCode) : QString();
        if (side > 0) {
            auto row = LoadedRow<CommunicationFeRow>(found.key, a, g, false);
            row.taxCode = taxCode;
            row.number = CommunicationNumberText(g.number);
            if (IsOneOf(g.vatCode, settings.codes.notShown1, settings.codes.notShown2)) {
                row.vatNotShown = QStringLiteral("X");
                // Tests cents, not the text shown: a VAT of 0.50 appears as "0" in the list and
                // still raises the warning flag.
                if (g.vat != 0) out.vatNotShownWithVat = true;
            }
            // The blank test keeps a customer known only by tax code from matching a company VAT
            // number that is empty too.
            if (!Blank(a.VatNumber) && row.vatNumber == settings.companyVatNumber) row.selfInvoice = QStringLiteral("X");
            out.invoices.push_back(std::move(row));
        } else {
            auto row = LoadedRow<CommunicationNeRow>(found.key, a, g, true);
            row.taxCode = taxCode;
            row.number = CommunicationNumberText(g.number);
            out.creditNotes.push_back(std::move(row));
        }
    }
    return out;
}

ReceivedCommunicationLoad LoadReceivedDocuments(const std::vector<PurchaseVatRecord>& rows,
                                                const CommunicationLoadSettings& settings,
                                                const CommunicationAccountLookup& account)
{
    ReceivedCommunicationLoad out;
    const auto groups = Gather(rows, settings, [](const PurchaseVatRecord& r) {
        Picked p;
        p.id = r.RegistrationId;
        // The protocol plays the part of the number here, so purchase rows without one are skipped
        // and rows without an id are grouped by it. The supplier's own number travels separately.
        p.number = r.Protocol;
        p.date = r.RegistrationDate;
        p.account = r.SupplierCode;
        p.vatCode = r.VatCode;
        p.taxable = r.Taxable;
        p.vat = r.VatAmount;
        p.supplierNumber = r.InvoiceNumber;
        return p;
    });
    for (const Gathered& g : groups) {
        const int side = Side(g);
        if (side == 0) continue;
        const ArchiveRead<AccountRecord> found = account(Q(g.account));
        if (!found.found()) continue;
        const AccountRecord& a = *found.record;
        // Stricter than for sales: the received lists have no tax code column, so a VAT number is
        // required. This also spares the self-invoice test below its own blank check.
        if (Blank(a.VatNumber)) continue;
        if (side > 0) {
            auto row = LoadedRow<CommunicationFrRow>(found.key, a, g, false);
            if (IsOneOf(g.vatCode, settings.codes.notShown1, settings.codes.notShown2)) {
                row.vatNotShown = QStringLiteral("X");
                if (g.vat != 0) out.vatNotShownWithVat = true;
            }
            if (IsOneOf(g.vatCode, settings.codes.reverseCharge1, settings.codes.reverseCharge2))
                row.reverseCharge = QStringLiteral("X");
            if (row.vatNumber == settings.companyVatNumber) {
                row.selfInvoice = QStringLiteral("X");
                // Reverse charge must be settled before this point, as the flag reports a row
                // carrying both marks.
                if (!row.reverseCharge.isEmpty()) out.reverseChargeSelfInvoice = true;
            }
            row.protocol = CommunicationNumberText(g.number);
            // Copied as stored, letters and leading zeros included, unlike the protocol.
            row.invoiceNumber = Q(g.supplierNumber);
            out.invoices.push_back(std::move(row));
        } else {
            auto row = LoadedRow<CommunicationNrRow>(found.key, a, g, true);
            row.protocol = CommunicationNumberText(g.number);
            row.invoiceNumber = Q(g.supplierNumber);
            out.creditNotes.push_back(std::move(row));
        }
    }
    return out;
}

namespace communication_loads {
namespace {

CommunicationAccountLookup ChartLookup(VmxHandle pc)
{
    // Holds only the handle, so the chart must stay open for as long as the lookup is used.
    return [pc](const QString& code) { return AccountByCode(pc, code); };
}

template <class R>
std::vector<R> Records(const VatRegisterRows<R>& read)
{
    std::vector<R> rows;
    rows.reserve(read.rows.size());
    for (const auto& r : read.rows) rows.push_back(r.record);
    return rows;
}

}  // namespace
}  // namespace communication_loads

IssuedCommunicationLoad LoadIssuedFromRegister(VmxHandle iv, VmxHandle pc, const CommunicationLoadSettings& settings,
                                               VmxStatus* status)
{
    // Number order matters: it sets the order of the list and which row of a registration comes
    // last.
    const VatRegisterRows<SalesVatRecord> read = VatRowsInNumberOrder<SalesVatRecord>(iv);
    // Whatever rows were read are loaded regardless of the status, so a caller that must know
    // whether the reading succeeded has to pass a pointer and check it.
    if (status) *status = read.status;
    return LoadIssuedDocuments(Records(read), settings, ChartLookup(pc));
}

ReceivedCommunicationLoad LoadReceivedFromRegister(VmxHandle ia, VmxHandle pc,
                                                   const CommunicationLoadSettings& settings, VmxStatus* status)
{
    const VatRegisterRows<PurchaseVatRecord> read = VatRowsInNumberOrder<PurchaseVatRecord>(ia);
    if (status) *status = read.status;
    return LoadReceivedDocuments(Records(read), settings, ChartLookup(pc));
}
