#include "admin/DuplicateWindow.h"

#include "admin/Backup.h"
#include "admin/NewCompanyWindow.h"
#include "admin/WindowParts.h"
#include "archive/Archives.h"
#include "archive/CompanyUse.h"
#include "archive/ErrorReport.h"
#include "archive/LockSet.h"
#include "common/DataFolderDoor.h"
#include "common/Messages.h"
#include "common/StayAlive.h"
#include "common/RunState.h"
#include "shell/Registry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

DUPLICA::DUPLICA(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("DUPLICA"));
    setWindowTitle(QStringLiteral("Duplicazione azienda"));

    auto* layout = new QVBoxLayout(this);
    auto* info = new QLabel(QStringLiteral("Viene creata una nuova azienda con gli stessi archivi, sia dati che "
                                           "valori, dell'azienda e dell'anno contabile corrente."),
                            this);
    info->setWordWrap(true);
    layout->addWidget(info);
    layout->addWidget(new QLabel(QStringLiteral("Descrizione nuova azienda"), this));
    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setMaxLength(40);
    text1_->setMinimumWidth(340);
    layout->addWidget(text1_);
    progress_ = NewPercentBar(this);
    layout->addWidget(progress_);
    layout->addLayout(NewOkCancelRow(this, ok_, cancel_));

    connect(ok_, &QPushButton::clicked, this, [this] { RunDuplicate(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { close(); });

    // The proposal: "COPIA " and the current company's name, cut to the
    // registry's 40 characters.
    ReadCurrentCompanyAgain();
    text1_->setText((QStringLiteral("COPIA ") + QString::fromStdString(ReadBufferDataz.Name)).left(40));
}

void DUPLICA::RunDuplicate()
{
    if (running_) return;
    const QString name = text1_->text();
    if (name.isEmpty()) {
        MaintenanceBeep();
        ShowMessage(QStringLiteral("Non è stata inserita la descrizione"), MsgWarning, QStringLiteral("Errore"));
        text1_->setFocus();
        return;
    }
    if (ShowMessage(QStringLiteral("Confermare l'operazione ?"), MsgConfirmDefaultNo, QString()) != MsgYes) return;
    // The registration takes the registry lock, refuses a name already
    // registered, finds the free code and writes the entry, all under the
    // same lock as a new company. Under that lock, before the entry is
    // written, the new code is taken alone: no other workstation enters the
    // new company before its archives are whole. The entry about to be
    // taken is read there too, to put it back should the copy fail.
    CompanyRecord before;
    std::optional<CompanyUseAlone> alone;
    QString newCode;
    const CompanyRegistration outcome =
        RegisterNewCompany(name, QString(), QString(), QString(), newCode, [&](const QString& code) {
            std::string key = code.toStdString(), key2, primary;
            if (VmxGet(HandleDataz, 0, VmxOp::Find, key, key2, primary, before) != VmxStat::Ok) {
                // A free entry that keeps the code's once-used mark.
                before = CompanyRecord{};
                before.EverUsed = 1;
            }
            alone.emplace(std::vector<CompanyUseScope>{{code, QString()}});
            return alone->granted();
        });
    if (outcome == CompanyRegistration::NameTaken) {
        ReadCurrentCompanyAgain();
        MaintenanceBeep();
        ShowMessage(QStringLiteral("Archivi già creati con la stessa descrizione"), MsgWarning,
                    QStringLiteral("Errore"));
        return;
    }
    if (outcome == CompanyRegistration::RegistryFull) {
        ReadCurrentCompanyAgain();
        MaintenanceBeep();
        ShowMessage(QStringLiteral("Non si possono aprire più aziende"), MsgWarning, QString());
        return;
    }
    if (outcome == CompanyRegistration::Refused) {
        ReadCurrentCompanyAgain();
        GrantedOrShown(*alone);
        return;
    }
    if (outcome != CompanyRegistration::Registered) {
        ReadCurrentCompanyAgain();
        return;  // reported by the registration
    }

    running_ = true;
    ok_->setEnabled(false);
    cancel_->setEnabled(false);
    std::optional<AliveWhileWorking> alive(std::in_place);  // hourglass, the window alive, no input

    CloseArchive(HandlePc, AccountRecord::kArchiveNumber, 655);
    CloseArchive(HandlePr, CounterRecord::kArchiveNumber, 656);
    CloseArchive(HandleCt, YearStatusRecord::kArchiveNumber, 657);
    const bool copied = CopyCompanyArchives(newCode, PercentShownOn(progress_));
    OpenArchive(HandlePc, "pc", 770);
    OpenArchive(HandlePr, "pr", 771);
    OpenArchive(HandleCt, "ct", 772);

    if (!copied) {
        LockSet locks;
        locks.add(HandleDataz, LockRank::Alone, CompanyRegistryLockKey);
        ArchiveStatus = locks.take();
        ReportArchiveError(ArchiveOp::Write, CompanyRecord::kArchiveNumber, 654);
        if (ArchiveStatus == VmxStat::Ok) {
            WriteBufferDataz = before;
            ArchiveStatus = VmxPut(HandleDataz, newCode.toStdString(), WriteBufferDataz, VmxMode::Replace);
            ReportArchiveError(ArchiveOp::Write, CompanyRecord::kArchiveNumber, 654);
            locks.release();
        }
    }
    ReadCurrentCompanyAgain();
    alive.reset();
    alone.reset();  // the work is done: the others may come in while the outcome is read
    TellUnkeptFiles();
    progress_->setValue(0);
    ok_->setEnabled(true);
    cancel_->setEnabled(true);
    running_ = false;

    if (!copied) {
        MaintenanceBeep();
        ShowMessage(QStringLiteral("Errore durante la copia degli archivi: la nuova azienda non è stata creata"),
                    MsgWarning, QStringLiteral("Errore"));
        return;
    }
    LogMessage = QStringLiteral("Copiata nuova azienda ") + name + QLatin1Char(' ') + newCode;
    AppendToLog();
    close();
}

void DUPLICA::closeEvent(QCloseEvent* event)
{
    if (running_) {
        event->ignore();
        return;
    }
    ReadCurrentCompanyAgain();
    WorkWindow::closeEvent(event);
}
