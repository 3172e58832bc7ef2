#include "shell/CompanyChoiceWindow.h"

#include "archive/CompanyUse.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "archive/InterruptedWork.h"
#include "archive/RestoreJournal.h"
#include "common/DataFolderDoor.h"
#include "common/Messages.h"
#include "common/WindowKit.h"
#include "common/RunState.h"
#include "print/PendingFinalPrints.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"
#include "shell/Registry.h"
#include "shell/Startup.h"
#include "shell/StartTimes.h"
#include "platform/OperatorWait.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDate>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

const char kArchivesNotOpen[] = "Archivi azienda non aperti";

// A restore a crash interrupted is settled as soon as it can be, and the
// operator told what became of it; while it still stands over `code` he is
// told what to do, and false says that no year of it may be entered.
bool RestoreLetsIn(const QString& code)
{
    const RestoreSettling settling = SettleStandingRestore();
    const bool barred = settling.Bars(code);
    const bool settled = settling.Changed();
    // What stands under a name of the work folder (a link) is told to every
    // choice, but keeps no company closed: nothing was followed or moved.
    const bool refused = !settling.refused.isEmpty();
    if (barred || settled || refused)
        ShowMessage(RestoreSettlingMessage(settling), barred || refused ? MsgWarning : MsgInformation,
                    barred || refused ? QStringLiteral("Attenzione") : QString());
    // A restored file that could not take the group of the one it replaced.
    TellUnkeptFiles();
    return !barred;
}

}  // namespace


