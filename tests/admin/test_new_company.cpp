// New company: the free code, the registry entry, the refusals, the window,
// and two processes creating companies at once.
#include "setup_fixture.h"

#include "admin/NewCompanyWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace setup;

namespace {

// Runs against the registry of the setup fixture, where two companies are already in use, so the
// first free code is AD.
class NewCompanyTest : public SetupTest {
protected:
    std::string FolderName() const override { return "admin-new-company"; }

    // Marks the first `n` codes of the registry (in code order) as given out
    // once and freed again.
    void FreeFirstCodes(int n)
    {
        // The entries are written in one group through HandleDataz, which must be open. Counting
        // starts at index 0, so for n of 2 or more the entries of the existing companies are
        // overwritten too.
        VmxGroup group({HandleDataz});
        ASSERT_EQ(group.Status(), 0);
        for (int i = 0; i < n; ++i) {
            CompanyRecord entry;
            // EverUsed without InUse describes a deleted company: the code is free of a company
            // but has been given out before.
            entry.EverUsed = 1;
            PutRegistryEntry(CompanyCodes().at(i).toStdString(), entry);
        }
        ASSERT_EQ(group.Commit(), 0);
    }

    // Counts by InUse, so codes that were given out and freed again are left out.
    int CompaniesInUse()
    {
        int n = 0;
        for (const auto& [code, entry] : ReadAll<CompanyRecord>(DataFolder + "dataz"))
            if (entry.InUse == 1) ++n;
        return n;
    }
};

}  // namespace

TEST_F(NewCompanyTest, TheFirstNewCompanyTakesTheThirdCodeWithTheTypedData)
{
    QString code;
    ASSERT_EQ(RegisterNewCompany("Rossi Srl", "Via Roma 1", "Torino", "01234567890", code),
              CompanyRegistration::Registered);
    EXPECT_EQ(code, "AD");
    const CompanyRecord entry = RegistryEntry("AD");
    EXPECT_EQ(entry.Name, "Rossi Srl");
    EXPECT_EQ(entry.Address, "Via Roma 1");
    EXPECT_EQ(entry.City, "Torino");
    EXPECT_EQ(entry.VatNumber, "01234567890");
    EXPECT_EQ(entry.EverUsed, 1);
    EXPECT_EQ(entry.InUse, 1);
    EXPECT_TRUE(entry.Password.empty());
}

