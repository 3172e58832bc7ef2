#pragma once
// The spreadsheet control: one sheet (SheetData) shown and edited in a table
// view. Rows and columns are counted from 1; "the selection" is the first
// selected block (the active cell when nothing is selected).
#include "platform/SheetData.h"
#include "platform/SheetCsv.h"
#include "platform/SheetXlsx.h"

#include <QAbstractTableModel>
#include <QRectF>
#include <QTableView>
#include <functional>
#include <optional>
#include <set>
#include <vector>

class QPagedPaintDevice;
class SheetControl;

// The used part of a sheet laid out on pages, as the print layer composes
// it: lengths in millimetres from the top-left corner of the printed area.
struct SheetPrintCell {
    QRectF rect;
    QColor fill;           // invalid: none
    bool grid = false;     // the thin grey outline of the cell
    QString text;          // as shown
    SheetFont font;        // the cell's font, its name and size resolved
    Qt::Alignment align;
    bool wrap = false;
    int border[4] = {0, 0, 0, 0};  // left, right, top, bottom
    QColor borderColor[4];
};
struct SheetPrintPage {
    QString header, footer;  // the codes (&P, &N, &D, ...) worked out
    double bandMm = 0;       // the height of the header's and the footer's band
    std::vector<SheetPrintCell> cells;
};
// The width (mm) of a border line of the style (BorderThin, BorderMedium...).
double SheetBorderWidthMm(int style);

class SheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    SheetModel(SheetData& sheet, QObject* parent);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void CellsChanged(const SheetRange& range);
    void AllChanged();
    void SetZoom(int percent) { zoom_ = percent; }

signals:
    void editedByOperator(int row, int col);

private:
    SheetData& sheet_;
    int zoom_ = 100;
};

// What the file dialogs of the control answer: the chosen path and type.
struct SheetFileChoice {
    QString path;
    int type = SheetFileTypeWorkbook;
};

// The file a save writes for the name the operator typed: a name ending in
// ".csv" or ".xlsx" (any case) is that file and that type; any other name
// gets the extension of the type chosen (".csv" or ".xlsx").
SheetFileChoice SheetSaveChoice(const SheetFileChoice& typed);

class SheetControl : public QTableView {
    Q_OBJECT
public:
    explicit SheetControl(QWidget* parent = nullptr);

    SheetData& Data() { return sheet_; }
    const SheetData& Data() const { return sheet_; }
    // After changing Data() directly: shows the sheet again.
    void Refresh();

    // Sheet settings.
    void SetDefaultFont(const QString& name, double size);
    QString SheetName() const { return sheet_.sheetName; }
    void SetSheetName(const QString& name);

    // Cells.
    void SetCellText(int row, int col, const QString& text);
    QString CellText(int row, int col) const { return sheet_.Text(row, col); }
    void SetCellNumber(int row, int col, double value);
    void SetCellFormula(int row, int col, const QString& formula);
    QString CellFormula(int row, int col) const { return sheet_.Formula(row, col); }
    int LastRow() const { return sheet_.LastRow(); }
    int LastCol() const { return sheet_.LastCol(); }
    void ClearSheet();   // contents and formats

    // Active cell and selection.
    void SetActiveCell(int row, int col);
    int ActiveRow() const;
    int ActiveCol() const;
    // Moves the active cell by rows and columns, as the operator's keys do
    // (the selection becomes that cell); at the edge of the sheet it stays.
    void MoveActiveCell(int rows, int cols);
    void SetSelection(int firstRow, int firstCol, int lastRow, int lastCol);
    SheetRange Selection() const;
    QString SelectionReference() const { return RangeReference(Selection()); }

    // Clipboard (tab-separated text) on the selection.
    void CutSelection();
    void CopySelection();
    void PasteSelection();

    // Structure.
    bool InsertAtSelection(int shift);
    bool DeleteAtSelection(int shift);
    bool SortRange(const SheetRange& range, bool byRows, int key);

    // Formats of the selection.
    void SetSelectionNumberFormat(const QString& code);
    QString SelectionNumberFormat() const;
    void SetSelectionFont(const SheetFont& font);
    bool ChooseSelectionFont();     // the font dialog; false when cancelled
    void SetSelectionFill(const QColor& foreground, const QColor& background = Qt::black);
    void SetSelectionAlignment(int hAlign, bool wrap, int vAlign, int orientation = 0);
    void SetSelectionBorders(int left, int right, int top, int bottom, const QColor& colour = QColor());

    // Sizes, in the control's units (twips).
    int RowHeight(int row) const { return sheet_.RowHeight(row); }
    int ColWidth(int col) const { return sheet_.ColWidth(col); }
    void SetRowHeight(int firstRow, int lastRow, int height, bool asDefault = false);
    void SetColWidth(int firstCol, int lastCol, int width, bool asDefault = false);
    void AutoFitColumns(int firstRow, int firstCol, int lastRow, int lastCol, bool setDefaults = false,
                        const std::function<void()>& betweenCells = {});

