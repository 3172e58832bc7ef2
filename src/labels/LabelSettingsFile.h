#pragma once
// The label sheet settings file (".eti"): 22 lines ended by CR LF in the
// Windows ANSI code page, no header. Numbers are written as Str writes them
// (a leading blank in place of the sign); some lines carry one more blank
// after the number.
//
//    1  paper option: "1" A4, "2" 11 inches, "3" 12 inches, "4" custom height
//    2  custom paper height in mm, " 150" (no blank after it)
//    3  columns, as the field shows them
//    4  rows, as the field shows them
//    5  label width in tenths of a mm, " 705 "
//    6  label height in tenths of a mm
//    7  left margin in tenths of a mm
//    8  top margin in tenths of a mm
//    9  font name
//   10  font size, " 10 "
//   11..14  bold, italic, underline, strikethrough: "True" or "False"
//   15  text alignment (0..8), " 6 "
//   16  image file path, possibly empty
//   17  image alignment (0..8), " 0 "
//   18..22  the five typed lines
//
// Reading applies the lines one by one, in order, and stops at the first
// line that cannot be applied: the lines before it stay applied, the later
// settings keep the values they had.
#include <QByteArray>
#include <QString>
#include <array>
#include <functional>

// What the label window keeps in the settings file.
struct LabelSheetSettings {
    int paperOption = 1;          // 1 A4, 2 11", 3 12", 4 custom height
    int customHeightMm = 0;       // the custom paper height (whole mm)
    QString columnsText;          // the "Colonne:" field as shown
    QString rowsText;             // the "Righe:" field as shown
    double labelWidthMm = 0;      // one decimal
    double labelHeightMm = 0;
    double leftMarginMm = 0;
    double topMarginMm = 0;
    QString fontName = QStringLiteral("Courier New");
    double fontSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    int textAlignment = 6;        // CellAlignment code
    QString imagePath;
    int imageAlignment = 0;       // CellAlignment code
    std::array<QString, 5> lines;  // the typed lines

    bool operator==(const LabelSheetSettings&) const = default;
};

inline constexpr int kLabelSettingsLineCount = 22;

// The 22 lines of the file, CR LF after each, in Windows-1252.
QByteArray WriteLabelSettings(const LabelSheetSettings& settings);

// How a read went: the lines applied (22 when the whole file was applied)
// and, when it stopped early, the operator's message.
struct LabelSettingsReadResult {
    int linesApplied = 0;
    QString message;  // empty: the whole file was applied
    bool complete() const { return linesApplied == kLabelSettingsLineCount; }
};

// Applies the file's lines to `settings` in order (see above). `loadImage`
// is called with the path of line 16 once it is applied; an empty path
// empties the picture; false (the picture could not be loaded) stops the
// reading there, the path kept.
LabelSettingsReadResult ReadLabelSettings(const QByteArray& file, LabelSheetSettings& settings,
                                          const std::function<bool(const QString&)>& loadImage);

// The number of a field with one decimal (comma or point), as the fields
// take it; an empty or unreadable text gives 0.
double LabelFieldNumber(const QString& text);
// The text a field shows for a number with at most one decimal ("70,5",
// "12").
QString LabelFieldText(double value);
