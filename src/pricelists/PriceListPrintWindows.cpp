/*
 * Builds one window that serves both printed price lists and turns its entries into a print
 * request. The flag given to the constructor decides which widgets exist, and the two small
 * classes at the end only choose the flag, the name and the title. On "OK", conferma checks the
 * list number, copies the entries into a PriceListPrintRequest and passes it to PrintPriceList.
 * Widgets that a variant lacks stay null, so code using them must test the flag or the pointer
 * first.
 */
#include "pricelists/PriceListPrintWindows.h"

#include "common/WindowKit.h"
#include "common/WindowSupport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace price_list_print_windows {
namespace {

QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

// The parent matters here: Qt makes radio buttons with the same parent exclude one another, which
// is why the description pair and the order pair each get a group box of their own.
QRadioButton* Option(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QRadioButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

}  // namespace
}  // namespace price_list_print_windows

PriceListPrintWindow::PriceListPrintWindow(bool computed, QWidget* parent) : WorkWindow(parent), m_computed(computed)
{
    using price_list_print_windows::Caption;
    using price_list_print_windows::Option;
    setPlacement(WindowTop::Fraction(8));
    setClosesOnEscape(true);

    auto* fields = new QGridLayout;
    const ListAndFilterFields chosen = NewListAndFilterFields(this, fields);
    m_list = chosen.list;
    m_category = chosen.category;
    m_free1 = chosen.free1;
    m_free2 = chosen.free2;

    if (computed) {
        // The list number and the filters already fill rows 0 to 3 of this grid, so the
        // percentages take row 4 and the heading row 5.
        m_percents = NewPercentRow(this, fields, 4);
        m_heading = new QLineEdit(this);
        m_heading->setObjectName(QStringLiteral("text6"));
        // Matches the 30 columns ComputedPriceListTitle centres over: a heading of full length
        // gets no blanks in front.
        m_heading->setMaxLength(30);
        fields->addWidget(Caption(QStringLiteral("Intestazione:"), m_heading, this), 5, 0);
        fields->addWidget(m_heading, 5, 1);
    }

    auto* descriptionBox = new QGroupBox(this);
    auto* descriptionLayout = new QVBoxLayout(descriptionBox);
    m_main = Option(QStringLiteral("Principale"), "Option1", descriptionBox);
    m_alternative = Option(QStringLiteral("Alternativa"), "Option2", descriptionBox);
    descriptionLayout->addWidget(m_main);
    descriptionLayout->addWidget(m_alternative);
    m_main->setChecked(true);
    auto* orderBox = new QGroupBox(this);
    auto* orderLayout = new QVBoxLayout(orderBox);
    m_byCode = Option(QStringLiteral("Per codice"), "Option4", orderBox);
    m_byDescription = Option(QStringLiteral("Per descrizione"), "Option5", orderBox);
    orderLayout->addWidget(m_byCode);
    orderLayout->addWidget(m_byDescription);
    m_byCode->setChecked(true);

    auto* boxes = new QHBoxLayout;
    boxes->addWidget(descriptionBox);
    boxes->addWidget(orderBox);
    auto* checks = new QVBoxLayout;
    if (!computed) {
        m_onlyPositive = new QCheckBox(QStringLiteral("Solo se prezzo >0"), this);
        m_onlyPositive->setObjectName(QStringLiteral("Check2"));
        checks->addWidget(m_onlyPositive);
    }
    m_preview = new QCheckBox(QStringLiteral("Anteprima"), this);
    m_preview->setObjectName(QStringLiteral("Check1"));
    checks->addWidget(m_preview);
    boxes->addLayout(checks);

    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    auto* buttons = NewOkCancelRow(this, ok, cancel);

    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addLayout(boxes);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    if (computed) {
        // Made only where it is placed: a layout never added has no owner.
        auto* rounding = new QGridLayout;
        m_rounding = NewRoundingOptions(this, rounding, 0, 0);
        top->addSpacing(16);
        top->addLayout(rounding);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    resize(computed ? 520 : 440, computed ? 340 : 280);

    // The alternative description is printed in code order only.
    connect(m_alternative, &QRadioButton::clicked, this, [this] {
        // Disabling a checked button does not uncheck it. Checking "Per codice" as well makes the
        // pair drop "Per descrizione", so conferma cannot read an order that is no longer offered.
        m_byDescription->setEnabled(false);
        m_byCode->setChecked(true);
    });
    // Going back to the main description only offers the order again; "Per codice" stays checked
    // until the user changes it.
    connect(m_main, &QRadioButton::clicked, this, [this] { m_byDescription->setEnabled(true); });
    connect(ok, &QPushButton::clicked, this, &PriceListPrintWindow::conferma);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    setCancelButton(cancel);
}

void PriceListPrintWindow::firstShown()
{
    FocusOpeningField(this, m_list);
}

void PriceListPrintWindow::conferma()
{
    // An empty field counts as 0 and is refused like 0 or 51, with the focus put back on it. Past
    // this line the number is 1 to 50.
    if (!AcceptListNumber(m_list)) return;
    PriceListPrintRequest r;
    r.list = ListNumberValue(m_list);
    // The title shows the text as typed, so "05" prints as "05" while the prices come from list 5.
    r.listText = m_list->text();
    r.filters = {m_category->text(), m_free1->text(), m_free2->text()};
    r.alternativeDescription = m_alternative->isChecked();
    r.descriptionOrder = m_byDescription->isChecked();
    // The check box exists for the stored list only; the pointer test keeps the computed window
    // from reading a null one.
    r.onlyPositivePrices = m_onlyPositive && m_onlyPositive->isChecked();
    r.computed = m_computed;
    if (m_computed) {
        // "+10" gives 10 and "-5" gives -5. The percentages apply one after the other: 100 becomes
        // 110, then 104.5.
        for (std::size_t i = 0; i < m_percents.size(); ++i) r.percents[i] = PercentFieldValue(m_percents[i]->text());
        r.rounding = m_rounding.chosen();
        r.heading = m_heading->text();
    }
    PrintPriceList(r, m_preview->isChecked());
    m_list->setFocus();
}

STALIST::STALIST(QWidget* parent) : PriceListPrintWindow(false, parent)
{
    setObjectName(QStringLiteral("STALIST"));
    setWindowTitle(QStringLiteral("Stampa listino prezzi"));
}

// As for STALIST, the base constructor has already built and laid out the widgets when this body
// runs.
CALCLIST::CALCLIST(QWidget* parent) : PriceListPrintWindow(true, parent)
{
    setObjectName(QStringLiteral("CALCLIST"));
    setWindowTitle(QStringLiteral("Stampa listino calcolato"));
}
