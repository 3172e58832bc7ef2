#pragma once
// Sheets of labels: the geometry of a sheet (lengths typed in millimetres,
// counted in twips at 56.7 twips a millimetre, as the sheet settings always
// have been), where each label of a run falls (sheet, row, column), the
// checks made before a print, the labels collected from customers,
// suppliers and articles, and the pages of the page model that carry them.
#include "print/PageModel.h"
#include "print/PrintFonts.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// ---------------------------------------------------------------- geometry

inline constexpr double kLabelTwipsPerMm = 56.7;
// The most labels one print collects.
inline constexpr int kMaxLabelsPerPrint = 20000;

// Paper options of the window.
enum class LabelPaper { A4 = 1, Inches11 = 2, Inches12 = 3, Custom = 4 };

// The paper height in twips: A4 16839.9, 11" 15840, 12" 17280, custom the
// height typed times 56.7.
double LabelPaperHeightTwips(LabelPaper paper, double customHeightMm);
// A length typed in millimetres, in twips, kept to four decimal places.
double LabelTwips(double mm);
// Twips as the page model's millimetres (1440 twips an inch).
double LabelTwipsToPageMm(double twips);

// The nine alignments of text and pictures in a label, by their list index.
struct CellAlignment {
    PrintAlign horizontal = PrintAlign::Left;
    enum class Vertical { Top, Middle, Bottom } vertical = Vertical::Top;
};
CellAlignment CellAlignmentOf(int code);
// The nine items of the alignment lists, in code order.
QStringList CellAlignmentItems();

// A sheet of labels laid over the paper.
struct LabelSheet {
    int columns = 0;
    int rows = 0;
    double labelWidthTwips = 0;
    double labelHeightTwips = 0;
    double leftTwips = 0;
    double topTwips = 0;
    double paperHeightTwips = 16839.9;
    double paperWidthMm = 210;  // the printer's own paper width
    int perSheet() const { return columns * rows; }
};

// Where label `index` (from 0) of a run falls: sheet, row and column from 0,
// filled row by row from the top left cell.
struct LabelPlace {
    int sheet = 0, row = 0, column = 0;
    bool operator==(const LabelPlace&) const = default;
};
LabelPlace LabelPlaceOf(int index, const LabelSheet& sheet);
// The sheets a run of `total` labels takes (0 for none).
int LabelSheetCount(int total, const LabelSheet& sheet);

// ---------------------------------------------------------------- checks

enum class LabelSource { Typed, Customers, Suppliers, Articles, Single };

struct LabelPrintRequest {
    LabelSource source = LabelSource::Typed;
    LabelPaper paper = LabelPaper::A4;
    double customHeightMm = 0;
    int columns = 0, rows = 0;
    int count = 0;                // "Numero totale:" / per account
    int singleRow = 0, singleColumn = 0;
};

// What pressing "Stampa" does before anything is printed: nothing at all
// (a typed or account print with a count of 0), a refusal with its message,
// or the print.
struct LabelPrintCheck {
    bool proceed = false;
    QString message;  // not empty: show it and stop
};
LabelPrintCheck CheckLabelPrint(const LabelPrintRequest& request);

// The message of a print that would collect more than kMaxLabelsPerPrint.
QString TooManyLabelsMessage();

// ---------------------------------------------------------------- collecting

// One label of a run: its lines separated by "\r", and for an article label
// the barcode it carries, the article's own as stored (empty: none).
struct LabelEntry {
    QString text;
    QString barcode;
    bool operator==(const LabelEntry&) const = default;
};

// An article whose stored barcode a label cannot carry as it is stored.
struct ArticleWithoutBarcode {
    QString code;
    QString barcode;
    bool operator==(const ArticleWithoutBarcode&) const = default;
};

struct CollectedLabels {
    std::vector<LabelEntry> labels;
    bool tooMany = false;  // more than kMaxLabelsPerPrint: nothing collected
    // The articles whose labels go without a barcode because theirs cannot
    // be printed as stored, each once, in the grid's order.
    std::vector<ArticleWithoutBarcode> withoutBarcode;
};

// The address label of an account: name, second name line (when not empty),
// address, then postcode, city and province separated by blanks.
QString AccountLabelText(const QString& name, const QString& nameLine2, const QString& address,
                         const QString& postCode, const QString& city, const QString& province);

// `perAccount` labels for each account code read on `pc`, in the order
// given; codes not found give none.
CollectedLabels CollectAccountLabels(const QStringList& accountCodes, int perAccount);

// The lines of an article label.
struct ArticleLabelLines {
    bool description = true;        // the box "Descrizione"
    bool code = true;               // the box "Codice"
    bool alternativeDescription = false;
    bool priceList = false;
    int list = 1;                   // 0..50
    bool barcode = false;           // the box "Codice a barre"
};

// One row of the article grid: the count as typed and the article code.
struct ArticleGridRow {
    QString count;
    QString code;
};

// The leading whole number of a count cell ("7", "12abc" -> 12; "", "x" ->
// 0).
int LeadingCount(const QString& text);

// The barcode an article label carries: the barcode field as stored when it
// is an EAN-13 of 13 digits with the right check digit; else empty (a label
// never carries a code other than the stored one, completed or corrected).
QString ArticleLabelBarcode(const QString& barcodeField);

// The message that names the articles whose labels go without a barcode,
// and why (empty when there are none).
QString ArticlesWithoutBarcodeMessage(const std::vector<ArticleWithoutBarcode>& articles);

// The text of an article label from its fields.
QString ArticleLabelText(const QString& code, const QString& description, const QString& alternative,
                         double listPrice, const ArticleLabelLines& lines);

// The labels of the article grid's rows, read on `ma` (opened and closed
// here); rows whose article is missing give none.
CollectedLabels CollectArticleLabels(const std::vector<ArticleGridRow>& rows, const ArticleLabelLines& lines);

// ---------------------------------------------------------------- pages

// A picture that goes into a label, with its alignment code. A barcode keeps
// its size and is kept apart from the text (labels/LabelCellLayout.h);
// any other picture is shrunk to the label when larger and may lie under
// the text.
struct LabelPicture {
    QImage image;
    int alignment = 0;
    bool barcode = false;
};

// How the labels are drawn.
struct LabelStyle {
    PrintFont font;
    int textAlignment = 6;
    bool borders = false;     // the preview frames every label
};

// One label to draw: its text and its picture (none when null).
struct LabelCell {
    QString text;
    LabelPicture picture;
};

// Whether every label of `cells` has room for its barcode and its text
// apart, and for every line of its text wrapped to the label's width; when
// one has not, the refusal that names the label size. A label that has not
// is drawn by the pages below with its text and no barcode, and of a text
// taller than the label only the lines that lie inside it.
LabelPrintCheck CheckLabelCellsFit(const LabelSheet& sheet, const LabelStyle& style,
                                   const std::vector<LabelCell>& cells);
// The message of labels too small for their barcode and text.
QString LabelsTooSmallMessage(double widthMm, double heightMm);
// The message of labels without a barcode too small for their text.
QString LabelsTooSmallForTextMessage(double widthMm, double heightMm);

// The pages of a run: `cells` in order, filled row by row, sheet after
// sheet; the last sheet only as far as the run goes.
PageDocument ComposeLabelPages(const LabelSheet& sheet, const LabelStyle& style, const std::vector<LabelCell>& cells);
// One page with one label at `row`, `column` (from 1); nothing else.
PageDocument ComposeSingleLabelPage(const LabelSheet& sheet, const LabelStyle& style, const LabelCell& cell, int row,
                                    int column);
