#pragma once
// "Riepilogo iva corrispettivi" (RIEPCORR, menu key "e9"): the takings of the
// counter documents of a period split by VAT rate (CounterSummary.h), one
// row per rate with taxable amount, VAT and total, and the grand total.
#include "common/EntryWidgets.h"
#include "documents/CounterSummary.h"

#include <vector>

class QLabel;

class RIEPCORR : public WorkWindow {
    Q_OBJECT
public:
    explicit RIEPCORR(QWidget* parent = nullptr);

    // "OK": computes and shows the summary.
    void conferma();

    // Rows on show (rows beyond the seventh are added under it).
    int shownRows() const;

protected:
    void firstShown() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct GridRow {
        QLabel* rate = nullptr;
        QLabel* total = nullptr;
        QLabel* taxable = nullptr;
        QLabel* vat = nullptr;
    };
    void clearResults();

    DateField* m_from = nullptr;  // text1
    DateField* m_to = nullptr;    // text2
    std::vector<GridRow> m_rows;  // elements 1..7, then 9.. for more rates
    QLabel* m_grandTotal = nullptr;  // Label3
    TakingsRateTable m_rates{};
};
