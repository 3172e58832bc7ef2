#include "archive/VatCodeLookup.h"

#include <string>

std::optional<VatCodeRecord> MatchVatCode(VmxHandle civa, const QString& typed)
{
    if (typed.isEmpty() || !civa) return std::nullopt;
    VatCodeRecord record;
    std::string key = typed.toStdString(), key2, primary;
    if (VmxGet(civa, 1, VmxOp::Find, key, key2, primary, record) == VmxStat::Ok) return record;
    // The table holds 25 codes at most: a walk over its code index finds
    // the one that differs only in case.
    if (VmxBOF(civa, 1) != VmxStat::Ok) return std::nullopt;
    key.clear();
    while (VmxGet(civa, 1, VmxOp::Next, key, key2, primary, record) == VmxStat::Ok) {
        if (!record.Code.empty() &&
            QString::fromStdString(record.Code).compare(typed, Qt::CaseInsensitive) == 0)
            return record;
    }
    return std::nullopt;
}
