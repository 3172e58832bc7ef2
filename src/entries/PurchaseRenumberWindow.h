#pragma once
// VARPROT, "Variazione numero di protocollo registro iva acquisti": frees a
// protocol number of the purchase VAT register.
#include "common/EntryWidgets.h"

class QPushButton;

class VARPROT : public WorkWindow {
    Q_OBJECT
public:
    explicit VARPROT(QWidget* parent = nullptr);
    // "&Varia". Refused (the message, nothing changed) while another
    // workstation is in the company's working year.
    void renumber();

private:
    QLineEdit* m_number = nullptr;
};
