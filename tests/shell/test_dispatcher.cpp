// The menu dispatcher and the toolbar: registration and enabled state,
// opening rules, one instance per window class, the only-main-window guard,
// the keys that behave specially, the exit question and the label clicks.
#include "shell_fixture.h"

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolButton>

#include "common/EntryWidgets.h"
#include "common/HandOffValues.h"
#include "shell/MenuBar.h"

namespace {

// A window with no content or name of its own, returned by the factories in these tests. The one
// class opens as "mcfv", "MCFA" and others, so the names the tests check come from the dispatcher
// and not from the probe.
class DispatcherProbeWindow : public WorkWindow {
public:
    DispatcherProbeWindow() { resize(300, 200); }
};

// Runs posted events and deferred deletions until things settle.
void Settle()
{
    // processEvents alone may leave deletions asked for with deleteLater pending outside a running
    // event loop, so they are sent explicitly. One pass can post new events, such as a frame going
    // after its window, hence the repetition.
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Closes the modal window of `windowName` as soon as the dispatcher waits
// on it, noting whether it was shown as a modal window of its own.
struct ModalCloser {
    // Build it immediately before the call that opens the modal window: the timer fires at the
    // first event processing, which must be the dispatcher's own wait. If events ran in between,
    // the lookup would find no window, nothing would be closed and the wait would not end. The
    // timer keeps a pointer to this object, so the object must still exist when it fires.
    explicit ModalCloser(const QString& windowName)
    {
        QTimer::singleShot(0, [this, windowName] {
            // The lookup goes by the window's name, such as "LIQIVA1", and not by the menu key
            // that opens it, "e7".
            QWidget* w = Dispatcher::Instance(windowName);
            seen = w != nullptr;
            if (w) {
                // A window of its own is top-level. One placed in the main window's area is a
                // child of its frame and would give false here.
                ownWindow = w->isWindow();
                modal = w->windowModality() == Qt::ApplicationModal && w->isVisible();
                // Closing comes last, after the state has been noted, because it is what lets the
                // waiting Open return.
                w->close();
            }
        });
    }
    // All three start false, so a timer that never fired, or found no window, makes the tests'
    // expectations fail.
    bool seen = false;
    bool ownWindow = false;
    bool modal = false;
};

}  // namespace

// Follows the enabled state through registering and unregistering. No test step asks for a
// refresh, so the dispatcher has to update the menu and the toolbar itself at each change.
TEST_F(ShellTest, CommandsAreDisabledUntilTheirWindowIsRegistered)
{
    for (const QString& key : MenuCommandKeys(false)) {
        // Each listed key needs an action on the main window; the assertion stops the test before
        // a null one is used.
        QAction* action = main->menuAction(key);
        ASSERT_NE(action, nullptr) << key.toStdString();
        EXPECT_FALSE(action->isEnabled()) << key.toStdString();
    }
    // Toolbar: only exit, arrange and calculator work without windows.
    for (int index : {0, 1, 2})
        EXPECT_TRUE(main->toolbarButton(index)->isEnabled()) << index;
    for (int index : {3, 4, 5, 6, 7, 8, 9, 13, 14, 15, 16, 19, 20, 21})
        EXPECT_FALSE(main->toolbarButton(index)->isEnabled()) << index;

    Dispatcher::Register("d1", Dispatcher::OpenRule::Modeless, [] { return new DispatcherProbeWindow; });
    // One registration serves two controls: "b1" enables its menu command and toolbar button 13
    // alike.
    Dispatcher::Register("b1", Dispatcher::OpenRule::Modeless, [] { return new DispatcherProbeWindow; });
    EXPECT_TRUE(main->menuAction("d1")->isEnabled());
    EXPECT_TRUE(main->menuAction("b1")->isEnabled());
    EXPECT_TRUE(main->toolbarButton(13)->isEnabled());  // "Fattura vendita" opens b1's window
    EXPECT_FALSE(main->menuAction("d2")->isEnabled());

    Dispatcher::Unregister("d1");
    EXPECT_FALSE(main->menuAction("d1")->isEnabled());

    // A disabled command opens nothing.
    main->menuAction("d1")->trigger();
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
}

// Key "b1" opens the window named "mcfv". While that instance lives, each further request brings
// it forward without calling the factory; once it is gone, the factory is called again. The
// counter tells these two cases apart.
TEST_F(ShellTest, ModelessWindowOpensOnceInsideTheMainWindow)
{
    int created = 0;
    Dispatcher::Register("b1", Dispatcher::OpenRule::Modeless, [&] {
        ++created;
        return new DispatcherProbeWindow;
    });

    main->menuAction("b1")->trigger();
    QWidget* first = Dispatcher::Instance("mcfv");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectName(), "mcfv");
    // False because the window sits inside a QMdiSubWindow; the next checks confirm that this
    // frame is in the main window's area and holds this very window.
    EXPECT_FALSE(first->isWindow());
    ASSERT_EQ(main->mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(main->mdiArea()->subWindowList().first()->widget(), first);

    // Menu again and the toolbar button: the same window comes forward.
    main->menuAction("b1")->trigger();
    main->toolbarButton(13)->click();
    EXPECT_EQ(created, 1);
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(Dispatcher::Instance("mcfv"), first);

    // Closed by its own code: the window and its frame are gone; the next
    // choice makes a new one.
    first->close();
    // The window and its frame may go through deferred deletion, so those events must be delivered
    // before the lookup and the list of frames are checked.
    Settle();
    EXPECT_EQ(Dispatcher::Instance("mcfv"), nullptr);
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
    main->menuAction("b1")->trigger();
    EXPECT_EQ(created, 2);
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);

