#pragma once
// RPC "Registrazione piano dei conti": adds ledgers ("Mastro (riepilogo
// conti)", kind "m", nature costs or revenues) and ordinary accounts
// ("Conto", kind "cc", filed under a ledger whose nature they take) to the
// chart, under the next code of counter "conto".
#include "accounts/ChartRegistration.h"
#include "common/EntryWidgets.h"

#include <QString>
#include <QStringList>

class QListWidget;
class QRadioButton;

class RPC : public WorkWindow {
    Q_OBJECT
public:
    explicit RPC(QWidget* parent = nullptr);
    // "&Registra". True when a record was written.
    bool registerEntry();
    // Ledger mode (Option1) or account mode (Option2).
    void setLedgerMode(bool ledger);

private:
    QLineEdit* m_name;
    QRadioButton* m_ledger;
    QRadioButton* m_account;
    QRadioButton* m_costs;
    QRadioButton* m_revenues;
    QWidget* m_natureFrame;
    QWidget* m_ledgerCaption;
    QListWidget* m_ledgers;
};
