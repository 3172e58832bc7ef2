// The start's pictures painted on the pool: each is painted once, by the
// pool when it has begun it (the taker then waits for it), else where it is
// taken; painted on the pool it has the pixels of the same picture painted
// on the window thread; the main window shows the ones painted beside it.
#include "shell/Beside.h"
#include "shell/ShellPictures.h"
#include "shell/Startup.h"
#include "common/WindowSupport.h"
#include "platform/PoolWork.h"
#include "shell_fixture.h"

#include <QMdiArea>
#include <QPainter>
#include <QThreadPool>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The global pool cut to one thread, held by a job of its own until
// released: what is started on the pool meanwhile waits. The pool's size is
// given back at the end.
class PoolHeld {
public:
    PoolHeld() : m_pool(QThreadPool::globalInstance()), m_threads(m_pool->maxThreadCount())
    {
        m_pool->setMaxThreadCount(1);
        std::shared_future<void> released = m_release.get_future().share();
        StartOnPool([this, released] {
            m_held.set_value();
            released.wait();
        });
    }
    ~PoolHeld()
    {
        Release();
        m_pool->setMaxThreadCount(m_threads);
    }
    PoolHeld(const PoolHeld&) = delete;
    PoolHeld& operator=(const PoolHeld&) = delete;

    // True once the job holds the pool's thread.
    bool Held() { return m_held.get_future().wait_for(60s) == std::future_status::ready; }
    // The job let go; true when the pool has then done everything started.
    bool Release()
    {
        if (!m_released) {
            m_released = true;
            m_release.set_value();
        }
        return m_pool->waitForDone(60000);
    }

private:
    QThreadPool* m_pool;
    int m_threads;
    std::promise<void> m_held;
    std::promise<void> m_release;
    bool m_released = false;
};

TEST(Beside, APictureThePoolHasBegunIsWaitedForAndPaintedOnce)
{
    std::promise<void> began;
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::atomic<int> paintings{0};
    std::thread::id painter;
    const auto beside = Beside<int>::Start([&] {
        painter = std::this_thread::get_id();
        began.set_value();
        opened.wait();
        ++paintings;
        return 42;
    });
    ASSERT_EQ(began.get_future().wait_for(60s), std::future_status::ready);
    EXPECT_TRUE(beside->begunBeside());
    // The gate opens while the taker waits (or before it asks): either way
    // the picture is the pool's.
    std::thread opener([&] { gate.set_value(); });
    EXPECT_EQ(beside->take(), 42);
    opener.join();
    EXPECT_EQ(paintings.load(), 1);
    EXPECT_NE(painter, std::this_thread::get_id());
}

TEST(Beside, APictureThePoolHasNotBegunIsPaintedWhereTakenAndNotAgain)
{
    PoolHeld pool;
    ASSERT_TRUE(pool.Held());

    std::atomic<int> paintings{0};
    std::thread::id painter;
    const auto beside = Beside<int>::Start([&] {
        painter = std::this_thread::get_id();
        ++paintings;
        return 7;
    });
    EXPECT_FALSE(beside->begunBeside());
    EXPECT_EQ(beside->take(), 7);
    EXPECT_EQ(painter, std::this_thread::get_id());

    EXPECT_TRUE(pool.Release());
    EXPECT_EQ(paintings.load(), 1);
}

TEST(Beside, APictureUnderWayIsLeftToThePoolAndToldWhenDone)
{
    StartedBeside<int> started;
    EXPECT_FALSE(started.TakeIfDone().has_value());
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::promise<std::thread::id> told;
    std::atomic<int> paintings{0};
    started.Start(
        [&paintings, opened] {
            opened.wait();
            ++paintings;
            return 5;
        },
        [&told] { told.set_value(std::this_thread::get_id()); });
    // Not done yet: nothing taken, and still the pool's to do.
    EXPECT_FALSE(started.TakeIfDone().has_value());
    EXPECT_TRUE(started.Started());
    gate.set_value();
    std::future<std::thread::id> done = told.get_future();
    ASSERT_EQ(done.wait_for(60s), std::future_status::ready);
    EXPECT_NE(done.get(), std::this_thread::get_id());
    EXPECT_EQ(started.TakeIfDone(), std::optional<int>(5));
    EXPECT_FALSE(started.Started());
    EXPECT_FALSE(started.TakeIfDone().has_value());
    EXPECT_EQ(paintings.load(), 1);
}

// The same picture: the same size, and the same pixels but for the edges
// of the letters, whose shades the font engines of two threads may round
// apart by a few levels.
testing::AssertionResult SamePicture(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return testing::AssertionFailure() << "sizes differ";
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    qsizetype differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row);
            const QRgb q = y.pixel(column, row);
            if (p == q)
                continue;
            ++differing;
            const int apart = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                        std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            if (apart > 32)
                return testing::AssertionFailure() << "pixel " << column << "," << row << " apart by " << apart;
        }
    }
    if (differing * 50 > qsizetype(x.width()) * x.height())
        return testing::AssertionFailure() << differing << " pixels differ";
    return testing::AssertionSuccess();
}