    // Closed from its frame.
    main->mdiArea()->subWindowList().first()->close();
    Settle();
    EXPECT_EQ(Dispatcher::Instance("mcfv"), nullptr);
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
}

// Open blocks until the window closes, so everything about the open window has to be noted by the
// closer during the wait and is checked only afterwards.
TEST_F(ShellTest, ModalWindowOpensOnItsOwnAndTheDispatchWaitsForIt)
{
    int created = 0;
    Dispatcher::Register("e7", Dispatcher::OpenRule::Modal, [&] {
        ++created;
        return new DispatcherProbeWindow;
    });
    ModalCloser closer("LIQIVA1");
    EXPECT_TRUE(Dispatcher::Open("e7"));
    // Open returned only after the window closed.
    EXPECT_TRUE(closer.seen);
    EXPECT_TRUE(closer.ownWindow);
    EXPECT_TRUE(closer.modal);
    EXPECT_EQ(created, 1);
    // A modal window gets no frame in the main window's area, even after its dispatch has
    // finished.
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
    Settle();
    EXPECT_EQ(Dispatcher::Instance("LIQIVA1"), nullptr);
}

// Runs each guarded key against one open modeless window and counts two callbacks: the factory and
// the preparation passed as the last argument of Register. A refusal must come before both, since
// preparation can have effects that would outlast the refused command.
TEST_F(ShellTest, GuardedKeysRefuseWhileAnotherWindowIsVisible)
{
    Dispatcher::Register("b1", Dispatcher::OpenRule::Modeless, [] { return new DispatcherProbeWindow; });
    const char* guarded[] = {"a1", "a2", "b9", "sc4", "d4", "e1", "e14", "p4", "p10", "p18", "q7",
                             "v2", "v12", "v13", "v14", "v15", "v16", "v17", "sv1", "sv2", "sv3"};
    int created = 0;
    int prepared = 0;
    for (const char* key : guarded) {
        Dispatcher::Register(key, Dispatcher::OpenRule::Guarded, [&] {
            ++created;
            return new DispatcherProbeWindow;
        }, [&] { ++prepared; });
    }

    main->menuAction("b1")->trigger();
    for (const char* key : guarded) {
        // Cleared for each key, so that a count of 1 means exactly one message for this key and
        // not a sum over the earlier ones.
        messages.Clear();
        main->menuAction(key)->trigger();
        // Two wordings exist: "a1" and "a2" show the short sentence, the other guarded keys the
        // longer one that mentions the requested operation.
        const bool shortText = QString(key) == "a1" || QString(key) == "a2";
        ASSERT_EQ(messages.Count(), 1) << key;
        EXPECT_EQ(messages.Last().text, shortText ? "Tutte le finestre devono essere chiuse"
                                                  : "Tutte le finestre devono essere chiuse prima di "
                                                    "effettuare l'operazione richiesta")
            << key;
        EXPECT_EQ(messages.Last().style, 48);
        EXPECT_EQ(messages.Last().title, "");
    }
    EXPECT_EQ(created, 0);
    EXPECT_EQ(prepared, 0);  // the company's archives stay open when "a1" is refused

    // A minimised window still counts; a hidden one does not.
    QMdiSubWindow* frame = main->mdiArea()->subWindowList().first();
    // Minimising leaves the frame visible in Qt's sense, so the guard still refuses. Hiding it
    // below clears that state, and the same key then opens although the window still exists.
    frame->showMinimized();
    messages.Clear();
    EXPECT_FALSE(Dispatcher::Open("v16"));
    EXPECT_EQ(messages.Count(), 1);
    frame->hide();
    messages.Clear();
    ModalCloser closer("BACK1");
    // With the guard passed, "v16" opens modally and waits, which is why the closer is set up just
    // before. The counters go from 0 to 1 here, as all earlier attempts were refused.
    EXPECT_TRUE(Dispatcher::Open("v16"));
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_TRUE(closer.modal);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(prepared, 1);
}

