#include "einvoice/MailHandOff.h"

#include "archive/Archives.h"
#include "platform/DesktopOpener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace mail_handoff {
namespace {

// Line breaks as the pair CR LF, whatever the text box gave.
QString CrLfLines(const QString& text)
{
    QString s = text;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return s;
}

QString Encoded(const QString& text, const QByteArray& keep = QByteArray())
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, keep));
}

// Whether the desktop names a program for "mailto:" links: without one the
// desktop's opener and xdg-email would compose nothing and tell nobody.
bool DesktopHasMailProgram()
{
    return DesktopHasProgramFor(QStringLiteral("x-scheme-handler/mailto"));
}

MailLaunchers PlatformLaunchers()
{
    MailLaunchers l;
    l.openUrl = [](const QString& url) {
        if (!DesktopHasMailProgram()) return false;
        return QDesktopServices::openUrl(QUrl::fromEncoded(url.toLatin1(), QUrl::StrictMode));
    };
    l.startProgram = [](const QString& program, const QStringList& arguments) {
        if (program == QLatin1String(kDesktopMailProgram) && !DesktopHasMailProgram()) return false;
        return QProcess::startDetached(program, arguments);
    };
    return l;
}

// A value of Thunderbird's "-compose" list. Thunderbird takes a value between
// single quotes literally and ends it at the first quote followed by a comma,
// with no way to escape one; a value without quotes it percent-decodes as UTF-8.
// So every value goes unquoted and percent-encoded, apostrophes, commas, "="
// and line breaks included.
QString ComposeValue(const QString& text)
{
    return Encoded(text);
}

// The attachment as a file URL: Thunderbird splits the attachment value at
// commas, which the URL carries encoded.
QString AttachmentUrl(const QString& path)
{
    if (path.isEmpty()) return {};
    return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded(QUrl::FullyEncoded)).replace(
        QLatin1Char(','), QLatin1String("%2C"));
}

// The xdg-email call: subject, body, the attachment when there is one, and
// the address last (left out when empty).
MailLaunch DesktopMail(const MailMessage& m)
{
    MailLaunch l;
    l.kind = MailLaunch::Kind::StartProgram;
    l.program = QString::fromLatin1(kDesktopMailProgram);
    l.arguments << QStringLiteral("--utf8") << QStringLiteral("--subject") << m.subject << QStringLiteral("--body")
                << m.body;
    if (!m.attachment.isEmpty()) l.arguments << QStringLiteral("--attach") << m.attachment;
    if (!m.recipient.trimmed().isEmpty()) l.arguments << m.recipient.trimmed();
    return l;
}

}  // namespace
}  // namespace mail_handoff

QString MailtoLink(const MailMessage& message)
{
    using namespace mail_handoff;
    return QStringLiteral("mailto:") + Encoded(message.recipient.trimmed(), "@") + QStringLiteral("?subject=") +
           Encoded(message.subject) + QStringLiteral("&body=") + Encoded(CrLfLines(message.body));
}

MailLaunch ComposeMailLaunch(int mode, const QString& programPath, const MailMessage& message)
{
    using namespace mail_handoff;
    MailLaunch l;
    switch (mode) {
    case 0:
        if (!message.attachment.isEmpty()) return DesktopMail(message);
        l.kind = MailLaunch::Kind::OpenUrl;
        l.url = MailtoLink(message);
        return l;
    case 1:
        return DesktopMail(message);
    case 2:
        l.kind = MailLaunch::Kind::StartProgram;
        l.program = programPath.trimmed();
        l.arguments << QStringLiteral("-compose")
                    << QStringLiteral("to=") + ComposeValue(message.recipient.trimmed()) +
                           QStringLiteral(",subject=") + ComposeValue(message.subject) + QStringLiteral(",body=") +
                           ComposeValue(message.body) + QStringLiteral(",attachment=") +
                           ComposeValue(AttachmentUrl(message.attachment));
        return l;
    default:
        return l;
    }
}

QString MailModeNote(int mode)
{
    if (mode == 1)
        return QStringLiteral("Outlook non è disponibile su questo sistema: i messaggi vengono passati al "
                              "programma di posta del desktop (xdg-email).");
    return QString();
}

QString MailNotStartedMessage(int mode)
{
    const QString where =
        QStringLiteral("in \"Parametri gestione\" (menu Varie, voce \"Parametri\"), scheda \"Posta elettr.\"");
    if (mode == 2)
        return QStringLiteral("Non è stato possibile avviare il programma di posta elettronica: l'email non è stata "
                              "preparata. Indicare il programma Thunderbird in \"Nome e percorso\" ") +
               where + QStringLiteral(".");
    if (mode == 0 || mode == 1)
        return QStringLiteral("Non è stato possibile avviare un programma di posta elettronica: sul sistema non ne è "
                              "impostato nessuno e l'email non è stata preparata. Scegliere \"Thunderbird\" e "
                              "indicarne il programma in \"Nome e percorso\" ") +
               where + QStringLiteral(", oppure impostare un programma di posta predefinito del sistema.");
    return QStringLiteral("Non è stato scelto il programma di posta elettronica: l'email non è stata preparata. "
                          "Sceglierlo ") +
           where + QStringLiteral(".");
}

MailLaunchers& CurrentMailLaunchers()
{
    static MailLaunchers launchers = mail_handoff::PlatformLaunchers();
    return launchers;
}

void ResetMailLaunchers()
{
    CurrentMailLaunchers() = mail_handoff::PlatformLaunchers();
}

bool SendMail(const MailMessage& message, int mode, const QString& programPath)
{
    const MailLaunch l = ComposeMailLaunch(mode, programPath, message);
    const MailLaunchers& run = CurrentMailLaunchers();
    switch (l.kind) {
    case MailLaunch::Kind::OpenUrl:
        return run.openUrl && run.openUrl(l.url);
    case MailLaunch::Kind::StartProgram:
        if (l.program.isEmpty()) return false;
        return run.startProgram && run.startProgram(l.program, l.arguments);
    case MailLaunch::Kind::Nothing:
        break;
    }
    return false;
}

bool SendMail(const MailMessage& message)
{
    return SendMail(message, ReadBufferParam.MailClient, QString::fromStdString(ReadBufferParam.ThunderbirdProgramPath));
}
