/*
 * Collects the filters, the valuation and the preview choice for the inventory print. The
 * constructor builds the fields and wires the buttons; OK reads the widgets afresh and passes
 * their contents straight to PrintInventory, so the window holds no copy of the choices. The
 * position of a radio button in m_valuations is what links it to its valuation.
 */
#include "pricelists/InventoryPrintWindow.h"

#include "common/WindowKit.h"
#include "common/WindowSupport.h"
#include "pricelists/PriceListFields.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace inventory_print_window {
namespace {

// Makes a label tied to its entry field as buddy; `name` becomes the object name, not visible
// text. The label belongs to `parent`.
QLabel* Caption(const QString& text, const char* name, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setBuddy(buddy);
    return label;
}

}  // namespace
}  // namespace inventory_print_window

STAINV::STAINV(QWidget* parent) : WorkWindow(parent)
{
    using inventory_print_window::Caption;
    setObjectName(QStringLiteral("STAINV"));
    setWindowTitle(QStringLiteral("Stampa inventario"));
    setPlacement(WindowTop::Fraction(8));
    setClosesOnEscape(true);

    m_category = NewFilterField(this, "text2");
    m_free1 = NewFilterField(this, "text3");
    m_free2 = NewFilterField(this, "text4");
    for (QLineEdit* f : {m_category, m_free1, m_free2}) f->setFont(ListFont());

    auto* valuationBox = new QGroupBox(this);
    auto* valuationLayout = new QVBoxLayout(valuationBox);
    auto* group = new QButtonGroup(this);
    // The rows must keep the order of InventoryValuation, because valuation() casts the index of
    // the checked button to that type. The third row has index 2, which is AverageSalePrice;
    // swapping two rows here alone would print one valuation under the caption of another.
    const struct {
        const char* name;
        const char* caption;
    } valuations[] = {{"Option1", "Ultimo prezzo acquisto"},
                      {"Option2", "Prezzo medio acquisto"},
                      {"Option3", "Prezzo medio vendita"},
                      {"Option6", "Costo medio ponderato"}};
    // The loop runs over m_valuations, so the table above needs a row for every place in that
    // array.
    for (std::size_t i = 0; i < m_valuations.size(); ++i) {
        auto* option = new QRadioButton(QString::fromLatin1(valuations[i].caption), valuationBox);
        option->setObjectName(QLatin1String(valuations[i].name));
        group->addButton(option, int(i));
        valuationLayout->addWidget(option);
        m_valuations[i] = option;
    }
    // One option is checked from the start, and the exclusive button group keeps it so: a click
    // can move the choice but not clear it.
    m_valuations[0]->setChecked(true);

    m_preview = new QCheckBox(QStringLiteral("Anteprima di stampa"), this);
    m_preview->setObjectName(QStringLiteral("Check1"));
    m_onlyInStock = new QCheckBox(QStringLiteral("Solo con esistenza > 0"), this);
    m_onlyInStock->setObjectName(QStringLiteral("Check2"));
    m_onlyInStock->setChecked(true);

    // NewOkCancelRow fills in both pointers, which the connections at the end of the constructor
    // need.
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    auto* buttons = NewOkCancelRow(this, ok, cancel);

    auto* grid = new QGridLayout;
    grid->addWidget(Caption(QStringLiteral("Categoria:"), "Label2", m_category, this), 0, 0);
    grid->addWidget(m_category, 0, 1);
    grid->addWidget(Caption(QStringLiteral("Campo libero 1:"), "Label3", m_free1, this), 1, 0);
    grid->addWidget(m_free1, 1, 1);
    grid->addWidget(Caption(QStringLiteral("Campo libero 2:"), "Label4", m_free2, this), 2, 0);
    grid->addWidget(m_free2, 2, 1);
    grid->addWidget(valuationBox, 3, 0, 1, 2);
    grid->addWidget(m_preview, 4, 0, 1, 2);
    grid->addWidget(m_onlyInStock, 5, 0, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    resize(400, 340);

    connect(ok, &QPushButton::clicked, this, &STAINV::conferma);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    setCancelButton(cancel);
}

void STAINV::firstShown()
{
    FocusOpeningField(this, m_category);
}

InventoryValuation STAINV::valuation() const
{
    for (std::size_t i = 0; i < m_valuations.size(); ++i)
        if (m_valuations[i]->isChecked()) return InventoryValuation(i);
    // A fallback for the case that no button is checked; it matches the option the constructor
    // selects.
    return InventoryValuation::LastPurchasePrice;
}

void STAINV::conferma()
{
    // The braces fill InventoryFilters by position: category, first free field, second free field,
    // stock flag. The first three are all texts, so a wrong order would still compile.
    PrintInventory({m_category->text(), m_free1->text(), m_free2->text(), m_onlyInStock->isChecked()}, valuation(),
                   m_preview->isChecked());
    // The entries stay as they are, and the focus returns to the first filter for another print.
    m_category->setFocus();
}
