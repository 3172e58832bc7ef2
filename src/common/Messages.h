#pragma once
// The program's own message box: every message to the operator goes through
// ShowMessage, which shows the modal window MESSAGG (or, in tests, whatever
// responder has been installed).
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

// Styles (the values of the classic message box).
constexpr int MsgStop = 16;              // "OK", stop icon
constexpr int MsgQuestionYesNo = 36;     // "SI" "NO", question icon, "SI" default
constexpr int MsgWarning = 48;           // "OK", warning icon
constexpr int MsgInformation = 64;       // "OK", information icon
constexpr int MsgConfirmDefaultNo = 292; // "SI" "NO", question icon, "NO" default
constexpr int MsgWarningDefaultNo = 308; // "SI" "NO", warning icon, "NO" default

// Results.
constexpr int MsgClosed = 0; // window closed without a button
constexpr int MsgOk = 1;
constexpr int MsgYes = 6;
constexpr int MsgNo = 7;

// Shows the message and waits for the operator; returns 1, 6, 7, or 0 when the
// window was closed without a button. An empty title shows the application's
// title.
int ShowMessage(const QString& text, int style, const QString& title);

// How many messages ShowMessage has shown since the program started: a
// caller tells whether a step it ran said something to the operator.
int ShownMessageCount();

// Called by ShowMessage before every message is shown, with its text (the
// tests install one that fails a test showing a message while a lock or a
// write group is held). Empty: nothing is called.
void SetMessageWatch(std::function<void(const QString& text)> watch);

// Messages kept back while the process holds a lock or a write group (the
// predicate is installed by the archive layer; another workstation waiting
// for that lock would otherwise wait on the operator's reading). While it
// answers true, a message with one button (stop, warning, information) is
// kept, in order, and ShowMessage answers MsgOk at once; the messages kept
// are shown by ShowKeptMessages, which the archive layer calls once the
// last lock is let go or the group is over. A question is shown at once:
// its answer is needed now, so it is asked before the locks are taken or
// after they are let go (the tests fail one asked under them). Empty: none
// is kept.
void SetMessagesKeptWhile(std::function<bool()> held);
// Shows the messages kept, in order (nothing when there are none). On a
// thread other than the program's first one it reads nothing and asks the
// first one to show them from its event loop: the list and the window are
// touched there only.
void ShowKeptMessages();

// The hand-over between ShowMessage and the window.
extern QString MessageText;
extern int MessageStyle;
extern QString MessageTitle;
extern int MessageResult;

// The single place where messages are answered. The default responder shows
// MESSAGG modally. Passing an empty function restores the default.
using MessageResponder = std::function<int(const QString& text, int style, const QString& title)>;
void SetMessageResponder(MessageResponder responder);
MessageResponder CurrentMessageResponder();

// The default responder: shows MESSAGG modally and returns its result.
int ShowMessageWindow(const QString& text, int style, const QString& title);

// The caption the window shows for a title (the application's title when empty).
QString MessageWindowCaption(const QString& title);

// For tests: while alive, answers every message from a queue and records what
// was shown; restores the previous responder when destroyed. When the queue is
// empty the answer is the default button of the style (1 for the one-button
// styles, 6 for 36, 7 for 292 and 308), as if the operator pressed Enter.
class ScriptedMessages {
public:
    struct Shown {
        QString text;
        int style = 0;
        QString title;
    };

    ScriptedMessages();
    ~ScriptedMessages();
    ScriptedMessages(const ScriptedMessages&) = delete;
    ScriptedMessages& operator=(const ScriptedMessages&) = delete;

    // Queue the answers of the next messages, in order.
    void Answer(int result);
    void Answer(std::initializer_list<int> results);
    int PendingAnswers() const { return int(answers_.size()); }

    const std::vector<Shown>& All() const { return shown_; }
    int Count() const { return int(shown_.size()); }
    QStringList Texts() const;
    // The last message shown; an empty record when none.
    Shown Last() const;
    bool Contains(const QString& text) const;
    void Clear() { shown_.clear(); answers_.clear(); }

    static int DefaultAnswer(int style);

private:
    int Respond(const QString& text, int style, const QString& title);

    std::deque<int> answers_;
    std::vector<Shown> shown_;
    MessageResponder previous_;
};
