#pragma once
// "Copia listino prezzi": copies one price list onto another for every
// article, or swaps the two with "e viceversa" (PriceListCopy.h).
#include "common/EntryWidgets.h"

class QCheckBox;
class QLineEdit;

class COPIALIS : public WorkWindow {
    Q_OBJECT
public:
    explicit COPIALIS(QWidget* parent = nullptr);

    // "OK": checks the two numbers, asks, and copies.
    void conferma();

protected:
    void firstShown() override;

private:
    QLineEdit* m_source;
    QLineEdit* m_target;
    QCheckBox* m_swap;
};
