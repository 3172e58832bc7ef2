#pragma once
// The header of a type-2 graphic print layout (installation-wide archive
// "modulo2"), keyed by the layout name (at most 40 characters, trimmed).
// Lengths in centimetres; colours as RGB values held in doubles.

#include <cstdint>
#include <string>

struct GraphicLayoutRecord {
    static constexpr const char* kSuffix = "modulo2";
    static constexpr const char* kLayout = "%,%,#,#,$,#";
    static constexpr int kMaxKeyLength = 40;
    static constexpr int kFlagWord = 0;
    static constexpr int kArchiveNumber = 37;  // the number of "fx" too: reported as "offerta vendita"

    std::int16_t BodyRowsPerPage = 0;  // 1: rows of the body table on every page
    std::int16_t BodyColumnCount = 0;  // 2: columns of the body table
    double BodyX = 0;                  // 3: left edge of the body table
    double BodyY = 0;                  // 4: top edge of the body table
    std::string BodyGridLines;         // 5: "Nessuno", "Tutti", "Righe", "Colonne"
    double BodyBorderColor = 0;        // 6

    template <class V>
    void visitFields(V&& v)
    {
        v(BodyRowsPerPage); v(BodyColumnCount); v(BodyX); v(BodyY); v(BodyGridLines);
        v(BodyBorderColor);
    }
    bool operator==(const GraphicLayoutRecord&) const = default;
};