SCELTA::SCELTA(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("SCELTA"));
    setWindowTitle(QStringLiteral("Scelte iniziali"));
    resize(420, 170);

    m_label1 = new QLabel(QStringLiteral("Azienda"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setGeometry(20, 20, 120, 22);

    m_combo1 = new QComboBox(this);
    m_combo1->setObjectName(QStringLiteral("Combo1"));
    m_combo1->setEditable(true);
    m_combo1->setInsertPolicy(QComboBox::NoInsert);
    m_combo1->setFont(ListFont());
    m_combo1->completer()->setCompletionMode(QCompleter::InlineCompletion);
    m_combo1->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    m_combo1->setGeometry(140, 18, 260, 26);

    m_label2 = new QLabel(QStringLiteral("Anno di lavoro"), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setGeometry(20, 62, 120, 22);

    m_combo2 = new QComboBox(this);
    m_combo2->setObjectName(QStringLiteral("Combo2"));
    m_combo2->setEditable(true);
    m_combo2->setInsertPolicy(QComboBox::NoInsert);
    m_combo2->setFont(ListFont());
    m_combo2->completer()->setCompletionMode(QCompleter::InlineCompletion);
    m_combo2->setGeometry(140, 60, 100, 26);

    m_command1 = new QPushButton(QStringLiteral("OK"), this);
    m_command1->setObjectName(QStringLiteral("command1"));
    m_command1->setGeometry(160, 115, 100, 30);
    m_command1->setDefault(true);
    connect(m_command1, &QPushButton::clicked, this, &SCELTA::confirm);

    // The company list, in name order.
    {
        const QSignalBlocker block(m_combo1);
        m_combo1->addItems(CompanyNames());
        m_combo1->setCurrentIndex(-1);
        m_combo1->setEditText(QString());
    }
    connect(m_combo1, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            companyChosen();
    });

    // The company used last; the last equal entry wins.
    const QString last = LastCompanyName();
    if (!last.isEmpty()) {
        int found = -1;
        for (int i = 0; i < m_combo1->count(); ++i) {
            if (m_combo1->itemText(i) == last)
                found = i;
        }
        if (found >= 0)
            m_combo1->setCurrentIndex(found);
    }
    // The window opens in the company box, its name selected: what the
    // operator types replaces it.
    m_combo1->setFocus(Qt::OtherFocusReason);
    m_combo1->lineEdit()->selectAll();
}

SCELTA::~SCELTA() = default;

void SCELTA::companyChosen()
{
    const QString name = m_combo1->currentText();
    if (name.isEmpty())
        return;
    m_combo2->clear();
    QString code;
    FindCompanyByName(name, code);
    ReportArchiveError(ArchiveOp::Read, CompanyRecord::kArchiveNumber, 1294);
    if (code.isEmpty())
        return;
    // A year a restore left aside comes back once the restore is settled.
    RestoreLetsIn(code);
    StartMark("years asked");
    const QStringList years = CompanyYears(code);
    StartMark("years found");
    m_combo2->addItems(years);
    const QString preselected = PreselectedYear(years, QDate::currentDate().year());
    m_combo2->setCurrentIndex(m_combo2->findText(preselected, Qt::MatchExactly));
}

void SCELTA::confirm()
{
    const QString name = m_combo1->currentText();
    const QString year = m_combo2->currentText();
    if (name.isEmpty() || year.isEmpty())
        return;

    QString code;
    const bool found = FindCompanyByName(name, code) == 0;
    // No year of a company is entered while a restore a crash interrupted
    // stands over it.
    if (found && !RestoreLetsIn(code))
        return;
    StartMark("choice confirmed");
    VmxTakeRightsRefused();  // what an earlier call left is not this opening's
    if (!found || !ArchiveFileOpens(ArchiveFileNameFor(QStringLiteral("ct"), year, code))) {
        // Archives this user may not use: whose they are and their mode.
        const QString rights = found ? TakeRightsRefusalText() : QString();
        ShowMessage(rights.isEmpty() ? QString::fromUtf8(kArchivesNotOpen) : rights, MsgWarning,
                    QStringLiteral("Errore"));
        return;
    }

    // Another workstation's operation on the company's archives keeps it
    // closed to this one meanwhile: the operator stays at the choice.
    if (const QString refusal = EnterCompany(code, year); !refusal.isEmpty()) {
        ShowMessage(refusal, MsgWarning, QStringLiteral("Attenzione"));
        return;
    }
    // Once in, no restore can start on the company: one that a crash
    // interrupted meanwhile is settled (or keeps the operator out) now.
    if (!RestoreLetsIn(code)) {
        LeaveCompany();
        return;
    }
    // Nor does a compaction or a protocol renumbering run elsewhere (both
    // take the year alone): what one a kill interrupted left is settled now,
    // and the operator told in one line.
    if (const QString settled = SettleInterruptedWork(code, year); !settled.isEmpty())
        ShowMessage(settled, MsgInformation, QString());

    StartMark("company entered");
    // From here on the choice is committed.
    ArchiveStatus = VmxOpen(EngineName(ArchiveFileNameFor(QStringLiteral("pr"), year, code)), 0, 3,
                            HandlePr, ArchivePassword);
    ReportArchiveError(ArchiveOp::Open, CounterRecord::kArchiveNumber, 1302);

    CompanyCode = code;
    SetWorkingYear(year);
    if (MDIForm1* main = MDIForm1::Existing())
        main->ShowCompany(WorkingYear, QString::fromStdString(ReadBufferDataz.Name));

    if (!ReadBufferDataz.Password.empty() && !AskCompanyPassword())
        return;

    OpenArchive(HandleCt, "ct", 1304);
    OpenArchive(HandlePc, "pc", 1305);

    StartMark("company archives open");
    LookUpRevenueAccount();
    WriteProgramVersion();

    StartMark("version written");
    const StartupNotices notices = NoticesToShow();
    if (notices.upgrade)
        ShowChoiceNotice(QStringLiteral("SUGGER8"), notices.upgradeModal);
    if (notices.picture)
        ShowChoiceNotice(QStringLiteral("INFO5"), true);

    m_choiceMade = true;
    StartMark("notices");
    closeByProgram();
    StartMark("choice closed");
}

void SCELTA::closeByProgram()
{
    m_closingByProgram = true;
    close();
}

void SCELTA::closeEvent(QCloseEvent* event)
{
    if (!m_closingByProgram && !m_choiceMade)
        EndProgramAtOnce();
    event->accept();
    WorkWindow::closeEvent(event);
    // The company and year entered: the final prints a program ended while
    // following left unrecorded are settled, once this window and its wait
    // are gone and no lock is held (print/PendingFinalPrints.h).
    if (m_choiceMade)
        QTimer::singleShot(0, qApp, [] { SettleCompanyPendingFinalPrints(); });
    emit closed(m_choiceMade);
}

// --- showing it ------------------------------------------------------------------

bool ShowCompanyChoice()
{
    NoteWaitingStep(QStringLiteral("modal window SCELTA"));
    StartMark("choice asked");
    auto* window = new SCELTA(MDIForm1::Existing());
    window->setWindowFlags(Qt::Dialog);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::ApplicationModal);
    QPointer<SCELTA> guard(window);

    bool chosen = false;
    QEventLoop loop;
    QObject::connect(window, &SCELTA::closed, &loop, [&](bool made) {
        chosen = made;
        loop.quit();
    });
    StartMark("choice built");
    window->show();
    window->raise();
    window->activateWindow();
    if (guard && guard->isVisible())
        loop.exec(QEventLoop::DialogExec);
    StartMark("choice loop left");
    // The loop left from outside (the application quitting) is as good as
    // closing the window.
    if (guard && guard->isVisible())
        guard->close();
    return chosen;
}

void CloseCompanyChoiceWithoutChoice()
{
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* choice = qobject_cast<SCELTA*>(widget); choice && choice->isVisible())
            choice->close();
    }
}

void RegisterStartupWindows()
{
    Dispatcher::Register(
        QStringLiteral("a1"), Dispatcher::OpenRule::Guarded, [] { return new SCELTA; },
        [] {
            CloseArchive(HandlePc, AccountRecord::kArchiveNumber, 106);
            CloseArchive(HandlePr, CounterRecord::kArchiveNumber, 107);
            CloseArchive(HandleCt, YearStatusRecord::kArchiveNumber, 108);
            LeaveCompany();
        });
}

void TakeOfferedCompany()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* choice = w->objectName() == QLatin1String("SCELTA") ? w : w->findChild<QWidget*>(QStringLiteral("SCELTA"));
        if (!choice || !choice->isVisible())
            continue;
        auto* companies = choice->findChild<QComboBox*>(QStringLiteral("Combo1"));
        if (companies && companies->currentIndex() < 0 && companies->count() > 0)
            companies->setCurrentIndex(0);
        if (auto* ok = choice->findChild<QPushButton*>(QStringLiteral("command1")))
            ok->click();
        return;
    }
}
