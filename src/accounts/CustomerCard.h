#pragma once
// The customer card VISCLI "Scheda cliente", and the card window that it
// shares with the supplier card visforn: one account's master data, its due
// dates (all, unpaid with their total, paid), the documents issued to it and
// its notes. The card only reads.
//
// The lines of the lists are built by plain routines, so that they can be
// read without a window:
//  - ReadCustomerDueDates: the due dates of `sd` for one customer code, in
//    due-date order (key 7), filtered, with the total of the listed ones;
//  - ReadCustomerDocuments: three lines per document of `xx` whose account is
//    the customer (key 26 order); the last 8 characters of the first two
//    lines are the document key.
//
// Opening a listed document sets DocumentToView and opens the read-only
// document view through the dispatcher key "VISDOC1" (when registered).
#include "accounts/AccountPanel.h"
#include "accounts/SearchLists.h"
#include "common/Currency.h"

#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTabWidget;
class QTextEdit;
struct CustomerDueDateRecord;
struct DocumentRecord;

// The eight-digit key of the document that the document view is to show.
extern QString DocumentToView;

enum class DueDateFilter { All, Unpaid, Paid };

struct DueDateList {
    QStringList lines;
    Currency total;  // sum of the listed amounts
};

// A stored date (yyyymmdd) as "dd/mm/yyyy", or 10 blanks when empty.
QString CardDate(const std::string& stored);
// A stored date as "dd/mm/yyyy" ("//" for an empty one, as the card shows
// the document date and the due date).
QString CardDateAlways(const std::string& stored);
// An amount as the card lists it: "###,###,##0.00" right-aligned in 14.
QString CardAmount(double amount);
// True when a due date passes the filter (paid = a payment date is set).
bool PassesDueDateFilter(const std::string& paymentDate, DueDateFilter filter);

QString CustomerDueDateLine(const CustomerDueDateRecord& record);
DueDateList ReadCustomerDueDates(const QString& code, DueDateFilter filter);

// The three lines of one document on the customer card.
QStringList CustomerDocumentLines(const DocumentRecord& document, const QString& key);
QStringList ReadCustomerDocuments(const QString& code);

// The document key of a document line: its last 8 characters, "" when they
// are not a key (the line of hyphens).
QString DocumentKeyOfLine(const QString& line);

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
    void keyPressEvent(QKeyEvent* event) override;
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