// A code that was ever given out is not given again, and the search stops after the 99th. With
// three codes freed the new company gets index 3, the fourth code; with 99 freed the next one
// would be index 99, and the registration is refused.
TEST_F(NewCompanyTest, FreeCodeRules)
{
    struct Case {
        const char* what;
        int freedCodes;  // the first n codes in code order given out once and freed
        int expected;    // index of the code given, -1 refused
    };
    const Case cases[] = {
        {"a deleted company's code is passed over", 3, 3},
        {"the 99th code is the last one given", 98, 98},
        {"a code found as the 100th entry is refused", 99, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rebuilds the fixture for each case, so codes freed by one case do not count in the next.
        // The calls stay paired: the last SetUp is matched by the TearDown that gtest runs itself.
        TearDown();
        SetUp();
        FreeFirstCodes(c.freedCodes);
        // Taken after the codes are freed, so the comparison in the refused case shows what the
        // registration alone changed.
        const auto before = ReadAll<CompanyRecord>(DataFolder + "dataz");
        QString code;
        const CompanyRegistration result = RegisterNewCompany("Nuova", "", "", "", code);
        if (c.expected >= 0) {
            EXPECT_EQ(result, CompanyRegistration::Registered);
            EXPECT_EQ(code, CompanyCodes().at(c.expected));
            EXPECT_EQ(RegistryEntry(code.toStdString()).Name, "Nuova");
        } else {
            EXPECT_EQ(result, CompanyRegistration::RegistryFull);
            EXPECT_TRUE(code.isEmpty());
            EXPECT_TRUE(before == ReadAll<CompanyRecord>(DataFolder + "dataz"));
        }
    }
}

// The name check works on what the registry holds: three blanks pass the first time, and the
// second time they are a name already taken. A refusal leaves the code empty.
TEST_F(NewCompanyTest, AnExistingNameIsRefusedABlankNameIsAccepted)
{
    QString code;
    EXPECT_EQ(RegisterNewCompany("Azienda di prova", "", "", "", code), CompanyRegistration::NameTaken);
    EXPECT_TRUE(code.isEmpty());
    EXPECT_EQ(RegisterNewCompany("   ", "", "", "", code), CompanyRegistration::Registered);
    EXPECT_EQ(code, "AD");
    EXPECT_EQ(RegisterNewCompany("   ", "", "", "", code), CompanyRegistration::NameTaken);
}

// ---------------------------------------------------------------- the window

namespace {

// Adds the window to the registry fixture. The window deletes itself when closed, and the QPointer
// then turns null, which is how the tests tell a closed window from one that stayed.
class APRIAZTest : public NewCompanyTest {
protected:
    void SetUp() override
    {
        NewCompanyTest::SetUp();
        window = new APRIAZ;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        window->activateWindow();
        // The focus checks need an active window, since a widget in an inactive one does not
        // report hasFocus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    void TearDown() override
    {
        // After a successful creation the pointer is already null and the delete does nothing;
        // otherwise the window goes before the base fixture is taken down.
        delete window.data();
        NewCompanyTest::TearDown();
    }
    // Looks up by exact object name, in which case counts: Text1 but text2 to text5. An unknown
    // name gives null.
    QLineEdit* field(const char* name) { return window->findChild<QLineEdit*>(name); }
    void clickOk() { QTest::mouseClick(window->findChild<QPushButton*>("command1"), Qt::LeftButton); }

    QPointer<APRIAZ> window;
};

}  // namespace

TEST_F(APRIAZTest, OpensWithTheCurrentYearAndTakesDigitsOnly)
{
    EXPECT_EQ(window->windowTitle(), "Apertura archivi nuova azienda");
    QLineEdit* year = field("text5");
    EXPECT_EQ(year->text(), QString::number(QDate::currentDate().year()));
    year->clear();
    year->setFocus();
    // Sent as key presses, because setText would bypass a filter on typed keys. The letter, the
    // dash and the dot are dropped and 2019 remains.
    QTest::keyClicks(year, "2a0-1.9");
    EXPECT_EQ(year->text(), "2019");
    EXPECT_EQ(field("Text1")->maxLength(), 40);
    EXPECT_EQ(field("text4")->maxLength(), 16);
    EXPECT_EQ(year->maxLength(), 4);
}

// 1989 and 2031 lie just outside the checks' range and 1990 is accepted. The focus may come back
// only after events are processed, hence the wait in the refused cases.
TEST_F(APRIAZTest, AYearOutsideTheRangeKeepsTheFocus)
{
    QLineEdit* year = field("text5");
    for (const char* typed : {"1989", "2031"}) {
        year->setText(typed);
        year->setFocus();
        field("Text1")->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([year] { return year->hasFocus(); }, 10000)) << typed;
    }
    year->setText("1990");
    year->setFocus();
    field("Text1")->setFocus();
    QCoreApplication::processEvents();  // a focus sent back would be on its way
    EXPECT_TRUE(field("Text1")->hasFocus());
}

TEST_F(APRIAZTest, RefusalsWriteNothing)
{
    const auto before = ReadAll<CompanyRecord>(DataFolder + "dataz");
    struct Case {
        const char* name;
        const char* year;
        const char* message;  // "" = a beep only
        // Null where the focus is not checked.
        const char* focus;
    };
    const Case cases[] = {
        {"Rossi", "", "", "text5"},
        {"Rossi", "1989", "", "text5"},
        {"Rossi", "2031", "", "text5"},
        {"", "2017", "La ragione sociale non è stata inserita", "Text1"},
        {"Azienda di prova", "2017", "Archivi già creati", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.year);
        messages.Clear();
        field("Text1")->setText(QString::fromUtf8(c.name));
        field("text5")->setText(c.year);
        clickOk();
        // The refusal is shown on the click; a window closed would go on its posted deletion.
        QCoreApplication::processEvents();
        // Outside a running event loop processEvents leaves deferred deletions pending, so they
        // are sent explicitly; otherwise a window that had closed would still look alive below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (*c.message) {
            ASSERT_EQ(messages.Count(), 1);
            EXPECT_EQ(messages.Last().text, QString::fromUtf8(c.message));
            EXPECT_EQ(messages.Last().style, 48);
            EXPECT_EQ(messages.Last().title, "Errore");
        } else {
            EXPECT_EQ(messages.Count(), 0);
        }
        if (c.focus) EXPECT_TRUE(field(c.focus)->hasFocus());
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->isVisible());
    }
    EXPECT_TRUE(before == ReadAll<CompanyRecord>(DataFolder + "dataz"));
    // AD is the code a creation would have taken, so its files would show one that got past the
    // refusal.
    EXPECT_FALSE(ArchiveFilesExist(DataFolder + "2017ADct"));
}

