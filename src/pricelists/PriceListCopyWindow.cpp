/*
 * Asks for a source and a target price list and runs the copy between them, or the swap when the
 * box is ticked. The fields only limit what can be typed; conferma() tests the range, asks for
 * confirmation, calls CopyPriceList and decides from its result what to show and whether to empty
 * the fields.
 */
#include "pricelists/PriceListCopyWindow.h"

#include "common/Messages.h"
#include "common/ValueLimits.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"
#include "pricelists/PriceListCopy.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace price_list_copy_window {
namespace {

// The validator admits up to two digits and also an empty field, so whether the number is a price
// list is left to conferma().
QLineEdit* ListNumberField(QWidget* parent, const char* name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setMaxLength(2);
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), field));
    SetNumericField(field);
    return field;
}

}  // namespace
}  // namespace price_list_copy_window

COPIALIS::COPIALIS(QWidget* parent) : WorkWindow(parent)
{
    using namespace price_list_copy_window;
    setObjectName(QStringLiteral("COPIALIS"));
    setWindowTitle(QStringLiteral("Copia listino prezzi"));
    setPlacement(WindowTop::Fraction(8));
    setClosesOnEscape(true);
    m_source = ListNumberField(this, "text1");
    m_target = ListNumberField(this, "text2");
    m_swap = new QCheckBox(QStringLiteral("e viceversa"), this);
    m_swap->setObjectName(QStringLiteral("Check1"));
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QHBoxLayout* buttons = NewOkCancelRow(this, ok, cancel);

    auto* grid = new QGridLayout(this);
    auto* sourceLabel = new QLabel(QStringLiteral("Dal listino numero:"), this);
    sourceLabel->setBuddy(m_source);
    auto* targetLabel = new QLabel(QStringLiteral("Al listino numero:"), this);
    targetLabel->setBuddy(m_target);
    grid->addWidget(sourceLabel, 0, 0);
    grid->addWidget(m_source, 0, 1);
    grid->addWidget(targetLabel, 1, 0);
    grid->addWidget(m_target, 1, 1);
    grid->addWidget(m_swap, 1, 2);
    grid->addLayout(buttons, 2, 0, 1, 3);
    setCancelButton(cancel);
    connect(ok, &QPushButton::clicked, this, &COPIALIS::conferma);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    resize(380, 140);
}

void COPIALIS::firstShown() { FocusOpeningField(this, m_source); }

void COPIALIS::conferma()
{
    // An empty field reads as 0 and goes through the same range test as a typed number.
    const int source = m_source->text().trimmed().toInt();
    const int target = m_target->text().trimmed().toInt();
    if (!IsPriceListNumber(source)) {
        Beep();
        m_source->setFocus();
        return;
    }
    // Two equal numbers pass both tests; CopyListPrice then finds no change in the articles.
    if (!IsPriceListNumber(target)) {
        Beep();
        m_target->setFocus();
        return;
    }
    // Only the answer 6 goes on; with any other, the archive and the typed numbers stay as they
    // are.
    if (ShowMessage(QStringLiteral("Copiare il listino prezzi indicato ?"), 292, QStringLiteral("Zundo")) != 6) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const PriceListCopyResult result = CopyPriceList(source, target, m_swap->isChecked());
    // Override cursors stack up in Qt, so each one set needs its restore; it comes before the
    // messages below, which would otherwise appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    // Tested before `written`, because a refused price also leaves `written` false and its text
    // has not been shown yet.
    if (!result.refusal.isEmpty()) {
        ShowMessage(result.refusal, 48, ValueRefusalTitle());
        return;
    }
    if (!result.written) return;  // the failure was shown; the numbers stay for another try
    // Emptying the fields keeps a second OK from repeating the run, which after a swap would put
    // the old prices back. The swap box keeps its tick.
    m_source->clear();
    m_target->clear();
    m_source->setFocus();
}
