#include "common/LockWaitWindow.h"

#include "common/LockWaitTold.h"
#include "common/RunState.h"
#include "common/StayAlive.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"
#include "isam/vmx.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

LockWaitWindow::LockWaitWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LockWaitWindow"));
    setWindowTitle(ApplicationTitle);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    m_text = new QLabel(Text(), this);
    m_text->setObjectName(QStringLiteral("label1"));
    layout->addWidget(m_text);
    auto* row = new QHBoxLayout;
    row->addStretch();
    m_cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    m_cancel->setObjectName(QStringLiteral("command1"));
    m_cancel->setAutoDefault(true);
    m_cancel->setDefault(true);
    row->addWidget(m_cancel);
    row->addStretch();
    layout->addLayout(row);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

namespace {

const QString kWaitPrefix = QStringLiteral("In attesa: ");

QString DefaultWaitedFor()
{
    return QStringLiteral("un'altra postazione sta registrando\u2026");
}

}  // namespace

QString LockWaitWindow::Text()
{
    return kWaitPrefix + DefaultWaitedFor();
}

void LockWaitWindow::setWaitedFor(const QString& what)
{
    const QString text = kWaitPrefix + (what.isEmpty() ? DefaultWaitedFor() : what);
    if (m_text->text() != text) m_text->setText(text);
}

void LockWaitWindow::setText(const QString& text)
{
    const QString shown = text.isEmpty() ? Text() : text;
    if (m_text->text() != shown) m_text->setText(shown);
}

void LockWaitWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FirstShow(this, m_shownOnce);
    m_cancel->setFocus(Qt::OtherFocusReason);
}

namespace {

struct WaitState {
    bool active = false;
    bool processing = false;  // inside this wait's processing of events
    bool cancelled = false;
    bool givenUpThisTurn = false;  // see LockWaitGivenUpThisTurn
    std::optional<WaitCursor> cursor;
    // Keeps the keys and clicks from the windows shown when the wait began:
    // the wait window, and whatever else opens meanwhile, takes them.
    std::unique_ptr<InputKeptFromEarlierWindows> filter;
    QPointer<LockWaitWindow> window;
    QPointer<QWidget> activeBefore;  // the window the operator was working in
    QElapsedTimer since;             // from the first tick
    std::vector<LockWaitTold*> told; // innermost last: the waits of one operation
};

WaitState& LockWaitState()
{
    static WaitState state;
    return state;
}

void EndWait();

// What the innermost LockWaitTold tells now; empty when none does.
QString WaitedForNow()
{
    const WaitState& st = LockWaitState();
    if (st.told.empty() || !st.told.back()->what()) return {};
    return st.told.back()->what()();
}

}  // namespace

namespace {

// The window says what the waiter gave for this wait, or else what the
// innermost LockWaitTold tells.
void SayWhatIsWaitedFor(LockWaitWindow* window, const QString& text)
{
    if (!text.isEmpty())
        window->setText(text);
    else
        window->setWaitedFor(WaitedForNow());
}

}  // namespace

bool LockWaitTick(int elapsedMs)
{
    return LockWaitTick(elapsedMs, QString());
}

bool LockWaitTick(int elapsedMs, const QString& text)
{
    WaitState& st = LockWaitState();
    // A wait begun while this one processes events: it waits quietly, the
    // outer wait's window stays as it is; so does a wait on a thread beside
    // the window's.
    if (st.processing || !qApp || QThread::currentThread() != qApp->thread()) return true;
    // The operator gave this operation's wait up: every later wait of it is
    // given up at once, with no window.
    if (st.givenUpThisTurn) return false;
    if (!st.active) {
        st.active = true;
        st.cancelled = false;
        st.cursor.emplace();
        st.activeBefore = QApplication::activeWindow();
        st.filter = std::make_unique<InputKeptFromEarlierWindows>();
        st.since.start();
    }
    const qint64 waited = std::max<qint64>(elapsedMs, st.since.elapsed());
    if (waited >= kLockWaitShownAfterMs && !st.window && !st.cancelled) {
        st.window = new LockWaitWindow(QApplication::activeWindow());
        QObject::connect(st.window.data(), &QDialog::rejected, [] { LockWaitState().cancelled = true; });
        SayWhatIsWaitedFor(st.window, text);
        st.window->show();
        st.window->raise();
        st.window->activateWindow();
    } else if (st.window) {
        SayWhatIsWaitedFor(st.window, text);
    }
    st.processing = true;
    {
        // What runs meanwhile makes no engine call (refused).
        const VmxInsideWait inside;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    st.processing = false;
    if (!st.cancelled) return true;
    NoteLockWaitGivenUp();
    return false;
}

bool LockWaitGivenUpThisTurn()
{
    return LockWaitState().givenUpThisTurn;
}

void NoteLockWaitGivenUp()
{
    WaitState& st = LockWaitState();
    if (st.givenUpThisTurn || !qApp || QThread::currentThread() != qApp->thread()) return;
    st.givenUpThisTurn = true;
    // Cleared once the event loop turns again: the operation is over.
    QTimer::singleShot(0, qApp, [] { LockWaitState().givenUpThisTurn = false; });
}

void LockWaitEnded()
{
    WaitState& st = LockWaitState();
    if (st.processing || !st.active || !qApp || QThread::currentThread() != qApp->thread()) return;
    // More waits of the same operation may follow: the window stays up
    // until its last LockWaitTold goes.
    if (!st.told.empty()) return;
    EndWait();
}

namespace {

void EndWait()
{
    WaitState& st = LockWaitState();
    if (st.window) {
        LockWaitWindow* window = st.window.data();
        QObject::disconnect(window, &QDialog::rejected, nullptr, nullptr);
        window->hide();
        delete window;
        // The operator is back where the wait found him: the window he
        // worked in, its focus on the field or button he left.
        if (st.activeBefore && st.activeBefore->isVisible()) st.activeBefore->activateWindow();
    }
    st.activeBefore = nullptr;
    st.filter.reset();
    st.cursor.reset();
    st.active = false;
}

// On the window's thread, outside the processing of a wait's events.
bool OnTheWaitsThread()
{
    return qApp && QThread::currentThread() == qApp->thread() && !LockWaitState().processing;
}

}  // namespace

LockWaitTold::LockWaitTold()
{
    if (!OnTheWaitsThread()) return;
    LockWaitState().told.push_back(this);
    m_counted = true;
}

LockWaitTold::~LockWaitTold()
{
    if (!m_counted) return;
    WaitState& st = LockWaitState();
    st.told.erase(std::remove(st.told.begin(), st.told.end(), this), st.told.end());
    if (st.told.empty() && st.active && OnTheWaitsThread()) EndWait();
}

void LockWaitTold::tell(std::function<QString()> what)
{
    m_what = std::move(what);
}

bool LockWaitInProgress()
{
    return LockWaitState().active && qApp && QThread::currentThread() == qApp->thread();
}

LockWaitWindow* ShownLockWaitWindow()
{
    return LockWaitState().window.data();
}
