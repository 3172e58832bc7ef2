/*
 * Adds a preview tick box to the shared movement filter window and, on "OK", hands the filter
 * taken from the fields to PrintStockMovements.
 */
#include "pricelists/MovementPrintWindow.h"

#include "pricelists/MovementPrint.h"

#include <QCheckBox>
#include <QGridLayout>

STAMOVM::STAMOVM(QWidget* parent)
    : MovementFilterWindow(QStringLiteral("STAMOVM"), QStringLiteral("Stampa movimenti di magazzino"), parent)
{
    m_preview = new QCheckBox(QStringLiteral("Anteprima"), this);
    m_preview->setObjectName(QStringLiteral("Check1"));
    grid()->addWidget(m_preview, FirstFreeRow(), 1);
    // The tick box is in the grid before the layout is finished.
    finishLayout(600, 260, [this] { conferma(); });
}

QString STAMOVM::accountCaption(int option) const
{
    if (option == 5) return QStringLiteral("Cliente/Forn..");
    return MovementFilterWindow::accountCaption(option);
}

void STAMOVM::conferma()
{
    MovementSheetFilter filter;
    // When the filter cannot be taken, nothing is printed and the window stays as it is.
    if (!takeFilter(filter)) return;
    PrintStockMovements(filter, m_preview->isChecked());
}
