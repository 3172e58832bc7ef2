#include "einvoice/MailHandOff.h"

#include "archive/Archives.h"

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

MailLaunchers PlatformLaunchers()
{
    MailLaunchers l;
    l.openUrl = [](const QString& url) {
        return QDesktopServices::openUrl(QUrl::fromEncoded(url.toLatin1(), QUrl::StrictMode));
    };
    l.startProgram = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
    return l;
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
                    << QStringLiteral("to='") + message.recipient + QStringLiteral("',subject='") + message.subject +
                           QStringLiteral("',body='") + message.body + QStringLiteral("',attachment='") +
                           message.attachment + QStringLiteral("'");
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
