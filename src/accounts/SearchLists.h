#pragma once
// The search lists of the chart of accounts: small modal windows that list
// the names of `pc` from the typed text onward, in name order, and hand the
// name picked back (choice(), and the return value of ShowSearchList).
//
//   ricerca1  every kind          ricerca2  customers ("c")
//   ricerca3  suppliers ("f")     ricerca5  ordinary accounts ("cc")
//
// Protocol of a name field (F5 in the field), as SearchFromField does it:
// SearchText = the field's text; the field is emptied; the list is shown
// modally; the field takes the name chosen ("" when the list was cancelled).
//
// Inside a list: Enter or a double click hands back the selected name and
// closes; Esc, or closing the window, hands back "". The list starts with the
// typed name itself when a record of a listed kind bears it, else with the
// first name that follows the typed text; then come N more names of the
// listed kinds (N = SearchListMaxRows). ricerca1 reads a fixed N + 1 records
// after the typed text, so it shows at most N + 2 names.
//
// Other lists of the chart (ledgers and accounts, customers and suppliers
// together) are the same window with another SearchListSpec.
#include "accounts/SearchListReading.h"
#include "common/EntryWidgets.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

// The window. Builds its list from SearchText when it is created.
// A modal list that hands one entry back: Enter or a double click hands back
// the selected entry and closes; Esc, or closing the window, hands back "".
// The lists of the chart below and the other folders' search lists (fixed
// assets) are built on it; each fills list() itself.
class ChoiceListDialog : public QDialog {
    Q_OBJECT
public:
    QListWidget* list() const { return m_list; }
    // Hands back the selected entry ("" when none) and closes.
    void pick();
    // Hands back "" and closes.
    void cancel();
    // The entry handed back: "" until a pick, and after a cancel.
    const QString& choice() const { return m_choice; }

protected:
    // The window `name`, with its list "List1" (not yet laid out).
    ChoiceListDialog(const QString& name, QWidget* parent);
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    QListWidget* m_list;
    QString m_choice;
};

class AccountSearchList : public ChoiceListDialog {
    Q_OBJECT
public:
    explicit AccountSearchList(const SearchListSpec& spec, QWidget* parent = nullptr);
};

class ricerca1 : public AccountSearchList {
    Q_OBJECT
public:
    explicit ricerca1(QWidget* parent = nullptr);
};
class ricerca2 : public AccountSearchList {
    Q_OBJECT
public:
    explicit ricerca2(QWidget* parent = nullptr);
};
class ricerca3 : public AccountSearchList {
    Q_OBJECT
public:
    explicit ricerca3(QWidget* parent = nullptr);
};
class ricerca5 : public AccountSearchList {
    Q_OBJECT
public:
    explicit ricerca5(QWidget* parent = nullptr);
};

// Shows the list modally: SearchText in, the name chosen returned ("" when
// the list was cancelled).
QString ShowSearchList(AccountSearch which);
QString ShowSearchList(const SearchListSpec& spec);

// The F5 protocol of a name field: SearchText = the field's text, the field
// emptied, the list shown, the field set to the name chosen (also returned).
QString SearchFromField(QLineEdit* field, AccountSearch which);
QString SearchFromField(QLineEdit* field, const SearchListSpec& spec);

// The name field of an account of one kind, as the windows of several
// folders have it (the customer or supplier of the due-date windows, the
// accounts of the first-note windows): at most 30 characters, and at least
// as wide as that many (WidenForCharacters); `hint` in the
// help line while it has the focus; the name completes while typed with the
// names of the kind `kind` answers (asked at each key, so that the window's
// customer/supplier choice may change it); F5 runs SearchFromField with the
// list of that kind ("c" customers, "f" suppliers, any other kind the
// ordinary accounts). Checking the name on leaving is the window's business.
void AttachAccountNameSearch(QLineEdit* field, std::function<QString()> kind, SearchHint hint = SearchHint::F5);

// ---------------------------------------------------------------- modal windows

// Runs a modal window of the accounts windows (search lists, confirmations,
// the notes' font dialog) and returns its result code. Under
// ScriptedModals the window is handed to the test's driver instead.
int ExecModal(QDialog& dialog);

// For tests: while alive, ExecModal shows the window without blocking and
// calls the driver, which acts on it as the operator would (keys, clicks);
// a window still open when the driver returns is rejected. The previous
// driver is restored when this object goes.
class ScriptedModals {
public:
    using Driver = std::function<void(QDialog&)>;
    explicit ScriptedModals(Driver driver);
    ~ScriptedModals();
    ScriptedModals(const ScriptedModals&) = delete;
    ScriptedModals& operator=(const ScriptedModals&) = delete;

    void SetDriver(Driver driver) { m_driver = std::move(driver); }
    // The objectName of every window run, in order.
    const QStringList& Shown() const { return m_shown; }

private:
    friend int ExecModal(QDialog& dialog);
    Driver m_driver;
    QStringList m_shown;
    ScriptedModals* m_previous;
};
