#pragma once
// The first-note entry form: one window class that every sales, purchase
// and takings entry and revision window is made of. Its configuration
// (EntryFormConfig, EntryCore.h) says how many grid rows it has, whether
// the rows carry a counter-account, the party's kind, the labels, the
// checks of "&Registra", the due dates and whether it is a revision; a
// window class derives from EntryForm, passes its configuration and
// implements the registration function of its register:
//
//   class mcfv : public EntryForm {
//   public:
//       mcfv() : EntryForm(SalesInvoiceConfig()) {}
//   protected:
//       EntryWriteResult writeRegistration(const EntryInput& in) override { ... }
//       bool numberTaken(const QString& key) const override { ... }
//   };
//
// Controls (objectName; the grid's fields are control arrays: one name,
// the row in the property "index"): "Text1" registration date, "text2"
// number, "text3" document date, "text5" party, "text6" total, rows
// "controp", "imponibile", "codiva", "importoiva", "Check1" (when
// configured), buttons "command1" "&Registra" and "Command2" ("&Annulla",
// in a revision "&Elimina").
//
// "&Registra": the document date defaults to the registration date, the
// checks of CheckEntry run, then writeRegistration(); a refusal or a failure
// leaves everything typed in the window. After a registration an entry
// window empties itself for the next document (the registration date
// stays) and a revision window closes. A revision window reads the
// registration it is handed (see RevisionRequest.h) and writes nothing until
// "&Registra" (undo and new registration in one group) or "&Elimina"
// (after a confirmation, the deletion in one group); closing it changes
// nothing.
#include "common/EntryWidgets.h"
#include "entries/EntryCore.h"
#include "entries/EntryWrite.h"

#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;

// Remembers the amount a row's taxable field held when the operator entered
// it, so that its leaving knows whether he changed it (the row's VAT follows
// a changed amount only).
class EntryTaxableWatch : public QObject {
public:
    explicit EntryTaxableWatch(AmountField* field);
    // True when the field holds another amount than the one it held when
    // entered (or it was never entered); from here on what it holds counts
    // as entered.
    bool changedSinceEntered();

    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    AmountField* m_field;
    std::optional<Currency> m_entered;
};

// The code standing in a row's code field, when the VAT table has it and the
// window may use it (`refusesNonDeductible`: not a non-deductible one);
// nothing for an empty code. What a changed taxable amount is worked out
// with; a code that is not so is told about when its field is left.
std::optional<VatCodeRecord> EntryStandingVatCode(const QString& code, bool refusesNonDeductible);

// Shows a row's VAT: the field is emptied for 0.
void ShowEntryRowVat(AmountField* field, Currency vat);

class EntryForm : public WorkWindow {
    Q_OBJECT
public:
    explicit EntryForm(EntryFormConfig config, QWidget* parent = nullptr);

    const EntryFormConfig& config() const { return m_config; }

    DateField* registrationDateField() const { return m_registrationDate; }
    QLineEdit* numberField() const { return m_number; }
    DateField* documentDateField() const { return m_documentDate; }
    QLineEdit* partyField() const { return m_party; }
    AmountField* totalField() const { return m_total; }
    QLineEdit* accountField(int row) const { return m_accounts.empty() ? nullptr : m_accounts.at(row); }
    AmountField* taxableField(int row) const { return m_taxables.at(row); }
    QLineEdit* vatCodeField(int row) const { return m_vatCodes.at(row); }
    AmountField* vatField(int row) const { return m_vats.at(row); }
    QCheckBox* earlierYearBox() const { return m_earlierYear; }
    QLineEdit* descriptionField() const { return m_description; }
    QCheckBox* splitBox() const { return m_split; }
    QPushButton* registerButton() const { return m_register; }
    QPushButton* cancelButton() const { return m_cancel; }
    QGridLayout* headerLayout() const { return m_header; }
    // Puts a field of the variant (its label, then the field) on the first
    // header line beside the registration date; the number and document date
    // move to a line of their own below it, and the lines under them move
    // down by one, so that the header reads line by line in its tab order.
    void placeBesideRegistrationDate(QLabel* label, QWidget* field);

    // What the form holds, as the checks and the registration read it.
    EntryInput input() const;

    // The id of the registration a revision window shows ("" in an entry
    // window, or when the window was handed none it could find).
    QString revisedId() const { return m_revisedId; }

    // "&Registra". True when the registration was written.
    bool registerEntry();
    // "&Elimina" of a revision window: asks, then deletes. True when deleted.
    bool deleteEntry();

    // The rows' taxable plus VAT into the total.
    void sumRowsToTotal();
    // Empties the form for the next document; the registration date stays.
    void clearForNext();
    // Shows a refusal: the beep, the message, the focus.
    void showRefusal(const EntryRefusal& refusal);

