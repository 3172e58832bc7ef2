#pragma once
// "Stampa listino prezzi" (STALIST) and "Stampa listino calcolato"
// (CALCLIST): the stored prices of one list, or the prices computed from it
// by percentages and a rounding rule, printed for the articles that pass
// the filters, by code or by description, with the main or the alternative
// description.
#include "common/EntryWidgets.h"
#include "pricelists/PriceListFields.h"
#include "pricelists/PriceListPrint.h"

class QCheckBox;
class QGridLayout;

class PriceListPrintWindow : public WorkWindow {
    Q_OBJECT
public:
    // "OK": prints; the window keeps its entries.
    void conferma();

protected:
    PriceListPrintWindow(bool computed, QWidget* parent);
    void firstShown() override;

    bool m_computed;
    QLineEdit* m_list;
    QLineEdit* m_category;
    QLineEdit* m_free1;
    QLineEdit* m_free2;
    std::array<QLineEdit*, 3> m_percents{};
    RoundingOptions m_rounding;
    QLineEdit* m_heading = nullptr;
    QRadioButton* m_main;
    QRadioButton* m_alternative;
    QRadioButton* m_byCode;
    QRadioButton* m_byDescription;
    QCheckBox* m_onlyPositive = nullptr;
    QCheckBox* m_preview;
};

class STALIST : public PriceListPrintWindow {
    Q_OBJECT
public:
    explicit STALIST(QWidget* parent = nullptr);
};

class CALCLIST : public PriceListPrintWindow {
    Q_OBJECT
public:
    explicit CALCLIST(QWidget* parent = nullptr);
};
