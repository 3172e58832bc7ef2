#pragma once
// STPC "Stampa Piano dei Conti": prints the ledgers and ordinary accounts of
// the chart with, for each account, the total registered against it in the
// purchase, sales and takings registers; alphabetically ("Alfabetico") or
// by ledger ("Per mastro": revenue ledgers, then cost ledgers, each followed
// by its accounts). Customers, suppliers and agents are never printed.
//
// The print goes through the print window; the preview switch is set on or
// off before every print, so the choice of an earlier print never carries
// over.
#include "accounts/ChartReport.h"
#include "common/EntryWidgets.h"

#include <QString>
#include <QStringList>

class QCheckBox;
class QRadioButton;

class STPC : public WorkWindow {
    Q_OBJECT
public:
    explicit STPC(QWidget* parent = nullptr);
    // "OK": prints in the chosen order, then closes the window.
    void print();

private:
    QRadioButton* m_alphabetical;
    QRadioButton* m_byLedger;
    QCheckBox* m_preview;
};
