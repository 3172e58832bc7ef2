/*
 * Asks for a purchase protocol number and has the registrations renumbered so that this number
 * becomes free. The constructor builds the window and ties its two buttons to renumber() and
 * close(); renumber() takes exclusive use of the company's year, hands the number to
 * RenumberPurchaseProtocols and turns the outcome into a beep, a message or a cleared field.
 */
#include "entries/PurchaseRenumberWindow.h"

#include "accounts/AccountPanel.h"
#include "archive/CompanyUse.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "entries/PurchaseRenumbering.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

VARPROT::VARPROT(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("VARPROT"));
    setWindowTitle(QStringLiteral("Variazione numero di protocollo registro iva acquisti"));
    auto* layout = new QVBoxLayout(this);
    auto* line = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Numero di protocollo da rendere libero:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("Text1"));
    // Keeps typing to at most six digits without a sign; an empty field is only an intermediate
    // state for the validator, so renumber() can still be reached with it.
    m_number->setValidator(new QIntValidator(0, 999999, m_number));
    SetNumericField(m_number);
    label->setBuddy(m_number);
    line->addWidget(label);
    line->addWidget(m_number);
    layout->addLayout(line);
    auto* buttons = new QHBoxLayout;
    auto* change = new QPushButton(QStringLiteral("&Varia"), this);
    change->setObjectName(QStringLiteral("command1"));
    change->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    buttons->addWidget(change);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(change, &QPushButton::clicked, this, &VARPROT::renumber);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    resize(460, 110);
}

void VARPROT::renumber()
{
    const double value = Val(m_number->text());
    // Every purchase row from the number on is rewritten: no other
    // workstation may register or revise a purchase of the year meanwhile.
    CompanyUseAlone alone({{CompanyCode, WorkingYear}});
    // Without the exclusive use nothing is rewritten, and the typed number stays for another try.
    if (!GrantedOrShown(alone))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const PurchaseRenumberOutcome out = RenumberPurchaseProtocols(static_cast<long long>(value));
    // Override cursors stack, so this must pair with the call above, and it comes before any
    // message so that the box doesn't show the wait cursor.
    QApplication::restoreOverrideCursor();
    alone.Release();  // the work is done: the others may come in while the outcome is read
    // Tested before the message, so a beep-only outcome never opens a box.
    if (out.beepOnly) {
        AccountsBeep();
        return;
    }
    if (!out.message.isEmpty()) {
        AccountsBeep();
        ShowMessage(out.message, MsgWarning, QStringLiteral("Errore"));
        return;
    }
    // The field empties only after a completed change; on the other paths the number stays to be
    // corrected or tried again.
    if (out.done) m_number->clear();
}
