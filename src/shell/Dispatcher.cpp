/*
 * Maps command keys to windows or actions and opens them on request. Other parts register a
 * factory or an action under a key, and optionally a receiver for a typed value; these and the
 * windows already made are kept in three tables shared by every function here. Opening translates
 * the key by the current parameters, runs an action directly or applies the guard, then reuses the
 * living window or builds one and shows it in the work area or modally. A key has to be registered
 * before it is opened, otherwise the call returns false.
 */
#include "shell/Dispatcher.h"

#include "common/Messages.h"
#include "common/RunState.h"
#include "common/ScreenFit.h"
#include "common/WindowSupport.h"
#include "shell/MainWindow.h"
#include "shell/ShellParameters.h"
#include "platform/OperatorWait.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QHash>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

namespace Dispatcher {
namespace {

// The menu's own idea of how a key behaves. Action has no counterpart in OpenRule, so a window
// registered under such a key draws the warning in Register.
enum class Rule { Modeless, Modal, Guarded, Action };

struct KeyDef {
    // The pointers refer to string literals, so copying a KeyDef into the hash leaves them valid.
    const char* key;
    // Empty for a key with no window; WindowNameOf then answers with the key itself.
    const char* window;  // window class the key opens
    // Serves the check in Register; what OpenChecked obeys is the rule passed at registration.
    Rule rule;           // the rule the menu gives it (checked at registration)
};

// Every command of the menu bar with its window class.
const QHash<QString, KeyDef>& KeyTable()
{
    // Built once at the first call, then read without change.
    static const QHash<QString, KeyDef> table = [] {
        static const KeyDef defs[] = {
        {"a1", "SCELTA", Rule::Guarded},
        {"a2", "APRIAZ", Rule::Guarded},
        {"a3", "REGDATI", Rule::Modeless},
        {"b1", "mcfv", Rule::Modeless},
        {"b2", "mcfvw", Rule::Modeless},
        {"b3", "MCFA", Rule::Modeless},
        {"b4", "MCFAW", Rule::Modeless},
        {"b3x", "MCREVERSE", Rule::Modeless},
        {"b3y", "MCINTRA", Rule::Modeless},
        {"b5", "mcco", Rule::Modeless},
        {"b6", "mccv", Rule::Modeless},
        {"b7", "MCCA", Rule::Modeless},
        {"b8", "mcyy", Rule::Modeless},
        {"b8a", "VISREG", Rule::Modeless},
        {"b9", "ANN", Rule::Guarded},
        {"c1", "STASCHE", Rule::Modeless},
        {"c2", "RIEP1", Rule::Modeless},
        {"c3", "riep2", Rule::Modeless},
        {"c3a", "PROGRES", Rule::Modeless},
        {"sc1", "REGBENE", Rule::Modeless},
        {"sc2", "VARBENE", Rule::Modeless},
        {"sc3", "VISBENE", Rule::Modeless},
        {"sc4", "ANNBENE", Rule::Guarded},
        {"sc5", "STABENE", Rule::Modeless},
        {"sc6", "AMMBENE", Rule::Modeless},
        {"sc7", "ANNAMM", Rule::Modeless},
        {"sc8", "RIEPBENE", Rule::Modeless},
        {"sc9", "ELENBENE", Rule::Modeless},
        {"sc10", "PIANOBENE", Rule::Modeless},
        {"sc11", "DIMISBENE", Rule::Modeless},
        {"d1", "RPC", Rule::Modeless},
        {"d2", "VARPC", Rule::Modeless},
        {"d3", "vispc", Rule::Modeless},
        {"d4", "anpc", Rule::Guarded},
        {"d5", "STPC", Rule::Modeless},
        {"d6", "LISTAPC", Rule::Modeless},
        {"e1", "rtiva", Rule::Guarded},
        {"e2", "vistiva", Rule::Modeless},
        {"e3", "STRIV", Rule::Modeless},
        {"e4", "STRIA", Rule::Modeless},
        {"e5", "STRIC", Rule::Modeless},
        {"e6", "LIQIVA", Rule::Modeless},
        {"e7", "LIQIVA1", Rule::Modal},
        {"e8", "VIVA", Rule::Modeless},
        {"e9", "RIEPCORR", Rule::Modeless},
        {"e10", "REGCRED", Rule::Modeless},
        {"e13", "VARPROT", Rule::Modeless},
        {"e14", "varsi", Rule::Guarded},
        {"e12", "ELENCO", Rule::Modeless},
        {"f1", "REGSCA", Rule::Modeless},
        {"f2", "VARSCA", Rule::Modeless},
        {"f3", "VISSCA", Rule::Modeless},
        {"f4", "STSCAD", Rule::Modeless},
        {"f5", "REGPF", Rule::Modeless},
        {"g1", "VISCLI", Rule::Modeless},
        {"g2", "RCLIENTE", Rule::Modeless},
        {"g3", "VARCLI", Rule::Modeless},
        {"g4", "sps", Rule::Modeless},
        {"g5", "SOLL", Rule::Modeless},
        {"g5x", "TROVA", Rule::Modeless},
        {"h1", "visforn", Rule::Modeless},
        {"h2", "regforn", Rule::Modeless},
        {"h3", "varforn", Rule::Modeless},
        {"h4", "spsforn", Rule::Modeless},
        {"h5x", "TROVA", Rule::Modeless},
        {"o1", "REGMOVCC", Rule::Modeless},
        {"o1a", "REGMVCC2", Rule::Modeless},
        {"o2", "VISMOVCC", Rule::Modeless},
        {"o3", "STAMOVCC", Rule::Modeless},
        {"o4", "REGCC", Rule::Modeless},
        {"o5", "VISCC", Rule::Modeless},
        {"o6", "VARCC", Rule::Modeless},
        {"o7", "ANNCC", Rule::Modal},
        {"o8", "SITCC", Rule::Modeless},
        {"o9", "VISMOVCA", Rule::Modeless},
        {"o10", "STAMOVCA", Rule::Modeless},
        {"o11", "ANNMOVCA", Rule::Modal},
        {"p1", "VISMAG", Rule::Modeless},
        {"p2", "REGMAG", Rule::Modeless},
        {"p3", "VARMAG", Rule::Modeless},
        {"p4", "ANNMAG", Rule::Guarded},
        {"p5", "ELMAG", Rule::Modeless},
        {"p6", "REGMOVM", Rule::Modeless},
        {"p7", "REGVEL", Rule::Modeless},
        {"p8", "VISMOVM", Rule::Modeless},
        {"p9", "STAMOVM", Rule::Modeless},
        {"p10", "ANNMOVM", Rule::Guarded},
        {"p11", "REGES", Rule::Modeless},
        {"p12", "REGSM", Rule::Modeless},
        {"p13", "VARPA", Rule::Modeless},
        {"p14", "STAPARM", Rule::Modeless},
        {"p15", "STASCOR", Rule::Modeless},
        {"p16", "SITMAG", Rule::Modeless},
        {"p17", "STAINV", Rule::Modeless},
        {"p18", "RICMAG", Rule::Guarded},
        {"sl1a", "VARLIST", Rule::Modeless},
        {"sl2a", "STALIST", Rule::Modeless},
        {"sl3a", "AGGLIST", Rule::Modeless},
        {"sl4a", "CALCLIST", Rule::Modeless},
        {"sl5a", "COPIALIS", Rule::Modeless},
        {"sl1b", "STVXART", Rule::Modeless},
        {"sl2b", "STVXclix", Rule::Modeless},
        {"sl6b", "STAXCLI", Rule::Modeless},
        {"sl7b", "STAXper", Rule::Modeless},
        {"sl8b", "STAQXART", Rule::Modeless},
        {"sl9b", "STAQXFOR", Rule::Modeless},
        {"sl10b", "STAMOVM2", Rule::Modeless},
        {"q1", "EMDOC", Rule::Modeless},
        {"q2", "PREDOC", Rule::Modeless},
        {"q3", "VISDOC", Rule::Modeless},
        {"q4", "REVDOC", Rule::Modeless},
        {"q5", "RISTDOC", Rule::Modeless},
        {"q5a", "ELDOC", Rule::Modeless},
        {"q6", "RIEP", Rule::Modeless},
        {"q7", "ANNDOC", Rule::Guarded},
        {"q8", "DOCSOSP", Rule::Modeless},
        {"q9", "DOCDOC", Rule::Modeless},
        {"q10", "REVDOCDOC", Rule::Modeless},
        {"q11", "RIEPDOC", Rule::Modeless},
        {"q12", "REGOFF", Rule::Modeless},
        {"q12x", "INVIOFATT", Rule::Modeless},
        {"q17y", "FATTELETTR", Rule::Modeless},
        {"v1", "AGENDA", Rule::Modeless},
        {"v2", "PASSW", Rule::Guarded},
        {"v3", "REGPAG", Rule::Modeless},
        {"v3a", "ETIC", Rule::Modeless},
        {"v3b", "Foglio", Rule::Modeless},
        {"v6x", "POSTA1", Rule::Modeless},
        {"v6", "NOTES", Rule::Modeless},
        {"v4", "NUMERAZ", Rule::Modeless},
        {"v5", "Parges", Rule::Modeless},
        {"v9", "RUBRICA", Rule::Modeless},
        {"v12", "VALL2", Rule::Guarded},
        {"v12a", "SCANN", Rule::Modal},
        {"v12b", "SCANN1", Rule::Modeless},
        {"v13", "copiapc", Rule::Guarded},
        {"v14", "cancella", Rule::Guarded},
        {"v15", "DUPLICA", Rule::Guarded},
        {"v16", "BACK1", Rule::Guarded},
        {"v17", "BACK2", Rule::Guarded},
        {"sv1", "APANNO", Rule::Guarded},
        {"sv2", "TRAPA", Rule::Guarded},
        {"sv3", "TRADOCS", Rule::Guarded},
        {"sva1", "REGMOD", Rule::Modeless},
        {"sva2", "REGVISUAL", Rule::Modeless},
        {"sva3", "SCELTAMO", Rule::Modeless},
        {"sva4", "TRACMOD", Rule::Modeless},
        {"sva5xxx", "", Rule::Action},
        {"z1", "ABOUT", Rule::Modal},
        };
        QHash<QString, KeyDef> map;
        for (const KeyDef& def : defs)
            map.insert(QString::fromLatin1(def.key), def);
        return map;
    }();
    return table;
}

// Holds either an action or a factory. When `action` is set, OpenChecked runs it and returns
// before it looks at the other fields.
struct Registration {
    OpenRule rule = OpenRule::Modeless;
    Factory factory;
    // Runs after the guard has let the key through and before the window is looked up or built;
    // empty when there is nothing to do.
    std::function<void()> beforeShow;
    std::function<void()> action;
};

// The value receivers, by key, apart from the registrations so that either
// may be declared first.
struct Receiver {
    // Kept as a pointer because type_info objects live until the program ends; compared by value
    // with the type of the std::any handed over.
    const std::type_info* type = nullptr;
    ValueReceiver receive;
};

// A static inside a function exists from its first use, so a registration made while other globals
// are still being constructed finds the table ready.
QHash<QString, Receiver>& Receivers()
{
    static QHash<QString, Receiver> receivers;
    return receivers;
}

QHash<QString, Registration>& Registrations()
{
    static QHash<QString, Registration> registrations;
    return registrations;
}

// The windows built so far, by window name and not by key: "g5x" and "h5x" both lead to "TROVA"
// and so share one instance. A destroyed window turns its QPointer null while the entry stays, and
// the next opening builds a new one in its place.
QHash<QString, QPointer<QWidget>>& Instances()
{
    static QHash<QString, QPointer<QWidget>> instances;
    return instances;
}

void Changed() { emit Changes()->registrationsChanged(); }

// Ends the modal wait of a window when it hides (closing hides it too).
class ModalWatcher : public QObject {
public:
    explicit ModalWatcher(QEventLoop* loop) : m_loop(loop) {}
    bool eventFilter(QObject* obj, QEvent* event) override
    {
        // Minimising also sends a hide event, but the widget then still counts as visible; the
        // isVisible test keeps the wait going in that case.
        if (event->type() == QEvent::Hide) {
            if (auto* w = qobject_cast<QWidget*>(obj); w && !w->isVisible())
                m_loop->quit();
        }
        // The event is passed on, so the window still handles its own hiding.
        return QObject::eventFilter(obj, event);
    }

private:
    QEventLoop* m_loop;
};

// The registration key that `key` opens now, "" for none.
QString Target(const QString& key)
{
    const ShellParameters& p = CurrentShellParameters();
    // "e6" leads to the alternative key when AlternativeVatSettlement is 1; with another value it
    // stays "e6".
    if (key == QLatin1String("e6"))
        return p.AlternativeVatSettlement == 1 ? QString::fromLatin1(kAlternativeVatSettlementKey) : key;
    if (key == QLatin1String("v6")) {
        // Styles 0 and 1 keep "v6" and style 2 leads to the second notes key. Another value, say
        // 3, gives "", which OpenChecked turns into false and IsAvailable treats apart.
        if (p.NotesWindowStyle == 0 || p.NotesWindowStyle == 1)
            return key;
        if (p.NotesWindowStyle == 2)
            return QString::fromLatin1(kNotes2Key);
        return QString();
    }
    return key;
}

// Puts the focus into the window just shown, on `field` (taken before a new
// window was shown; null for a window shown again, which keeps the field it
// had): at once, and again once the events of the showing have run, when
// they took the focus out of the window (the activation of an MDI frame or
// of a window of its own may move it after the show).
void FocusWhenShown(QWidget* window, QWidget* field)
{
    FocusOpeningField(window, field);
    QTimer::singleShot(0, window, [guard = QPointer<QWidget>(window), chosen = QPointer<QWidget>(field)] {
        if (!guard)
            return;
        // Focus already on a child of the window is left alone, so a field the operator or the
        // window itself chose meanwhile is not taken away. Focus on the bare window counts as not
        // placed.
        QWidget* focus = QApplication::focusWidget();
        if (!focus || focus == guard || !guard->isAncestorOf(focus))
            FocusOpeningField(guard, chosen);
    });
}

void ShowModeless(QWidget* window, bool created)
{
    MDIForm1& main = MDIForm1::Instance();
    QMdiArea* area = main.mdiArea();
    if (created) {
        QWidget* field = OpeningField(window);
        // The window keeps the size it was given, but never narrower than
        // its layout needs to show its captions whole (a width given in
        // twips may be smaller than the captions in this desktop's font),
        // as far as the work area holds; the frame grows around it. The
        // height stays as designed: it keeps the window above the status
        // line on a low screen.
        QSize wanted = window->testAttribute(Qt::WA_Resized) ? window->size() : QSize();
        // Set on the window and on its frame: closing destroys them, which empties the entry in
        // Instances and makes the next opening start with a fresh window.
        window->setAttribute(Qt::WA_DeleteOnClose);
        QMdiSubWindow* frame = area->addSubWindow(window);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        // An invalid size means the window was never given one; the frame then keeps the size the
        // toolkit chooses.
        if (wanted.isValid()) {
            // A provisional size, used to measure the frame's borders: once the layout is
            // activated, frame size less window size is the decoration. A frame of 300x200 holding
            // a window of 292x170 gives 8x30.
            frame->resize(wanted);
            if (frame->layout())
                frame->layout()->activate();
            const QSize decoration = frame->size() - window->size();
            if (window->layout()) {
                // The width left for the content once the frame's borders are taken off the
                // visible work area.
                const int room = area->viewport()->width() - decoration.width();
                // With a given width of 300, a layout minimum of 350 and room for 992, the result
                // is 350. With room for 312 it is 312, and with room for 192 it stays 300, because
                // the given width is not reduced.
                wanted.setWidth(qMax(wanted.width(), qMin(window->layout()->totalMinimumSize().width(), room)));
            }
            // `wanted` is the size of the content, so the borders are added back for the frame.
            frame->resize(wanted + decoration);
        }
        // A window that closes itself takes its frame along. Queued: when the
        // frame itself is going, the call is dropped with it.
        QObject::connect(window, &QObject::destroyed, frame, [frame] {
            QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
        });
        frame->show();
        area->setActiveSubWindow(frame);
        main.activateWindow();
        FocusWhenShown(window, field);
        return;
    }
    // A window shown before in the work area has its frame as parent. Both are shown, since either
    // may have been hidden, and the frame is the one activated and raised.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        window->show();
        frame->show();
        area->setActiveSubWindow(frame);
        frame->raise();
        main.activateWindow();
        FocusWhenShown(window, nullptr);
        return;
    }
    // A living window outside the work area, for instance one first opened modally, is brought
    // forward where it is and not moved into a frame.
    window->show();
    window->raise();
    window->activateWindow();
    FocusWhenShown(window, nullptr);
}

// Shows the window and waits until it is hidden or destroyed, except when it already stands in the
// work area: then it is activated and the call returns at once with the window still open.
void ShowModal(QWidget* window, bool created)
{
    // The window may be deleted while this function waits, so what follows the wait goes through
    // this pointer and not through `window`.
    QPointer<QWidget> guard(window);
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        // Already open inside the main window: bring it to the front.
        frame->show();
        window->show();
        frame->mdiArea()->setActiveSubWindow(frame);
        FocusWhenShown(window, nullptr);
        return;
    }
    NoteWaitingStep(QStringLiteral("modal window ") + window->objectName());
    // Done for a new window alone: setParent hides the widget and replaces its window flags, which
    // would disturb one already on the screen.
    if (created) {
        window->setParent(&MDIForm1::Instance(), Qt::Dialog);
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Has to come before the show, as the toolkit ignores a change of modality on a visible
    // window.
    window->setWindowModality(Qt::ApplicationModal);
    QWidget* field = created ? OpeningField(window) : nullptr;
    // Larger than the screen: smaller, its content scrolling inside.
    FitIntoScreen(window);
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        // Runs inside the dialog's own loop, once it is shown.
        // A dialog puts the focus by its own rules (default button...);
        // this only steps in when they left it outside the dialog.
        QTimer::singleShot(0, dialog, [guard = QPointer<QWidget>(dialog)] {
            if (guard)
                FocusWhenShown(guard, nullptr);
        });
        // Blocks until the dialog is finished. A dialog marked WA_DeleteOnClose may be gone
        // afterwards, so the function returns without touching it.
        dialog->exec();
        return;
    }
    // A plain widget has no exec of its own; this local loop does the waiting and ends when the
    // watcher sees the window hide or when the window is destroyed.
    QEventLoop loop;
    ModalWatcher watcher(&loop);
    window->installEventFilter(&watcher);
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    window->raise();
    window->activateWindow();
    if (guard)
        FocusWhenShown(window, field);
    // The window may have closed itself while being shown. A quit sent before exec starts has no
    // effect on it, so entering the loop then would wait for a hide that has already happened.
    if (guard && guard->isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (guard)
        guard->removeEventFilter(&watcher);
}

}  // namespace

