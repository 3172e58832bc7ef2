#pragma once
// A type-1 character print layout (installation-wide archive "modulo"), keyed
// by the layout name (at most 40 characters). The archive comes with the
// installation; the layout below is the one a creation uses.

#include <array>
#include <cstdint>
#include <string>

struct CharacterLayoutRecord {
    static constexpr const char* kSuffix = "modulo";
    static constexpr const char* kLayout = "%,%,%,%,$,A51$,A51$,$";
    static constexpr int kMaxKeyLength = 40;
    static constexpr int kFlagWord = 0;
    static constexpr int kArchiveNumber = 23;  // "modulo"

    std::int16_t LineLength = 0;         // 1: characters per line, 1 to 150
    std::int16_t HeaderLineCount = 0;    // 2: header lines per page, 1 to 50
    std::int16_t BodyLinesPerPage = 0;   // 3: document lines per page, 1 to 80
    std::int16_t TailLineCount = 0;      // 4: tail lines after the body, 1 to 50
    std::string BodyLine;                // 5: body template, printed once per document line
    std::array<std::string, 51> HeaderLines;  // 6: header template lines 1 to 50 (0 unused)
    std::array<std::string, 51> TailLines;    // 7: tail template lines 1 to 50 (0 unused)
    std::string SpareText;               // 8: written empty

    template <class V>
    void visitFields(V&& v)
    {
        v(LineLength); v(HeaderLineCount); v(BodyLinesPerPage); v(TailLineCount); v(BodyLine);
        v(HeaderLines); v(TailLines); v(SpareText);
    }
    bool operator==(const CharacterLayoutRecord&) const = default;
};