// Painted on the pool once it has begun, taken on the window thread.
template <class Paint>
auto PaintedOnThePool(Paint paint)
{
    auto began = std::make_shared<std::promise<void>>();
    std::future<void> begun = began->get_future();
    const auto beside = Beside<decltype(paint())>::Start([paint, began] {
        began->set_value();
        return paint();
    });
    EXPECT_EQ(begun.wait_for(60s), std::future_status::ready);
    return beside->take();
}

TEST(Beside, PicturesPaintedOnThePoolAreThoseOfTheWindowThread)
{
    const QImage::Format format = ScreenPictureFormat();
    for (const QSize size : {QSize(480, 300), QSize(1003, 571)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        const QImage pool = PaintedOnThePool([size, format] { return MainBackgroundImage(size, format); });
        EXPECT_TRUE(SamePicture(pool, MainBackgroundPicture(size).toImage()));
    }
    const QImage icon = PaintedOnThePool([] { return ToolbarImage(QStringLiteral("+\u2212"), QColor(0x7d6608)); });
    EXPECT_TRUE(SamePicture(icon, ToolbarIcon(QStringLiteral("+\u2212"), QColor(0x7d6608)).pixmap(64, 64).toImage()));
}

TEST(Beside, FontconfigsStartIsWaitedForHoweverItEnds)
{
    // Ended before anyone waited for it, and waited for twice.
    { const FontsBeside fonts; }
    FontsBeside fonts;
    WaitFontsBeside();
    fonts.Join();
    fonts.Join();
    // None under way: no wait.
    WaitFontsBeside();
    // Text painted on the pool after it is the text painted here.
    const QImage icon = PaintedOnThePool([] { return ToolbarImage(QStringLiteral("A"), QColor(0x1f618d)); });
    EXPECT_TRUE(SamePicture(icon, ToolbarIcon(QStringLiteral("A"), QColor(0x1f618d)).pixmap(64, 64).toImage()));
}

// A program ended by exit() from inside its start, fontconfig's start
// standing and never waited for, ends with its own status.
TEST(Beside, AProgramEndedAtOnceWithFontconfigsStartStandingEndsWithItsStatus)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Still standing at the end: never destroyed (held where the
            // leak check finds it).
            static FontsBeside* const standing = new FontsBeside;
            (void)standing;
            std::exit(3);
        },
        testing::ExitedWithCode(3), "");
    EXPECT_EXIT(
        {
            // Still standing at the end: never destroyed (held where the
            // leak check finds it).
            static FontsBeside* const standing = new FontsBeside;
            (void)standing;
            SetProgramEndHook(nullptr);
            EndProgramAtOnce();
        },
        testing::ExitedWithCode(0), "");
}