Notifier* Changes()
{
    // Created at first use and not deleted, so it can still emit while other objects are torn down
    // at the end of the program.
    static Notifier* notifier = new Notifier;
    return notifier;
}

void Register(const QString& key, OpenRule rule, Factory factory)
{
    // The empty function tests false in OpenChecked, so no preparatory step is run.
    Register(key, rule, std::move(factory), {});
}

void Register(const QString& key, OpenRule rule, Factory factory, std::function<void()> beforeShow)
{
    const auto def = KeyTable().constFind(key);
    // A key outside the menu table, such as "SUGGER8", is accepted with whatever rule the caller
    // gives.
    if (def != KeyTable().cend()) {
        const Rule expected = def->rule;
        // The two enums are separate types, so equal rules are matched pair by pair. A mismatch is
        // reported but does not stop the registration, and the caller's rule then applies.
        const bool same = (expected == Rule::Modeless && rule == OpenRule::Modeless) ||
                          (expected == Rule::Modal && rule == OpenRule::Modal) ||
                          (expected == Rule::Guarded && rule == OpenRule::Guarded);
        if (!same)
            qWarning("Dispatcher: key %s registered with a rule other than its menu's", qPrintable(key));
    }
    Registration& r = Registrations()[key];
    // Clears what an earlier registration left under the key; a remaining action would run in
    // place of the new factory.
    r = Registration{};
    r.rule = rule;
    r.factory = std::move(factory);
    r.beforeShow = std::move(beforeShow);
    Changed();
}

