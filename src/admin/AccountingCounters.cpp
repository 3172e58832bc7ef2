#include "admin/AccountingCounters.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/ErrorReport.h"
#include "archive/LockSet.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr int kCountersWritePosition = 811;
constexpr int kCountersArchive = CounterRecord::kArchiveNumber;

}  // namespace

VmxStatus ReadAccountingCounter(const char* name, CounterRecord& counter)
{
    ArchiveRead<CounterRecord> read = CounterByName(HandlePr, QString::fromLatin1(name));
    if (read.found()) counter = std::move(*read.record);
    return read.status;
}

const std::vector<CounterField>& CounterFields()
{
    static const std::vector<CounterField> fields = {
        {"of", "Offerta", "of"},       {"bc", "Bolla carico", "bc"}, {"ord", "Ordine forn.", "or"},
        {"rr", "Corrisp.", "co1"},     {"bv", "DDT", "bv"},          {"co", "Conf.ord.", "co"},
        {"fv", "Fattura", "fv1"},      {"prot", "Prot.", "prot1"},
    };
    return fields;
}

bool CounterFieldValue(const QString& text, std::int32_t& value)
{
    Currency amount;
    if (!ParseItalianAmount(text, amount)) return false;
    const double whole = std::nearbyint(amount.ToDouble());  // ties to even
    if (whole < std::numeric_limits<std::int32_t>::min() || whole > std::numeric_limits<std::int32_t>::max())
        return false;
    value = static_cast<std::int32_t>(whole);
    return true;
}

bool WriteCounters(const std::vector<std::pair<QString, std::int32_t>>& counters)
{
    if (counters.empty()) return true;

    // The locks first, in the one order of the locks.
    LockSet locks;
    auto unlockAll = [&locks] { locks.release(); };
    for (const auto& [name, value] : counters) locks.add(HandlePr, LockRank::Counter, name.toStdString());
    if (const VmxStatus taken = locks.take(); taken != VmxStat::Ok) {
        ArchiveStatus = taken;
        ReportArchiveError(ArchiveOp::Read, kCountersArchive, kCountersReadPosition);
        return false;
    }

    bool ok = true;
    {
        VmxGroup group({HandlePr});
        ArchiveStatus = group.Status();
        ReportArchiveError(ArchiveOp::Write, kCountersArchive, kCountersWritePosition);
        ok = ArchiveStatus == VmxStat::Ok;
        for (const auto& [name, value] : counters) {
            if (!ok) break;
            const std::string key = name.toStdString();
            CounterRecord current;
            const VmxStatus read = ReadAccountingCounter(key.c_str(), current);
            if (read != VmxStat::Ok && read != VmxStat::NotFound) {
                ArchiveStatus = read;
                ReportArchiveError(ArchiveOp::Read, kCountersArchive, kCountersReadPosition);
                ok = false;
                break;
            }
            // A counter the year lacks is written with an empty text.
            WriteBufferPr.Value = value;
            WriteBufferPr.Text = read == VmxStat::Ok ? current.Text : std::string();
            ArchiveStatus = VmxPut(HandlePr, key, WriteBufferPr, VmxMode::Store);
            ReportArchiveError(ArchiveOp::Write, kCountersArchive, kCountersWritePosition);
            ok = ArchiveStatus == VmxStat::Ok;
        }
        if (ok) {
            ArchiveStatus = group.Commit();
            ReportArchiveError(ArchiveOp::Write, kCountersArchive, kCountersWritePosition);
            ok = ArchiveStatus == VmxStat::Ok;
        }
    }
    unlockAll();
    return ok;
}