TEST_F(APRIAZTest, AFullRegistryIsRefused)
{
    // Uses up the 99 codes that can be given, so a valid name and year still meet the full
    // registry.
    FreeFirstCodes(99);
    field("Text1")->setText("Rossi");
    field("text5")->setText("2017");
    clickOk();
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().text, "Non si possono aprire più aziende");
    EXPECT_EQ(messages.Last().title, "Zundo");
    EXPECT_TRUE(window);
}

TEST_F(APRIAZTest, CreatesTheCompanyForTheTypedYearAndStaysOnTheCurrentOne)
{
    field("Text1")->setText("Rossi Srl");
    field("text2")->setText("Via Roma 1");
    field("text3")->setText("Torino");
    field("text4")->setText("IT01234567890");
    field("text5")->setText("2016");
    clickOk();
    // The window closes itself on success, and its deletion turns the pointer null.
    EXPECT_TRUE(QTest::qWaitFor([this] { return window.isNull(); }, 10000)) << "the window stayed";
    EXPECT_TRUE(messages.All().empty()) << messages.Texts().join(" | ").toStdString();
    EXPECT_EQ(RegistryEntry("AD").Name, "Rossi Srl");
    EXPECT_EQ(RegistryEntry("AD").VatNumber, "IT01234567890");
    EXPECT_TRUE(ArchiveFilesExist(DataFolder + "2016ADct"));
    EXPECT_TRUE(ArchiveFilesExist(DataFolder + "2016ADpr"));
    // This archive has no year in its name, unlike the two above, which carry the typed 2016.
    EXPECT_TRUE(ArchiveFilesExist(DataFolder + "ADfx"));
    EXPECT_FALSE(ArchiveFilesExist(DataFolder + "2017ADct"));

    // Still on AB 2017, its archives open again, the registry buffer on AB.
    EXPECT_EQ(CompanyCode, "AB");
    EXPECT_EQ(WorkingYear, "2017");
    EXPECT_TRUE(IsOpen(HandlePc));
    EXPECT_TRUE(IsOpen(HandlePr));
    EXPECT_TRUE(IsOpen(HandleCt));
    std::string key = "conto", key2, primary;
    CounterRecord conto;
    // Reads a record through the handle, which shows that the archive can be used and is not
    // merely marked open.
    EXPECT_EQ(VmxGet(HandlePr, 0, VmxOp::Find, key, key2, primary, conto), 0);
    EXPECT_EQ(ReadBufferDataz.Name, "Azienda di prova");
}

// ---------------------------------------------------------------- two processes

