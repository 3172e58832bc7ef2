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
#include <QWidget>
#include <any>
#include <functional>
#include <type_traits>
#include <typeinfo>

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

// Handing a value to the window of a key: the one way a window gives
// another its values (never a global). The opened window's folder declares,
// next to the window's registration, the type of value the window takes and
// how it takes it; W is the window's class (or an interface it implements):
//
//   Dispatcher::Register("REGSCA2", OpenRule::Modal, [] { return new REGSCA2; });
//   Dispatcher::RegisterValueReceiver<ResidualDueDate, REGSCA2>("REGSCA2", &REGSCA2::ShowResidual);
//
// (or a lambda taking `(REGSCA2& window, const ResidualDueDate& value)`).
//
// Every window that opens it passes the value:
//
//   Dispatcher::OpenWithValue(QStringLiteral("REGSCA2"), residual);
//
// OpenWithValue opens the window by the key's own rules (one instance,
// Modeless, Modal or Guarded, the steps of the special keys) and runs the
// receiver on the window, created or the open instance, just before it is
// shown, so a Modal window has its value before its wait begins. A receiver
// that closes (deletes) the window, because the value names nothing to show,
// leaves nothing shown. T is a value type both folders see: one of
// common/HandOffValues.h when the opener is in a lower folder and cannot name
// the window, else one of the window's folder. The receiver may be declared
// before or after the window's Register; Open(key) still opens the window
// without a value.
using ValueReceiver = std::function<void(QWidget*, const std::any&)>;
void RegisterAnyValueReceiver(const QString& key, const std::type_info& type, ValueReceiver receiver);
bool OpenWithAnyValue(const QString& key, const std::any& value);

template <class T, class W = QWidget>
void RegisterValueReceiver(const QString& key, std::type_identity_t<std::function<void(W&, const T&)>> receive)
{
    RegisterAnyValueReceiver(key, typeid(T), [receive = std::move(receive)](QWidget* window, const std::any& value) {
        W* typed = dynamic_cast<W*>(window);
        const T* v = std::any_cast<T>(&value);
        if (!typed || !v) {
            qWarning("Dispatcher: the window %s takes no value of this type", qPrintable(window->objectName()));
            return;
        }
        receive(*typed, *v);
    });
}

// Opens the window of `key` with `value` (above). True when the window was
// shown; false, opening nothing, when `key` has no window or its receiver
// takes no T, and when the guard refused or the receiver closed the window.
template <class T>
bool OpenWithValue(const QString& key, const T& value)
{
    return OpenWithAnyValue(key, std::any(value));
}

// Forgets the registration of `key`, its value receiver too.
void Unregister(const QString& key);
// Forgets every registration and receiver (for tests).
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
