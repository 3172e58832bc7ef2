#pragma once
// "Inserimento movimenti di magazzino nel foglio elettronico" (STAMOVM2):
// the stock movements of a date range, narrowed by type, article, customer
// or supplier, category and free fields, copied into the spreadsheet.
#include "warehouse/MovementFilterWindow.h"

class STAMOVM2 : public MovementFilterWindow {
    Q_OBJECT
public:
    explicit STAMOVM2(QWidget* parent = nullptr);

    // "OK": fills the sheet.
    void FillSheet();

private:
    QLineEdit* m_category = nullptr;
    QLineEdit* m_free1 = nullptr;
    QLineEdit* m_free2 = nullptr;
};
