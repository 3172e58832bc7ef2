#pragma once
// "Registrazione veloce scarico" (REGVEL, menu key "p7"): goods sold at the
// counter scanned by barcode, one unit per line at the price of the chosen
// list, and unloaded by "&Registra" with one "sc" movement per line
// (QuickUnload.h). No document is written and nothing is printed.
#include "common/EntryWidgets.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

class REGVEL : public WorkWindow {
    Q_OBJECT
public:
    explicit REGVEL(QWidget* parent = nullptr);

    // Enter in the barcode field: the article of that barcode as one line.
    void addBarcode();
    // "&Registra": every line unloaded in one registration.
    void registra();
    // "&Elimina": the selected line removed.
    void eliminaRiga();
    // "A&zzera": after the question, the list emptied.
    void azzera();

    QStringList lines() const;

protected:
    void firstShown() override;

private:
    void showTotal();
    void clearAll();

    QComboBox* m_list = nullptr;        // combo1
    QLineEdit* m_barcode = nullptr;     // text1
    QListWidget* m_lines = nullptr;     // List1
    QLabel* m_total = nullptr;          // Label4
    QLabel* m_code = nullptr;           // Label10 (hidden)
    QLabel* m_description = nullptr;    // Label20 (hidden)
    QLabel* m_price = nullptr;          // Label30 (hidden)
};