void RegisterAction(const QString& key, std::function<void()> action)
{
    // Replaces a window registered under the same key. The rule keeps its default, which has no
    // effect because actions run before the guard is looked at.
    Registration& r = Registrations()[key];
    r = Registration{};
    r.action = std::move(action);
    Changed();
}

void RegisterAnyValueReceiver(const QString& key, const std::type_info& type, ValueReceiver receiver)
{
    // A later receiver for the same key replaces the earlier one. No change is signalled, because
    // IsAvailable depends on the registrations and not on the receivers.
    Receivers().insert(key, Receiver{&type, std::move(receiver)});
}

// Open (guard true) or OpenWithoutGuard (guard false); `prepare` runs on the
// window just before it is shown.
static bool OpenChecked(const QString& key, bool guard, const std::function<void(QWidget*)>& prepare = {});

// Opens the key's window and hands it `value` before it is shown. Returns false without opening
// when the key leads nowhere, has no receiver, expects another type or stands for an action.
bool OpenWithAnyValue(const QString& key, const std::any& value)
{
    const QString target = Target(key);
    if (target.isEmpty())
        return false;
    const auto found = Receivers().constFind(target);
    // The types must match exactly, with no conversion: a receiver declared for long refuses a
    // std::any that holds an int.
    if (found == Receivers().cend() || !found->type || *found->type != value.type())
        return false;
    const auto registration = Registrations().constFind(target);
    if (registration == Registrations().cend() || registration->action)
        return false;
    const ValueReceiver receive = found->receive;  // a copy: the receiver may re-register
    // The original key is passed, not `target`: OpenChecked translates it itself and needs it for
    // the guard's text and the key-specific settings. Capturing by reference works because
    // `prepare` is run before this call returns.
    return OpenChecked(key, true, [&receive, &value](QWidget* window) { receive(window, value); });
}

