#pragma once
// TROVA "Ricerca cliente/fornitore": finds the customers ("Cliente") or
// suppliers ("Fornitore") one of whose name, second name line, address,
// city, VAT number or tax code matches a pattern with wildcards, and opens
// the card of a listed one on a double click.
//
// Wildcards (a whole-text match, case ignored): "*" any run of characters,
// also none; "?" any one character; "#" any one digit; "[abc]" / "[a-z]"
// one character of the list, "[!abc]" one character not in it; anything
// else stands for itself.
#include "common/EntryWidgets.h"

#include <QList>
#include <QString>

class QTreeWidget;
class QRadioButton;
struct AccountRecord;

// True when `text` matches `pattern` as a whole (both compared as given).
bool LikeMatch(const QString& text, const QString& pattern);

// One result row: the five columns of the list, each the stored value as it
// is (an "&" stays one "&").
struct AccountSearchRow {
    QString name, address, city, vatNumber, taxCode;
    bool operator==(const AccountSearchRow&) const = default;
};
AccountSearchRow SearchRowOf(const AccountRecord& record);

// The rows of the records of `kind` ("c" or "f") that match `pattern`
// (upper-cased here), in the order of the kind index.
QList<AccountSearchRow> SearchAccounts(const QString& pattern, const char* kind);

class TROVA : public WorkWindow {
    Q_OBJECT
public:
    explicit TROVA(QWidget* parent = nullptr);
    QLineEdit* patternField() const { return m_pattern; }
    // "List1": one row per account, one column per value.
    QTreeWidget* list() const { return m_list; }
    // Leaving "text1": adds the matching rows to the list.
    void search();
    // Double click: opens the card of the selected row. Returns the name
    // handed over ("" when nothing was opened).
    QString openSelected();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    QLineEdit* m_pattern;
    QRadioButton* m_customers;
    QRadioButton* m_suppliers;
    QTreeWidget* m_list;
};
