/*
 * Proposes document numbers and tests them against the documents and, for the families that use
 * it, the sales VAT register. The counter gives only a starting point: the search then goes up one
 * number at a time, looking for the five-digit key in each slot of the family. The functions
 * ending in On work on handles the caller keeps open, while ProposeDocumentNumber and
 * DocumentNumberTaken open the archives for one call and close them on return.
 */
#include "documents/DocumentNumbering.h"

#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/ErrorReport.h"
#include "archive/VatRegisters.h"
#include "common/RunState.h"
#include "documents/DocumentKinds.h"

namespace {

// R only supplies the buffer for the read; the record found is dropped, since the status alone
// answers the question.
template <class R>
bool NumberingKeyHolds(VmxHandle handle, int keyNumber, const std::string& numberKey)
{
    if (handle == 0)
        return false;
    std::string key = numberKey, key2, primaryKey;
    R record;
    return VmxGet(handle, keyNumber, VmxOp::Find, key, key2, primaryKey, record) == VmxStat::Ok;
}

// An archive of the company and year opened for reading; 0 when it cannot be
// opened (a missing register holds no number).
struct NumberingArchive {
    VmxHandle handle = 0;
    explicit NumberingArchive(const char* suffix)
    {
        if (VmxOpen(EngineName(ArchiveFileName(QString::fromLatin1(suffix))), 0, 3, handle, ArchivePassword)
            != VmxStat::Ok)
            handle = 0;
    }
    ~NumberingArchive()
    {
        if (handle != 0)
            VmxClose(handle);
    }
    // A copy would close the same handle a second time, because the destructor closes whatever
    // handle it holds.
    NumberingArchive(const NumberingArchive&) = delete;
    NumberingArchive& operator=(const NumberingArchive&) = delete;
};

}  // namespace

std::string DocumentNumberKey(std::int32_t number)
{
    return FiveDigitKey(number).toStdString();
}

std::optional<std::int32_t> ProposeDocumentNumber(int slot, int readPosition)
{
    std::string key = CounterOfSlot(slot), key2, primaryKey;
    ArchiveStatus = HandlePr ? VmxGet(HandlePr, 0, VmxOp::Find, key, key2, primaryKey, ReadBufferPr)
                             : VmxStat::BadHandle;
    ReportArchiveError(ArchiveOp::Read, CounterRecord::kArchiveNumber, readPosition);
    if (ArchiveStatus != VmxStat::Ok)
        return std::nullopt;
    const std::int32_t next = ReadBufferPr.Value + 1;
    // The counter does not see every number of the family: the sales entry
    // numbers its invoices in the register without it, a number may have
    // been typed over the counter. The proposal is the first free one.
    NumberingArchive xx("xx");
    // The register is opened just for the families that use it, and the optional keeps its handle
    // open through both the test and the search below.
    std::optional<NumberingArchive> iv;
    if (FamilyUsesSalesVatRegister(slot))
        iv.emplace("iv");
    const VmxHandle ivHandle = iv ? iv->handle : 0;
    // With the counter at 41 the candidate is 42; if 42 and 43 are taken, the search gives 44. A
    // counter of 99999 gives 100000, which is returned without a search because it is outside the
    // range.
    if (next < 1 || next > kMaxDocumentNumber || !DocumentNumberTakenOn(xx.handle, ivHandle, slot, next))
        return next;
    return NextFreeDocumentNumberOn(xx.handle, ivHandle, slot, next).value_or(next);
}

bool DocumentNumberTakenOn(VmxHandle xx, VmxHandle iv, int slot, std::int32_t number)
{
    if (number <= 0 || number > kMaxDocumentNumber)
        return true;
    const std::string key = DocumentNumberKey(number);
    for (int familySlot : FamilySlots(slot))
        if (NumberingKeyHolds<DocumentRecord>(xx, familySlot, key))
            return true;
    return FamilyUsesSalesVatRegister(slot) && SalesVatNumberTaken(iv, key).taken;
}

bool DocumentNumberTaken(int slot, std::int32_t number)
{
    NumberingArchive xx("xx");
    if (!FamilyUsesSalesVatRegister(slot))
        return DocumentNumberTakenOn(xx.handle, 0, slot, number);
    NumberingArchive iv("iv");
    return DocumentNumberTakenOn(xx.handle, iv.handle, slot, number);
}

std::optional<std::int32_t> NextFreeDocumentNumberOn(VmxHandle xx, VmxHandle iv, int slot, std::int32_t number)
{
    // The search starts after the number given, and a zero or negative start is raised so that 1
    // is the first number tried.
    for (std::int32_t n = std::max(number, 0) + 1; n <= kMaxDocumentNumber; ++n)
        if (!DocumentNumberTakenOn(xx, iv, slot, n))
            return n;
    return std::nullopt;
}

DocumentNumberCheck CheckTypedDocumentNumber(int slot, const QString& typed)
{
    const QString text = typed.trimmed();
    bool ok = !text.isEmpty();
    for (QChar c : text)
        ok = ok && c.isDigit();
    if (!ok)
        return DocumentNumberCheck::Taken;
    // Leading zeros go first, so that the length test below judges the value: "0000042" becomes
    // "42". The last digit stays, so "000" becomes "0", which DocumentNumberTaken then answers as
    // taken.
    QString digits = text;
    while (digits.size() > 1 && digits.front() == QLatin1Char('0'))
        digits.remove(0, 1);
    // More than six digits are not converted, since a long text could overflow; 100000 stands in
    // for them and gives TooLarge.
    const qint64 value = digits.size() > 6 ? kMaxDocumentNumber + 1LL : digits.toLongLong();
    if (value > kMaxDocumentNumber)
        return DocumentNumberCheck::TooLarge;
    if (DocumentNumberTaken(slot, static_cast<std::int32_t>(value)))
        return DocumentNumberCheck::Taken;
    return DocumentNumberCheck::Free;
}

QString RefusedDocumentNumberMessage(int slot, const QString& typed)
{
    // The text is converted before it is shown, so "00042" appears in the message as 42.
    bool ok = false;
    const qlonglong number = typed.trimmed().toLongLong(&ok);
    if (!ok || number <= 0)
        return QStringLiteral("Non è stato inserito il numero del documento");
    if (FamilyUsesSalesVatRegister(slot))
        return QStringLiteral("Il numero %1 è già stato usato per un altro documento o per una fattura del registro "
                              "iva vendite: indicare un altro numero.")
            .arg(number);
    return QStringLiteral("Il numero %1 è già stato usato per un altro documento della stessa numerazione: "
                          "indicare un altro numero.")
        .arg(number);
}

QString DefaultDocumentDate(const QString& typed, const QString& dateMask, const QString& today)
{
    if (typed.isEmpty() || typed == QStringLiteral("__/__/____") || typed == dateMask)
        return today;
    return typed;
}
