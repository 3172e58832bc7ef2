#pragma once
// A registration waiting for a lock another workstation holds, driven from
// the test: the other workstation (a forked child) locks a counter of `pr`
// and keeps it until the test lets go (a file appears in the data folder),
// for a bounded time at most; a button is clicked while it holds the lock,
// and a timer that runs inside the wait (the wait processes the events)
// sees the hourglass, the wait window, and acts on it.
#include <gtest/gtest.h>

#include "archive/Archives.h"
#include "common/LockWaitWindow.h"
#include "common/RunState.h"
#include "company_archives.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <fcntl.h>
#include <unistd.h>

namespace testsupport {

// How long the other workstation keeps the lock at most: a wait that never
// shows itself still ends, and the test fails on what it finds.
inline constexpr auto kLockHeldAtMost = std::chrono::seconds(20);

inline QString LockReleaseFile()
{
    return DataFolder + QStringLiteral("release-lock");
}

// The other workstation lets go of its lock.
inline void LetTheLockGo()
{
    QFile f(LockReleaseFile());
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
}

// Another workstation that locks `counter` of `pr` and keeps it until
// LetTheLockGo (kLockHeldAtMost at most). `pc` and `pr` are opened again on
// their shared handles once it holds the lock.
inline Workstation HoldCounterElsewhere(const char* counter)
{
    VmxClose(HandlePc);
    VmxClose(HandlePr);
    HandlePc = HandlePr = 0;
    QFile::remove(LockReleaseFile());
    const QString release = LockReleaseFile();
    auto other = Workstation::Fork([counter, release] {
        alarm(60);
        OpenArchive(HandlePr, "pr", 1);
        if (VmxLock(HandlePr, counter) != VmxStat::Ok) return 2;
        TellParent('s');
        WaitForFile(release.toStdString(), kLockHeldAtMost);
        VmxUnlock(HandlePr, counter);
        return 0;
    });
    EXPECT_TRUE(other.WaitForMark('s')) << "the other workstation took no lock";
    OpenArchive(HandlePc, "pc", 1);
    OpenArchive(HandlePr, "pr", 1);
    return other;
}

// Another workstation in the middle of its commit of archive `name` (the
// data file's write lock held, as SQLite holds it while it writes: the lock
// bytes from the pending byte on): every read and write of it here waits
// inside the record engine, until LetTheLockGo (kLockHeldAtMost at most).
// `reading`: a read held instead (the shared bytes only): reads go on,
// a commit waits.
inline Workstation HoldArchiveElsewhere(const char* name, bool reading = false)
{
    QFile::remove(LockReleaseFile());
    const std::string file = ArchiveName(name) + ".ISD";
    const QString release = LockReleaseFile();
    auto other = Workstation::Fork([file, release, reading] {
        alarm(60);
        const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return 2;
        constexpr off_t kPendingByte = 0x40000000;
        struct flock held {};
        held.l_type = reading ? F_RDLCK : F_WRLCK;
        held.l_whence = SEEK_SET;
        held.l_start = reading ? kPendingByte + 2 : kPendingByte;
        held.l_len = reading ? 510 : 512;
        if (::fcntl(fd, F_SETLK, &held) != 0) return 3;
        TellParent('s');
        WaitForFile(release.toStdString(), kLockHeldAtMost);
        ::close(fd);
        return 0;
    });
    EXPECT_TRUE(other.WaitForMark('s')) << "the other workstation held no archive";
    return other;
}

// Does `act` (a click or a key that registers) while another workstation
// keeps the engine waiting, and answers "Annulla" at each wait window
// shown; the rest of that turn is handled too. The number of wait windows.
inline int ActAndAnnullaEachWait(const std::function<void()>& act)
{
    int windows = 0;
    QPointer<LockWaitWindow> last;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        LockWaitWindow* shown = ShownLockWaitWindow();
        if (!shown || shown == last) return;
        ++windows;
        last = shown;
        QTest::mouseClick(shown->cancelButton(), Qt::LeftButton);
    });
    watch.start();
    act();
    // What the action posted runs too (a second wait would be answered the
    // same way, and counted).
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    watch.stop();
    return windows;
}

// Clicks `button` (which registers) while another workstation keeps the
// engine waiting, and answers "Annulla" at the wait window.
inline int ClickAndAnnullaOnce(QAbstractButton* button)
{
    return ActAndAnnullaEachWait([button] { QTest::mouseClick(button, Qt::LeftButton); });
}

// What the wait looked like from inside.
struct LockWaitSeen {
    bool hourglassBeforeWindow = false;
    qint64 shownAfterMs = -1;    // the wait window first seen, from the click
    qint64 returnedAfterMs = -1; // the click handled
    QString text;                // the wait window's text
};

// Clicks `button` (which registers); `onShown` runs once, inside the wait,
// when the wait window shows.
inline LockWaitSeen ClickWhileLockHeld(QAbstractButton* button, const std::function<void(LockWaitWindow*)>& onShown)
{
    LockWaitSeen seen;
    QElapsedTimer clock;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        LockWaitWindow* shown = ShownLockWaitWindow();
        if (!shown) {
            if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor)
                seen.hourglassBeforeWindow = true;
            return;
        }
        if (seen.shownAfterMs >= 0) return;
        seen.shownAfterMs = clock.elapsed();
        if (auto* label = shown->findChild<QLabel*>()) seen.text = label->text();
        onShown(shown);
    });
    // The operator works in the button's window, the focus on the button.
    button->window()->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(button->window()));
    button->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), button);
    watch.start();
    clock.start();
    QTest::mouseClick(button, Qt::LeftButton);
    seen.returnedAfterMs = clock.elapsed();
    watch.stop();
    return seen;
}

}  // namespace testsupport
