#pragma once
// Accounting counters: the last numbers used by the document and register
// numberings of the working year (counters of `pr`), shown and changed by the
// operator.

#include "archive/CounterRecord.h"
#include "isam/vmx.h"

#include <QString>
#include <cstdint>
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

// Writes the given counters (name, new value) of the working year's `pr`:
// each counter is locked (waiting while another workstation holds it), read
// afresh so that its text is kept, and written with the new value; all the
// writes form one atomic group. A failure is reported ("lettura dati" or
// "registrazione dati" of "progressivi") and nothing is written. Returns
// true when every counter was written.
bool WriteCounters(const std::vector<std::pair<QString, std::int32_t>>& counters);

// The whole number a counter field holds: the typed number (Italian comma)
// rounded to a whole number, ties to even; an empty field is 0. False when
// the text is not a number.
bool CounterFieldValue(const QString& text, std::int32_t& value);

// The position the counters' reads are reported under.
inline constexpr int kCountersReadPosition = 810;

// Finds a counter of the working year's `pr` by name.
VmxStatus ReadAccountingCounter(const char* name, CounterRecord& counter);