    // Field handlers (also called by tests).
    void registrationDateEntered();
    bool registrationDateLeft();
    bool numberLeft();
    void documentDateEntered();
    bool documentDateLeft();
    bool vatCodeLeft(int row);
    // Leaving a row's taxable amount changed, with a VAT code standing in
    // the row: the row's VAT is worked out again as leaving the code does
    // (silently: the code was told about when it was left). An amount left
    // as it was entered keeps the VAT, also one typed by hand.
    void taxableLeft(int row);
    void vatLeft(int row);
    // After the party field accepted a name: the last-used first row.
    void partyAccepted(const EntryAccount& account);

protected:
    // The registration of the variant. The result carries a refusal (nothing
    // written), a failure status (already reported) or the written id.
    virtual EntryWriteResult writeRegistration(const EntryInput& input) = 0;
    // True when the register holds the number (five digits) in another
    // registration than the one revised.
    virtual bool numberTaken(const QString& numberKey) const = 0;
    // A revision: the deletion of the registration shown.
    virtual EntryWriteResult deleteRegistration() { return {}; }
    // Fills the form from a revised registration (revision windows call it
    // from their constructor).
    void showLoaded(const QString& registrationDate, const QString& number, const QString& documentDate,
                    const QString& party, bool earlierYear, const std::vector<EntryRowRecord>& rows);
    // After a registration was written (the document image of the entry windows).
    virtual void afterRegistration(const EntryInput& input);
    // The checks of "&Registra" (the register's own order of checks where
    // it differs); by default CheckEntry.
    virtual std::optional<EntryRefusal> checkEntry(const EntryInput& input);
    // After a registration of an entry window: true when the window keeps
    // the registered document on show (and takes over from there) instead
    // of emptying itself for the next one.
    virtual bool keepsRegisteredEntry(const EntryInput& input) { (void)input; return false; }
    // A field of the variant a refusal sent the operator back to, when its
    // own focus event did not reach it: runs what entering it does.
    virtual void enteredAfterRefusal(QWidget* field) { (void)field; }
    // A revision: whether the register still holds the registration shown
    // (another workstation's revision stores it anew under another id; its
    // deletion takes it out).
    virtual bool revisedStillStored() const { return true; }
    // A revision whose registration is no longer stored as it was read:
    // the refusal naming it (RevisedElsewhereRefusal), else nothing.
    std::optional<EntryRefusal> revisedElsewhere() const;

    QString m_revisedId;
    // How the refusal of a registration changed elsewhere names the one
    // shown ("del protocollo 5 del 12/03/2024"), set as it is read.
    QString m_revisedName;

private:
    // Sends the operator back to a field a check refused.
    void returnTo(QWidget* field);
    void buildForm();
    void bindRow(int row);
    void focusRefusal(EntryFocus focus, int row);
    // The row's VAT at the code's rate, or, with VAT-inclusive amounts, the
    // amount typed split into taxable amount and VAT; the rate is kept as the
    // one the row's VAT was worked out with.
    void setRowVat(int row, const VatCodeRecord& vat);

    EntryFormConfig m_config;
    QGridLayout* m_header = nullptr;
    DateField* m_registrationDate = nullptr;
    QLineEdit* m_number = nullptr;
    DateField* m_documentDate = nullptr;
    QLineEdit* m_party = nullptr;
    AmountField* m_total = nullptr;
    std::vector<QLineEdit*> m_accounts;
    std::vector<AmountField*> m_taxables;
    std::vector<QLineEdit*> m_vatCodes;
    std::vector<AmountField*> m_vats;
    std::vector<EntryTaxableWatch*> m_taxablesEntered;
    QCheckBox* m_earlierYear = nullptr;
    QLineEdit* m_description = nullptr;
    QCheckBox* m_split = nullptr;
    // What each row's last split left (EntryAmountToSplit): leaving the
    // code again never splits the net amount shown.
    std::vector<std::optional<EntryRowSplit>> m_lastSplit;
    // The code and rate each row's VAT was last worked out with: the
    // registration compares them with the table under its locks.
    std::vector<std::optional<EntryComputedRate>> m_computedWith;
    QPushButton* m_register = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The beep of the entry windows (the accounts windows' beep, which tests count).
void EntryBeep();

// The exit check of a field of an entry window, held back while the focus
// rests on the window's "&Annulla": the operator closing the window is not
// told about what he typed. The check runs when the focus moves on from the
// button without the window closing. True when the check was held back.
bool EntryHoldWhileClosing(QWidget* field, std::function<void()> check);
