#include "admin/TransferDueDatesWindow.h"

#include "admin/ArchiveSet.h"
#include "admin/Backup.h"
#include "admin/WindowParts.h"
#include "archive/Archives.h"
#include "archive/CompanyUse.h"
#include "archive/Counters.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/StayAlive.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdint>

void AddYearTransferHeading(QWidget* owner, QVBoxLayout* layout, const QString& caption, QLabel** previous,
                            QLabel** working)
{
    auto* label1 = new QLabel(QStringLiteral("ATTENZIONE"), owner);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setAlignment(Qt::AlignCenter);
    auto* label2 = new QLabel(QStringLiteral("L'operazione può essere effettuata una sola volta"), owner);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setAlignment(Qt::AlignCenter);
    layout->addWidget(label1);
    layout->addWidget(label2);

    auto* years = new QHBoxLayout;
    auto* label3 = new QLabel(caption, owner);
    label3->setObjectName(QStringLiteral("Label3"));
    auto* label4 = new QLabel(PreviousYearOf(WorkingYear), owner);
    label4->setObjectName(QStringLiteral("Label4"));
    auto* label5 = new QLabel(QStringLiteral("all'anno"), owner);
    label5->setObjectName(QStringLiteral("Label5"));
    auto* label6 = new QLabel(WorkingYear, owner);
    label6->setObjectName(QStringLiteral("Label6"));
    years->addWidget(label3);
    years->addWidget(label4);
    years->addWidget(label5);
    years->addWidget(label6);
    layout->addLayout(years);
    if (previous) *previous = label4;
    if (working) *working = label6;
}

void RunYearTransferWindow(QWidget* window, const std::function<YearTransferResult()>& transfer)
{
    // The previous year is walked whole: nobody may register in it until the
    // transfer ends, or what is registered meanwhile could be left behind
    // for good (the transfer runs once). A second transfer started at the
    // same time is refused here too. The working year is only added to,
    // under its counters' locks, and stays open to the others.
    CompanyUseAlone alone({{CompanyCode, PreviousYearOf(WorkingYear)}});
    if (!GrantedOrShown(alone))
        return;
    YearTransferResult result = YearTransferResult::Failed;
    {
        AliveWhileWorking alive;  // hourglass, the window alive, no input
        ButtonsDisabledWhileWorking disabled(window);  // "OK", "Annulla" and the choices take no click
        result = transfer();
    }
    alone.Release();  // the work is done: the others may come in while the outcome is read
    ShowYearTransferOutcome(result);
    window->close();
}

// ---------------------------------------------------------------- TRAPA

TRAPA::TRAPA(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("TRAPA"));
    setWindowTitle(QStringLiteral("Trasferimento scadenzari"));

    auto* layout = new QVBoxLayout(this);
    AddYearTransferHeading(this, layout, QStringLiteral("Trasferimento scadenzari dall'anno"), &m_label4, &m_label6);

    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    layout->addLayout(NewOkCancelRow(this, ok, cancel));

    connect(ok, &QPushButton::clicked, this, &TRAPA::trasferisci);
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
}

void TRAPA::trasferisci()
{
    RunYearTransferWindow(this, [] { return TransferOpenDueDates(); });
}
