#pragma once
// "Stampa articoli fuori scorta": the filters and the preview switch of the
// print of the articles below their minimum stock (BelowMinimumStock.h).
#include "common/EntryWidgets.h"

class QCheckBox;
class QLineEdit;

class STASCOR : public WorkWindow {
    Q_OBJECT
public:
    explicit STASCOR(QWidget* parent = nullptr);

    // "OK": runs the print; the window stays open with its filters.
    void conferma();

protected:
    void firstShown() override;

private:
    QLineEdit* m_category;
    QLineEdit* m_free1;
    QLineEdit* m_free2;
    QCheckBox* m_preview;
};