// The factory and the preparation write into one list, so the comparison checks their order as
// well as that each ran once: preparation first, then the window is made.
TEST_F(ShellTest, GuardedWindowOpensModallyWithOnlyTheMainWindow)
{
    QStringList steps;
    Dispatcher::Register("a1", Dispatcher::OpenRule::Guarded, [&] {
        steps << "SCELTA";
        return new DispatcherProbeWindow;
    }, [&] { steps << "close pc pr ct"; });
    ModalCloser closer("SCELTA");
    main->menuAction("a1")->trigger();
    EXPECT_EQ(steps, QStringList({"close pc pr ct", "SCELTA"}));
    EXPECT_TRUE(closer.ownWindow);
    EXPECT_TRUE(closer.modal);
    EXPECT_EQ(messages.Count(), 0);
}

// Button 21 must reach "v16" through the same guard as the menu: refused with the long text while
// "MCFA" is open, opened modally once that window is gone.
TEST_F(ShellTest, ToolbarBackupUsesTheSameGuardAsTheMenu)
{
    Dispatcher::Register("b3", Dispatcher::OpenRule::Modeless, [] { return new DispatcherProbeWindow; });
    int created = 0;
    Dispatcher::Register("v16", Dispatcher::OpenRule::Guarded, [&] {
        ++created;
        return new DispatcherProbeWindow;
    });
    main->toolbarButton(14)->click();  // "Fattura acquisto"
    ASSERT_NE(Dispatcher::Instance("MCFA"), nullptr);

    main->toolbarButton(21)->click();
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().text,
              "Tutte le finestre devono essere chiuse prima di effettuare l'operazione richiesta");
    EXPECT_EQ(messages.Last().style, 48);
    EXPECT_EQ(created, 0);
    // A refused backup must not lead on to the end of the program either.
    EXPECT_EQ(programEnds, 0);

    Dispatcher::Instance("MCFA")->close();
    // Without this the closed window might still be awaiting deletion when the guard looks for
    // other windows.
    Settle();
    messages.Clear();
    ModalCloser closer("BACK1");
    main->toolbarButton(21)->click();
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(closer.modal);
}

