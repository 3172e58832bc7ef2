#pragma once
// An element (box or line) of a type-2 graphic print layout (installation-wide
// archive "modulo2c"), keyed by the layout name followed by the element number
// in three digits ("001".."999"), numbered without gaps. Lengths in
// centimetres, line widths in millimetres, colours as RGB values in doubles.

#include <cstdint>
#include <string>

struct GraphicLayoutFieldRecord {
    static constexpr const char* kSuffix = "modulo2c";
    static constexpr const char* kLayout =
        "%,%,%,#,#,#,#,$,$,%,%,%,#,$,$,#,#,%,%,$,$,$,#,#,#,#,#,#";
    static constexpr int kMaxKeyLength = 43;
    static constexpr int kFlagWord = 0;
    static constexpr int kArchiveNumber = 38;  // reported with no archive name

    std::int16_t ElementNumber = 0;     // 1: equal to the key's number
    std::int16_t FieldElementType = 0;  // 2: 1 box, 2 line
    std::int16_t FieldPlacement = 0;    // 3: 1 header (every page), 2 tail (last page)
    double FieldX = 0;                  // 4
    double FieldY = 0;                  // 5
    double FieldWidth = 0;              // 6
    double FieldHeight = 0;             // 7: 0 in old records
    std::string FieldFontName;          // 8
    std::string FieldFontSize;          // 9: whole points, as text
    std::int16_t FieldBold = 0;         // 10
    std::int16_t FieldUnderline = 0;    // 11
    std::int16_t FieldItalic = 0;       // 12
    double FieldFontColor = 0;          // 13
    std::string FieldBorders;           // 14: "Nessuno", "Tutti", "In alto", "In basso", "In alto/basso"
    std::string FieldAlignment;         // 15: "Sinistra", "Destra", "Centro"
    double FieldBorderColor = 0;        // 16
    double FieldBackColor = 0;          // 17
    std::int16_t FieldKind = 0;         // 18: 1 catalogue field (FieldCode), 2 fixed text (FieldText)
    std::int16_t FieldHasImage = 0;     // 19
    std::string FieldImageFile;         // 20: file name in "ImmaginiModuli"
    std::string FieldCode;              // 21: "[001]" and the like
    std::string FieldText;              // 22
    double LineX1 = 0;                  // 23-28: lines only; 0 for boxes
    double LineX2 = 0;
    double LineY1 = 0;
    double LineY2 = 0;
    double LineWidth = 0;
    double LineColor = 0;

    template <class V>
    void visitFields(V&& v)
    {
        v(ElementNumber); v(FieldElementType); v(FieldPlacement); v(FieldX); v(FieldY);
        v(FieldWidth); v(FieldHeight); v(FieldFontName); v(FieldFontSize); v(FieldBold);
        v(FieldUnderline); v(FieldItalic); v(FieldFontColor); v(FieldBorders);
        v(FieldAlignment); v(FieldBorderColor); v(FieldBackColor); v(FieldKind);
        v(FieldHasImage); v(FieldImageFile); v(FieldCode); v(FieldText); v(LineX1); v(LineX2);
        v(LineY1); v(LineY2); v(LineWidth); v(LineColor);
    }
    bool operator==(const GraphicLayoutFieldRecord&) const = default;
};
