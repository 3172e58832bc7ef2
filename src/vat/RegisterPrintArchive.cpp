/*
 * Moves data between the archives and the plain structures the VAT register prints work on. Most
 * functions follow one pattern: they fetch through a global archive handle, leave the outcome in
 * the global ArchiveStatus, pass it to ReportArchiveError with the caller's position, and turn a
 * failure into an empty value. The yearly rows come through one shared template that walks a date
 * key. The month's stored bytes are taken instead by a scan on a handle opened for that purpose.
 * The VAT table, the chart of accounts and the counters are used through handles that must already
 * be open.
 */
#include "vat/RegisterPrintArchive.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/RunState.h"
#include "common/StayAlive.h"

#include <string_view>

namespace {

template <class R>
std::vector<R> RegisterReadAll(VmxHandle handle, int keyNumber)
{
    // A zero handle gives no rows and leaves ArchiveStatus as it was.
    std::vector<R> rows;
    if (!handle)
        return rows;
    // Positions before the first row of the key, so that the first Next delivers that row.
    VmxBOF(handle, keyNumber);
    std::string key, key2, primary;
    R row;
    ArchiveStatus = 0;
    // End of archive and read error both stop the loop, and the rows gathered until then are
    // returned. The caller cannot tell the two apart, because the status is cleared afterwards.
    while (ArchiveStatus == 0) {
        ArchiveStatus = VmxGet(handle, keyNumber, VmxOp::Next, key, key2, primary, row);
        if (ArchiveStatus == 0)
            rows.push_back(row);
        StayAlive();   // a busy shop's year: tens of thousands of rows
    }
    ArchiveStatus = 0;
    return rows;
}

}  // namespace

RegisterVatSlots LoadRegisterVatSlots(const std::function<int(int slot)>& positionOf)
{
    RegisterVatSlots vatSlots;
    for (int n = 0; n < 25; ++n) {
        const ArchiveRead<VatCodeRecord> read = VatCodeBySlot(HandleCiva, n);
        // Set before the report, which receives no status of its own. The position is asked for at
        // every slot, successful reads included, so positionOf must be callable.
        ArchiveStatus = read.status;
        ReportArchiveError(ArchiveOp::Read, VatCodeRecord::kArchiveNumber, positionOf(n));
        if (!read.found() || read.record->Code.empty())
            continue;
        const VatCodeRecord& record = *read.record;
        // The index in the array is the slot number, so a skipped slot leaves a blank entry and
        // does not shift the later ones.
        RegisterVatSlot& slot = vatSlots[size_t(n)];
        slot.code = QString::fromStdString(record.Code);
        slot.rate = record.Rate;
        slot.nonDeductible = record.NonDeductible;
        slot.description = QString::fromStdString(record.Description);
    }
    ArchiveStatus = 0;
    return vatSlots;
}

std::optional<QString> RegisterVatDescription(const std::string& code, int position)
{
    std::string key = code, key2, primary;
    VatCodeRecord record;
    // A table that is not open is given the bad-handle status, so it is reported like any other
    // failed read.
    ArchiveStatus = HandleCiva ? VmxGet(HandleCiva, 1, VmxOp::Find, key, key2, primary, record)
                               : VmxStatus(VmxStat::BadHandle);
    ReportArchiveError(ArchiveOp::Read, VatCodeRecord::kArchiveNumber, position);
    const bool found = ArchiveStatus == 0;
    ArchiveStatus = 0;
    if (!found)
        return std::nullopt;
    return QString::fromStdString(record.Description);
}

QString RegisterAccountName(const std::string& code)
{
    const ArchiveRead<AccountRecord> read = AccountByCode(HandlePc, QString::fromStdString(code));
    return read.found() ? QString::fromStdString(read.record->AccountName) : QString();
}

std::vector<PurchaseVatRecord> ReadPurchaseRegisterRows()
{
    OpenIa();
    std::vector<PurchaseVatRecord> rows = RegisterReadAll<PurchaseVatRecord>(HandleIa, 14);
    CloseIa();
    return rows;
}

std::vector<SalesVatRecord> ReadSalesRegisterRows()
{
    OpenIv();
    std::vector<SalesVatRecord> rows = RegisterReadAll<SalesVatRecord>(HandleIv, 13);
    CloseIv();
    return rows;
}

std::vector<TakingsVatRecord> ReadTakingsRegisterRows()
{
    OpenIc();
    std::vector<TakingsVatRecord> rows = RegisterReadAll<TakingsVatRecord>(HandleIc, 2);
    CloseIc();
    return rows;
}

