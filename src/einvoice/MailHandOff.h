#pragma once
// Handing one message to the operator's mail program: one recipient, a
// subject, a body and at most one attachment. Nothing is sent from here: the
// operator sees the composed message in the mail program and sends it there.
//
// The mail program is the one chosen in the management parameters
// (ParameterRecord::MailClient, as last read into ReadBufferParam):
//   0  "Altro (senza allegati)": a "mailto:" link opened by the desktop
//      (subject and body percent-encoded); with an attachment the desktop's
//      `xdg-email --attach`, since a link cannot carry a file;
//   1  "Outlook": there is no Outlook on this desktop, so the message goes
//      to the desktop's mail program through `xdg-email` as well
//      (MailModeNote says so to the operator);
//   2  "Thunderbird": the program of ParameterRecord::ThunderbirdProgramPath
//      started with "-compose" and the message fields as one argument
//      (to=...,subject=...,body=...,attachment=..., each value
//      percent-encoded, the attachment as a file URL);
//   any other value: nothing.
// Every program is started with an argument list, never through a shell.
#include <QString>
#include <QStringList>
#include <functional>

struct MailMessage {
    QString recipient;
    QString subject;
    QString body;        // plain text; line breaks as "\n" or "\r\n"
    QString attachment;  // full file name; empty for none
};

// What the hand-off does for one message.
struct MailLaunch {
    enum class Kind { Nothing, OpenUrl, StartProgram };
    Kind kind = Kind::Nothing;
    QString url;            // OpenUrl: the encoded "mailto:" link
    QString program;        // StartProgram
    QStringList arguments;  // StartProgram: one element per argument
};

// The "mailto:" link of a message (RFC 6068): the address, then "?subject="
// and "&body=" with every character but letters, digits and "-._~"
// percent-encoded as UTF-8; line breaks of the body become "%0D%0A".
QString MailtoLink(const MailMessage& message);

// The program the desktop hands mail to.
inline constexpr const char* kDesktopMailProgram = "xdg-email";

// The hand-off of `message` for mail mode `mode`, with `programPath` the
// configured mail program (mode 2 only).
MailLaunch ComposeMailLaunch(int mode, const QString& programPath, const MailMessage& message);

// The note the mail windows show for a mode that does not reach the program
// the parameters name ("" for the others).
QString MailModeNote(int mode);

// The platform calls, replaceable by tests: opening a link with the desktop
// and starting a program detached. Each answers whether it started.
struct MailLaunchers {
    std::function<bool(const QString& url)> openUrl;
    std::function<bool(const QString& program, const QStringList& arguments)> startProgram;
};
// What the mail windows say when SendMail answers false: no mail program
// could be started, nothing was composed, and where in the parameters the
// program is set ("Nome e percorso" on the tab "Posta elettr.").
QString MailNotStartedMessage(int mode);

// The launchers in use; the defaults use QDesktopServices and QProcess, and
// answer false for the desktop's mail when the desktop names no program for
// "mailto:" links.
MailLaunchers& CurrentMailLaunchers();
// Puts the platform's own launchers back.
void ResetMailLaunchers();

// Hands `message` to the mail program of the current parameters; answers
// whether a mail program was started (the window then says
// MailNotStartedMessage when it was not).
bool SendMail(const MailMessage& message);
// The same for an explicit mode and program (the parameters' values).
bool SendMail(const MailMessage& message, int mode, const QString& programPath);
