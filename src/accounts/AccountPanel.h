#pragma once
// The account panel, the one set of fields that the customer and supplier
// registration and edit windows share, and those windows. What they read and
// write goes through AccountArchive.h.
//
// The account panel (AccountPanel) is the tab control "TabPro1" with the tabs
// "Anagrafica", "Note", "Destinazione merce" and the buttons "command1"
// ("&Registra") and "Command2" ("&Annulla"). The customer windows show the
// three percentages "Sconto1", "sconto2", "sconto3" and "Check1"
// ("Automatico"); the supplier windows do not.
#include "accounts/AccountArchive.h"
#include "common/EntryWidgets.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTextEdit;

// The beep of the accounts windows (a refused key, a name not found). Tests
// install a counter; an empty function restores the desktop beep.
void AccountsBeep();
void SetAccountsBeep(std::function<void()> beep);

// ---------------------------------------------------------------- field events

// Calls `handler` for each key pressed in `field` before the field sees it;
// the handler returns true to swallow the key.
void OnFieldKey(QWidget* field, std::function<bool(QKeyEvent*)> handler);
// Calls `handler` when the operator leaves `field` (the focus goes to another
// control of the program; not when the window is merely deactivated).
void OnFieldLeft(QWidget* field, std::function<void()> handler);

// ---------------------------------------------------------------- the panel

class AccountPanel : public QWidget {
    Q_OBJECT
public:
    // `withDiscounts`: the three percentages and "Automatico" (customers).
    explicit AccountPanel(bool withDiscounts, QWidget* parent = nullptr);

    bool withDiscounts() const { return m_withDiscounts; }

    // Fills "Condizioni di pagamento" from `cpag`; `selectDefault` selects
    // "Rimessa diretta a vista" when the list holds it. The list refills
    // itself each time it drops down.
    void fillPaymentConditions(bool selectDefault);
    // Selects `text` in "Condizioni di pagamento"; false (and the selection
    // unchanged) when the list has no such entry.
    bool selectPaymentCondition(const QString& text);
    // No condition chosen: "Rimessa diretta a vista" when the list holds it.
    void ensurePaymentCondition();
    // Tells that `condition` was deleted on another workstation meanwhile
    // and leaves the operator on the condition's field.
    void showDeletedCondition(const QString& condition);

    // Empties every text field, the notes, the percentages, the destination
    // fields and the whole destination table; "Listino prezzi" shows no
    // entry; "Anagrafica" is shown. The payment condition, "Automatico" and
    // the destination number are left alone.
    void clearFields();
    // Shows a stored record: fields, payment condition (when listed), price
    // list, percentages, "Automatico", destinations (entry 1 shown), notes.
    void loadRecord(const AccountRecord& record);
    // True when the notes were edited since loadRecord.
    bool notesEdited() const;
    // Writes the shown fields into `record`: name (trimmed), second line,
    // address, city, province, postcode, VAT number, tax code, phone, fax,
    // e-mail, payment condition, price list (0 when none), notes (RTF),
    // destinations 1 to 30, and with discounts the percentages and the flag.
    void storeFields(AccountRecord& record) const;

    // The first discount field whose number does not fit the record, or
    // nullptr. refuseInvalidDiscount: with such a field, beeps, says so and
    // puts the focus there (true); nothing is stored then.
    QLineEdit* invalidDiscountField() const;
    bool refuseInvalidDiscount() const;

    // The destination shown (1 to 30) and the working table.
    void showDestination(int number);
    int destinationNumber() const;
    QString destinationName(int number) const { return m_destName.at(number); }
    QString destinationAddress(int number) const { return m_destAddress.at(number); }
    QString destinationCity(int number) const { return m_destCity.at(number); }

    // The notes' alignment buttons and the font and colour dialog.
    void alignNote(Qt::Alignment alignment);
    void chooseNoteFont();

    // Controls, named as the windows' controls.
    QTabWidget* tabs() const { return m_tabs; }
    QLineEdit* nameField() const { return m_name; }
    QComboBox* paymentCombo() const { return m_payment; }
    QComboBox* priceListCombo() const { return m_priceList; }
    QCheckBox* automaticCheck() const { return m_automatic; }
    QTextEdit* notes() const { return m_notes; }
    QLineEdit* discountField(int i) const { return m_discount.at(i); }
    QLineEdit* field(const char* objectName) const;
    QPushButton* registerButton() const { return m_register; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void buildPersonalTab(QWidget* page);
    void buildNotesTab(QWidget* page);
    void buildDestinationTab(QWidget* page);
    void storeDestinationField(int which, const QString& text);

    bool m_withDiscounts;
    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_payment = nullptr;
    QComboBox* m_priceList = nullptr;
    QCheckBox* m_automatic = nullptr;
    std::array<QLineEdit*, 3> m_discount{};
    QTextEdit* m_notes = nullptr;
    QSpinBox* m_spin = nullptr;
    QLabel* m_label30 = nullptr;
    std::array<QLineEdit*, 3> m_destFields{};
    QPushButton* m_register = nullptr;
    QPushButton* m_cancel = nullptr;
    std::array<QString, 31> m_destName;
    std::array<QString, 31> m_destAddress;
    std::array<QString, 31> m_destCity;
    bool m_showingDestination = false;
};

// ---------------------------------------------------------------- the windows

// The registration of a new customer (RCLIENTE) or supplier (regforn): the
// panel, the name check when "Ragione sociale" is left ("Già registrato"),
// and "&Registra", which registers and empties the window for the next one.
class AccountRegistrationWindow : public WorkWindow {
    Q_OBJECT
public:
    AccountPanel* panel() const { return m_panel; }

    // Leaving "Ragione sociale": a name borne by any account is refused.
    void nameLeft();
    // "&Registra". True when the account was registered.
    bool registerAccount();
    // The code of the last account registered ("" before the first).
    QString lastCode() const { return m_lastCode; }

protected:
    AccountRegistrationWindow(const char* kind, QWidget* parent);
    void closeEvent(QCloseEvent* event) override;

private:
    QString m_kind;
    AccountPanel* m_panel;
    QString m_lastCode;
    bool m_closing = false;
};

// The change of a customer (VARCLI) or supplier (varforn): "text17" names the
// account to load (F5 search list, name completion of the kind, Esc closes),
// the panel shows it, "&Registra" rewrites it under its code and empties the
// window for the next one. AccountToOpen, when set, is put into "text17" on
// opening and emptied.
class AccountEditWindow : public WorkWindow {
    Q_OBJECT
public:
    AccountPanel* panel() const { return m_panel; }
    QLineEdit* accountField() const { return m_account; }

    // Leaving "text17" (and after F5): loads the account named there.
    // False (a beep, the focus back in the field) when no account of the
    // window's kind bears the name; an empty field loads nothing.
    bool loadNamed();
    // "&Registra". True when the account was rewritten.
    bool save();
    // The loaded account's code ("" while none is loaded).
    QString loadedCode() const { return m_code; }

protected:
    AccountEditWindow(const char* kind, QWidget* parent);
    void closeEvent(QCloseEvent* event) override;

private:
    void emptyWindow();
    void showStored(const AccountRecord& record);

    QString m_kind;
    AccountPanel* m_panel;
    QLineEdit* m_account;
    QString m_code;
    AccountRecord m_stored;
    bool m_closing = false;
};

// Opens a fresh window on the account `name`: an open `windowName` is closed
// first, the name is handed over in AccountToOpen, then `key` is opened
// through the dispatcher.
void OpenOnAccount(const char* windowName, const char* key, const QString& name);
