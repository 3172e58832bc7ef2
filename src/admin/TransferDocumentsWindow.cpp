/*
 * Builds the window in which the operator picks the kinds of pending documents to carry over. The
 * constructor lays out the shared year heading, the check boxes and the button row. "OK" copies
 * the boxes into a PendingTransferChoice and hands the transfer to RunYearTransferWindow, which
 * runs it, shows the outcome and closes the window.
 */
#include "admin/TransferDocumentsWindow.h"

#include "admin/ArchiveSet.h"
#include "admin/TransferDueDatesWindow.h"
#include "admin/WindowParts.h"
#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

// ---------------------------------------------------------------- TRADOCS

TRADOCS::TRADOCS(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("TRADOCS"));
    setWindowTitle(QStringLiteral("Trasferimento documenti sospesi"));

    auto* layout = new QVBoxLayout(this);
    AddYearTransferHeading(this, layout, QStringLiteral("Trasferimento documenti sospesi dall'anno"));

    m_check2 = new QCheckBox(QStringLiteral("Offerte (preventivi)"), this);
    m_check2->setObjectName(QStringLiteral("Check2"));
    m_check1 = new QCheckBox(QStringLiteral("Conferme ordine"), this);
    m_check1->setObjectName(QStringLiteral("Check1"));
    m_check4 = new QCheckBox(QStringLiteral("Ordini a fornitori"), this);
    m_check4->setObjectName(QStringLiteral("Check4"));
    // All three kinds start chosen, like the defaults of PendingTransferChoice.
    for (QCheckBox* box : {m_check2, m_check1, m_check4}) {
        box->setChecked(true);
        layout->addWidget(box);
    }

    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    layout->addLayout(NewOkCancelRow(this, ok, cancel));

    connect(ok, &QPushButton::clicked, this, &TRADOCS::trasferisci);
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
}

void TRADOCS::trasferisci()
{
    PendingTransferChoice choice;
    choice.offers = m_check2->isChecked();
    choice.orderConfirmations = m_check1->isChecked();
    choice.supplierOrders = m_check4->isChecked();
    // The lambda holds `choice` by reference: it must run before this method returns, as it does
    // inside RunYearTransferWindow.
    RunYearTransferWindow(this, [&choice] { return TransferPendingDocuments(choice); });
}