void Unregister(const QString& key)
{
    // Windows already open under the key stay open; the signal is sent when a registration was
    // really removed, not for a receiver alone.
    Receivers().remove(key);
    if (Registrations().remove(key))
        Changed();
}

void ClearRegistrations()
{
    Registrations().clear();
    Receivers().clear();
    Changed();
}

bool IsRegistered(const QString& key)
{
    return Registrations().contains(key);
}

bool IsMenuKey(const QString& key)
{
    return KeyTable().contains(key);
}

QString WindowNameOf(const QString& key)
{
    // "b1" gives "mcfv"; "sva5xxx", whose window is empty, and a key missing from the table give
    // the key itself.
    const auto def = KeyTable().constFind(key);
    if (def != KeyTable().cend() && def->window[0] != '\0')
        return QString::fromLatin1(def->window);
    return key;
}

bool IsAvailable(const QString& key)
{
    const QString target = Target(key);
    // An empty target does not grey out the command: it counts as available while the key itself
    // is registered, although opening it returns false.
    if (target.isEmpty())
        return IsRegistered(key);  // "v6" with a style that opens nothing
    return IsRegistered(target);
}

QWidget* Instance(const QString& windowName)
{
    // Null both for a name that was never opened and for a window destroyed since.
    return Instances().value(windowName).data();
}

