// zundo8-chart: the chart of the article card drawn with Qt Charts, a module
// the program loads beside it when the first card window opens
// (warehouse/ArticleChart.h), so that Qt Charts and the OpenGL libraries it
// pulls in are never loaded at the program's start.
//
// The functions below are found by name; their signatures are the ones the
// card's side declares (warehouse/ArticleChart.cpp).
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QStringList>
#include <QValueAxis>

#include <algorithm>

extern "C" {

// The number of the build that made it: the program calls nothing else of a
// module of another build (platform/ModuleBuild.h).
Q_DECL_EXPORT const char* ZundoArticleChartBuild()
{
    return ZUNDO_BUILD_ID;
}

// An empty chart view, child of `parent`.
Q_DECL_EXPORT QWidget* ZundoArticleChartView(QWidget* parent)
{
    auto* view = new QChartView(new QChart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

// Draws in `view` the twelve months of two series: bars (type 1) or lines
// (type 3). `points` holds month by month the two series' values.
Q_DECL_EXPORT void ZundoArticleChartDraw(QWidget* view, int type, const QStringList* months,
                                         const QStringList* names, const double* points)
{
    auto* chartView = qobject_cast<QChartView*>(view);
    if (!chartView)
        return;
    auto* chart = new QChart;
    chart->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
    chart->setLocalizeNumbers(true);
    double low = 0, high = 0;
    for (int i = 0; i < 24; ++i) {
        low = std::min(low, points[i]);
        high = std::max(high, points[i]);
    }
    if (high == low)
        high = low + 1;
    auto* categories = new QBarCategoryAxis;
    categories->append(*months);
    auto* values = new QValueAxis;
    values->setRange(low, high);
    values->applyNiceNumbers();
    chart->addAxis(categories, Qt::AlignBottom);
    chart->addAxis(values, Qt::AlignLeft);
    if (type == 3) {
        for (int s = 0; s < 2; ++s) {
            auto* line = new QLineSeries;
            line->setName(names->value(s));
            for (int m = 0; m < 12; ++m)
                line->append(double(m), points[2 * m + s]);
            chart->addSeries(line);
            line->attachAxis(categories);
            line->attachAxis(values);
        }
    } else {
        auto* bars = new QBarSeries;
        for (int s = 0; s < 2; ++s) {
            auto* set = new QBarSet(names->value(s));
            for (int m = 0; m < 12; ++m)
                set->append(points[2 * m + s]);
            bars->append(set);
        }
        chart->addSeries(bars);
        bars->attachAxis(categories);
        bars->attachAxis(values);
    }
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
    QChart* old = chartView->chart();
    chartView->setChart(chart);
    delete old;
}

// The chart of `view` on a white picture: at the size of the view, or at a
// size of its own while the view has never been shown.
Q_DECL_EXPORT void ZundoArticleChartPicture(QWidget* view, QImage* picture)
{
    auto* chartView = qobject_cast<QChartView*>(view);
    if (!chartView) {
        *picture = QImage();
        return;
    }
    QSize size = chartView->viewport()->size();
    if (!chartView->isVisible() || size.width() < 200 || size.height() < 150)
        size = QSize(640, 360);
    QChart* chart = chartView->chart();
    const QRectF shown = chart->geometry();
    chart->setGeometry(QRectF(QPointF(0, 0), QSizeF(size)));
    if (chart->layout())
        chart->layout()->activate();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    chart->scene()->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), chart->geometry());
    painter.end();
    if (chartView->isVisible())
        chart->setGeometry(shown);
    *picture = image;
}

}  // extern "C"
