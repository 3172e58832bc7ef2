// Time to write a 10,000-line report as PDF through the page model and the
// report print protocol, against the same lines drawn straight onto a
// QPdfWriter. Prints "ratio report_pdf <ours / plain>".
#include "print/ANTEP.h"
#include "print/PageRenderer.h"
#include "print/PrintFonts.h"
#include "print/PrintHooks.h"
#include "print/PrintSettings.h"
#include "print/ReportPrint.h"
#include "common/RunState.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Both sides print this many rows from the same Heading and Row texts, so a change here or in
// those two functions alters both workloads alike.
constexpr int kLines = 10000;

QStringList Heading(int page)
{
    const QString sep(80, QLatin1Char('-'));
    return {sep, QStringLiteral("Data: 01/03/2024        STAMPA DI PROVA        Pag. %1").arg(page),
            QStringLiteral("DITTA DI PROVA SRL"), sep,
            QStringLiteral("Codice     Descrizione                              Importo")};
}

// The number is zero-padded to 8 digits and the amount right-aligned in 12 columns: row 3 starts
// with 00000003 and ends with 3.75.
QString Row(int i)
{
    return QStringLiteral("%1  Articolo di prova numero %2                %3")
        .arg(i, 8, 10, QLatin1Char('0'))
        .arg(i, 6)
        .arg(QString::number(i * 1.25, 'f', 2), 12);
}

double Ours(const QString& file)
{
    QElapsedTimer t;
    t.start();
    {
        // The inner block destroys the report before the conversion starts, and that destruction
        // is part of the measured time.
        ReportPrint report(true, Heading, {QString(80, QLatin1Char('-'))});
        for (int i = 1; i <= kLines; ++i)
            report.AddRow(Row(i));
        report.Finish({QString(80, QLatin1Char('-'))});
    }
    if (!ANTEP::Instance()->VSPDF()->Convert(ANTEP::Surface(), file)) {
        std::fprintf(stderr, "PDF not written\n");
        std::exit(1);
    }
    return t.nsecsElapsed() / 1e6;
}

double Plain(const QString& file)
{
    QElapsedTimer t;
    t.start();
    QPdfWriter writer(file);
    writer.setResolution(1200);
    // With zero margins the painter's origin is the corner of the sheet, so the text margins are
    // added by hand below.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter p(&writer);
    QFont font(ResolveFontFamily(PrintFontName));
    font.setPointSizeF(PrintFontSize);
    p.setFont(font);
    const QFontMetricsF fm(font, &writer);
    // Must use the resolution set on the writer: at 1200 dpi a millimetre is about 47.2 units, so
    // a 10 mm margin is about 472.
    const double pxPerMm = 1200 / 25.4;
    const double left = MarginTextToMm(LeftMarginText) * pxPerMm;
    const double top = MarginTextToMm(TopMarginText) * pxPerMm;
    double y = top;
    int page = 1, counter = 0;
    auto line = [&](const QString& text) {
        // drawText takes the baseline, hence the ascent added to the top of the line.
        p.drawText(QPointF(left, y + fm.ascent()), text);
        y += fm.lineSpacing();
    };
    auto heading = [&] {
        for (const QString& h : Heading(page))
            line(h);
        // The lines Heading returns; keep the two in step.
        counter = 5;
    };
    heading();
    for (int i = 1; i <= kLines; ++i) {
        // The counter starts at 5 and the test is "greater than", so with 60 rows per page a page
        // takes 56 rows between heading and closing rule, and 10,000 rows fill 179 pages.
        if (counter > PrintRowsPerPage) {
            line(QString(80, QLatin1Char('-')));
            writer.newPage();
            y = top;
            ++page;
            heading();
        }
        line(Row(i));
        ++counter;
    }
    line(QString(80, QLatin1Char('-')));
    // Ending the painter completes the PDF, so it has to come before the timer is read.
    p.end();
    return t.nsecsElapsed() / 1e6;
}

// Sorts its own copy; the list must not be empty. Five times give the third smallest.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    // The platform is chosen while QApplication is constructed, so this must come first; a value
    // already set is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // An empty hook returns at once, so no run waits for a user.
    PrintOutputHooks().runModal = [](ANTEP&) {};
    PrintFontName = QStringLiteral("Courier New");
    PrintFontSize = 10;
    PrintRowsPerPage = 60;
    LeftMarginText = QStringLiteral("10mm");
    TopMarginText = QStringLiteral("10mm");
    const QString dir = QDir::tempPath();
    const QString ours = dir + QStringLiteral("/zundo_print_bench_ours.pdf");
    const QString plain = dir + QStringLiteral("/zundo_print_bench_plain.pdf");
    Ours(ours);  // warm-up: fonts, caches
    Plain(plain);
    std::vector<double> a, b;
    for (int i = 0; i < 5; ++i) {
        a.push_back(Ours(ours));
        b.push_back(Plain(plain));
    }
    const double ma = Median(a), mb = Median(b);
    std::printf("report_pdf ours %.1f ms, plain %.1f ms\n", ma, mb);
    std::printf("ratio report_pdf %.3f\n", ma / mb);
    QFile::remove(ours);
    QFile::remove(plain);
    return 0;
}
