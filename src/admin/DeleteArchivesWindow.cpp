#include "admin/DeleteArchivesWindow.h"

#include "admin/Backup.h"
#include "archive/Archives.h"
#include "archive/CompanyUse.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "shell/Registry.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kPositionLoadRead = 1409;
constexpr int kDeleteWindowFindCodePosition = 1410;

}  // namespace

cancella::cancella(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("cancella"));
    setWindowTitle(QStringLiteral("Cancellazione archivi"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Azienda"), this), 0, 0);
    combo1_ = new QComboBox(this);
    combo1_->setObjectName(QStringLiteral("Combo1"));
    combo1_->setEditable(true);
    combo1_->setInsertPolicy(QComboBox::NoInsert);
    combo1_->setMinimumWidth(300);
    grid->addWidget(combo1_, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Anno di lavoro"), this), 1, 0);
    combo2_ = new QComboBox(this);
    combo2_->setObjectName(QStringLiteral("Combo2"));
    combo2_->setEditable(true);
    combo2_->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(combo2_, 1, 1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("command1"));
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    grid->addWidget(ok, 2, 1);
    grid->addWidget(cancel, 2, 2);

    for (QComboBox* combo : {combo1_, combo2_}) combo->completer()->setCompletionMode(QCompleter::InlineCompletion);
    connect(combo1_, &QComboBox::activated, this, [this] { CompanyChosen(); });
    combo1_->installEventFilter(this);
    connect(ok, &QPushButton::clicked, this, [this] { RunDeletion(); });
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });

    // Load: every company of the registry, the current one preselected.
    combo1_->addItems(CompanyNames());
    ReadCurrentCompanyAgain();
    ReportArchiveError(ArchiveOp::Read, CompanyRecord::kArchiveNumber, kPositionLoadRead);
    combo1_->setCurrentIndex(combo1_->findText(QString::fromStdString(ReadBufferDataz.Name), Qt::MatchExactly));
    if (combo1_->currentIndex() < 0) combo1_->setEditText(QString());
    CompanyChosen();
}

bool cancella::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the field (not opening its own list) rebuilds the year list.
    if (watched == combo1_ && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        CompanyChosen();
    return WorkWindow::eventFilter(watched, event);
}

void cancella::CompanyChosen()
{
    const QString company = combo1_->currentText();
    if (company.isEmpty()) return;
    combo2_->clear();
    QString code;
    FindCompanyByName(company, code);
    ReportArchiveError(ArchiveOp::Read, CompanyRecord::kArchiveNumber, kDeleteWindowFindCodePosition);
    combo2_->addItems(CompanyArchiveYears(code));
    combo2_->setCurrentIndex(-1);
    combo2_->setEditText(QString());
}

void cancella::RunDeletion()
{
    const QString company = combo1_->currentText();
    const QString year = combo2_->currentText();
    if (company.isEmpty()) {
        MaintenanceBeep();
        ShowMessage(QStringLiteral("Non è stata selezionata l'azienda"), MsgWarning, QStringLiteral("Errore"));
        return;
    }
    if (year.isEmpty()) {
        MaintenanceBeep();
        ShowMessage(QStringLiteral("Non è stato selezionato l'anno"), MsgWarning, QStringLiteral("Errore"));
        return;
    }
    QString code;
    FindCompanyByName(company, code);
    ReportArchiveError(ArchiveOp::Read, CompanyRecord::kArchiveNumber, kDeleteWindowFindCodePosition);
    // A company the registry does not know names no archive at all.
    if (code.isEmpty()) return;
    // The archives of the company and year in use stay open while the
    // program works on them.
    if (code == CompanyCode && year == WorkingYear) {
        MaintenanceBeep();
        ShowMessage(QStringLiteral("Non è possibile cancellare gli archivi dell'azienda e dell'anno in uso"),
                    MsgWarning, QStringLiteral("Errore"));
        return;
    }
    bool otherYear = false;
    for (int i = 0; i < combo2_->count(); ++i)
        if (combo2_->itemText(i) != year) otherYear = true;
    // The files go: nobody may be in the year (in the company, when its last
    // year goes with the company's own archives) while they do. Taken before
    // the questions and kept through them: only a deletion that will run is
    // confirmed, and nobody enters between the last answer and the deletion.
    CompanyUseAlone alone({{code, otherYear ? year : QString()}});
    if (!GrantedOrShown(alone))
        return;
    if (ShowMessage(QStringLiteral("Confermare la cancellazione ?"), MsgConfirmDefaultNo,
                    QStringLiteral("Attenzione")) != MsgYes)
        return;
    if (ShowMessage(QStringLiteral("Riconfermare la cancellazione. I dati saranno completamente persi."),
                    MsgConfirmDefaultNo, QStringLiteral("Attenzione")) != MsgYes)
        return;
    DeleteYearArchives(code, year);
    if (!otherYear) DeleteCompanyRemains(code, company);
    close();
}

void cancella::closeEvent(QCloseEvent* event)
{
    // The registry's read buffer holds the current company again.
    ReadCurrentCompanyAgain();
    WorkWindow::closeEvent(event);
}
