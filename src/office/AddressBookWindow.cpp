/*
 * Shows the customers or the suppliers in a list and copies what is shown into a sheet. Choosing a
 * kind runs LoadAddressBook, which reads the archive again and replaces the whole list. The copy
 * reads nothing from the archive: shownRows turns the list items back into rows, and
 * WriteAddressBookSheet writes them.
 */
#include "office/AddressBookWindow.h"

#include "archive/Archives.h"
#include "common/WindowKit.h"
#include "platform/SheetControl.h"
#include "warehouse/SpreadsheetWindowCopy.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace rubrica_window {
namespace {

// Smallest width of each column in pixels, in the order of AddressBookHeadings.
constexpr int kColumnWidths[6] = {240, 130, 130, 210, 210, 130};

}  // namespace
}  // namespace rubrica_window

RUBRICA::RUBRICA(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("RUBRICA"));
    setWindowTitle(QStringLiteral("Rubrica"));
    setPlacement(WindowTop::Fraction(8));
    setClosesOnEscape(true);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    const CustomerSupplierChoice choice = NewCustomerSupplierChoice(this, "Option1", "Option2");
    m_customers = choice.customers;
    m_suppliers = choice.suppliers;
    top->addWidget(m_customers);
    top->addWidget(m_suppliers);
    top->addStretch();
    auto* copy = new QPushButton(QStringLiteral("Copia nel foglio elettronico"), this);
    copy->setObjectName(QStringLiteral("command1"));
    top->addWidget(copy);
    layout->addLayout(top);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("XPLV1"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    // Keeps the items in the order in which they are added, which is that of the name index.
    m_list->setSortingEnabled(false);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setFont(ListFont(9));
    m_list->header()->setFont(ListFont(9));
    m_list->header()->setSectionsClickable(false);
    m_list->setHeaderLabels(AddressBookHeadings());
    for (int c = 0; c < 6; ++c) m_list->setColumnWidth(c, rubrica_window::kColumnWidths[c]);
    layout->addWidget(m_list, 1);
    resize(900, 480);

    // Checked before the first load, which reads this button to choose the kind. setChecked does
    // not emit clicked, so the constructor calls LoadAddressBook itself.
    m_customers->setChecked(true);
    connect(m_customers, &QRadioButton::clicked, this, &RUBRICA::LoadAddressBook);
    connect(m_suppliers, &QRadioButton::clicked, this, &RUBRICA::LoadAddressBook);
    connect(copy, &QPushButton::clicked, this, &RUBRICA::CopyAddressBookToSheet);
    LoadAddressBook();
}

void RUBRICA::LoadAddressBook()
{
    // Override cursors are stacked, so each call needs its restoreOverrideCursor; a return added
    // in between would leave the wait cursor showing.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_list->clear();
    const std::vector<AddressBookRow> rows = LoadAddressBookRows(HandlePc, m_customers->isChecked());
    // The items are made without a parent and added in one call, which costs less than one
    // insertion each. The tree owns them from then on, and the next clear deletes them.
    QList<QTreeWidgetItem*> items;
    for (const AddressBookRow& r : rows)
        items.append(new QTreeWidgetItem(QStringList{r.name, r.phone, r.email, r.city, r.address, r.fax}));
    m_list->addTopLevelItems(items);
    // Each column as wide as its design width, or its longest text.
    for (int c = 0; c < 6; ++c) {
        m_list->resizeColumnToContents(c);
        // The 8 pixels are room beside the longest text. In the first column a fitted width of 250
        // gives 258, while one of 200 gives 208 and so stays at 240.
        m_list->setColumnWidth(c, qMax(rubrica_window::kColumnWidths[c], m_list->columnWidth(c) + 8));
    }
    QApplication::restoreOverrideCursor();
}

std::vector<AddressBookRow> RUBRICA::shownRows() const
{
    std::vector<AddressBookRow> rows;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_list->topLevelItem(i);
        // Filled by position, so the columns must follow the order of the fields of
        // AddressBookRow, as LoadAddressBook fills them.
        rows.push_back({item->text(0), item->text(1), item->text(2), item->text(3), item->text(4), item->text(5)});
    }
    return rows;
}

void RUBRICA::CopyAddressBookToSheet()
{
    // The function passed below holds these rows by reference, so they must live until the copy
    // has called it.
    const std::vector<AddressBookRow> rows = shownRows();
    // The rows go below the headings of row 1.
    CopyListIntoSheet(this, rows.size(), 2, QStringLiteral("nominativi"),
                      [&rows](SheetControl& sheet, std::size_t count) { WriteAddressBookSheet(sheet, rows, count); });
}
