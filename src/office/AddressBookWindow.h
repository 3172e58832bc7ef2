#pragma once
// RUBRICA ("Rubrica"): the customers or the suppliers that have a telephone
// or an e-mail address, in name order, and their copy into the spreadsheet.
#include "common/EntryWidgets.h"
#include "office/AddressBook.h"

#include <vector>

class QPushButton;
class QRadioButton;
class QTreeWidget;

class RUBRICA : public WorkWindow {
    Q_OBJECT
public:
    explicit RUBRICA(QWidget* parent = nullptr);

    // Fills the list from the chart of accounts (LoadAddressBook).
    void LoadAddressBook();
    // The rows as the list shows them.
    std::vector<AddressBookRow> shownRows() const;
    // "Copia nel foglio elettronico".
    void CopyAddressBookToSheet();

private:
    QRadioButton* m_customers;
    QRadioButton* m_suppliers;
    QTreeWidget* m_list;
};