TEST_F(ShellTest, ToolbarButtonsOpenTheWindowsOfTheirMenuKeys)
{
    // Pairs a toolbar position with the name of the window it must open: button 13, for example,
    // goes through key "b1" to "mcfv".
    const std::pair<int, const char*> buttons[] = {
        {3, "RIEP1"}, {5, "AGENDA"}, {6, "NOTES"}, {7, "Parges"}, {8, "LISTAPC"}, {4, "DOCDOC"},
        {13, "mcfv"}, {14, "MCFA"},  {15, "mccv"}, {16, "MCCA"},  {19, "mcco"},    {20, "mcyy"}};
    // All keys are registered before the first click, so the buttons may be tried in any order.
    const char* keys[] = {"c2", "v1", "v6", "v5", "d6", "q9", "b1", "b3", "b6", "b7", "b5", "b8"};
    for (const char* key : keys)
        Dispatcher::Register(key, Dispatcher::OpenRule::Modeless, [] { return new DispatcherProbeWindow; });
    for (const auto& [index, window] : buttons) {
        QToolButton* button = main->toolbarButton(index);
        ASSERT_NE(button, nullptr) << index;
        EXPECT_TRUE(button->isEnabled()) << index;
        button->click();
        EXPECT_NE(Dispatcher::Instance(window), nullptr) << index << " " << window;
    }
    // Twelve buttons, twelve different window names, so none of the clicks may reuse a window
    // opened by an earlier one.
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 12);

    // "Disponi finestre" arranges them in cascade.
    main->toolbarButton(1)->click();
    const auto frames = main->mdiArea()->subWindowList();
    EXPECT_NE(frames[0]->pos(), frames[1]->pos());
}

// For "e6" and "v6" the window depends on the parameters at the time of opening. All four
// candidate windows are registered, so a case that opens nothing is due to the parameter value and
// not to a missing factory.
TEST_F(ShellTest, VatSettlementAndNotesFollowTheParameters)
{
    Dispatcher::Register("e6", Dispatcher::OpenRule::Modeless, [] { return new DispatcherProbeWindow; });
    Dispatcher::Register(Dispatcher::kAlternativeVatSettlementKey, Dispatcher::OpenRule::Modeless,
                         [] { return new DispatcherProbeWindow; });
    Dispatcher::Register("v6", Dispatcher::OpenRule::Modeless, [] { return new DispatcherProbeWindow; });
    Dispatcher::Register(Dispatcher::kNotes2Key, Dispatcher::OpenRule::Modeless,
                         [] { return new DispatcherProbeWindow; });

    struct Case {
        const char* key;
        double altVat;
        double notesStyle;
        const char* opens;  // nullptr: nothing
    };
    // Only the value 1 selects the alternative settlement; 2 falls back to "LIQIVA". For the
    // notes, 0 and 1 give "NOTES", 2 gives "NOTES2", and 3 has no window, so Open returns false.
    const Case cases[] = {
        {"e6", 0, 0, "LIQIVA"}, {"e6", 1, 0, "LIQIVAXX"}, {"e6", 2, 0, "LIQIVA"},
        {"v6", 0, 0, "NOTES"},  {"v6", 0, 1, "NOTES"},    {"v6", 0, 2, "NOTES2"},
        {"v6", 0, 3, nullptr},
    };
    for (const Case& c : cases) {
        // subWindowList returns a copy, so frames can be closed while it is walked. Each case
        // starts with an empty area; otherwise the size check of 1 would also count the previous
        // case's window.
        for (QMdiSubWindow* frame : main->mdiArea()->subWindowList())
            frame->close();
        Settle();
        // Both parameters are set in each round, so no case inherits a value from the one before.
        CurrentShellParameters().AlternativeVatSettlement = c.altVat;
        CurrentShellParameters().NotesWindowStyle = c.notesStyle;
        const bool opened = Dispatcher::Open(c.key);
        EXPECT_EQ(opened, c.opens != nullptr) << c.key << " " << c.altVat << " " << c.notesStyle;
        const auto frames = main->mdiArea()->subWindowList();
        if (c.opens) {
            ASSERT_EQ(frames.size(), 1) << c.key;
            EXPECT_EQ(frames.first()->widget()->objectName(), c.opens);
        } else {
            EXPECT_TRUE(frames.isEmpty());
        }
    }

    // The command is enabled when the window the parameters choose exists.
    Dispatcher::Unregister("e6");
    CurrentShellParameters().AlternativeVatSettlement = 1;
    // Here only a parameter has changed, not a registration, so the test asks for the new states
    // explicitly.
    main->RefreshCommandStates();
    EXPECT_TRUE(main->menuAction("e6")->isEnabled());
    CurrentShellParameters().AlternativeVatSettlement = 0;
    main->RefreshCommandStates();
    EXPECT_FALSE(main->menuAction("e6")->isEnabled());
}

