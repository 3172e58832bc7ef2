#pragma once
// "Aggiorna listino" (AGGLIST): recomputes one price list of the articles
// that pass the filters by three percentages and a rounding rule, after the
// operator confirms.
#include "common/EntryWidgets.h"
#include "pricelists/PriceListFields.h"

class AGGLIST : public WorkWindow {
    Q_OBJECT
public:
    explicit AGGLIST(QWidget* parent = nullptr);

    // "OK": asks, then recalculates; the window keeps its entries.
    void conferma();

protected:
    void firstShown() override;

private:
    QLineEdit* m_list;
    QLineEdit* m_category;
    QLineEdit* m_free1;
    QLineEdit* m_free2;
    std::array<QLineEdit*, 3> m_percents{};
    RoundingOptions m_rounding;
};
