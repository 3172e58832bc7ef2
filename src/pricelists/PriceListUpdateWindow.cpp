#include "pricelists/PriceListUpdateWindow.h"

#include "common/Messages.h"
#include "common/ValueLimits.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace price_list_update_window {
namespace {

QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

}  // namespace
}  // namespace price_list_update_window

AGGLIST::AGGLIST(QWidget* parent) : WorkWindow(parent)
{
    using price_list_update_window::Caption;
    setObjectName(QStringLiteral("AGGLIST"));
    setWindowTitle(QStringLiteral("Aggiorna listino"));
    setPlacement(WindowTop::Fraction(8));
    setClosesOnEscape(true);

    m_list = NewListNumberField(this, "Text1");
    m_list->setMaximumWidth(48);
    m_category = NewFilterField(this, "text2");
    m_free1 = NewFilterField(this, "text3");
    m_free2 = NewFilterField(this, "text4");
    m_percents[0] = NewPercentField(this, "Sconto1");
    m_percents[1] = NewPercentField(this, "sconto2");
    m_percents[2] = NewPercentField(this, "sconto3");

    auto* fields = new QGridLayout;
    fields->addWidget(Caption(QStringLiteral("Listino numero:"), m_list, this), 0, 0);
    fields->addWidget(m_list, 0, 1, Qt::AlignLeft);
    fields->addWidget(Caption(QStringLiteral("Categoria:"), m_category, this), 1, 0);
    fields->addWidget(m_category, 1, 1);
    fields->addWidget(Caption(QStringLiteral("Campo libero 1:"), m_free1, this), 2, 0);
    fields->addWidget(m_free1, 2, 1);
    fields->addWidget(Caption(QStringLiteral("Campo libero 2:"), m_free2, this), 3, 0);
    fields->addWidget(m_free2, 3, 1);
    auto* percents = new QHBoxLayout;
    for (QLineEdit* p : m_percents) percents->addWidget(p);
    percents->addStretch();
    fields->addWidget(Caption(QStringLiteral("Sconto/Maggior.:"), m_percents[0], this), 4, 0);
    fields->addLayout(percents, 4, 1);

    auto* rounding = new QGridLayout;
    m_rounding = NewRoundingOptions(this, rounding, 0, 0);

    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    auto* buttons = NewOkCancelRow(this, ok, cancel);

    auto* top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addSpacing(16);
    top->addLayout(rounding);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    resize(460, 290);

    connect(ok, &QPushButton::clicked, this, &AGGLIST::conferma);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    setCancelButton(cancel);
}

void AGGLIST::firstShown()
{
    FocusOpeningField(this, m_list);
}

void AGGLIST::conferma()
{
    if (!AcceptListNumber(m_list)) return;
    if (ShowMessage(QStringLiteral("Sostituire i prezzi con i nuovi calcolati ?"), MsgConfirmDefaultNo,
                    QStringLiteral("Zundo")) != MsgYes)
        return;
    PriceListRecalculation r;
    r.list = ListNumberValue(m_list);
    r.filters = {m_category->text(), m_free1->text(), m_free2->text()};
    for (std::size_t i = 0; i < m_percents.size(); ++i) r.percents[i] = PercentFieldValue(m_percents[i]->text());
    r.rounding = m_rounding.chosen();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const PriceListRecalculationResult result = RecalculatePriceList(r);
    QApplication::restoreOverrideCursor();
    if (!result.refusal.isEmpty()) {
        Beep();
        ShowMessage(result.refusal, MsgWarning, ValueRefusalTitle());
    }
    m_list->setFocus();
}
