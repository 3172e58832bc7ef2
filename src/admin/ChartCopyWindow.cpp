/*
 * Lets the user choose a target company, a year and what to copy, then runs CopyChart and shows
 * its outcome. The constructor fills the company list from the registry; choosing a company
 * rebuilds the years, and OK passes the texts and check boxes on as they stand. Reading the
 * registry disturbs the current company's record, so closing the window reads it again.
 */
#include "admin/ChartCopyWindow.h"

#include "admin/ArchiveSet.h"
#include "admin/Backup.h"
#include "admin/WindowParts.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/StayAlive.h"
#include "shell/CompanyChoice.h"
#include "shell/Registry.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

// ---------------------------------------------------------------- copiapc

copiapc::copiapc(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("copiapc"));
    setWindowTitle(QStringLiteral("Copia archivi"));

    auto* layout = new QVBoxLayout(this);
    auto* label3 = new QLabel(QStringLiteral("Copia archivi dall'azienda corrente"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    layout->addWidget(label3);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("All'azienda"), this), 0, 0);
    m_combo1 = new QComboBox(this);
    m_combo1->setObjectName(QStringLiteral("Combo1"));
    m_combo1->setMinimumWidth(300);
    grid->addWidget(m_combo1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Anno di lavoro"), this), 1, 0);
    m_combo2 = new QComboBox(this);
    m_combo2->setObjectName(QStringLiteral("Combo2"));
    grid->addWidget(m_combo2, 1, 1);
    layout->addLayout(grid);

    m_check4 = new QCheckBox(QStringLiteral("Piano dei conti"), this);
    m_check4->setObjectName(QStringLiteral("Check4"));
    m_check1 = new QCheckBox(QStringLiteral("Clienti"), this);
    m_check1->setObjectName(QStringLiteral("Check1"));
    m_check2 = new QCheckBox(QStringLiteral("Fornitori"), this);
    m_check2->setObjectName(QStringLiteral("Check2"));
    m_check5 = new QCheckBox(QStringLiteral("Magazzino"), this);
    m_check5->setObjectName(QStringLiteral("Check5"));
    // Checked before the toggled signal is connected below; the boxes for customers and suppliers
    // start enabled, which matches a checked chart.
    for (QCheckBox* box : {m_check4, m_check1, m_check2, m_check5}) {
        box->setChecked(true);
        layout->addWidget(box);
    }

    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    layout->addLayout(NewOkCancelRow(this, ok, cancel));

    // The companies of the registry in name order, the current one left out.
    ArchiveStatus = VmxBOF(HandleDataz, 1);
    // Anything but Ok ends the list, be it the end of the registry or a failed read.
    for (;;) {
        std::string key, key2, code;
        CompanyRecord entry;
        if (VmxGet(HandleDataz, 1, VmxOp::Next, key, key2, code, entry) != VmxStat::Ok) break;
        // The current company is recognised by its code, not by its name. A company without a name
        // is left out too, since the copy finds its target by name.
        if (entry.Name.empty() || QString::fromStdString(code) == CompanyCode) continue;
        m_combo1->addItem(QString::fromStdString(entry.Name));
    }
    // Qt selects the first item added to an empty combo box. Clearing that makes the user choose;
    // OK without a choice passes an empty name and gets ArchivesMissing.
    m_combo1->setCurrentIndex(-1);

    // Disabling keeps the two check marks, so they come back as they were. They may still reach
    // CopyChart as true, where they have no effect without the chart.
    connect(m_check4, &QCheckBox::toggled, this, [this](bool on) {
        m_check1->setEnabled(on);
        m_check2->setEnabled(on);
    });
    // `activated` is emitted for a choice by the user, not for index changes made in code.
    connect(m_combo1, &QComboBox::activated, this, [this](int) { aggiornaAnni(); });
    connect(ok, &QPushButton::clicked, this, &copiapc::copia);
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
}

void copiapc::aggiornaAnni()
{
    const QString name = m_combo1->currentText();
    if (name.isEmpty()) return;
    m_combo2->clear();
    QString code;
    ArchiveStatus = FindCompanyByName(name, code);
    ReportArchiveError(ArchiveOp::Read, CompanyRecord::kArchiveNumber, 2008);
    // 2030 is still listed, 2031 is not.
    for (const QString& year : CompanyYears(code))
        if (year.toInt() <= 2030) m_combo2->addItem(year);
    // findText gives -1 when the company lacks the current year. No year is then selected, and OK
    // ends in ArchivesMissing until one is chosen.
    m_combo2->setCurrentIndex(m_combo2->findText(QString::number(QDate::currentDate().year())));
}

void copiapc::copia()
{
    ChartCopyChoice choice;
    choice.chart = m_check4->isChecked();
    choice.customers = m_check1->isChecked();
    choice.suppliers = m_check2->isChecked();
    choice.articles = m_check5->isChecked();

    QString refusal;
    ChartCopyResult result = ChartCopyResult::Failed;
    {
        // Both guards end with this block, before any message is shown, so that the message box
        // can take input.
        AliveWhileWorking alive;  // hourglass, the window alive, no input
        ButtonsDisabledWhileWorking disabled(this);
        result = CopyChart(m_combo1->currentText(), m_combo2->currentText(), choice, &refusal);
    }
    // InUse and ArchivesMissing return and leave the window open for another try; the other
    // results go on to close().
    switch (result) {
    case ChartCopyResult::InUse:
        ShowMessage(refusal, MsgWarning, QStringLiteral("Attenzione"));
        return;  // nothing changed: the window stays
    case ChartCopyResult::ArchivesMissing:
        MaintenanceBeep();
        ShowMessage(QStringLiteral("Archivi non presenti"), MsgWarning, QStringLiteral("Errore"));
        return;  // the window stays open for another choice
    case ChartCopyResult::AccountsEntered:
        MaintenanceBeep();
        ShowMessage(QStringLiteral("Operazione non effettuabile sono stati già inseriti nuovi conti."), MsgWarning,
                    QStringLiteral("Errore"));
        break;
    case ChartCopyResult::Failed:
        MaintenanceBeep();
        ShowMessage(QStringLiteral("Copia non effettuata: l'azienda di destinazione non è stata modificata"),
                    MsgWarning, QStringLiteral("Errore"));
        break;
    case ChartCopyResult::Copied:
        break;
    }
    close();
}

void copiapc::closeEvent(QCloseEvent* event)
{
    // Cancel, a finished copy and the window's own close button all pass through here, so the
    // current company is restored on each of these ways out.
    ReadCurrentCompanyAgain();
    WorkWindow::closeEvent(event);
}
