#pragma once
// INVIOFATT "Invio fatture per Email" (menu key "q12x"): the invoices and
// credit notes of one month or of a range of numbers; for each ticked row
// the document is printed with the layout of its kind into a PDF file of the
// data folder's "Temp" and handed with it to the mail program for its
// customer (MailHandOff.h).
#include "common/EntryWidgets.h"
#include "einvoice/INVIOFATTList.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QTreeWidget;

class INVIOFATT : public WorkWindow {
    Q_OBJECT
public:
    explicit INVIOFATT(QWidget* parent = nullptr);

    // "Carica dati": the list by month or by numbers.
    void LoadList();
    // "Deseleziona tutto" / "Seleziona tutto".
    void ToggleAllTicks();
    // "Invia": one PDF file and one message per ticked row.
    void SendTicked();

    QTreeWidget* list() const { return m_list; }
    // The PDF files written by the last "Invia", in order.
    const QStringList& writtenFiles() const { return m_written; }

protected:
    void firstShown() override;

private:
    // One row: false when it was skipped (the reason has been shown).
    bool SendRow(const InvoiceMailRow& row);

    QRadioButton* m_byMonth = nullptr;   // Option1
    QComboBox* m_month = nullptr;        // Combo50
    QRadioButton* m_byNumber = nullptr;  // Option2
    QLineEdit* m_from = nullptr;         // text3x
    QLineEdit* m_to = nullptr;           // text4x
    QTreeWidget* m_list = nullptr;       // XPLV1
    QPushButton* m_toggle = nullptr;     // Command6
    QCheckBox* m_oneAtATime = nullptr;   // Check9
    QLineEdit* m_subject = nullptr;      // text9
    QTextEdit* m_body = nullptr;         // TextBox1
    QLabel* m_modeNote = nullptr;
    std::vector<InvoiceMailRow> m_rows;
    QStringList m_written;
    bool m_mailNotStarted = false;  // the last SendRow found no mail program
};