// The shared values must be set before the factory runs, because a window may read them while it
// is being made. The factories therefore copy them at that moment instead of the test reading them
// afterwards.
TEST_F(ShellTest, AccountKeysSetTheSharedValuesBeforeTheWindowOpens)
{
    QString seenAccount;
    int seenKind = -1;
    int trovaCreated = 0;
    for (const char* key : {"g1", "g3", "h1"}) {
        Dispatcher::Register(key, Dispatcher::OpenRule::Modeless, [&] {
            seenAccount = AccountToOpen;
            return new DispatcherProbeWindow;
        });
    }
    for (const char* key : {"g5x", "h5x"}) {
        Dispatcher::Register(key, Dispatcher::OpenRule::Modeless, [&] {
            seenKind = AccountSearchKind;
            ++trovaCreated;
            return new DispatcherProbeWindow;
        });
    }

    AccountToOpen = "ROSSI MARIO";
    // "g1" and "g3" empty the shared account first, so the name left there by the test must not
    // reach the window. "h1" leaves it alone and its factory sees "BIANCHI SRL".
    Dispatcher::Open("g1");
    EXPECT_EQ(seenAccount, "");
    AccountToOpen = "ROSSI MARIO";
    Dispatcher::Open("g3");
    EXPECT_EQ(seenAccount, "");
    AccountToOpen = "BIANCHI SRL";
    Dispatcher::Open("h1");
    EXPECT_EQ(seenAccount, "BIANCHI SRL");

    Dispatcher::Open("g5x");
    EXPECT_EQ(seenKind, 1);
    // The supplier search is the same window class: the open one comes
    // forward, with the kind set for it.
    Dispatcher::Open("h5x");
    // The factory does not run a second time, so seenKind would still be 1. The new kind, 2, is
    // therefore read from the shared value itself.
    EXPECT_EQ(trovaCreated, 1);
    EXPECT_EQ(AccountSearchKind, 2);
}

TEST_F(ShellTest, ParametersWindowOpensUnderTheHourglass)
{
    bool hourglass = false;
    Dispatcher::Register("v5", Dispatcher::OpenRule::Modeless, [&] {
        // Sampled inside the factory, as the cursor is in place only while the window is being
        // opened. After the command the override must be gone, or the whole application would keep
        // the hourglass.
        hourglass = QApplication::overrideCursor() &&
                    QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        return new DispatcherProbeWindow;
    });
    main->menuAction("v5")->trigger();
    EXPECT_TRUE(hourglass);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_NE(Dispatcher::Instance("Parges"), nullptr);
}

TEST_F(ShellTest, PointOfSaleActionRunsWithoutAWindow)
{
    // A second main window beside the fixture's: only the one built with true has this command,
    // and registering the action must enable it there as well.
    MDIForm1 withPos(true);
    ASSERT_NE(withPos.menuAction("sva5xxx"), nullptr);
    EXPECT_EQ(main->menuAction("sva5xxx"), nullptr);
    EXPECT_FALSE(withPos.menuAction("sva5xxx")->isEnabled());
    int runs = 0;
    Dispatcher::RegisterAction("sva5xxx", [&] { ++runs; });
    EXPECT_TRUE(withPos.menuAction("sva5xxx")->isEnabled());
    withPos.menuAction("sva5xxx")->trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
}

