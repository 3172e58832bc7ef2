/*
 * Supplies the texts, mail links, help file path and notice windows of the program's information
 * screens, and runs the update check. The links and the caption share the subtitle cut from the
 * product title, and the mail functions hand their link to the desktop. ShowStartupNotice and
 * LiveUpdateRun talk to the user directly and may block until answered.
 */
#include "shell/About.h"

#include "common/Messages.h"
#include "common/RunState.h"
#include "platform/LiveUpdate.h"
#include "platform/WholeFile.h"
#include "shell/AboutWindows.h"
#include "shell/MainWindow.h"
#include "shell/PosComponent.h"
#include "shell/Startup.h"
#include "platform/OperatorWait.h"

#include <QDir>
#include <QUrl>

namespace {

const char kTitlePrefix[] = "Zundo 8 - ";

// File names are case-sensitive on Linux, so the folder is searched for a match in any case.
// Without a match the path is built from the name as given, so the result may name a file that
// does not exist.
QString ProgramFile(const QString& name)
{
    const QString folder = ProgramFolder();
    const QDir dir(folder);
    for (const QString& entry : dir.entryList(QDir::Files)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return dir.filePath(name);
}

}  // namespace

// --- texts and links ------------------------------------------------------------

QString ProductSubtitle()
{
    const QString title = ProductTitle();
    const QString prefix = QString::fromUtf8(kTitlePrefix);
    // "Zundo 8 - X" gives "X"; a title without the prefix is returned whole.
    return title.startsWith(prefix) ? title.mid(prefix.size()) : title;
}

QString AboutCaption()
{
    return QStringLiteral("Zundo 8 ") + ProductSubtitle();
}

QString SupportRequestLink()
{
    return QStringLiteral("mailto:") + QString::fromLatin1(kSupportMailbox) +
           QStringLiteral("?subject=Richiesta assistenza per Zundo 8 ") + ProductSubtitle().toLower() +
           QStringLiteral("&body=");
}

QString SuggestionLink()
{
    return QStringLiteral("mailto:") + QString::fromLatin1(kDevelopmentMailbox) +
           QStringLiteral("?subject=Invio suggerimento per Zundo 8 ") + ProductSubtitle().toLower();
}

void MailSupportRequest()
{
    // The subject holds plain spaces, which QUrl's strict mode would reject; the tolerant mode
    // encodes them.
    OpenWithDesktop(QUrl(SupportRequestLink(), QUrl::TolerantMode));
}

void MailSuggestion()
{
    OpenWithDesktop(QUrl(SuggestionLink(), QUrl::TolerantMode));
}

QString AboutHelpFile(const QString& osName)
{
    // This system takes the branch of the newest system family.
    if (osName == QLatin1String("Vista") || osName == QLatin1String("Linux"))
        return ProgramFile(QStringLiteral("zundo95.chm"));
    return ProgramFile(QStringLiteral("Zundo95.HLP"));
}

bool WriteNoticeMarker(const QString& fileName, const QString& value)
{
    // SaveWholeFile returns an empty text on success, so empty means true here.
    return SaveWholeFile(DataFolder + fileName, value.toUtf8() + "\r\n").isEmpty();
}

void ShowStartupNotice(const QString& windowName, bool modal)
{
    QDialog* notice = nullptr;
    if (windowName == QLatin1String("SUGGER8"))
        notice = new SUGGER8(MDIForm1::Existing());
    else if (windowName == QLatin1String("INFO5"))
        notice = new INFO5(MDIForm1::Existing());
    // An unknown window name shows nothing.
    if (!notice)
        return;
    // The dialog frees itself when closed, so the pointer must not be used once exec returns; the
    // modal branch therefore leaves at once.
    notice->setAttribute(Qt::WA_DeleteOnClose);
    if (modal) {
        notice->setWindowModality(Qt::ApplicationModal);
        NoteWaitingStep(QStringLiteral("modal window ") + windowName);
        notice->exec();
        return;
    }
    notice->setModal(false);
    notice->show();
    notice->raise();
}

// Returns 0 when there is no update or the user declines, otherwise the result of the second
// check. The first check must return 1 before the question is asked, and the second runs only
// after a Yes.
int LiveUpdateRun(const QString& productCode, const QString& title, const QString& programFolder)
{
    if (LiveUpdateCheck(0, 0, productCode, title, programFolder) != 1) {
        ShowMessage(QStringLiteral("Non sono disponibili aggiornamenti del programma."), MsgInformation, title);
        return 0;
    }
    const QString question = QStringLiteral("È disponibile la versione ") + AnnouncedRelease() +
                             QStringLiteral(" del programma. Aprire la cartella dell'aggiornamento?");
    if (ShowMessage(question, MsgQuestionYesNo, title) != MsgYes)
        return 0;
    return LiveUpdateCheck(0, -1, productCode, title, programFolder);
}
