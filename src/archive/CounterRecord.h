#pragma once
// A named counter of the company and year (archive "pr"): the primary key is
// the counter's name ("iv", "xx", "mm", "conto", "versione"...).

#include <cstdint>
#include <string>

struct CounterRecord {
    static constexpr const char* kSuffix = "pr";
    static constexpr const char* kLayout = "&,$";
    static constexpr int kMaxKeyLength = 10;
    static constexpr int kFlagWord = 0;
    static constexpr int kArchiveNumber = 4;  // "progressivi"

    std::int32_t Value = 0;  // the last number given out (0 for a new counter)
    std::string Text;        // empty for numbering counters; the program version
                             // for "versione", the last printed month for
                             // "regia1".."regia9" and "regiv1".."regiv9", the
                             // date (yyyymmdd) of the document that set a
                             // document-number counter

    template <class V>
    void visitFields(V&& v)
    {
        v(Value); v(Text);
    }
    bool operator==(const CounterRecord&) const = default;
};
