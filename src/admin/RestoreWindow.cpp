/*
 * Builds the restore window and drives one restore from the path typed or browsed to the message
 * on its outcome. RunRestore claims what the zip brings back, asks the operator, closes the
 * standing archives, runs the restore and opens them again, or leaves the company closed when the
 * data folder ended up halfway. While that work goes on, `running_` turns away a second run, a
 * folder removal and the closing of the window. ListSetAside rereads the folders left by
 * unfinished restores and shows or hides their rows, and RemoveSetAside deletes the one chosen and
 * lists them again.
 */
#include "admin/RestoreWindow.h"

#include "admin/Restore.h"

#include "admin/Backup.h"
#include "admin/WindowParts.h"
#include "archive/Archives.h"
#include "archive/CompanyUse.h"
#include "archive/ErrorReport.h"
#include "archive/RestoreSettling.h"
#include "common/DataFolderDoor.h"
#include "common/Messages.h"
#include "common/StayAlive.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "platform/OperatorWait.h"
#include "shell/CompanyChoiceWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMdiSubWindow>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace {

// The step is returned by reference, so that SetCompanyChoiceStep writes the same object that
// RunRestore reads later. It is shared by every window of the program, not held by one.
std::function<void()>& CompanyChoiceStep()
{
    static std::function<void()> step;
    return step;
}

}  // namespace

// --- the window ----------------------------------------------------------------------

void BACK2::SetCompanyChoiceStep(std::function<void()> step)
{
    // An empty function brings back the default, since RunRestore tests the step before calling
    // it.
    CompanyChoiceStep() = std::move(step);
}