TEST_F(NewCompanyTest, TwoProcessesCreatingCompaniesNeverTakeTheSameCode)
{
    // Nothing may be open across the fork: each process opens its own.
    for (VmxHandle* h : {&HandlePc, &HandlePr, &HandleCt, &HandleDataz})
        if (IsOpen(*h)) VmxClose(*h);

    constexpr int kPerProcess = 15;
    // One pipe releases both children at once; each child has another for sending its codes back.
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    int results[2][2];
    pid_t children[2];
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(pipe(results[k]), 0);
        children[k] = fork();
        ASSERT_GE(children[k], 0);
        if (children[k] == 0) {
            // With its own copy of the write end closed, the child sees the end of the pipe
            // instead of waiting forever if the parent goes away.
            close(start[1]);
            close(results[k][0]);
            char go;
            // Blocks until the parent writes. Each child takes one of the two bytes, so neither
            // starts before both are forked. The exit codes 2 to 6 tell which step failed.
            if (read(start[0], &go, 1) != 1) _exit(2);
            OpenArchive(HandleDataz, "dataz", 1);
            if (ArchiveStatus != 0) _exit(3);
            // The registrations back to back, where a race would show...
            QStringList taken;
            for (int i = 0; i < kPerProcess; ++i) {
                QString code;
                // The names differ between children and rounds, such as Ditta 0-3 and Ditta 1-3,
                // so no registration is refused for a taken name.
                const QString name = QStringLiteral("Ditta %1-%2").arg(k).arg(i);
                if (RegisterNewCompany(name, "", "", "", code) != CompanyRegistration::Registered) _exit(4);
                taken << code;
            }
            // ...then the archives of a few of them.
            for (int i = 0; i < taken.size(); ++i) {
                // Archives for the first two codes of each child, which makes the four counted at
                // the end.
                if (i < 2 && !CreateArchiveSet(QStringLiteral("2018"), taken[i])) _exit(5);
                // Three bytes per code, two letters and a line end. A child sends 45 bytes, which
                // fit in the pipe, so it does not block while the parent reads the other one.
                const std::string line = taken[i].toStdString() + "\n";
                if (write(results[k][1], line.data(), line.size()) != ssize_t(line.size())) _exit(6);
            }
            VmxClose(HandleDataz);
            // Leaves with _exit so the child does not go on into the parent's remaining test code
            // or run its exit handlers.
            _exit(0);
        }
        // The parent must drop its write end, or reading until the pipe closes would never finish.
        close(results[k][1]);
    }
    close(start[0]);
    ASSERT_EQ(write(start[1], "gg", 2), 2);  // both at once
    close(start[1]);

    // A multiset keeps a code that came twice; comparing its size with that of a plain set shows
    // the duplicate.
    std::multiset<std::string> codes;
    for (int k = 0; k < 2; ++k) {
        const std::string text = testsupport::ReadUntilClosed(results[k][0]);
        close(results[k][0]);
        const int status = testsupport::WaitForChild(children[k]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << k << " status " << status;
        // Steps over the line ends: in 45 bytes pos runs from 0 to 42, which gives 15 codes.
        for (size_t pos = 0; pos + 2 < text.size() + 1; pos += 3) codes.insert(text.substr(pos, 2));
    }

    ASSERT_EQ(codes.size(), 2u * kPerProcess);
    EXPECT_EQ(std::set<std::string>(codes.begin(), codes.end()).size(), codes.size()) << "a code was taken twice";
    OpenArchive(HandleDataz, "dataz", 1);
    // The two companies of the fixture and the 30 new ones, so no registration overwrote another.
    EXPECT_EQ(CompaniesInUse(), 2 + 2 * kPerProcess);
    int withArchives = 0;
    for (const std::string& code : codes) {
        EXPECT_TRUE(RegistryEntry(code).Name.rfind("Ditta ", 0) == 0) << code;
        if (ArchiveFilesExist(DataFolder + "2018" + QString::fromStdString(code) + "ct")) ++withArchives;
    }
    EXPECT_EQ(withArchives, 4);
}

TEST_F(NewCompanyTest, ARegistrationWaitsWhileAnotherWorkstationHoldsTheRegistry)
{
    for (VmxHandle* h : {&HandlePc, &HandlePr, &HandleCt, &HandleDataz})
        if (IsOpen(*h)) VmxClose(*h);

    // The other workstation keeps the registry until this one waits for it.
    const std::string waitingFile = (DataFolder + "waiting").toStdString();
    // The child takes the lock, reports it with L, and registers its company while still holding
    // it, once the waiting file shows that the parent is blocked. Its return value tells which
    // step failed.
    auto child = testsupport::Workstation::Fork([waitingFile] {
        OpenArchive(HandleDataz, "dataz", 1);
        if (ArchiveStatus != 0) return 2;
        if (VmxLock(HandleDataz, CompanyRegistryLockKey) != 0) return 3;
        testsupport::TellParent('L');
        if (!testsupport::WaitForFile(waitingFile)) return 4;
        QString code;
        if (RegisterNewCompany("Prima", "", "", "", code) != CompanyRegistration::Registered) return 5;
        return code == "AD" ? 0 : 6;
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.WaitForMark('L'));

    // Must exist before the registration below, because the child holds on until this file tells
    // it that the wait has begun.
    testsupport::LockWaitMark waiting(waitingFile);
    OpenArchive(HandleDataz, "dataz", 1);
    QString code;
    EXPECT_EQ(RegisterNewCompany("Seconda", "", "", "", code), CompanyRegistration::Registered);
    EXPECT_TRUE(waiting.waited()) << "the registration did not wait for the other workstation";
    const int status = child.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The holder registered first; this registration took the next code.
    EXPECT_EQ(code, "AE");
    EXPECT_EQ(RegistryEntry("AD").Name, "Prima");
    EXPECT_EQ(RegistryEntry("AE").Name, "Seconda");
}
