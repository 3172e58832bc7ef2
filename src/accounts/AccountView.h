#pragma once
// vispc "Visualizzazione mastro/conto": shows the nature of a ledger or
// ordinary account named in "text7" ("Costi" or "Ricavi" in Label1) and, for
// an ordinary account, its ledger ("Mastro: " and the name in Label3). F5
// opens the ledger and account picker ricerca9; typing completes ledger and
// account names.
#include "common/EntryWidgets.h"

class QLabel;

class vispc : public WorkWindow {
    Q_OBJECT
public:
    explicit vispc(QWidget* parent = nullptr);
    QLineEdit* nameField() const { return m_name; }
    // Leaving "text7" and "OK". False (a beep, the focus back in the field)
    // when no ledger or account bears the name; an empty field shows nothing.
    bool display();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLineEdit* m_name;
    QLabel* m_nature;
    QLabel* m_ledger;
    bool m_closing = false;
};
