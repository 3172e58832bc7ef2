#pragma once
// A body column of a type-2 graphic print layout (installation-wide archive
// "modulo2r"), keyed by the layout name followed by the column number in two
// digits ("01".."30"). Widths in centimetres, colours as RGB values in doubles.

#include <cstdint>
#include <string>

struct GraphicLayoutColumnRecord {
    static constexpr const char* kSuffix = "modulo2r";
    static constexpr const char* kLayout = "%,#,$,$,%,%,%,#,$,#,%,$,$";
    static constexpr int kMaxKeyLength = 42;
    static constexpr int kFlagWord = 0;
    static constexpr int kArchiveNumber = 39;  // reported with no archive name

    std::int16_t ColumnNumber = 0;     // 1: always 0
    double ColumnWidth = 0;            // 2
    std::string ColumnFontName;        // 3
    std::string ColumnFontSize;        // 4: whole points, as text
    std::int16_t ColumnBold = 0;       // 5
    std::int16_t ColumnUnderline = 0;  // 6
    std::int16_t ColumnItalic = 0;     // 7
    double ColumnFontColor = 0;        // 8
    std::string ColumnAlignment;       // 9: "Sinistra", "Destra", "Centro"
    double ColumnBackColor = 0;        // 10
    std::int16_t ColumnKind = 0;       // 11: 1 catalogue field (ColumnCode), 2 fixed text (ColumnText)
    std::string ColumnCode;            // 12: "[001]" and the like
    std::string ColumnText;            // 13

    template <class V>
    void visitFields(V&& v)
    {
        v(ColumnNumber); v(ColumnWidth); v(ColumnFontName); v(ColumnFontSize); v(ColumnBold);
        v(ColumnUnderline); v(ColumnItalic); v(ColumnFontColor); v(ColumnAlignment);
        v(ColumnBackColor); v(ColumnKind); v(ColumnCode); v(ColumnText);
    }
    bool operator==(const GraphicLayoutColumnRecord&) const = default;
};
