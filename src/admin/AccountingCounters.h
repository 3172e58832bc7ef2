#pragma once
// Accounting counters: the last numbers used by the document and register
// numberings of the working year (counters of `pr`), shown and changed by the
// operator.

#include "archive/CounterRecord.h"
#include "archive/LoadedRecordRewrite.h"
#include "isam/vmx.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// One field of the window: its control name, caption and counter.
struct CounterField {
    const char* control;
    const char* caption;
    const char* counter;
};
// The eight fields in the order of the window.
const std::vector<CounterField>& CounterFields();

// A counter the operator changed: its name, the value the window showed
// (nothing when the year lacked the counter at load) and the value typed.
struct CounterChange {
    QString name;
    std::optional<std::int32_t> shown;
    std::int32_t value = 0;
};

enum class CountersWrite {
    Written,  // every changed counter stored
    Kept,     // another workstation changed one of them meanwhile and the operator kept its value
    Failed,   // a failure, reported; nothing written
};

// Writes the counters the operator changed in the working year's `pr`: each
// is locked (waiting while another workstation holds it), read afresh so
// that its text is kept, and written with the new value; all the writes
// form one atomic group. A counter another workstation changed since the
// window showed it (a registration numbered a document meanwhile) is not
// written over without a word: nothing is written before the operator
// answers `ask` (with no lock or group held), which names the counters and
// the values stored now; "NO" writes nothing (Kept, `stored` then holds the
// values stored now, for the window to show), "SI" writes the typed values
// (asked again when one changes again meanwhile). A failure is reported
// ("lettura dati" or "registrazione dati" of "progressivi") once the locks
// are let go, and nothing is written.
CountersWrite WriteCounters(const std::vector<CounterChange>& counters,
                            const ChangedElsewhereQuestion& ask = AskOverwriteChangedElsewhere,
                            std::vector<std::pair<QString, std::optional<std::int32_t>>>* stored = nullptr);

// The whole number a counter field holds: the typed number (Italian comma)
// rounded to a whole number, ties to even; an empty field is 0. False when
// the text is not a number.
bool CounterFieldValue(const QString& text, std::int32_t& value);

// The position the counters' reads are reported under.
inline constexpr int kCountersReadPosition = 810;

// Finds a counter of the working year's `pr` by name.
VmxStatus ReadAccountingCounter(const char* name, CounterRecord& counter);
