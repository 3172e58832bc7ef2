#pragma once
// The menu dispatcher: a registry that maps each menu key to the window it
// opens and the way it opens it. The menu bar, the toolbar and other windows
// all open windows through it.
//
// Registering. Each folder registers its windows once at start-up, from a
// function that main() calls (for example RegisterAccountsWindows()):
//
//   Dispatcher::Register("d1", Dispatcher::OpenRule::Modeless,
//                        [] { return new RPC; });
//   Dispatcher::Register("b9", Dispatcher::OpenRule::Guarded,
//                        [] { return new ANN; });
//
// A menu command whose key has no registration is shown disabled, and so is
// a toolbar button. The factory creates the window (a QWidget, normally a
// WorkWindow); the dispatcher names it after its window class when it has no
// objectName, adds it to the main window's MDI area (Modeless) or shows it
// as a window of its own (Modal, Guarded), and deletes it when it closes.
//
// One instance per window class: while a window is open (or loaded and
// hidden) choosing its command again shows that same window; after it has
// closed, the next choice creates a new one. The window class of a menu key
// is fixed by the menu (WindowNameOf), so "g5x" and "h5x" share the one
// "TROVA".
//
// Opening rules:
//   Modeless  an MDI child; Open returns at once.
//   Modal     a modal window of its own; Open returns when it closes (or
//             hides).
//   Guarded   Modal, and only when no other window is visible (minimised
//             ones count, hidden ones do not). Otherwise a beep and
//             "Tutte le finestre devono essere chiuse prima di effettuare
//             l'operazione richiesta" ("Tutte le finestre devono essere
//             chiuse" for "a1" and "a2"), style 48, and nothing opens.
//
// Keys that behave specially:
//   "a1"  the company choice: register it with a beforeShow step that closes
//         the company's archives; it runs only when the guard lets it pass.
//   "e6"  opens the registration of "e6" (LIQIVA) or, when the parameter
//         AlternativeVatSettlement is 1, that of "LIQIVAXX".
//   "v6"  NotesWindowStyle 0 or 1: "v6" (NOTES); 2: "NOTES2"; other values:
//         nothing.
//   "g1", "g3"  AccountToOpen is emptied before the window opens.
//   "g5x", "h5x"  AccountSearchKind is set to 1 / 2 before TROVA opens.
//   "v5"  the hourglass pointer while the window is created and shown.
//   "sva5xxx"  an outside program: RegisterAction.
//   "PASS2"  the program lock window of the toolbar's "Blocca" (no menu
//         entry); register it Modal.
#include <QObject>
#include <QString>
#include <any>
#include <functional>

class QWidget;

namespace Dispatcher {

enum class OpenRule { Modeless, Modal, Guarded };

using Factory = std::function<QWidget*()>;

inline constexpr const char* kAlternativeVatSettlementKey = "LIQIVAXX";
inline constexpr const char* kNotes2Key = "NOTES2";
inline constexpr const char* kProgramLockKey = "PASS2";

inline constexpr const char* kGuardMessage =
    "Tutte le finestre devono essere chiuse prima di effettuare l'operazione richiesta";
inline constexpr const char* kGuardMessageShort = "Tutte le finestre devono essere chiuse";

// Registers (or replaces) the window of `key`: a menu key, or one of the
// keys above for windows without a menu entry of their own.
void Register(const QString& key, OpenRule rule, Factory factory);
// The same with a step run just before the window is created or shown
// (after the guard has let it pass).
void Register(const QString& key, OpenRule rule, Factory factory,
              std::function<void()> beforeShow);
// Registers an action that opens no window of this program.
void RegisterAction(const QString& key, std::function<void()> action);

// Registers an action that takes a value from the window that opens it: a
// window of a lower folder, which cannot name the opened one, hands it its
// values so. T is a value type both folders see (common/HandOffValues.h).
//
//   Dispatcher::RegisterValueAction<DocumentViewRequest>(
//       "VISDOC1", [](const DocumentViewRequest& r) { ... });
//   Dispatcher::OpenWithValue(QStringLiteral("VISDOC1"), DocumentViewRequest{key});
//
// Open and OpenWithoutGuard run nothing for such a key, and neither does
// OpenWithValue with a value of another type (both return false).
using ValueAction = std::function<bool(const std::any&)>;
void RegisterAnyValueAction(const QString& key, ValueAction action);
bool OpenWithAnyValue(const QString& key, const std::any& value);

template <class T>
void RegisterValueAction(const QString& key, std::function<void(const T&)> action)
{
    RegisterAnyValueAction(key, [action = std::move(action)](const std::any& value) {
        const T* typed = std::any_cast<T>(&value);
        if (!typed) return false;
        action(*typed);
        return true;
    });
}

// Runs the value action of `key` with `value`; false when `key` has no value
// action taking a T.
template <class T>
bool OpenWithValue(const QString& key, const T& value)
{
    return OpenWithAnyValue(key, std::any(value));
}
void Unregister(const QString& key);
// Forgets every registration (for tests).
void ClearRegistrations();

bool IsRegistered(const QString& key);
// True for the keys of the menu bar's commands (the point-of-sale key
// included).
bool IsMenuKey(const QString& key);
// The window class a menu key opens ("TROVA" for "g5x"); the key itself for
// any other key.
QString WindowNameOf(const QString& key);

// True when choosing `key` now would open a registered window or action
// (for "e6" and "v6": the one the parameters choose).
bool IsAvailable(const QString& key);

// Runs the action of `key`. Returns true when a window was shown (or an
// action run), false when nothing is registered for it, the guard refused,
// or the parameters choose no window.
bool Open(const QString& key);
// The same, with `prepare` run on the window (created, or the loaded
// instance) just before it is shown: a window that opens another hands it
// its values so.
bool Open(const QString& key, const std::function<void(QWidget*)>& prepare);
// The same, without the only-main-window test of guarded keys (the backup
// offered at exit opens while other windows may still be open).
bool OpenWithoutGuard(const QString& key);

// The open (or loaded and hidden) instance of a window class, or nullptr.
QWidget* Instance(const QString& windowName);

// Signals registration changes (the main window refreshes its commands).
class Notifier : public QObject {
    Q_OBJECT
signals:
    void registrationsChanged();
};
Notifier* Changes();

}  // namespace Dispatcher
