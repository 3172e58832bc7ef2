#include "vat/RegisterPrintArchive.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/RunState.h"

namespace {

template <class R>
std::vector<R> RegisterReadAll(VmxHandle handle, int keyNumber)
{
    std::vector<R> rows;
    if (!handle)
        return rows;
    VmxBOF(handle, keyNumber);
    std::string key, key2, primary;
    R row;
    ArchiveStatus = 0;
    while (ArchiveStatus == 0) {
        ArchiveStatus = VmxGet(handle, keyNumber, VmxOp::Next, key, key2, primary, row);
        if (ArchiveStatus == 0)
            rows.push_back(row);
    }
    ArchiveStatus = 0;
    return rows;
}

}  // namespace

RegisterVatSlots LoadRegisterVatSlots(const std::function<int(int slot)>& positionOf)
{
    RegisterVatSlots vatSlots;
    for (int n = 0; n < 25; ++n) {
        std::string key = RegisterSlotKey(n).toStdString(), key2, primary;
        VatCodeRecord record;
        ArchiveStatus = HandleCiva ? VmxGet(HandleCiva, 0, VmxOp::Find, key, key2, primary, record)
                                   : VmxStatus(VmxStat::BadHandle);
        ReportArchiveError(ArchiveOp::Read, VatCodeRecord::kArchiveNumber, positionOf(n));
        if (ArchiveStatus != 0 || record.Code.empty())
            continue;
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
    if (!HandlePc)
        return QString();
    std::string key = code, key2, primary;
    AccountRecord record;
    if (VmxGet(HandlePc, 0, VmxOp::Find, key, key2, primary, record) != VmxStat::Ok)
        return QString();
    return QString::fromStdString(record.AccountName);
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
    RegisterCompanyLines c;
    c.name = QString::fromStdString(ReadBufferDataz.Name);
    c.address = QString::fromStdString(ReadBufferDataz.Address);
    c.city = QString::fromStdString(ReadBufferDataz.City);
    c.vatNumber = QString::fromStdString(ReadBufferDataz.VatNumber);
    return c;
}

std::optional<RegisterFinalMark> ReadRegisterMark(const QString& counter, int position)
{
    std::string key = counter.toStdString(), key2, primary;
    CounterRecord record;
    ArchiveStatus = HandlePr ? VmxGet(HandlePr, 0, VmxOp::Find, key, key2, primary, record)
                             : VmxStatus(VmxStat::BadHandle);
    ReportArchiveError(ArchiveOp::Read, CounterRecord::kArchiveNumber, position);
    if (ArchiveStatus != 0)
        return std::nullopt;
    return RegisterFinalMark{record.Value, QString::fromStdString(record.Text)};
}

bool WriteRegisterMark(const QString& counter, const RegisterFinalMark& mark, int position)
{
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
