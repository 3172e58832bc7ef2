// The accounting counters window: shows the counters, writes only those the
// operator changed, under their lock, keeping each counter's text.
#include "setup_fixture.h"

#include "admin/CountersWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sys/wait.h>
#include <time.h>
#include <fstream>
#include <unistd.h>

using namespace setup;

namespace {

class CountersTest : public SetupTest {
protected:
    std::string FolderName() const override { return "admin-counters"; }

    void SetUp() override
    {
        SetupTest::SetUp();
        SetCounter("prot1", 30);
        SetCounter("fv1", 120, "20170310");
        SetCounter("bv", 7, "20170305");
        SetCounter("co", 3);
        SetCounter("co1", 11);
        SetCounter("or", 2);
        SetCounter("bc", 4);
        SetCounter("of", 1);
        SetCounter("regia1", 40, "03");
    }

    void TearDown() override
    {
        delete window.data();
        SetupTest::TearDown();
    }

    void SetCounter(const char* name, int value, const char* text = "")
    {
        CounterRecord c;
        c.Value = value;
        c.Text = text;
        ASSERT_EQ(VmxPut(HandlePr, name, c, VmxMode::Store), 0);
    }

    static CounterRecord Counter(const char* name)
    {
        return ReadAll<CounterRecord>(DataFolder + "2017ABpr").at(name);
    }

    void Open()
    {
        window = new PROGRES;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
    }
    QLineEdit* field(const char* name) { return window->findChild<QLineEdit*>(name); }
    void click(const char* name) { QTest::mouseClick(window->findChild<QPushButton*>(name), Qt::LeftButton); }

    QPointer<PROGRES> window;
};

}  // namespace

TEST_F(CountersTest, ShowsTheCountersLockedAndTheRegisterMonths)
{
    Open();
    EXPECT_EQ(window->windowTitle(), "Progressivi contabili");
    const std::pair<const char*, const char*> shown[] = {{"prot", "30"}, {"fv", "120"}, {"bv", "7"}, {"co", "3"},
                                                         {"rr", "11"},   {"ord", "2"},   {"bc", "4"}, {"of", "1"}};
    for (const auto& [control, value] : shown) {
        ASSERT_TRUE(field(control)) << control;
        EXPECT_EQ(field(control)->text(), value) << control;
        EXPECT_TRUE(field(control)->isReadOnly()) << control;
    }
    EXPECT_EQ(window->findChild<QLabel*>("ria")->text(), "Marzo");
    EXPECT_EQ(window->findChild<QLabel*>("riv")->text(), "");  // never printed
    EXPECT_TRUE(messages.All().empty());

    click("Command1");  // "&Variazione"
    EXPECT_FALSE(field("fv")->isReadOnly());
    EXPECT_FALSE(window->findChild<QPushButton*>("Command1")->isEnabled());
}

TEST_F(CountersTest, OkWithoutVariazioneAndAnnullaWriteNothing)
{
    const auto before = ReadAll<CounterRecord>(DataFolder + "2017ABpr");
    Open();
    click("command2");
    EXPECT_TRUE(QTest::qWaitFor([this] { return window.isNull(); }, 10000)) << "the window stayed";
    EXPECT_EQ(ReadAll<CounterRecord>(DataFolder + "2017ABpr"), before);

    Open();
    click("Command1");
    field("fv")->setText("100");
    click("Command3");
    EXPECT_TRUE(QTest::qWaitFor([this] { return window.isNull(); }, 10000)) << "the window stayed";
    EXPECT_EQ(ReadAll<CounterRecord>(DataFolder + "2017ABpr"), before);
}

TEST_F(CountersTest, WritesOnlyTheChangedCountersKeepingTheirTexts)
{
    Open();
    click("Command1");
    field("fv")->setText("100");
    field("prot")->setText("31,5");  // rounded to the even whole number: 32

    // Meanwhile another window numbers a delivery note and an invoice text changes.
    SetCounter("bv", 8, "20170320");
    SetCounter("fv1", 120, "20170321");

    click("command2");
    EXPECT_TRUE(QTest::qWaitFor([this] { return window.isNull(); }, 10000)) << "the window stayed";
    EXPECT_TRUE(messages.All().empty()) << messages.Texts().join(" | ").toStdString();
    EXPECT_EQ(Counter("fv1").Value, 100);
    EXPECT_EQ(Counter("fv1").Text, "20170321");  // the text as it stood at the write
    EXPECT_EQ(Counter("prot1").Value, 32);
    // Unchanged fields do not overwrite what the other window wrote.
    EXPECT_EQ(Counter("bv").Value, 8);
    EXPECT_EQ(Counter("bv").Text, "20170320");
    EXPECT_EQ(Counter("of").Value, 1);
}

TEST(CounterFields, FieldValues)
{
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    const Case cases[] = {{"", true, 0}, {"120", true, 120}, {"2,5", true, 2}, {"3,5", true, 4},
                          {"-1", true, -1}, {"-", false, 0}, {"abc", false, 0}};
    for (const Case& c : cases) {
        std::int32_t value = 0;
        EXPECT_EQ(CounterFieldValue(c.text, value), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(value, c.value) << c.text;
    }
}

namespace counters_window_test {
long long MonotonicMicroseconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}
}  // namespace counters_window_test
using counters_window_test::MonotonicMicroseconds;

