#pragma once
// "Stampa inventario" (STAINV): the inventory at one of four valuations,
// narrowed by category, free fields and stock above zero.
#include "common/EntryWidgets.h"
#include "pricelists/InventoryPrint.h"

#include <array>

class QCheckBox;
class QRadioButton;

class STAINV : public WorkWindow {
    Q_OBJECT
public:
    explicit STAINV(QWidget* parent = nullptr);

    // "OK": prints; the window keeps its entries.
    void conferma();
    InventoryValuation valuation() const;

protected:
    void firstShown() override;

private:
    QLineEdit* m_category;
    QLineEdit* m_free1;
    QLineEdit* m_free2;
    std::array<QRadioButton*, 4> m_valuations{};
    QCheckBox* m_preview;
    QCheckBox* m_onlyInStock;
};
