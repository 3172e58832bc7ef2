#pragma once
// TROVA "Ricerca cliente/fornitore": finds the customers ("Cliente") or
// suppliers ("Fornitore") one of whose name, second name line, address,
// city, VAT number or tax code matches a pattern with wildcards, and opens
// the card of a listed one on a double click. The search itself is in
// AccountPatternSearch.h.
#include "accounts/AccountPatternSearch.h"
#include "common/EntryWidgets.h"

#include <QString>

class QTreeWidget;
class QRadioButton;

class TROVA : public WorkWindow {
    Q_OBJECT
public:
    explicit TROVA(QWidget* parent = nullptr);
    QLineEdit* patternField() const { return m_pattern; }
    // "List1": one row per account, one column per value.
    QTreeWidget* list() const { return m_list; }
    // Leaving "text1": adds the matching rows to the list.
    void search();
    // Column widths: fixed by the characters each value may take, wider only
    // for a value that needs it.
    void fitSearchColumns();
    // Double click: opens the card of the selected row. Returns the name
    // handed over ("" when nothing was opened).
    QString openSelected();

protected:
    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    QLineEdit* m_pattern;
    QRadioButton* m_customers;
    QRadioButton* m_suppliers;
    QTreeWidget* m_list;
};
