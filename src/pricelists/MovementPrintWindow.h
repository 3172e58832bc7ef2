#pragma once
// "Stampa movimenti di magazzino" (STAMOVM): the stock movements of a date
// range, narrowed by type, article and customer or supplier, printed with
// their totals.
#include "warehouse/MovementFilterWindow.h"

class QCheckBox;

class STAMOVM : public MovementFilterWindow {
    Q_OBJECT
public:
    explicit STAMOVM(QWidget* parent = nullptr);

    // "OK": prints.
    void conferma();

protected:
    // "Scarico generico" reads "Cliente/Forn.." on this window.
    QString accountCaption(int option) const override;

private:
    QCheckBox* m_preview = nullptr;
};
