/*
 * Connects the tab's two buttons to the routines that write and print the communication file, and
 * turns their results into messages. The label links the two actions: a successful generation puts
 * the file's path there, and printing reads the path back from it. AttachCommunicationFileActions
 * must run before either button responds.
 */
#include "vatlists/CommunicationFileActions.h"

#include "common/Messages.h"
#include "common/RunState.h"
#include "print/ANTEP.h"
#include "vatlists/CommunicationFile.h"
#include "vatlists/CommunicationPrint.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

QString RunCommunicationFileGeneration(const CommunicationData& data)
{
    // The check comes first because WriteCommunicationFile does none of its own.
    const QString refusal = CheckCommunicationData(data);
    if (!refusal.isEmpty()) {
        ShowMessage(refusal, MsgWarning, QString());
        return QString();
    }
    const CommunicationWriteResult result = WriteCommunicationFile(data, DataFolder);
    if (!result.written) {
        QApplication::beep();
        ShowMessage(result.error, MsgWarning, QStringLiteral("Errore"));
        return QString();
    }
    ShowMessage(QStringLiteral("Operazione effettuata. Il file è stato salvato nel percorso indicato."),
                MsgInformation, QString());
    // A notice goes with a written file, so it follows the success message and the path is still
    // returned.
    if (!result.notice.isEmpty()) ShowMessage(result.notice, MsgInformation, QString());
    return result.path;
}

void RunCommunicationFilePrint(const QString& path, bool preview)
{
    if (path.isEmpty()) return;
    PrintSurface& surface = ANTEP::Surface();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const CommunicationPrintOutcome outcome = ComposeCommunicationPrint(surface, path, preview);
    // The wait cursor covers composition only and is restored before any message or modal window
    // appears.
    QApplication::restoreOverrideCursor();
    switch (outcome.kind) {
    case CommunicationPrintOutcome::Nothing:
        return;
    case CommunicationPrintOutcome::Invalid:
        ShowMessage(outcome.message, MsgWarning, QString());
        return;
    case CommunicationPrintOutcome::Failure:
        QApplication::beep();
        ShowMessage(outcome.message, MsgWarning, QStringLiteral("Errore"));
        return;
    case CommunicationPrintOutcome::Composed:
        break;
    }
    if (preview)
        ANTEP::Instance()->ShowModal();
    else
        surface.SetPreview(false);
}

// Call it once per tab: a second call would connect again and run each action twice per click. If
// one control is missing, nothing is connected or enabled.
void AttachCommunicationFileActions(QWidget* tab, std::function<CommunicationData()> gather)
{
    auto* generate = tab->findChild<QPushButton*>(QStringLiteral("Command50"));
    auto* print = tab->findChild<QPushButton*>(QStringLiteral("XXButton"));
    auto* label = tab->findChild<QLabel*>(QStringLiteral("Label999"));
    auto* preview = tab->findChild<QCheckBox*>(QStringLiteral("Check999"));
    if (!generate || !print || !label || !preview) return;
    // `gather` runs at each click, so the file holds the data of that moment. With the label as
    // context, Qt drops the connection when the label is destroyed.
    QObject::connect(generate, &QPushButton::clicked, label, [label, gather = std::move(gather)] {
        const QString path = RunCommunicationFileGeneration(gather ? gather() : CommunicationData());
        // A refused or failed generation leaves the label's earlier text in place.
        if (!path.isEmpty()) label->setText(path);
    });
    QObject::connect(print, &QPushButton::clicked, label,
                     [label, preview] { RunCommunicationFilePrint(label->text(), preview->isChecked()); });
    generate->setEnabled(true);
    print->setEnabled(true);
}
