#include "admin/NewYearWindow.h"

#include "admin/ArchiveSet.h"
#include "archive/Archives.h"
#include "archive/CompanyUse.h"
#include "archive/ErrorReport.h"
#include "common/Currency.h"
#include "common/DataFolderDoor.h"
#include "common/WindowKit.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "common/StayAlive.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>

// ---------------------------------------------------------------- APANNO

APANNO::APANNO(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("APANNO"));
    setWindowTitle(QStringLiteral("Apertura archivi nuovo anno"));

    m_newYear = YearAfter(WorkingYear);
    m_label1 = new QLabel(QStringLiteral("Nuovo anno contabile ") + m_newYear, this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setAlignment(Qt::AlignCenter);

    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    auto* buttons = NewOkCancelRow(this, ok, cancel);
    connect(ok, &QPushButton::clicked, this, &APANNO::apriAnno);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);

    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label1);
    layout->addLayout(buttons);
    resize(360, 130);
}

void APANNO::apriAnno()
{
    if (YearArchivesExist(m_newYear, CompanyCode)) {
        QApplication::beep();
        ShowMessage(QStringLiteral("Archivi già aperti"), MsgWarning, QStringLiteral("Errore"));
        close();
        return;
    }
    // The working year is read whole and the new one made: no other
    // workstation may register in the one or enter the other meanwhile.
    CompanyUseAlone alone({{CompanyCode, WorkingYear}, {CompanyCode, m_newYear}});
    if (!GrantedOrShown(alone))
        return;
    NewYearResult result = NewYearResult::Failed;
    {
        AliveWhileWorking alive;  // hourglass, the window alive, no input
        ButtonsDisabledWhileWorking disabled(this);
        result = OpenNewYear(m_newYear);
    }
    alone.Release();  // the work is done: the others may come in while the outcome is read
    TellUnkeptFiles();
    if (result == NewYearResult::Failed) {
        QApplication::beep();
        // One message for the whole run: what failed first (the run stopped
        // there and removed what it had made) and that the year is not open.
        const QString refused = NewYearRefusal();
        ShowMessage(refused.isEmpty()
                        ? QStringLiteral("L'apertura del nuovo anno non è stata completata: ripetere l'operazione")
                        : QStringLiteral("%1 Il nuovo anno %2 non è stato aperto.").arg(refused, m_newYear),
                    MsgWarning, QStringLiteral("Errore"));
    }
    close();
}