bool Open(const QString& key)
{
    return OpenChecked(key, true);
}

bool OpenWithoutGuard(const QString& key)
{
    return OpenChecked(key, false);
}

// The one path behind Open, OpenWithoutGuard and OpenWithAnyValue. The order matters: refusals
// come first, then the shared settings and `beforeShow`, then the window, its value and the
// showing. True means that an action ran or a window was shown; for a modal window it comes after
// the wait and says nothing of what the operator chose in it.
static bool OpenChecked(const QString& key, bool guard, const std::function<void(QWidget*)>& prepare)
{
    const QString target = Target(key);
    if (target.isEmpty())
        return false;
    const auto found = Registrations().constFind(target);
    if (found == Registrations().cend())
        return false;
    const Registration registration = *found;  // a copy: the action may re-register

    // Actions are run whatever windows are open; neither the guard nor `prepare` applies to them.
    if (registration.action) {
        registration.action();
        return true;
    }
    // A guarded window is refused while the main window counts other visible ones, unless the
    // caller asked to go without the guard.
    if (guard && registration.rule == OpenRule::Guarded &&
        MDIForm1::Instance().OtherVisibleWindowCount() > 0) {
        QApplication::beep();
        const bool shortText = key == QLatin1String("a1") || key == QLatin1String("a2");
        ShowMessage(QString::fromUtf8(shortText ? kGuardMessageShort : kGuardMessage), 48, QString());
        return false;
    }

    // Shared variables set before the factory runs, so that the window can read them while it is
    // being built. A receiver runs later still, so an account it sets is not cleared here.
    if (key == QLatin1String("g1") || key == QLatin1String("g3"))
        AccountToOpen.clear();
    else if (key == QLatin1String("g5x"))
        AccountSearchKind = 1;
    else if (key == QLatin1String("h5x"))
        AccountSearchKind = 2;

    // Placed after the guard on purpose: for "a1" this closes the archives and leaves the company,
    // which must not happen when the opening is refused. It runs for a window that already exists
    // as well.
    if (registration.beforeShow)
        registration.beforeShow();

    // Override cursors are stacked, so each way out below has to restore the one set here, or the
    // wait cursor would stay.
    const bool hourglass = key == QLatin1String("v5");
    if (hourglass)
        QApplication::setOverrideCursor(Qt::WaitCursor);

    const QString name = WindowNameOf(target);
    QPointer<QWidget> window = Instances().value(name);
    bool created = false;
    if (!window) {
        // A registration without a factory and a factory that returns null end alike, with a
        // warning and false; `beforeShow` has already run by then.
        window = registration.factory ? registration.factory() : nullptr;
        if (!window) {
            if (hourglass)
                QApplication::restoreOverrideCursor();
            qWarning("Dispatcher: the window of key %s could not be created", qPrintable(key));
            return false;
        }
        created = true;
        // A name the window gave itself is kept. Otherwise it takes the table's name, which
        // ShowModal uses when it notes the wait.
        if (window->objectName().isEmpty())
            window->setObjectName(name);
        // Entered before `prepare` runs, so a receiver that calls Instance finds the window it was
        // given.
        Instances().insert(name, window);
    }
    if (prepare) {
        prepare(window);
        if (!window) {
            // The receiver closed the window: the value named nothing to show.
            if (hourglass)
                QApplication::restoreOverrideCursor();
            return false;
        }
    }

    if (registration.rule == OpenRule::Modeless) {
        ShowModeless(window, created);
        if (hourglass)
            QApplication::restoreOverrideCursor();
    } else {
        // Restored before the showing here, because ShowModal may not return until the window
        // closes and the wait cursor would cover the operator's work in it.
        if (hourglass)
            QApplication::restoreOverrideCursor();
        ShowModal(window, created);
    }
    return true;
}

}  // namespace Dispatcher