    // Display and print settings.
    void SetGridShown(bool shown);
    bool GridShown() const { return sheet_.gridShown; }
    void SetGridPrinted(bool printed) { sheet_.gridPrinted = printed; }
    bool GridPrinted() const { return sheet_.gridPrinted; }
    void SetPrintHeader(const QString& text) { sheet_.printHeader = text; }
    QString PrintHeader() const { return sheet_.printHeader; }
    void SetPrintFooter(const QString& text) { sheet_.printFooter = text; }
    QString PrintFooter() const { return sheet_.printFooter; }
    void SetLandscape(bool landscape) { sheet_.landscape = landscape; }
    bool Landscape() const { return sheet_.landscape; }
    void SetZoom(int percent);
    int Zoom() const { return sheet_.zoom; }

    // Printing: through the print handler the program installs (the print
    // layer's, which hands the pages to the print system and reads its
    // answer); false, printing nothing, while none is installed. PrintPages
    // lays the used part of the sheet out on pages of the printed area given
    // (mm); PrintTo paints those pages on a device and returns their number.
    bool Print(bool showDialog);
    std::vector<SheetPrintPage> PrintPages(double widthMm, double heightMm) const;
    int PrintTo(QPagedPaintDevice* device) const;
    using PrintHandler = std::function<bool(SheetControl& sheet, bool showDialog)>;
    static void SetPrintHandler(PrintHandler handler);

    // Files: types SheetFileTypeWorkbook (.xlsx) and SheetFileTypeCsv (.csv);
    // ReadFile takes a ".csv" or ".txt" file as CSV, any other as a workbook.
    // `notice`, when given, tells whether another workstation saved over a
    // CSV file right after (SaveWholeFile).
    bool WriteFile(const QString& path, int type = SheetFileTypeWorkbook, QString* error = nullptr,
                   QString* notice = nullptr) const;
    // The file is read into a sheet of its own, which takes the shown one's
    // place only once read whole: `reading`, when given, runs that reading
    // (it touches nothing of the control), so that a window can run it
    // beside its thread.
    // A file past the sheet's edges is opened in part only when
    // `openPart`, asked on the calling thread once the file is read, says
    // so; without it such a file is refused with the reason. A part opened
    // is remembered (PartOpened) until the sheet is cleared or another file
    // opened.
    using FileReading = std::function<void(const std::function<void()>& read)>;
    using PartChoice = std::function<bool(const SheetFileCut& cut)>;
    bool ReadFile(const QString& path, int* type = nullptr, QString* error = nullptr,
                  const FileReading& reading = {}, const PartChoice& openPart = {});
    struct PartOpened {
        QString path;   // absolute
        SheetFileCut cut;
    };
    const std::optional<PartOpened>& PartOfFile() const { return part_; }
    // True when writing `path` would write the part opened over the file it
    // was read from.
    bool SavesOverPart(const QString& path) const;
    // The control's open and save dialogs; after a cancel nothing is read or
    // written and the result is false. A save over a file that exists
    // writes only when `mayReplace`, asked with the file's full name, says so.
    bool OpenWithDialog(const QString& title);
    bool SaveWithDialog(const QString& title, const QString& proposedName,
                        const std::function<bool(const QString& path)>& mayReplace);
    // The dialog alone: the path and type chosen, nothing after a cancel. For
    // a save, the file that will be written (SheetSaveChoice); the dialog
    // asks nothing about replacing it.
    std::optional<SheetFileChoice> ChooseFile(bool save, const QString& title, const QString& proposed);
    // The dialog itself, replaceable by tests: the name as the operator typed
    // it and the type of the file kind chosen; nothing after a cancel.
    using FileDialog = std::function<std::optional<SheetFileChoice>(bool save, const QString& title,
                                                                  const QString& proposed)>;
    static void SetFileDialog(FileDialog dialog);

signals:
    // The operator changed a cell by typing or pasting.
    void cellEditedByOperator(int row, int col);
    // The right mouse button went down on the sheet (screen position).
    void rightButtonPressed(const QPoint& globalPos);

protected:
    // Enter moves to the cell below and Tab to the one on the right, whether a
    // cell is being typed or not (Shift: above, on the left).
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void ApplySizes();
    void Changed(const SheetRange& range);
    void ChangedAll();

    SheetData sheet_;
    std::optional<PartOpened> part_;
    SheetModel* model_ = nullptr;
    std::set<int> sizedRows_;   // rows whose section was given a height of its own
};

// The question asked before a file past the sheet's edges is opened in
// part, naming what is left out, and the one asked before that part is
// saved over the file it came from, naming what would be lost.
QString SheetPartOpenQuestion(const QString& path, const SheetFileCut& cut);
QString SheetPartSaveQuestion(const QString& path, const SheetFileCut& cut);