// Lays out the grid in rows 0 to 7. Row 8 holds no widget: ListSetAside gives it the spare height
// when the list is hidden.
BACK2::BACK2(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("BACK2"));
    setWindowTitle(QStringLiteral("Ripristino archivi (effettuare l'operazione dal server)"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Unità e nome file di backup"), this), 0, 0, 1, 2);
    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setMinimumWidth(360);
    grid->addWidget(text1_, 1, 0);
    browse_ = new QPushButton(QStringLiteral("&Sfoglia"), this);
    browse_->setObjectName(QStringLiteral("Command1"));
    grid->addWidget(browse_, 1, 1);
    check1_ = new QCheckBox(this);
    check1_->setObjectName(QStringLiteral("Check1"));
    check1_->setChecked(true);
    // The long text stands in a label of its own because a QCheckBox does not wrap its text.
    auto* check1Text = new QLabel(
        QStringLiteral("Ripristina dati elenco aziende: questa funzione effettua il ripristino anche dei file "
                       "delle scelte iniziali relativi a tutte le aziende aperte nel programma. Tale funzione non "
                       "deve essere selezionata se sono state create o cancellate altre aziende dopo aver eseguito "
                       "la copia di backup. Per ulteriori informazioni consultare il manuale d'uso."),
        this);
    check1Text->setWordWrap(true);
    check1Text->setBuddy(check1_);
    auto* checkRow = new QHBoxLayout;
    checkRow->addWidget(check1_, 0, Qt::AlignTop);
    checkRow->addWidget(check1Text, 1);
    grid->addLayout(checkRow, 2, 0, 1, 2);
    auto* label2 = new QLabel(QStringLiteral("Attenzione: gli archivi saranno sostituiti con quelli di backup"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    grid->addWidget(label2, 3, 0, 1, 2);
    progress_ = NewPercentBar(this);
    grid->addWidget(progress_, 4, 0, 1, 2);
    grid->addLayout(NewOkCancelRow(this, ok_, cancel_, "command2", "Command3"), 5, 0, 1, 2);
    label3_ = new QLabel(QStringLiteral("Cartelle lasciate nella cartella dei dati da ripristini non conclusi"), this);
    label3_->setObjectName(QStringLiteral("Label3"));
    grid->addWidget(label3_, 6, 0, 1, 2);
    list1_ = new QListWidget(this);
    list1_->setObjectName(QStringLiteral("List1"));
    grid->addWidget(list1_, 7, 0);
    remove_ = new QPushButton(QStringLiteral("&Elimina cartella"), this);
    remove_->setObjectName(QStringLiteral("Command4"));
    grid->addWidget(remove_, 7, 1, Qt::AlignTop);
    // Comes after the label, the list, the button and the grid have been made, as it uses all
    // four.
    ListSetAside();

    connect(browse_, &QPushButton::clicked, this, [this] { Browse(); });
    connect(remove_, &QPushButton::clicked, this, [this] { RemoveSetAside(); });
    connect(ok_, &QPushButton::clicked, this, [this] { RunRestore(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { close(); });
}

void BACK2::Browse()
{
    NoteWaitingStep(QStringLiteral("file dialog"));
    const QString chosen =
        QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("Backup (*.zip)"), nullptr,
                                     QFileDialog::ReadOnly);
    text1_->setText(chosen);
}

// Runs in a fixed order: claim, question, closing of the archives, restore, reopening, release of
// the claim, outcome. A return before the archives are closed leaves the window open for another
// try.
void BACK2::RunRestore()
{
    if (running_) return;
    const QString path = text1_->text();
    if (path.isEmpty()) {
        MaintenanceBeep();
        text1_->setFocus();
        return;
    }
    const bool withRegistry = check1_->isChecked();
    // Nobody may be in the companies the zip brings back (nor, when it
    // brings back the installation's files, anywhere) from before the
    // question until the archives are open again: only a restore that will
    // run is confirmed. The operator stays in the window otherwise.
    std::optional<RestoreClaim> claim(std::in_place, path, withRegistry);
    // Told before the claim's own outcome is looked at: an earlier restore may have been settled
    // even though this claim is then refused.
    if (!claim->settled().isEmpty()) ShowMessage(claim->settled(), MsgInformation, QString());
    // A claim that is neither granted nor in use (a zip that cannot be read, or refused for its
    // contents) goes on from here, and RestoreBackupZip gives the reason.
    if (claim->inUse()) {
        ShowMessage(claim->refusal(), MsgWarning, QStringLiteral("Attenzione"));
        ListSetAside();
        return;
    }
    // Any answer but yes returns with nothing closed or copied yet, and the destructor of `claim`
    // gives back what was taken.
    if (ShowMessage(QStringLiteral("Gli archivi saranno sostituiti con quelli di backup. Confermare l'operazione?"),
                    MsgConfirmDefaultNo, QStringLiteral("Attenzione")) != MsgYes)
        return;

    // Set before the work starts, because the window stays alive during it. Command4 is not
    // disabled below, so RemoveSetAside relies on this flag.
    running_ = true;
    ok_->setEnabled(false);
    cancel_->setEnabled(false);
    browse_->setEnabled(false);
    QString refusal;
    int result = 0;
    bool halfway = false;
    {
        // Hourglass, the window alive, no input: from the closing of the
        // archives through the unpacking, the check and the putting in place
        // of the restored ones to the company open again.
        AliveWhileWorking alive;
        CloseStandingArchives(kBackupArchivePositions);
        StayAlive();
        // The copy must come after the archives are closed, `dataz` being one of them, and before
        // the restore, which may replace the registry with that of the zip.
        SaveRegistrySafetyCopy();
        result = RestoreBackupZip(path, withRegistry, PercentShownOn(progress_), &refusal, &halfway);
        StayAlive(true);
        if (!halfway) {
            OpenStandingArchives(kBackupArchivePositions);
        } else {
            // Neither the archives of before nor the backup's: the company is
            // not opened on them. The installation's archives open again; the
            // company is chosen anew, where the restore is settled.
            OpenArchive(HandleCiva, "civa", kBackupArchivePositions.open[0]);
            OpenArchive(HandleDataz, "dataz", kBackupArchivePositions.open[1]);
            HandleCt = HandlePc = HandlePr = 0;
            LeaveCompany();
        }
    }
    // The work is done: the others may come in while the outcome is read.
    claim.reset();
    TellUnkeptFiles();

    MaintenanceBeep();
    const QString closed = halfway ? QStringLiteral(" L'azienda è stata chiusa: sceglierla di nuovo.") : QString();
    // With result 6 and a reason, the last message gives the number, a colon, the reason and then
    // `closed`. With an empty reason the colon is left out too.
    if (result == 0)
        ShowMessage(QStringLiteral("Ripristino effettuato"), MsgInformation, QString());
    else if (result == kRestoreRefused)
        ShowMessage(refusal + closed, MsgWarning, QStringLiteral("Errore"));
    else
        ShowMessage(QStringLiteral("Il ripristino non è stato effettuato ") + Str(result) +
                        (refusal.isEmpty() ? QString() : QStringLiteral(": ") + refusal) + closed,
                    MsgWarning, QString());
    if (result == 0) {
        LogMessage = (withRegistry ? QStringLiteral("Effettuato ripristino dati (con dataz) ")
                                   : QStringLiteral("Effettuato ripristino dati (senza dataz) ")) +
                     path;
        AppendToLog();
    }
    // Must be cleared before close(), or closeEvent would ignore the request and the window would
    // stay with its buttons disabled.
    running_ = false;
    close();
    // Put off until control is back in the event loop, after this method has returned. The timer
    // hangs on qApp and the lambda captures nothing of the window, so it still runs if the window
    // is gone by then.
    if (halfway)
        QTimer::singleShot(0, qApp, [] {
            if (CompanyChoiceStep()) CompanyChoiceStep()();
            else ShowCompanyChoice();
        });
}

void BACK2::ListSetAside()
{
    list1_->clear();
    list1_->addItems(SetAsideRestoreFolders());
    const bool any = list1_->count() > 0;
    // Read before the visibility changes below, to tell a list that disappears now from one
    // already hidden. In the constructor it is true as well, as nothing has hidden the list yet,
    // and isVisible() further down then prevents the resize.
    const bool shown = list1_->isVisibleTo(this);
    label3_->setVisible(any);
    list1_->setVisible(any);
    remove_->setVisible(any);
    // Gives RemoveSetAside a current item without a click.
    if (any) list1_->setCurrentRow(0);
    // The room left over goes to the list, or below the rows when there is
    // none; the last folder removed, the window takes the height it has
    // without the list.
    auto* grid = static_cast<QGridLayout*>(layout());
    grid->setRowStretch(7, any ? 1 : 0);
    grid->setRowStretch(8, any ? 0 : 1);
    if (shown && !any && isVisible()) {
        // Makes the layout count the hidden rows out at once, so that the size hints read below
        // are the new ones.
        grid->activate();
        QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
        if (!frame) frame = window();
        // Takes off only the height the window has beyond its hint, keeping the frame's own
        // borders: with a frame of 530, a window of 500 and a hint of 380, the frame becomes 530 -
        // 120 = 410, or its minimum if that is larger.
        frame->resize(frame->width(), std::max(frame->minimumSizeHint().height(),
                                               frame->height() - (height() - sizeHint().height())));
    }
}

void BACK2::RemoveSetAside()
{
    if (running_) return;
    const QListWidgetItem* chosen = list1_->currentItem();
    if (!chosen) {
        MaintenanceBeep();
        return;
    }
    const QString name = chosen->text();
    if (ShowMessage(QStringLiteral("La cartella %1 sarà eliminata con tutti i file che contiene, che non potranno "
                                   "più essere recuperati. Confermare l'operazione?")
                        .arg(DataFolder + name),
                    MsgConfirmDefaultNo, QStringLiteral("Attenzione")) != MsgYes)
        return;
    const QString refused = RemoveSetAsideRestoreFolder(name);
    if (!refused.isEmpty()) ShowMessage(refused, MsgWarning, QStringLiteral("Attenzione"));
    // Read again after a refusal too, so that the list shows what the data folder holds now.
    ListSetAside();
}

// Covers Command3 as well as the frame's own close button, since both end up here.
void BACK2::closeEvent(QCloseEvent* event)
{
    if (running_) {
        event->ignore();
        return;
    }
    WorkWindow::closeEvent(event);
}
