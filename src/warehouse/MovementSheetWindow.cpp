/*
 * Adds category and free field filters to the movement form and copies the movements found into
 * the spreadsheet. "OK" runs FillSheet, which takes the common filter from the base class, adds
 * its own three fields, collects the rows and hands them to CopyListIntoSheet.
 */
#include "warehouse/MovementSheetWindow.h"

#include "common/StayAlive.h"
#include "warehouse/SpreadsheetWindowCopy.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace movement_sheet_window {
namespace {

QLineEdit* TextBox(QWidget* parent, const char* name, int maxLength)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setMaxLength(maxLength);
    SetNumericField(box);
    return box;
}

}  // namespace
}  // namespace movement_sheet_window

STAMOVM2::STAMOVM2(QWidget* parent)
    : MovementFilterWindow(QStringLiteral("STAMOVM2"),
                           QStringLiteral("Inserimento movimenti di magazzino nel foglio elettronico"), parent)
{
    using movement_sheet_window::TextBox;
    m_category = TextBox(this, "text5", 10);
    m_free1 = TextBox(this, "text6", 10);
    m_free2 = TextBox(this, "text7", 10);
    // The base form fills rows 0 to 3 of the grid; these fields take 4, 5 and 6.
    const int row = FirstFreeRow();
    grid()->addWidget(new QLabel(QStringLiteral("Categoria:"), this), row, 0);
    grid()->addWidget(m_category, row, 1);
    grid()->addWidget(new QLabel(QStringLiteral("Campo libero 1:"), this), row + 1, 0);
    grid()->addWidget(m_free1, row + 1, 1);
    grid()->addWidget(new QLabel(QStringLiteral("Campo libero 2:"), this), row + 2, 0);
    grid()->addWidget(m_free2, row + 2, 1);
    finishLayout(600, 330, [this] { FillSheet(); });
}

void STAMOVM2::FillSheet()
{
    MovementSheetFilter filter;
    // On false the base class has already put the focus on the field to correct.
    if (!takeFilter(filter)) return;
    filter.category = m_category->text();
    filter.freeField1 = m_free1->text();
    filter.freeField2 = m_free2->text();

    // A month of a busy shop's movements runs to tens of thousands: the
    // windows stay drawn while they are read, then copied.
    std::vector<MovementSheetRow> rows;
    {
        AliveWhileWorking alive;
        ButtonsDisabledWhileWorking disabled(this);
        rows = CollectSheetMovements(filter);
    }
    // The rows go below the headings of row 2.
    CopyListIntoSheet(this, rows.size(), 3, QStringLiteral("movimenti"),
                      [&rows](SheetControl& sheet, std::size_t count) { WriteMovementSheet(sheet, rows, count); });
}