// Covers OpenWithValue under each opening rule. The value goes to the receiver registered for the
// key, which must accept exactly that type; a false result means no window was left open with the
// value.
TEST_F(ShellTest, AValueReachesItsWindowBeforeItShowsByTheKeysOwnRules)
{
    // A modeless window: created once, handed each value before it shows.
    int created = 0;
    QStringList shown;  // the values, and whether the window was visible on receiving them
    Dispatcher::Register("VISDOC1", Dispatcher::OpenRule::Modeless, [&] {
        ++created;
        return new DispatcherProbeWindow;
    });
    Dispatcher::RegisterValueReceiver<DocumentViewRequest, DispatcherProbeWindow>(
        "VISDOC1", [&](DispatcherProbeWindow& window, const DocumentViewRequest& request) {
            // Records the visibility at the moment of delivery. A new window gets its value while
            // still hidden, whereas the one already open gets the second value while visible,
            // without being made again.
            shown << request.documentKey + (window.isVisible() ? " visible" : " hidden");
        });
    EXPECT_TRUE(Dispatcher::OpenWithValue(QStringLiteral("VISDOC1"), DocumentViewRequest{"00000007"}));
    EXPECT_TRUE(Dispatcher::OpenWithValue(QStringLiteral("VISDOC1"), DocumentViewRequest{"00000008"}));
    EXPECT_EQ(shown, (QStringList{"00000007 hidden", "00000008 visible"}));
    EXPECT_EQ(created, 1);
    ASSERT_EQ(main->mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(main->mdiArea()->subWindowList().first()->widget(), Dispatcher::Instance("VISDOC1"));

    // A value of another type, or a key without a receiver, opens nothing;
    // Open without a value opens the window as it is.
    EXPECT_FALSE(Dispatcher::OpenWithValue(QStringLiteral("VISDOC1"), DocumentImageRequest{2, 7}));
    EXPECT_FALSE(Dispatcher::OpenWithValue(QStringLiteral("VISDOC9"), DocumentViewRequest{"00000009"}));
    Dispatcher::Register("d1", Dispatcher::OpenRule::Modeless, [] { return new DispatcherProbeWindow; });
    EXPECT_FALSE(Dispatcher::OpenWithValue(QStringLiteral("d1"), DocumentViewRequest{"00000009"}));
    EXPECT_EQ(Dispatcher::Instance("RPC"), nullptr);
    EXPECT_TRUE(Dispatcher::Open("VISDOC1"));
    // Opening without a value brings the window forward but does not call the receiver, so the
    // list still has its two entries.
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(created, 1);

    // A receiver that closes the window leaves nothing shown.
    Dispatcher::Instance("VISDOC1")->close();
    Settle();
    // Registering again replaces the earlier receiver. This one deletes the window during
    // delivery, so the dispatcher must notice that its window is gone and must not show or use it
    // afterwards; it reports false, though the factory did run, taking the count to 2.
    Dispatcher::RegisterValueReceiver<DocumentViewRequest>(
        "VISDOC1", [](QWidget& window, const DocumentViewRequest&) { delete &window; });
    EXPECT_FALSE(Dispatcher::OpenWithValue(QStringLiteral("VISDOC1"), DocumentViewRequest{"00000099"}));
    Settle();
    EXPECT_EQ(created, 2);
    EXPECT_EQ(Dispatcher::Instance("VISDOC1"), nullptr);
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());

    // A modal window has its value before its wait begins; a guarded one
    // gets none while another window is visible.
    QStringList received;
    Dispatcher::Register("e7", Dispatcher::OpenRule::Modal, [] { return new DispatcherProbeWindow; });
    Dispatcher::RegisterValueReceiver<DocumentImageRequest>(
        "e7", [&](QWidget& window, const DocumentImageRequest& r) {
            received << QString::number(r.documentNumber) + (window.isVisible() ? " visible" : " hidden");
        });
    ModalCloser closer("LIQIVA1");
    // The call returns only after the modal window has closed, so the value must be delivered
    // before the wait starts. The entry "7 hidden" shows it came even before the window was
    // visible.
    EXPECT_TRUE(Dispatcher::OpenWithValue(QStringLiteral("e7"), DocumentImageRequest{2, 7}));
    EXPECT_TRUE(closer.modal);
    EXPECT_EQ(received, QStringList{"7 hidden"});
    Dispatcher::Register("b1", Dispatcher::OpenRule::Modeless, [] { return new DispatcherProbeWindow; });
    Dispatcher::Register("v16", Dispatcher::OpenRule::Guarded, [] { return new DispatcherProbeWindow; });
    Dispatcher::RegisterValueReceiver<DocumentImageRequest>(
        "v16", [&](QWidget&, const DocumentImageRequest&) { received << "v16"; });
    main->menuAction("b1")->trigger();
    messages.Clear();
    // The guard comes before delivery: one message is shown and the list keeps only the entry from
    // "e7".
    EXPECT_FALSE(Dispatcher::OpenWithValue(QStringLiteral("v16"), DocumentImageRequest{2, 8}));
    EXPECT_EQ(messages.Count(), 1);
    EXPECT_EQ(received.size(), 1);

    // A key of a plain action takes no value; unregistering forgets the
    // receiver too.
    int runs = 0;
    // The action takes the place of the window registered under the same key. A value is then
    // refused without running the action, so the counter stays at 0.
    Dispatcher::RegisterAction("VISDOC1", [&] { ++runs; });
    EXPECT_FALSE(Dispatcher::OpenWithValue(QStringLiteral("VISDOC1"), DocumentViewRequest{"00000007"}));
    EXPECT_EQ(runs, 0);
    Dispatcher::Unregister("VISDOC1");
    Dispatcher::Register("VISDOC1", Dispatcher::OpenRule::Modeless, [] { return new DispatcherProbeWindow; });
    // The key has a window again but no receiver. Had the old one survived unregistering, the
    // value would have been accepted here.
    EXPECT_FALSE(Dispatcher::OpenWithValue(QStringLiteral("VISDOC1"), DocumentViewRequest{"00000007"}));
    Dispatcher::Unregister("VISDOC1");
}

