/*
 * Collects one list number, three filters, three percentages and a rounding rule, and starts the
 * recalculation of that list once the operator says yes. The fields are packed into a single
 * PriceListRecalculation and handed to RecalculatePriceList, which does the archive work; the
 * window itself shows only a refused price. The entries stay in place afterwards, so a second OK
 * starts another recalculation with the same percentages.
 */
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

AGGLIST::AGGLIST(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("AGGLIST"));
    setWindowTitle(QStringLiteral("Aggiorna listino"));
    setPlacement(WindowTop::Fraction(8));
    setClosesOnEscape(true);

    auto* fields = new QGridLayout;
    const ListAndFilterFields chosen = NewListAndFilterFields(this, fields);
    m_list = chosen.list;
    m_category = chosen.category;
    m_free1 = chosen.free1;
    m_free2 = chosen.free2;
    m_percents = NewPercentRow(this, fields, 4);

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
    // The list number is checked before the question, so the operator is never asked to confirm a
    // list that cannot be used.
    if (!AcceptListNumber(m_list)) return;
    if (ShowMessage(QStringLiteral("Sostituire i prezzi con i nuovi calcolati ?"), MsgConfirmDefaultNo,
                    QStringLiteral("Zundo")) != MsgYes)
        return;
    PriceListRecalculation r;
    r.list = ListNumberValue(m_list);
    r.filters = {m_category->text(), m_free1->text(), m_free2->text()};
    // An empty percentage counts as 0 and leaves the price alone at that step: with 10, -5 and an
    // empty field, 100 becomes 110, then 104,5 and stays there until rounded.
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
