#pragma once
// The counter document windows: DOCDOC ("Documento scarico interno/
// corrispettivo ric.fiscale", menu key "q9") rings up a new counter
// document; REVDOCDOC ("Revisione documento scarico interno/corrispettivo
// ric.fiscale", "q10", REVDOCDOC.h) reopens a registered one by its number.
// Both are CounterDocumentWindow: the same controls, line entry, totals,
// registration, printing and preview; the revision differs only in how the
// number field works, in what a registration replaces and in the state it
// goes back to. The computations and the registration are in
// CounterDocument.h.
#include "common/EntryWidgets.h"
#include "documents/CounterDocument.h"

#include <QString>
#include <optional>
#include <vector>

class AmountField;
class CounterDocumentSound;
class DateField;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class CounterDocumentWindow : public WorkWindow {
    Q_OBJECT
public:
    // Totals and VAT breakdown of the lines (VAT codes as last filled),
    // each code at its rate in the VAT table as it stands now.
    DocumentTotals calcola3();
    // Registers the document shown (the callers have checked the date and
    // that there is a line). True when it was written.
    bool Registrazione();

    const std::vector<CounterLine>& lines() const { return m_lines; }
    // Eight-digit id of the document this window registered last.
    const QString& registeredDocumentKey() const { return m_registeredKey; }

protected:
    enum class Variant { Counter, Revision };
    explicit CounterDocumentWindow(Variant variant, QWidget* parent = nullptr);
    ~CounterDocumentWindow() override;

    void firstShown() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // What the two windows do differently.
    virtual void numberEntered() {}
    virtual void numberLeft() = 0;
    // The document a registration replaces; nothing for a new one. A
    // revision without a document loaded answers false (refused, shown).
    virtual bool revisionToRegister(std::optional<CounterRevision>& revision) = 0;
    // After a registration and after a confirmed "A&zzera tutto".
    virtual void afterRegistration() = 0;
    virtual void afterClearAll() {}

    // The list, entry fields, totals and note emptied.
    void clearDocument();
    // Shows `lines` in the list (replacing it) and their total.
    void showLines(const std::vector<CounterLine>& lines);
    // Proposes the next counter document number in the number field.
    void proposeNumber();

    Variant m_variant;
    DateField* m_date = nullptr;         // text2
    QLineEdit* m_number = nullptr;       // text1
    QLabel* m_numberLabel = nullptr;     // Label1
    QComboBox* m_priceList = nullptr;    // combo1
    AmountField* m_discount = nullptr;   // Sconto1
    QCheckBox* m_autoQuantity = nullptr; // Check1
    QLineEdit* m_code = nullptr;         // Codice
    QLabel* m_description = nullptr;     // Label5
    AmountField* m_quantity = nullptr;   // Quantita
    AmountField* m_price = nullptr;      // text10
    QListWidget* m_list = nullptr;       // List1
    QLineEdit* m_note = nullptr;         // Riganote
    QComboBox* m_payment = nullptr;      // Combo2
    AmountField* m_total = nullptr;      // text50
    AmountField* m_received = nullptr;   // text3
    AmountField* m_change = nullptr;     // text4
    QComboBox* m_copies = nullptr;       // Combo3
    QPushButton* m_printAndRegister = nullptr;  // Command1
    QPushButton* m_registerOnly = nullptr;      // Command2
    QPushButton* m_deleteLine = nullptr;        // Command3
    QPushButton* m_clearAll = nullptr;          // Command4
    QPushButton* m_preview = nullptr;           // Command5

private:
    void lookUpArticle();
    void confirmQuantity();
    void confirmPrice();
    bool AddLine();
    void ShowListTotal();
    void returnToCode();
    void moveFocus(QWidget* target);
    void setPriceEditable(bool editable);
    void deleteLine();
    void changeLine();
    void clearAll();
    bool checkDate();
    void registerAndMaybePrint(bool print);
    void previewDocument();
    CounterDocument gatherDocument() const;
    // The VAT codes of `lines`, one for each ("" for a line moving no goods).
    static std::vector<std::string> lineVatCodes(const std::vector<CounterLine>& lines);

    DocumentVatTable m_vat;                  // the VAT summary's codes, kept by code (never by the row read at opening)
    std::optional<ArticleRecord> m_article;  // the article of the line being entered
    QString m_lookedUpCode;                  // the code text the last lookup ran on
    std::vector<CounterLine> m_lines;        // the lines of List1, in its order
    QString m_registeredKey;
    CounterDocumentSound* m_sound = nullptr;
    bool m_movingFocus = false;
};

class DOCDOC : public CounterDocumentWindow {
    Q_OBJECT
public:
    explicit DOCDOC(QWidget* parent = nullptr);

protected:
    void numberEntered() override;
    void numberLeft() override;
    bool revisionToRegister(std::optional<CounterRevision>& revision) override;
    void afterRegistration() override;
};
