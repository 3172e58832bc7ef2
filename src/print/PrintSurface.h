#pragma once
// The print surface: the one place where a document is composed, held as
// pages of the page model until a new document starts. Reports append lines;
// the document printers also place text, tables, boxes, lines and pictures.
//
// Settings (margins, orientation, preview switch, font) keep their values
// from one document to the next until a caller sets them again.
#include "print/PageModel.h"

#include <QByteArrayView>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

class QPrinter;
class QTextDocument;
class QWidget;

class PrintSurface {
public:
    // Document actions.
    enum Action { StartDocument = 3, NewPageAction = 4, EndDocument = 6, PrintAll = 11, ChoosePrinterAndPrintAll = 12 };

    PrintSurface();

    // Margins of the following document, as "15mm".
    void SetLeftMargin(const QString& text);
    void SetTopMargin(const QString& text);
    void SetOrientation(int orientation);  // 0 portrait, 1 landscape
    // On: the composed document is held for the preview. Off: it goes to
    // the current printer when it ends.
    void SetPreview(bool on);
    bool Preview() const { return preview_; }

    // Font of the text that follows.
    void SetFontName(const QString& name);
    void SetFontSize(double points);
    void SetBold(bool on);
    void SetItalic(bool on);
    void SetUnderline(bool on);
    const PrintFont& Font() const { return font_; }

    // 3 start, 4 new page, 6 end, 11 print, 12 printer choice and print;
    // other codes do nothing.
    void DocumentAction(int code);
    void StartDoc();
    void NewPage();
    void EndDoc();
    // Prints the whole composed document on the printer given, or on the
    // current printer. Returns false when nothing was printed.
    bool PrintDocument(QPrinter* printer = nullptr);
    bool ChoosePrinterAndPrint(QWidget* parent = nullptr);

    // One line of text under the previous one, in the current font; a line
    // that would pass the foot of the sheet starts a new page first. Text
    // with line breaks gives one line per part. A line wider than the text
    // width narrows the letters of every line of the document, those
    // appended before and after, by the one factor that makes it fit: the
    // lines keep their height and their columns, and nothing runs past the
    // right margin.
    void AppendLine(const QString& text);
    // Formatted text flowing from the current position over as many pages as
    // it needs, at the text width.
    // Fonts the machine lacks are replaced as for every printed text.
    void AppendRichText(const QTextDocument& text);
    // The same for text kept as RTF (or plain text).
    void AppendRtf(QByteArrayView rtf);

    // Drawing for layouts: the item goes on the current page as it is
    // (positions in mm from the sheet's corner).
    void AddItem(PageItem item);
    int FontIndex(const PrintFont& font) { return doc_.fontIndex(font); }
    int CurrentFontIndex();
    double LeftMarginMm() const { return docLeftMm_; }
    // The width text takes from the left margin: the sheet less a right
    // margin as wide as the left one, at least 5 mm, which printers leave
    // blank.
    double TextAreaWidthMm() const;
    double TopMarginMm() const { return docTopMm_; }
    double BottomMarginMm() const { return kBottomMarginMm; }
    double CursorY() const { return cursorY_; }
    void SetCursorY(double mm) { cursorY_ = mm; }

    // The name the print system lists the document's job under ("Fattura
    // n. 12 del 14/12/2026"). A document starts without one; the caller sets
    // it once the document has started.
    void SetDocumentTitle(const QString& title) { doc_.title = title; }

    bool Composing() const { return composing_; }
    const PageDocument& Document() const { return doc_; }
    int PageCount() const { return int(doc_.pages.size()); }
    QSizeF SheetSize() const;

    // Called when a document ends (action 6).
    std::function<void()> onDocumentEnded;

private:
    static constexpr double kBottomMarginMm = 10.0;

    void ensureStarted();
    void ensureRoom(double heightMm);
    // Narrows the appended lines, when `line` does not fit, to the factor
    // that fits it.
    void narrowLinesFor(const QString& line);

    PageDocument doc_;
    bool composing_ = false;
    bool preview_ = false;
    double leftMm_ = 0, topMm_ = 0;
    int orientation_ = 0;
    double docLeftMm_ = 0, docTopMm_ = 0;
    int docOrientation_ = 0;
    PrintFont font_;
    int fontIdx_ = -1;
    double lineHeight_ = 0;
    double cursorY_ = 0;
    // Narrowing of the appended lines, and where they stand (page, item).
    double lineStretch_ = 1.0;
    std::vector<std::pair<size_t, size_t>> appendedLines_;
};
