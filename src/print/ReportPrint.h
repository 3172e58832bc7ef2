#pragma once
// The report print protocol, as every report window follows it:
//
//   ReportPrint report(previewBox->isChecked(), heading, {separator});
//   for (...) report.AddRow(row);
//   report.Finish({separator, ""});
//
// The constructor shows the hourglass, sets the surface's margins and
// orientation from the run-wide print settings, sets the preview switch,
// starts the document, sets the print font and appends the heading of page 1.
// Rows are counted from the heading's size (or a start of the report's own);
// once the count has passed the rows per page, the next row first closes the
// page (its closing lines), starts a new page and repeats the heading with the
// page number raised by one. Finish appends the closing lines, ends the
// document (without preview it goes to the printer now), restores the pointer
// and, when a preview was asked for, shows the print window modally.
#include <QString>
#include <QStringList>
#include <functional>

class PrintSurface;

class ReportPrint {
public:
    using Heading = std::function<QStringList(int page)>;

    // counterStart < 0: the row count of a page starts at the heading's
    // number of lines.
    explicit ReportPrint(bool preview, Heading heading = {}, QStringList pageClosing = {},
                         int counterStart = -1);
    ~ReportPrint();
    ReportPrint(const ReportPrint&) = delete;
    ReportPrint& operator=(const ReportPrint&) = delete;

    // One row (counts one line).
    void AddRow(const QString& line);
    // Several lines that stay on one page and count as many lines.
    void AddRows(const QStringList& lines);
    // Appends the closing lines and ends the document (see above). Further
    // calls do nothing.
    void Finish(const QStringList& closing = {});

    int PageNumber() const { return page_; }
    int RowCounter() const { return counter_; }
    PrintSurface& Surface();

private:
    void appendHeading();
    void breakPageIfDue();

    bool preview_;
    Heading heading_;
    QStringList pageClosing_;
    int counterStart_;
    int page_ = 1;
    int counter_ = 0;
    bool finished_ = false;
    bool cursorSet_ = false;
};