TEST_F(ShellTest, UnknownKeyIsReportedAndEveryCommandClearsTheHelpLine)
{
    main->SetHelpLine("F5 ricerca facilitata");
    // Sent straight to the dispatch, since a key outside the menu has no action to trigger. The
    // help line is cleared even though the command is unknown.
    main->DispatchMenuCommand("zz9");
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().text, "non identificato zz9");
    EXPECT_EQ(messages.Last().style, 64);
    EXPECT_EQ(messages.Last().title, "");
    EXPECT_EQ(main->helpLabel()->text(), "");

    main->SetHelpLine("F5 F6 F7 ricerca facilitata");
    main->toolbarButton(1)->click();
    EXPECT_EQ(main->helpLabel()->text(), "");
}

// The fixture counts requests to end the program in programEnds, so the test can go on after each
// one. The window stays visible throughout because ending is decided by the exit sequence and not
// by the close itself.
TEST_F(ShellTest, ClosingTheMainWindowRunsTheExitSequence)
{
    // Only the main window: no question, the program ends.
    main->close();
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_EQ(programEnds, 1);

    // Another window open: the question; "NO" keeps everything.
    Dispatcher::Register("b1", Dispatcher::OpenRule::Modeless, [] { return new DispatcherProbeWindow; });
    Dispatcher::Open("b1");
    // The answer has to be in place before the close, which asks the question at once. After "NO"
    // the counter stays at 1 and the window "mcfv" remains open.
    messages.Answer(7);
    main->close();
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().text, "Le finestre non risultano tutte chiuse. Terminare Zundo");
    EXPECT_EQ(messages.Last().style, 292);
    EXPECT_EQ(messages.Last().title, "Zundo");
    EXPECT_EQ(programEnds, 1);
    EXPECT_NE(Dispatcher::Instance("mcfv"), nullptr);

    // "SI" from the toolbar's "Esci": the exit steps run, then the end; exit
    // steps that keep the program running stop it there.
    int steps = 0;
    // The return value decides: false stops after the steps, so programEnds stays at 1; true, set
    // below, lets the second attempt bring it to 2.
    main->SetExitSteps([&] {
        ++steps;
        return false;
    });
    messages.Answer(6);
    main->toolbarButton(0)->click();
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(programEnds, 1);
    main->SetExitSteps([&] {
        ++steps;
        return true;
    });
    // The "b1" window is still open, so this second exit asks the question again and needs its own
    // answer.
    messages.Answer(6);
    main->toolbarButton(0)->click();
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(programEnds, 2);
}