RegisterCompanyLines CurrentRegisterCompany()
{
    // Copied from the shared read buffer, so the current company's record must have been read into
    // it beforehand.
    RegisterCompanyLines c;
    c.name = QString::fromStdString(ReadBufferDataz.Name);
    c.address = QString::fromStdString(ReadBufferDataz.Address);
    c.city = QString::fromStdString(ReadBufferDataz.City);
    c.vatNumber = QString::fromStdString(ReadBufferDataz.VatNumber);
    return c;
}

namespace {

// The rows of a register of rows R stored for the month, each as its length
// and its bytes, in the order they are stored; nothing when the register
// cannot be read whole, or its layout is not R's.
template <class R>
std::optional<std::string> RegisterMonthRowsOf(const QString& monthKey)
{
    VmxHandle h = 0;
    if (VmxOpen(EngineName(ArchiveFileName(QLatin1String(R::kSuffix))), 0, 3, h, ArchivePassword) != VmxStat::Ok)
        return std::nullopt;
    const std::vector<VmxField>* layout = VmxLayoutOf(h);
    // The rows are about to be searched by a member of R, so a layout that does not hold R is
    // refused before any row is looked at.
    if (!layout || !VmxLayoutHolds<R>(*layout)) {
        VmxClose(h);
        return std::nullopt;
    }
    // Only the month is read, where it lies in the stored bytes; named by
    // the row's member, its number found once.
    const int monthField = VmxFieldNumber(&R::Month);
    VmxStoredFields fields(*layout);
    const std::string month = monthKey.toStdString();
    std::string rows;
    bool damaged = false;
    const VmxStatus status = VmxScan(h, [&](std::string_view encoded) {
        // Returning false ends the scan at the first row whose month cannot be located.
        if (!fields.Locate(encoded, monthField)) {
            damaged = true;
            return false;
        }
        if (fields.Text(monthField) != month) return true;
        // The length marks where each row ends: rows "ab" and "c" give "2:ab1:c", while "a" and
        // "bc" give "1:a2:bc". Without it both would read "abc".
        rows += std::to_string(encoded.size());
        rows += ':';
        rows += encoded;
        return true;
    });
    VmxClose(h);
    // A partial text must not pass for the whole month. A month without rows gives an empty
    // string, which is different from nothing.
    if (damaged || status != VmxStat::Ok) return std::nullopt;
    return rows;
}

}  // namespace

std::optional<std::string> RegisterMonthRows(const char* suffix, const QString& monthKey)
{
    // A string_view cannot be built from a null pointer, so null becomes an empty name.
    const std::string_view name = suffix ? suffix : "";
    if (name == PurchaseVatRecord::kSuffix) return RegisterMonthRowsOf<PurchaseVatRecord>(monthKey);
    if (name == SalesVatRecord::kSuffix) return RegisterMonthRowsOf<SalesVatRecord>(monthKey);
    if (name == TakingsVatRecord::kSuffix) return RegisterMonthRowsOf<TakingsVatRecord>(monthKey);
    return std::nullopt;
}

std::optional<RegisterFinalMark> ReadRegisterMark(const QString& counter, int position)
{
    const ArchiveRead<CounterRecord> read = CounterByName(HandlePr, counter);
    ArchiveStatus = read.status;
    ReportArchiveError(ArchiveOp::Read, CounterRecord::kArchiveNumber, position);
    if (!read.found())
        return std::nullopt;
    return RegisterFinalMark{read.record->Value, QString::fromStdString(read.record->Text)};
}

bool WriteRegisterMark(const QString& counter, const RegisterFinalMark& mark, int position)
{
    // The write buffer is shared, so it is cleared first and no field of an earlier record is
    // stored along. Value and Text hold the same pair that ReadRegisterMark takes back.
    WriteBufferPr = CounterRecord{};
    WriteBufferPr.Value = mark.progressive;
    WriteBufferPr.Text = mark.monthKey.toStdString();
    ArchiveStatus = HandlePr ? VmxPut(HandlePr, counter.toStdString(), WriteBufferPr, VmxMode::Store)
                             : VmxStatus(VmxStat::BadHandle);
    ReportArchiveError(ArchiveOp::Write, CounterRecord::kArchiveNumber, position);
    if (ArchiveStatus != 0)
        return false;
    VmxFlush(HandlePr);
    return true;
}
