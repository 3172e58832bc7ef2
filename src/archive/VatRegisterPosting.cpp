#include "archive/VatRegisterPosting.h"

#include "archive/Counters.h"
#include "common/RunState.h"
#include "isam/vmx_record.h"

namespace {

const QString kVatCounter = QStringLiteral("iv");

template <class R>
bool PostRow(VmxHandle handle, const R& row, const VatPostingPositions& at, std::optional<std::int32_t> first)
{
    return InsertUnderCounter(handle, row, kVatCounter, at.counterRead, at.counterWrite, R::kArchiveNumber,
                              at.insert, first);
}

template <class R>
bool PostRegistrationRow(VmxHandle handle, R& row, const VatPostingPositions& at, std::string& key)
{
    R candidate = row;
    std::string candidateKey;
    const bool ok = InsertUnderNextNumber(kVatCounter, at.counterRead, at.counterWrite, R::kArchiveNumber,
                                          at.insert, [&](std::int32_t number) {
                                              candidate.RegistrationId = EightDigitKey(number).toStdString();
                                              candidateKey = NumberTextKey(number).toStdString();
                                              return VmxPut(handle, candidateKey, candidate, VmxMode::Insert);
                                          });
    if (ok) {
        row = candidate;
        key = candidateKey;
    }
    return ok;
}

}  // namespace

std::optional<QString> TakeVatRegistrationId(const VatPostingPositions& at)
{
    std::int32_t value = 0;
    if (!AdvanceCounter(kVatCounter, at.counterRead, at.counterWrite, false, value)) return std::nullopt;
    return EightDigitKey(value);
}

bool PostVatRow(VmxHandle iv, const SalesVatRecord& row, const VatPostingPositions& at,
                std::optional<std::int32_t> first)
{
    return PostRow(iv, row, at, first);
}

bool PostVatRow(VmxHandle ia, const PurchaseVatRecord& row, const VatPostingPositions& at,
                std::optional<std::int32_t> first)
{
    return PostRow(ia, row, at, first);
}

bool PostVatRow(VmxHandle ic, const TakingsVatRecord& row, const VatPostingPositions& at,
                std::optional<std::int32_t> first)
{
    return PostRow(ic, row, at, first);
}

bool PostVatRegistrationRow(VmxHandle iv, SalesVatRecord& row, const VatPostingPositions& at, std::string& key)
{
    return PostRegistrationRow(iv, row, at, key);
}

bool PostVatRegistrationRow(VmxHandle ia, PurchaseVatRecord& row, const VatPostingPositions& at, std::string& key)
{
    return PostRegistrationRow(ia, row, at, key);
}

bool PostVatRegistrationRow(VmxHandle ic, TakingsVatRecord& row, const VatPostingPositions& at, std::string& key)
{
    return PostRegistrationRow(ic, row, at, key);
}
