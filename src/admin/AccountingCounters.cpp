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
#include <map>
#include <QScopeGuard>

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

namespace {

QString CounterCaption(const QString& name)
{
    for (const CounterField& f : CounterFields())
        if (name == QLatin1String(f.counter)) return QString::fromUtf8(f.caption);
    return name;
}

// One attempt under the counters' locks, in one group: the counters written,
// or the clash with what another workstation stored since the window showed
// them (`seen`: the values stored now an earlier question named, which the
// operator chose to go over). Nothing is shown: a failure goes to `notice`.
CountersWrite CountersAttempt(const std::vector<CounterChange>& counters,
                              std::map<QString, std::optional<std::int32_t>>& seen, ChangedElsewhere& clash,
                              LoadedRecordNotice& notice)
{
    // The locks first, together in the one order of the locks.
    LockSet locks;
    for (const CounterChange& c : counters) locks.add(HandlePr, LockRank::Counter, c.name.toStdString());
    if ((ArchiveStatus = locks.take()) != VmxStat::Ok) {
        notice.noteFailure(ArchiveOp::Read, kCountersArchive, kCountersReadPosition);
        return CountersWrite::Failed;
    }
    VmxGroup group({HandlePr});
    ArchiveStatus = group.Status();
    if (ArchiveStatus != VmxStat::Ok) {
        notice.noteFailure(ArchiveOp::Write, kCountersArchive, kCountersWritePosition);
        return CountersWrite::Failed;
    }
    std::vector<std::pair<CounterRecord, bool>> now;  // the counter stored now, and whether there is one
    std::map<QString, std::optional<std::int32_t>> found;
    clash.fields.clear();
    for (const CounterChange& c : counters) {
        CounterRecord current;
        const VmxStatus read = ReadAccountingCounter(c.name.toStdString().c_str(), current);
        if (read != VmxStat::Ok && read != VmxStat::NotFound) {
            ArchiveStatus = read;
            notice.noteFailure(ArchiveOp::Read, kCountersArchive, kCountersReadPosition);
            group.Rollback();
            return CountersWrite::Failed;
        }
        const std::optional<std::int32_t> stored =
            read == VmxStat::Ok ? std::optional<std::int32_t>(current.Value) : std::nullopt;
        found[c.name] = stored;
        now.emplace_back(current, read == VmxStat::Ok);
        // Changed there since the window showed it, to another value than
        // the one typed here, and not yet answered.
        const auto answered = seen.find(c.name);
        if (stored != c.shown && stored != std::optional<std::int32_t>(c.value) &&
            !(answered != seen.end() && answered->second == stored))
            clash.fields << CounterCaption(c.name) + QStringLiteral(": ") +
                                (stored ? QString::number(*stored) : QStringLiteral("(vuoto)"));
    }
    if (!clash.fields.isEmpty()) {
        group.Rollback();
        seen = found;
        return CountersWrite::Kept;  // to be asked
    }
    for (std::size_t i = 0; i < counters.size(); ++i) {
        // A counter the year lacks is written with an empty text.
        CounterRecord record;
        record.Value = counters[i].value;
        record.Text = now[i].second ? now[i].first.Text : std::string();
        ArchiveStatus = VmxPut(HandlePr, counters[i].name.toStdString(), record, VmxMode::Store);
        if (ArchiveStatus != VmxStat::Ok) {
            notice.noteFailure(ArchiveOp::Write, kCountersArchive, kCountersWritePosition);
            group.Rollback();
            return CountersWrite::Failed;
        }
    }
    ArchiveStatus = group.Commit();
    if (ArchiveStatus != VmxStat::Ok) {
        notice.noteFailure(ArchiveOp::Write, kCountersArchive, kCountersWritePosition);
        group.Rollback();
        return CountersWrite::Failed;
    }
    return CountersWrite::Written;
}

}  // namespace

CountersWrite WriteCounters(const std::vector<CounterChange>& counters, const ChangedElsewhereQuestion& ask,
                            std::vector<std::pair<QString, std::optional<std::int32_t>>>* stored)
{
    if (counters.empty()) return CountersWrite::Written;
    std::map<QString, std::optional<std::int32_t>> seen;
    for (;;) {
        ChangedElsewhere clash{QStringLiteral("i progressivi contabili"), {}};
        LoadedRecordNotice notice;
        const CountersWrite outcome = CountersAttempt(counters, seen, clash, notice);
        // Told and asked once every lock and the group are let go.
        notice.tell();
        if (outcome != CountersWrite::Kept) return outcome;
        if (!ask(clash)) {
            if (stored) stored->assign(seen.begin(), seen.end());
            ArchiveStatus = VmxStat::Ok;
            return CountersWrite::Kept;
        }
    }
}
