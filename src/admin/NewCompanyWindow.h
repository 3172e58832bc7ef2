#pragma once
// The window of NewCompany.h.
#include "admin/NewCompany.h"
#include "common/EntryWidgets.h"

class QGridLayout;
class QLineEdit;
class QPushButton;

// APRIAZ, "Apertura archivi nuova azienda".
class APRIAZ : public WorkWindow {
    Q_OBJECT
public:
    explicit APRIAZ(QWidget* parent = nullptr);

    // "OK": checks, registers and creates the archives; closes the window
    // once the company is created.
    void registraAzienda();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_text1 = nullptr;
    QLineEdit* m_text2 = nullptr;
    QLineEdit* m_text3 = nullptr;
    QLineEdit* m_text4 = nullptr;
    QLineEdit* m_text5 = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The four fields of a company's entry in rows 0..3 of `grid`: "Text1"
// "Ragione sociale:", "text2" "Indirizzo:", "text3" "Città:" (40
// characters each) and "text4" "Partita iva:" (16).
void AddCompanyFields(QWidget* owner, QGridLayout* grid, QLineEdit*& name, QLineEdit*& address, QLineEdit*& city,
                      QLineEdit*& vatNumber);
