#pragma once
// The content of one sheet: cells with texts, numbers and formulas, their
// formats, row and column sizes and the sheet's own settings. Plain data and
// operations; the sheet widget (SheetControl) shows and edits it.
#include "platform/SheetFormat.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <utility>

struct FormulaContext;
class FormulaParser;

// Horizontal alignment codes.
enum SheetHAlign { HAlignGeneral = 1, HAlignLeft = 2, HAlignCenter = 3, HAlignRight = 4,
                   HAlignFill = 5, HAlignJustify = 6, HAlignCenterAcross = 7 };
// Vertical alignment codes.
enum SheetVAlign { VAlignTop = 1, VAlignCenter = 2, VAlignBottom = 3 };
// Border line styles; BorderUnchanged leaves a side as it is.
enum SheetBorder { BorderUnchanged = -1, BorderNone = 0, BorderThin = 1, BorderMedium = 2,
                   BorderDashed = 3, BorderDotted = 4, BorderThick = 5, BorderDouble = 6,
                   BorderHair = 7 };
// Shift kinds of insert and delete.
enum SheetShift { ShiftHorizontal = 1, ShiftVertical = 2, ShiftRows = 3, ShiftColumns = 4 };

struct SheetFont {
    QString name;          // empty: the sheet's default font
    double size = 0;       // 0: the default size
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    QColor color;          // invalid: black
    bool operator==(const SheetFont&) const = default;
};

struct SheetCellFormat {
    QString numberFormat;             // Italian notation; empty = general
    std::optional<SheetFont> font;    // none: the sheet's default font
    QColor fill;                      // invalid: no fill
    int hAlign = HAlignGeneral;
    int vAlign = VAlignBottom;
    bool wrap = false;
    int orientation = 0;              // degrees
    int border[4] = {0, 0, 0, 0};     // left, right, top, bottom
    QColor borderColor[4];
    bool operator==(const SheetCellFormat& o) const;
    bool IsDefault() const { return *this == SheetCellFormat{}; }
};

struct SheetCell {
    enum Kind { Empty, Text, Number, Formula };
    Kind kind = Empty;
    QString text;       // Text
    double number = 0;  // Number
    QString formula;    // Formula, without a leading "="
    SheetCellFormat format;
};

// What of a file the sheet does not hold, counted while it is read: the
// rows past the sheet's last row and the columns past its last column that
// hold something, and the file's extent (its last row and column holding
// something).
struct SheetFileCut {
    long long rows = 0;
    long long cols = 0;
    long long rowsLeftOut = 0;
    long long colsLeftOut = 0;
    bool Any() const { return rowsLeftOut > 0 || colsLeftOut > 0; }
};

class SheetData {
public:
    static constexpr int MaxRows = 16384;
    static constexpr int MaxCols = 256;
    static constexpr int DefaultRowHeight = 255;    // twips
    static constexpr int DefaultColWidth = 1440;    // twips

    SheetData();

    // Contents. Writing outside the sheet does nothing.
    void SetText(int row, int col, const QString& text);   // the text as it is
    void SetNumber(int row, int col, double value);
    void SetFormula(int row, int col, const QString& formula); // leading "=" optional
    // What the operator types: "=..." a formula, an Italian number a number,
    // anything else a text; an empty entry empties the cell.
    void SetEntry(int row, int col, const QString& entry);
    void ClearContents(const SheetRange& range);
    // Contents and formats of the whole sheet; sizes back to the defaults.
    void ClearAll();

    const SheetCell* Cell(int row, int col) const;
    SheetCell::Kind KindAt(int row, int col) const;
    // The cell as shown (numbers and formula results in the cell's format).
    QString Text(int row, int col) const;
    // The cell as edited: texts, numbers in general format, "=formula".
    QString Entry(int row, int col) const;
    QString Formula(int row, int col) const;
    // Numeric value (formulas evaluated); false for texts and empty cells.
    bool NumberAt(int row, int col, double& value) const;
    int LastRow() const;  // 0 when the sheet is empty
    int LastCol() const;

    // Formats of a block.
    void SetNumberFormat(const SheetRange& range, const QString& code);
    QString NumberFormat(int row, int col) const;   // "general" when none
    void SetFont(const SheetRange& range, const SheetFont& font);
    SheetFont EffectiveFont(int row, int col) const;
    void SetFill(const SheetRange& range, const QColor& color);
    void SetAlignment(const SheetRange& range, int hAlign, bool wrap, int vAlign, int orientation);
    // Styles for left, right, top, bottom (BorderUnchanged keeps a side);
    // invalid colours keep theirs.
    void SetBorders(const SheetRange& range, int left, int right, int top, int bottom,
                    const QColor& colour = QColor());
    SheetCellFormat Format(int row, int col) const;

    // Sizes in twips.
    int RowHeight(int row) const;
    int ColWidth(int col) const;
    void SetRowHeight(int firstRow, int lastRow, int height, bool asDefault = false);
    void SetColWidth(int firstCol, int lastCol, int width, bool asDefault = false);
    int DefaultRowHeightNow() const { return defaultRowHeight_; }
    int DefaultColWidthNow() const { return defaultColWidth_; }
    // Fits the columns of the block to the widest content in its rows.
    // `betweenCells`, when given, is called after each cell measured (a long
    // fit keeps its window alive through it).
    void AutoFitColumns(const SheetRange& range, bool setDefaults = false,
                        const std::function<void()>& betweenCells = {});
    bool HasOwnRowHeight(int row) const { return rowHeights_.count(row) != 0; }
    const std::map<int, int>& OwnRowHeights() const { return rowHeights_; }
    bool HasOwnColWidth(int col) const { return colWidths_.count(col) != 0; }

    // Sorts the block. By rows: rows ordered by the values in column |key|;
    // by columns: columns ordered by the values in row |key|; negative key =
    // descending. Numbers before texts, empty cells last. False (and nothing
    // changes) when the block is invalid or the key is 0 or outside it.
    bool Sort(const SheetRange& range, bool byRows, int key);

    // Structure edits at a block.
    bool Insert(const SheetRange& range, int shift);
    bool Delete(const SheetRange& range, int shift);

    // Sheet settings.
    QString sheetName = QStringLiteral("Foglio1");
    QFont defaultFont;
    QString printHeader = QStringLiteral("&A");
    QString printFooter = QStringLiteral("Pag. &P");
    bool landscape = false;
    bool gridShown = true;
    bool gridPrinted = true;
    int zoom = 100;

    // Every cell that holds something (content or format), in row order.
    const std::map<std::pair<int, int>, SheetCell>& Cells() const { return cells_; }

    // Evaluates a formula (without "="): numbers, references, + - * /,
    // parentheses and SUM over references and ranges. False on error.
    bool Evaluate(const QString& formula, double& value) const;

    static bool Inside(int row, int col) { return row >= 1 && row <= MaxRows && col >= 1 && col <= MaxCols; }

private:
    SheetCell& Touch(int row, int col);
    void Prune(int row, int col);
    template <typename F> void ForEachInRange(const SheetRange& range, F f);
    bool EvaluateCell(int row, int col, double& value) const;
    bool EvaluateCell(int row, int col, double& value, FormulaContext& context) const;
    friend class FormulaParser;

    std::map<std::pair<int, int>, SheetCell> cells_;
    std::map<int, int> rowHeights_;
    std::map<int, int> colWidths_;
    int defaultRowHeight_ = DefaultRowHeight;
    int defaultColWidth_ = DefaultColWidth;
};
