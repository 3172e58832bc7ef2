/*
 * Collects three optional filters and a preview choice, and starts the shortage print from them.
 * The constructor builds the fields and connects the buttons, the first showing places the window
 * and sets the focus, and each confirmation passes the current field contents to the print
 * function. Nothing is kept between runs except what the fields themselves hold.
 */
#include "warehouse/BelowMinimumStockWindow.h"

#include "common/WindowSupport.h"
#include "common/WindowKit.h"
#include "warehouse/BelowMinimumStock.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QLineEdit* MinimumFilterField(QWidget* parent, const char* name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setMaxLength(10);
    return field;
}

QLabel* MinimumFilterCaption(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

STASCOR::STASCOR(QWidget* parent) : WorkWindow(parent)
{
    setClosesOnEscape(true);
    setObjectName(QStringLiteral("STASCOR"));
    setWindowTitle(QStringLiteral("Stampa articoli fuori scorta"));
    m_category = MinimumFilterField(this, "text2");
    m_free1 = MinimumFilterField(this, "text3");
    m_free2 = MinimumFilterField(this, "text4");
    m_preview = new QCheckBox(QStringLiteral("Anteprima"), this);
    m_preview->setObjectName(QStringLiteral("Check1"));
    // Both pointers are filled in by NewOkCancelRow and are needed again for the connections at
    // the end of the constructor.
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    auto* buttons = NewOkCancelRow(this, ok, cancel);

    // Given the window as parent, the grid becomes its layout; the fields are children of the
    // window too, so Qt deletes them with it.
    auto* grid = new QGridLayout(this);
    grid->addWidget(MinimumFilterCaption(QStringLiteral("Categoria:"), m_category, this), 0, 0);
    grid->addWidget(m_category, 0, 1);
    grid->addWidget(MinimumFilterCaption(QStringLiteral("Campo libero 1:"), m_free1, this), 1, 0);
    grid->addWidget(m_free1, 1, 1);
    grid->addWidget(MinimumFilterCaption(QStringLiteral("Campo libero 2:"), m_free2, this), 2, 0);
    grid->addWidget(m_free2, 2, 1);
    grid->addWidget(m_preview, 3, 1);
    grid->addLayout(buttons, 4, 0, 1, 2);
    resize(380, 190);
    connect(ok, &QPushButton::clicked, this, &STASCOR::conferma);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
}

void STASCOR::firstShown()
{
    PlaceWindow(this, WindowTop::Fraction(8));
    FocusOpeningField(this, m_category);
}

void STASCOR::conferma()
{
    // The order must follow the members of BelowMinimumFilters: all three are strings, so a swap
    // would compile and filter on the wrong field. The texts go in untrimmed, so a single typed
    // blank counts as a filter.
    PrintBelowMinimumStock({m_category->text(), m_free1->text(), m_free2->text()}, m_preview->isChecked());
    // The window stays open with its fields unchanged, ready for another run with different
    // filters.
    m_category->setFocus();
}