TEST(Beside, TheSplashShowsItsSkyAtOnceAndItsPictureOncePainted)
{
    QWidget* here = ShowSplash();
    const QImage painted = here->grab().toImage();
    here->close();
    QImage sky(painted.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter(&sky).fillRect(sky.rect(), MainBackgroundSky(sky.size()));

    // The pool's one thread held: the splash's picture waits for it.
    PoolHeld pool;
    ASSERT_TRUE(pool.Held());
    PaintSplashBeside();
    QWidget* splash = ShowSplash();
    const QImage atOnce = splash->grab().toImage();

    // Painted: handed to the splash standing by the window thread's events.
    // (The pictures are compared once the pool is free: the toolkit's own
    // conversions of large pictures use its threads.)
    ASSERT_TRUE(pool.Release());
    EXPECT_TRUE(SamePicture(atOnce, sky));
    EXPECT_FALSE(SamePicture(atOnce, painted));
    EXPECT_TRUE(QTest::qWaitFor([&] { return SamePicture(splash->grab().toImage(), painted); }, 60000));
    splash->close();
    QCoreApplication::processEvents();
}

TEST(Beside, TheSplashPaintedBesideIsTheOnePaintedHere)
{
    QWidget* here = ShowSplash();
    const QImage painted = here->grab().toImage();
    here->close();
    // Painted on the pool before the splash shows.
    PaintSplashBeside();
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
    QWidget* beside = ShowSplash();
    EXPECT_TRUE(SamePicture(beside->grab().toImage(), painted));
    beside->close();
    QCoreApplication::processEvents();
}

// The toolbar's pictures and the work area's picture painted beside, in a
// main window shown as at the start.
class MainWindowPictures : public ShellTest {
protected:
    void SetUp() override
    {
        MDIForm1::PaintWorkAreaBeside();
        ShellTest::SetUp();
    }
};

QImage IconPicture(const QIcon& icon)
{
    return icon.pixmap(QSize(64, 64)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST_F(MainWindowPictures, TheToolbarPaintedBesideIsTheOnePaintedHere)
{
    // `main` was made with the pictures painted where it was made; the
    // other has its buttons' pictures given as it first shows, or, when the
    // pool has not done them by then, as it first paints.
    MDIForm1::PaintToolbarBeside();
    auto* other = new MDIForm1(false);
    other->show();
    QEvent update(QEvent::UpdateRequest);
    QApplication::sendEvent(other, &update);
    int buttons = 0;
    for (int index = 0; index <= 21; ++index) {
        QToolButton* here = main->toolbarButton(index);
        QToolButton* beside = other->toolbarButton(index);
        ASSERT_EQ(here == nullptr, beside == nullptr) << index;
        if (!here)
            continue;
        ++buttons;
        EXPECT_TRUE(SamePicture(IconPicture(beside->icon()), IconPicture(here->icon()))) << index;
    }
    EXPECT_GT(buttons, 10);
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    delete other;
}

TEST_F(MainWindowPictures, ThePicturesNotDoneAsTheWindowShowsAreGivenAsItFirstPaints)
{
    // (Without the work area's picture: the toolkit splits a large fill
    // over the pool's threads, held here.)
    CurrentShellParameters().ShowBackgroundImage = 0;
    QApplication::setWindowIcon(QIcon());
    PoolHeld pool;
    ASSERT_TRUE(pool.Held());
    MDIForm1::PaintToolbarBeside();
    auto* other = new MDIForm1(false);
    other->show();
    // The pool's thread held: the window shows without waiting for them,
    // nor for the program's icon.
    QToolButton* button = other->toolbarButton(13);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->icon().isNull());
    EXPECT_TRUE(QApplication::windowIcon().isNull());

    // Its first paint takes them, painted by the pool once it is free (or
    // painted there, had the pool not begun them).
    pool.Release();
    QEvent update(QEvent::UpdateRequest);
    QApplication::sendEvent(other, &update);
    EXPECT_TRUE(SamePicture(IconPicture(button->icon()), IconPicture(main->toolbarButton(13)->icon())));
    EXPECT_TRUE(SamePicture(IconPicture(QApplication::windowIcon()),
                            ProductImage().convertToFormat(QImage::Format_ARGB32_Premultiplied)));
    delete other;
}

TEST_F(MainWindowPictures, TheWorkAreaShowsThePicturePaintedBesideAtItsSize)
{
    QWidget* area = main->mdiArea()->viewport();
    const QSize size = area->size();
    ASSERT_FALSE(size.isEmpty());
    const QImage shown = main->workAreaPicture().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(SamePicture(shown, MainBackgroundPicture(size).toImage()));
    EXPECT_EQ(area->grab().toImage().convertToFormat(QImage::Format_RGB32), shown);

    // Without the picture: the area's colour alone.
    CurrentShellParameters().ShowBackgroundImage = 0;
    main->SetBackgroundColor(QColor(0x33, 0x66, 0x99));
    EXPECT_TRUE(main->workAreaPicture().isNull());
    const QImage plain = area->grab().toImage();
    EXPECT_EQ(plain.pixelColor(plain.width() / 2, plain.height() / 2), QColor(0x33, 0x66, 0x99));
}

TEST_F(MainWindowPictures, TheWindowBackgroundIsPaintedWhenFirstAskedFor)
{
    main->ApplyWindowBackgroundStyle(3);
    EXPECT_TRUE(HasWindowBackground());
    EXPECT_EQ(WindowBackgroundPicture().toImage(), WindowStylePicture(3).toImage());
    // A style out of range keeps the one set.
    main->ApplyWindowBackgroundStyle(0);
    EXPECT_EQ(WindowBackgroundPicture().toImage(), WindowStylePicture(3).toImage());
}

}  // namespace

// Once the start is over the pool keeps its idle threads: pieces of work
// asked for in bursts (as a window's drawings ask for them) run on the
// threads the pool already has, where a thread made and ended for each piece
// cost more than the window's own work. During the start an idle thread
// ends at once.
TEST(Beside, ThePoolKeepsItsThreadsOnceTheStartIsOver)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    const int expiry = pool->expiryTimeout();
    const auto threadsOfPieces = [pool] {
        // Bursts of as many pieces as the pool has threads, each burst
        // waited for, as a picture's drawing splits itself.
        std::set<pid_t> threads;
        for (int burst = 0; burst < 20; ++burst) {
            std::vector<std::future<pid_t>> pieces;
            for (int i = 0; i < pool->maxThreadCount(); ++i) {
                auto ran = std::make_shared<std::promise<pid_t>>();
                pieces.push_back(ran->get_future());
                StartOnPool([ran] { ran->set_value(gettid()); }, pool);
            }
            for (std::future<pid_t>& piece : pieces)
                threads.insert(piece.get());
        }
        return threads.size();
    };
    {
        StartPoolThreads start;
        EXPECT_EQ(pool->expiryTimeout(), 0);
        start.End();
        EXPECT_EQ(pool->expiryTimeout(), expiry);
        EXPECT_LE(threadsOfPieces(), std::size_t(pool->maxThreadCount()));
        start.End();
        EXPECT_EQ(pool->expiryTimeout(), expiry);
    }
    // The scope's end gives it back when End was not called.
    {
        StartPoolThreads start;
        EXPECT_EQ(pool->expiryTimeout(), 0);
    }
    EXPECT_EQ(pool->expiryTimeout(), expiry);
}