TEST_F(ShellTest, StatusLabelsShowTheCompanyCode)
{
    CompanyCode = "AB";
    main->ShowCompany("2017", "ROSSI SRL");
    EXPECT_EQ(main->findChild<QLabel*>("Label2")->toolTip(), "Anno contabile corrente: 2017");
    EXPECT_EQ(main->findChild<QLabel*>("Label4")->text(), "ROSSI SRL");
    // The labels are found by object name. Each shows other text, yet a click on any of the three
    // reports the same company code.
    for (const char* name : {"Label2", "Label3", "Label4"}) {
        messages.Clear();
        auto* label = main->findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr);
        QTest::mouseClick(label, Qt::LeftButton);
        ASSERT_EQ(messages.Count(), 1) << name;
        EXPECT_EQ(messages.Last().text, "Codice azienda: AB");
        EXPECT_EQ(messages.Last().style, 64);
    }
}

TEST_F(ShellTest, OutsideProgramsThatDoNotStartShowTheLoadFailure)
{
    // With this parameter set, button 9 is enabled without any registered window, even though the
    // program is empty. The failure shows only at the click.
    CurrentShellParameters().ScreenSaverLock = 1;
    CurrentShellParameters().ScreenSaverProgram = "";
    main->RefreshCommandStates();
    EXPECT_TRUE(main->toolbarButton(9)->isEnabled());
    main->toolbarButton(9)->click();
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().text,
              "Impossibile caricare il modulo. Chiudere le finestre aperte e ritentare. (53)");
    EXPECT_EQ(messages.Last().style, 16);

    // The calculator: none set (nor found at the first start), or one that
    // is not on this machine, is said plainly.
    const struct {
        const char* command;
        const char* text;
    } calculators[] = {
        {"", "Nessuna calcolatrice configurata: indicarla nei parametri di gestione."},
        {"   ", "Nessuna calcolatrice configurata: indicarla nei parametri di gestione."},
        {"/nonexistent/zundo-calc", "Calcolatrice non trovata: \"/nonexistent/zundo-calc\". Indicarla nei "
                                    "parametri di gestione."},
        {"zundo-no-such-calculator -x", "Calcolatrice non trovata: \"zundo-no-such-calculator -x\". "
                                        "Indicarla nei parametri di gestione."},
    };
    for (const auto& c : calculators) {
        messages.Clear();
        // The parameter is read at the click, so no refresh is needed between the cases.
        CurrentShellParameters().CalculatorProgram = c.command;
        main->toolbarButton(2)->click();
        ASSERT_EQ(messages.Count(), 1) << c.command;
        EXPECT_EQ(messages.Last().text, QString::fromUtf8(c.text));
        EXPECT_EQ(messages.Last().style, 48);
        EXPECT_EQ(messages.Last().title, "Attenzione");
    }

    // Without the screen saver, "Blocca" opens the program lock window.
    CurrentShellParameters().ScreenSaverLock = 0;
    main->RefreshCommandStates();
    EXPECT_FALSE(main->toolbarButton(9)->isEnabled());
    Dispatcher::Register(Dispatcher::kProgramLockKey, Dispatcher::OpenRule::Modal,
                         [] { return new DispatcherProbeWindow; });
    EXPECT_TRUE(main->toolbarButton(9)->isEnabled());
    ModalCloser closer("PASS2");
    main->toolbarButton(9)->click();
    EXPECT_TRUE(closer.modal);
}

TEST_F(ShellTest, CaptionIsTheProductTitle)
{
    EXPECT_TRUE(main->windowTitle().startsWith(" Zundo 8 - "));
    EXPECT_TRUE(main->windowTitle().endsWith("  "));
    // The caption is the product title with one space before it and two after, so the title itself
    // must begin with "Zundo 8 - ".
    EXPECT_EQ(main->windowTitle(), " " + ProductTitle() + "  ");
}
