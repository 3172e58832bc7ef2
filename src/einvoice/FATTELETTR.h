#pragma once
// FATTELETTR "Fattura elettronica pubblica amministrazione" (menu key
// "q17y"): one electronic invoice composed over ten tabs and eight row
// lists, written as a FatturaPA file (FatturaPaWriter.h), saved and reopened
// as a set of text files (EInvoiceSaved.h), its header and lines taken from
// a registered invoice (EInvoiceLoad.h). The window gathers its controls
// into an EInvoiceData and hands it to those routines.
#include "common/EntryWidgets.h"
#include "einvoice/EInvoiceData.h"

#include <QHash>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;

// The saved set chosen in ELAPRI, handed to FATTELETTR.
struct EInvoiceSetChoice {
    QString key;
};

class FATTELETTR : public WorkWindow {
    Q_OBJECT
public:
    explicit FATTELETTR(QWidget* parent = nullptr);

    // The invoice as the controls hold it, and back.
    EInvoiceData invoiceData() const;
    void setInvoiceData(const EInvoiceData& data);

    // "Generazione file xml": the checks, then the file. True when written.
    bool GenerateFile();
    // "Salva": the saved set of the invoice number. True when written.
    bool SaveData();
    // "Apri": a saved set chosen in ELAPRI.
    void OpenSavedData();
    // Reopens the set `key` (after the confirmation).
    void LoadSavedSet(const QString& key);
    // "Nuova fattura".
    void NewDocument();
    void ResetEInvoiceForm();
    // Leaving "Numero:" and "Carica dati".
    void LoadRegisteredInvoiceHeader();
    void LoadRegisteredInvoiceLines();
    // "Carica riepilogo".
    void BuildSummaryFromLines();
    void RecomputeEInvoiceTotals();

    // The full name of the last file written ("" before).
    QString writtenFile() const { return m_writtenFile; }
    // The folder of the company and year's files, and of its saved sets.
    static QString EInvoiceFolder();
    static QString SavedSetFolder();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void firstShown() override;

private:
    // Building.
    QWidget* buildSellerTab();
    QWidget* buildDocumentTab();
    QWidget* buildLinesTab();
    QWidget* buildLinkedTab();
    QWidget* buildWithholdingTab();
    QWidget* buildSummaryTab();
    QWidget* buildPaymentTab();
    QWidget* buildTransportTab();
    QWidget* buildGenerationTab();
    QWidget* buildGuideTab();
    QLineEdit* text(QWidget* parent, const char* name, int maxLength, bool digitsOnly = false);
    QLineEdit* number(QWidget* parent, const char* name, int decimals, int digits, bool negative = false);
    DateField* date(QWidget* parent, const char* name);
    QComboBox* combo(QWidget* parent, const char* name, const QStringList& entries, bool emptyFirst);
    QTreeWidget* rowList(QWidget* parent, const char* name, const QStringList& headers, const QList<int>& widths);

    // Field access by control name.
    QLineEdit* edit(const char* name) const;
    DateField* dateField(const char* name) const;
    QComboBox* comboBox(const char* name) const;
    QCheckBox* check(const char* name) const;
    QTreeWidget* list(const char* name) const;
    QString value(const char* name) const;  // a text field's or date field's text
    double numberOf(const char* name) const;
    void setNumber(const char* name, double value);
    Currency amountOf(const char* name) const;
    void setAmount(const char* name, Currency value);
    QString dateValue(const char* name) const;  // "" for an empty date

    // Behaviour.
    void lookUpCustomerByName();
    void selectLegalPerson();
    void selectNaturalPerson();
    void commitNumber(QLineEdit* field);
    void recomputeLineAmount();
    void addInvoiceLine();
    void changeInvoiceLine();
    void showSelectedLine();
    EInvoiceLine lineFromFields() const;
    bool checkLineDates();
    void clearLineFields();
    void addSummaryRow();
    void changeSummaryRow();
    void showSelectedSummaryRow();
    EInvoiceSummary summaryFromFields() const;
    void clearSummaryFields();
    void recomputeSummaryTotals();
    void recomputeSummaryVat();
    void proposePaymentAmount();
    void followAmountDue();
    void addLinkedRow(const char* listName, const char* prefix);
    void addPaymentRow();
    void addTransportRow();
    void deleteSelectedRow(const char* listName, const QString& question);
    void toggleWithholding();
    void toggleStampDuty();
    void togglePensionFund();
    void computeContributionVat(bool fromAmount);
    void showProblem(const QString& field, const QString& message);
    void setSwitched(QWidget* field, bool on);

    QTabWidget* m_tabs = nullptr;
    QLabel* m_folderLabel = nullptr;
    QHash<QString, QWidget*> m_controls;
    QString m_writtenFile;
    // The amount the window last proposed in "Importo" of the payment entry:
    // while the field still shows it, it follows the amount due.
    QString m_proposedPayment;
    // setInvoiceData is filling the controls: the payment follows once, at the end.
    bool m_filling = false;
    // The saved data as this window loaded or last saved them (as it shows
    // them): what its next save of that invoice goes over.
    std::optional<EInvoiceData> m_savedSet;
};

// ELAPRI "Apri fattura": the chooser of a saved set. Modal; key() is the
// chosen set's key, "" when none was chosen.
class ELAPRI : public WorkWindow {
    Q_OBJECT
public:
    explicit ELAPRI(QWidget* parent = nullptr);
    QString key() const { return m_key; }
    QStringList keys() const;
    void choose();  // "OK"

private:
    class QListWidget* m_list = nullptr;
    QString m_key;
};
