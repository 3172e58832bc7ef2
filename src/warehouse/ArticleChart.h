#pragma once
// The chart of the article card, drawn with Qt Charts by the module
// zundo8-chart.so beside the program, loaded when the first card window
// opens: the program's start never loads Qt Charts, nor the OpenGL libraries
// it pulls in. Where the module cannot be loaded, the chart's place shows
// why, and copying or printing the chart tells it.
#include <QImage>
#include <QString>
#include <QStringList>

#include <array>

class QWidget;

// Makes the chart's view, child of `parent`: the chart of the module, or a
// text that says why it is missing.
QWidget* NewArticleChartView(QWidget* parent);

// Draws in `view` (made above) the twelve months of two series, bars (type
// 1) or lines (type 3); `points[m][s]` is month m's (1..12) value of series
// s. Nothing where the module is missing.
void DrawArticleChart(QWidget* view, int type, const QStringList& months, const QStringList& names,
                      const std::array<std::array<double, 2>, 13>& points);

// The chart drawn on a white picture; a null picture where the module is
// missing.
QImage ArticleChartPicture(QWidget* view);

// Why the chart cannot be drawn, in the operator's words ("" when it can),
// loading the module at the first call (once for the whole program).
QString ArticleChartMissing();

// The module's file: "zundo8-chart.so" in the program's folder, unless the
// tests name another before the first load.
void SetArticleChartModuleFile(const QString& file);
