#pragma once
// The article card "Scheda articolo del magazzino" (VISMAG): one article at
// a time, read-only, with its monthly sales and purchase statistics and
// their chart (drawn by a module loaded with the first card window:
// warehouse/ArticleChart.h).
#include "common/EntryWidgets.h"
#include "warehouse/ArticleStatistics.h"

#include <QImage>
#include <QLabel>
#include <array>

class QLineEdit;
class QRadioButton;
class QTabWidget;

class VISMAG : public WorkWindow {
    Q_OBJECT
public:
    explicit VISMAG(QWidget* parent = nullptr);

    // The code of the article shown ("" before the first one).
    QString ShownCode() const;

    // Reads the article of the code box and shows it.
    void ShowArticle();
    // Down (next) and Up (previous) in code order.
    void StepArticle(bool next);

    // The statistics tabs.
    void LoadArticleStatistics();
    void ClearStatisticsTable();
    void ShowQuantityChart();
    void ShowValueChart();
    void CopyArticleStatisticsToSheet();

    // The chart: type 1 bars, 3 lines; its picture (null where the chart's
    // module is missing); copy and print (telling the module missing).
    void SetChartType(int type);
    int ChartType() const { return m_chartType; }
    double ChartPoint(int month, int series) const { return m_points[size_t(month)][size_t(series)]; }
    QImage ChartPicture();
    void CopyChart();
    void PrintChart();

    const MonthlyFigures& CurrentYearFigures() const { return m_current; }
    const MonthlyFigures& PreviousYearFigures() const { return m_previous; }

protected:
    void firstShown() override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildParameters();
    QWidget* buildAccounting();
    QWidget* buildLists();
    QWidget* buildStatistics();
    QWidget* buildCharts();
    void colourTabStrip();
    void resetStatistics();
    void fillColumns(int pair, const MonthlyFigures& figures);
    void drawChart();

    QLineEdit* m_code = nullptr;
    QTabWidget* m_tabs = nullptr;
    std::array<QLabel*, 10> m_parameters{};
    std::array<QLabel*, 10> m_quantities{};
    std::array<QLabel*, 4> m_values{};
    std::array<QLabel*, 5> m_prices{};
    std::array<QLabel*, 51> m_listPrices{};
    QLabel* m_picture = nullptr;

    QRadioButton* m_sold = nullptr;
    QRadioButton* m_bought = nullptr;
    QLabel* m_yearLabel = nullptr;
    QLabel* m_previousYearLabel = nullptr;
    std::array<std::array<QLabel*, 14>, 4> m_table{};  // A1, B1, A2, B2; items 1..13
    QRadioButton* m_quantityChart = nullptr;
    QRadioButton* m_valueChart = nullptr;
    QWidget* m_chartView = nullptr;
    int m_chartType = 1;
    std::array<std::array<double, 2>, 13> m_points{};  // months 1..12, series 0 and 1

    MonthlyFigures m_current;
    MonthlyFigures m_previous;
};
