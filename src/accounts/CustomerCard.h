#pragma once
// The customer card VISCLI "Scheda cliente", and the card window that it
// shares with the supplier card visforn: one account's master data, its due
// dates (all, unpaid with their total, paid), the documents issued to it and
// its notes. The card only reads; its lines come from CardLines.h.
//
// Opening a listed document opens the read-only document view with its key
// (a DocumentViewRequest) through the dispatcher key "VISDOC1" (when registered).
#include "accounts/AccountPanel.h"
#include "accounts/CardLines.h"
#include "accounts/SearchLists.h"

#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTabWidget;
class QTextEdit;

// The widths, in characters, of the value labels of the card's "Anagrafica":
// the longest value each field of the account can hold (the limits of the
// account windows' fields; the e-mail address of 40 shows over two rows).
inline constexpr int kNameChars = 30;
inline constexpr int kAddressChars = 30;
inline constexpr int kCityChars = 25;
inline constexpr int kProvinceChars = 2;
inline constexpr int kPostCodeChars = 5;
inline constexpr int kVatNumberChars = 11;
inline constexpr int kTaxCodeChars = 16;
inline constexpr int kPhoneChars = 24;
inline constexpr int kMailFirstRowChars = 24;
inline constexpr int kMailSecondRowChars = 16;
inline constexpr int kPaymentConditionChars = 30;
inline constexpr int kPercentChars = 6;  // a 16-bit number with its sign

// The card, as the customer and supplier cards differ.
struct AccountCardSpec {
    const char* windowName;
    const char* title;
    const char* kind;             // "c" or "f"
    const char* nameCaption;      // "Cliente:" / "Fornitore:"
    const char* nameCaptionObject;
    const char* dueHeading;
    const char* documentHeading;
    const char* documentHeadingObject;
    bool withDiscounts;
    bool singleClickMailOnSecondRow;
    AccountSearch search;
    DueDateList (*readDueDates)(const QString& code, DueDateFilter filter);
    QStringList (*readDocuments)(const QString& code);
};

class AccountCard : public WorkWindow {
    Q_OBJECT
public:
    QLineEdit* nameField() const { return m_name; }
    QListWidget* dueDateList() const { return m_dueDates; }
    QListWidget* documentList() const { return m_documents; }
    QLabel* label(const char* objectName) const;

    // Loads the account named in "Text1". False (a beep, the focus back in
    // the field) when no account of the card's kind bears the name; an empty
    // field loads nothing.
    bool loadCard();
    // Fills the due-date list with the filter of the option button.
    void showDueDates(DueDateFilter filter);
    // Double click on a document line: opens the document in the view.
    // Returns the key opened ("" for a hyphen line).
    QString openDocumentLine(int row);
    // The mail link of the account shown ("mailto:" and the address).
    QString mailLink() const;
    void writeMail();

protected:
    AccountCard(const AccountCardSpec& spec, QWidget* parent);
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    void fillMasterData(const AccountRecord& record);
    DueDateFilter currentFilter() const;

    const AccountCardSpec& m_spec;
    QTabWidget* m_tabs;
    QLineEdit* m_name;
    QListWidget* m_dueDates;
    QListWidget* m_documents;
    QRadioButton* m_options[3];
    QLabel* m_total;
    QLabel* m_totalCaption;
    QTextEdit* m_notes;
    QString m_code;
    bool m_closing = false;
    bool m_loading = false;
};

class VISCLI : public AccountCard {
    Q_OBJECT
public:
    explicit VISCLI(QWidget* parent = nullptr);
};

const AccountCardSpec& CustomerCardSpec();

// Opens a fresh customer card on `name` (an open one is closed first), as
// the document windows and the customer search do.
void ShowCustomerCard(const QString& name);