TEST_F(CountersTest, WaitsForTheLockOfAnotherWorkstation)
{
    // Nothing may be open across the fork.
    for (VmxHandle* h : {&HandlePc, &HandlePr, &HandleCt, &HandleDataz})
        if (IsOpen(*h)) VmxClose(*h);

    const std::string unlockedAt = (DataFolder + "unlocked-at").toStdString();
    const std::string waitingFile = (DataFolder + "waiting").toStdString();
    // The other workstation keeps the lock until this one waits for it.
    auto child = testsupport::Workstation::Fork([unlockedAt, waitingFile] {
        VmxHandle pr = 0;
        if (VmxOpen(EngineName(DataFolder + "2017ABpr"), 0, 3, pr, ArchivePassword) != 0) return 2;
        if (VmxLock(pr, "fv1") != 0) return 3;
        testsupport::TellParent('L');
        if (!testsupport::WaitForFile(waitingFile)) return 4;
        CounterRecord c;
        c.Value = 120;
        c.Text = "20170420";
        if (VmxPut(pr, "fv1", c, VmxMode::Store) != 0) return 5;
        // The moment the lock goes, on the clock both processes share.
        const long long released = MonotonicMicroseconds();
        VmxUnlock(pr, "fv1");
        std::ofstream(unlockedAt) << released;
        VmxClose(pr);
        return 0;
    });
    ASSERT_TRUE(child.started());
    testsupport::LockWaitMark waiting(waitingFile);
    OpenCurrentYear();
    OpenArchive(HandleDataz, "dataz", 1);

    Open();
    click("Command1");
    field("fv")->setText("100");
    ASSERT_TRUE(child.WaitForMark('L'));

    click("command2");
    const long long finished = MonotonicMicroseconds();
    const int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(waiting.waited());

    // The registration ended only after the other workstation let the lock
    // go (a busy machine may delay either process, never this order).
    long long released = 0;
    ASSERT_TRUE(static_cast<bool>(std::ifstream(unlockedAt) >> released));
    EXPECT_GE(finished, released);
    EXPECT_TRUE(messages.All().empty()) << messages.Texts().join(" | ").toStdString();
    // Written after the other workstation's write, with its text.
    EXPECT_EQ(Counter("fv1").Value, 100);
    EXPECT_EQ(Counter("fv1").Text, "20170420");
}

// Another workstation (a process of its own) changes a counter after this
// window showed it: a registration numbers invoice 121 while the operator
// here types 100 over the 120 shown. The save asks, naming the other's
// value, before writing anything; "NO" writes nothing and shows the stored
// value, "SI" writes the typed one. A counter the other changed that was
// not typed here, or changed there to the value typed here, asks nothing.
TEST_F(CountersTest, ACounterChangedOnAnotherWorkstationIsAskedAbout)
{
    struct Case {
        const char* what;
        const char* counter;  // changed there
        int theirs;
        int answer;  // MsgYes, MsgNo; 0: no question
        int stored;  // fv1 afterwards
    } cases[] = {
        {"invoice numbered there, kept", "fv1", 121, MsgNo, 121},
        {"invoice numbered there, overwritten", "fv1", 122, MsgYes, 100},
        {"delivery note numbered there", "bv", 9, 0, 100},
        {"the same value typed there", "fv1", 100, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.Clear();
        SetCounter("fv1", 120, "20170310");
        Open();
        click("Command1");
        field("fv")->setText("100");

        for (VmxHandle* h : {&HandlePc, &HandlePr, &HandleCt, &HandleDataz})
            if (IsOpen(*h)) VmxClose(*h);
        const std::string counter = c.counter;
        const int theirs = c.theirs;
        auto other = testsupport::Workstation::Fork([counter, theirs] {
            VmxHandle pr = 0;
            if (VmxOpen(EngineName(DataFolder + "2017ABpr"), 0, 3, pr, ArchivePassword) != 0) return 2;
            CounterRecord r;
            r.Value = theirs;
            r.Text = "20170330";
            const int put = VmxPut(pr, counter, r, VmxMode::Store);
            VmxClose(pr);
            return put == 0 ? 0 : 3;
        });
        ASSERT_EQ(testsupport::ExitCode(other.Wait(std::chrono::seconds(30))), 0);
        OpenCurrentYear();
        OpenArchive(HandleDataz, "dataz", 1);

        if (c.answer) messages.Answer(c.answer);
        click("command2");
        // The write runs on the click; a window closed goes on its posted deletion.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Counter("fv1").Value, c.stored);
        if (!c.answer) {
            EXPECT_TRUE(messages.All().empty()) << messages.Texts().join(" | ").toStdString();
            EXPECT_FALSE(window);
            continue;
        }
        ASSERT_EQ(messages.Count(), 1);
        EXPECT_EQ(messages.Last().style, MsgWarningDefaultNo);
        EXPECT_TRUE(messages.Last().text.contains(QStringLiteral("Fattura: %1").arg(c.theirs)))
            << messages.Last().text.toStdString();
        EXPECT_EQ(Counter("prot1").Value, 30);
        if (c.answer == MsgYes) {
            EXPECT_FALSE(window);
        } else {
            ASSERT_TRUE(window);
            EXPECT_EQ(field("fv")->text(), QString::number(c.theirs));  // the stored value shown
            delete window.data();
        }
    }
}
