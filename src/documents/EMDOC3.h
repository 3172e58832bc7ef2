#pragma once
// "Inserimento manuale codice Iva": the small modal window in which the
// operator picks the VAT code that replaces the VAT code of every line of
// the document being typed. It offers the deductible VAT codes of the table
// (non-deductible percent 0) in code order.
#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;

class EMDOC3 : public QDialog {
    Q_OBJECT
public:
    explicit EMDOC3(QWidget* parent = nullptr);

    // The code chosen with "OK"; "" after "&Annulla", Esc or the close box.
    QString chosenCode() const { return m_chosen; }

private:
    QComboBox* m_codes;
    QString m_chosen;
};

// Shows EMDOC3 modally and answers the code chosen, or "" when the window
// was left without "OK" (then nothing is to be replaced).
QString ChooseReplacementVatCode(QWidget* parent);
