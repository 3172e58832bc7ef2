// The company access password: its stored form, the password windows PASS
// and PASS2 (wrong entries, the end of the program), the change window PASSW
// and a failed rewrite of the company record.
#include "shell_data_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "shell/PasswordWindows.h"

namespace {

// Drives the password windows as an operator would, finding their fields and buttons by object
// name, and judges them by the dialog result, the program-end counter, the messages shown and the
// company record read back. The set-up stores a scrambled "Segreto9" for company AB twice over, in
// the archive record and in ReadBufferDataz. A change of password must keep those two copies in
// step, so the change tests check both. The change tests build on the same set-up and add an open
// PASSW window.
class PasswordTest : public ShellDataTest {
protected:
    void SetUp() override
    {
        ShellDataTest::SetUp();
        SetCompany(ScramblePassword(QStringLiteral("Segreto9")));
    }

    // Company "AB" in the registry and in ReadBufferDataz, as after the
    // company choice.
    void SetCompany(const QString& storedPassword)
    {
        // Some tests call this a second time for the same code to swap or remove the password
        // midway.
        AddCompany("AB", "Azienda di prova", storedPassword);
        // Read back after the write, so the buffer holds the record as the archive returns it and
        // not merely the text passed in.
        ReadBufferDataz = StoredCompany("AB");
    }

    // findChild searches all descendants and gives null when no line edit has that name, so the
    // object names are part of what these tests rely on. The default, text1, is the entry field of
    // the lock windows and the current password in PASSW.
    static QLineEdit* Entry(QWidget* window, const char* name = "text1")
    {
        return window->findChild<QLineEdit*>(QLatin1String(name));
    }

    // click() runs the button's handler before it returns, so callers can check the window on the
    // next line without processing events.
    static void Enter(PasswordPrompt& window, const QString& text)
    {
        Entry(&window)->setText(text);
        window.findChild<QPushButton*>("command1")->click();
    }
};

TEST(PasswordForm, ScrambleReadsBackAndIsFifteenCharacters)
{
    // The samples run from 3 characters to exactly 15, with outer and inner blanks, accented
    // letters up to the end of Latin-1, and the euro sign, which lies outside Latin-1.
    const QString texts[] = {
        QStringLiteral("abc"), QStringLiteral("Segreto9"), QStringLiteral("  con spazi "),
        QStringLiteral("123456789012345"), QStringLiteral("àèìòùÿ~ {}"), QStringLiteral("€uro"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QString stored = ScramblePassword(text);
        EXPECT_EQ(stored.size(), kPasswordLength);
        // Compares just the part the text occupies, since the rest of the fifteen characters is
        // padding.
        EXPECT_NE(stored.left(text.size()), text);
        // Unscrambling keeps the padding: "abc" comes back followed by twelve blanks. Callers that
        // want the bare text must trim it.
        EXPECT_EQ(UnscramblePassword(stored), text.leftJustified(kPasswordLength, QLatin1Char(' ')));
        EXPECT_TRUE(PasswordMatches(text, stored));
    }
    // Characters after the fifteenth are dropped.
    EXPECT_EQ(ScramblePassword(QStringLiteral("123456789012345XYZ")), ScramblePassword("123456789012345"));
}

TEST(PasswordForm, ComparisonIgnoresSurroundingBlanksButNotCase)
{
    const QString stored = ScramblePassword(QStringLiteral("Segreto9"));
    // Blanks on both sides are dropped before comparing, which also makes the padding of the
    // stored form harmless.
    EXPECT_TRUE(PasswordMatches(QStringLiteral("  Segreto9   "), stored));
    EXPECT_FALSE(PasswordMatches(QStringLiteral("segreto9"), stored));
    // A correct beginning is not enough: the "9" is missing.
    EXPECT_FALSE(PasswordMatches(QStringLiteral("Segreto"), stored));
    EXPECT_FALSE(PasswordMatches(QStringLiteral("Segre to9"), stored));
    // A blank entry gives an empty stored form, not fifteen scrambled blanks. That is how "no
    // password" is told apart from a password.
    EXPECT_EQ(StoredFormOf(QStringLiteral("   ")), QString());
    EXPECT_EQ(StoredFormOf(QString()), QString());
}

// Each window lives in its own block, so it is destroyed before the next one is built and its
// destructor runs before the last check of the counter.
TEST_F(PasswordTest, FiveWrongEntriesAreToleratedTheSixthEndsTheProgram)
{
    {
        PASS window;
        window.show();
        for (int i = 0; i < 5; ++i)
            Enter(window, QStringLiteral("sbagliata"));
        EXPECT_EQ(window.WrongEntries(), 5);
        // A wrong entry empties the field, ready for the next attempt.
        EXPECT_TRUE(Entry(&window)->text().isEmpty());
        Enter(window, QStringLiteral(" Segreto9 "));
        EXPECT_EQ(window.result(), QDialog::Accepted);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(programEndsAtOnce, 0);
    }
    {
        PASS2 window;
        window.show();
        // The lower-case "s" makes each entry wrong. Passes 0 to 4 are tolerated, and pass 5, the
        // sixth entry, ends the program.
        for (int i = 0; i < 6; ++i)
            Enter(window, QStringLiteral("segreto9"));
        EXPECT_EQ(programEndsAtOnce, 1);
        EXPECT_EQ(window.result(), QDialog::Rejected);
        EXPECT_FALSE(window.isVisible());
    }
    // Checked again once the window is gone: destroying a window that has already ended the
    // program must not count a second end.
    EXPECT_EQ(programEndsAtOnce, 1);
}

// The counter is not reset between the blocks, so the expected values accumulate: 1 after the
// first window, 2 after the second, still 2 after the third.
TEST_F(PasswordTest, ClosingThePasswordWindowEndsTheProgram)
{
    {
        PASS window;
        window.show();
        window.close();
        EXPECT_EQ(programEndsAtOnce, 1);
    }
    {
        PASS2 window;
        window.show();
        Entry(&window)->setFocus();
        // Escape is the dialog's own way to reject, a different route from close(), and it has to
        // end the program as well.
        QTest::keyClick(&window, Qt::Key_Escape);
        EXPECT_EQ(programEndsAtOnce, 2);
    }
    {
        // Closing after the right password is an ordinary close.
        PASS2 window;
        window.show();
        Enter(window, QStringLiteral("Segreto9"));
        window.close();
        EXPECT_EQ(programEndsAtOnce, 2);
    }
}

TEST_F(PasswordTest, WithoutAPasswordTheLockIsReleasedOnlyByAnEmptyEntry)
{
    SetCompany(QString());
    PASS2 window;
    window.show();
    // With no password stored, a non-empty entry is refused differently from a wrong one: it is
    // not counted, and the text stays in the field.
    Enter(window, QStringLiteral("qualcosa"));
    EXPECT_EQ(window.WrongEntries(), 0);
    EXPECT_EQ(Entry(&window)->text(), "qualcosa");
    EXPECT_TRUE(window.isVisible());
    Enter(window, QString());
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(programEndsAtOnce, 0);
}

TEST_F(PasswordTest, EntryTakesFifteenCharactersShownAsStars)
{
    PASS window;
    window.show();
    QLineEdit* entry = Entry(&window);
    entry->setFocus();
    // Sixteen letters are typed, and the last one, "p", does not fit.
    QTest::keyClicks(entry, "abcdefghijklmnop");
    EXPECT_EQ(entry->text(), "abcdefghijklmno");
    EXPECT_EQ(entry->displayText(), QString(15, QLatin1Char('*')));
    window.findChild<QPushButton*>("command1")->click();  // wrong: counted, window stays
    EXPECT_EQ(window.WrongEntries(), 1);

    // The password changes while the window is open. The next click accepts the new one, so the
    // check must read the stored password at each attempt and not keep the one found at opening.
    SetCompany(ScramblePassword(QStringLiteral("abcdefghijklmno")));
    QTest::keyClicks(entry, "abcdefghijklmno");
    window.findChild<QPushButton*>("command1")->click();
    EXPECT_EQ(window.result(), QDialog::Accepted);
}

TEST_F(PasswordTest, CompanyChoiceAsksOnlyWhenThereIsAPassword)
{
    int shown = 0;
    // RequestCompanyPassword blocks in the modal window, so the answer is queued beforehand and
    // runs inside that window's event loop.
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<PASS*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        ++shown;
        Enter(*window, QStringLiteral("Segreto9"));
    });
    EXPECT_TRUE(RequestCompanyPassword());
    EXPECT_EQ(shown, 1);

    // No timer is armed for this second call, so a window opened here would hold the test waiting
    // for an answer.
    SetCompany(QString());
    EXPECT_TRUE(RequestCompanyPassword());  // no window
    EXPECT_EQ(shown, 1);
}

// Holds the PASSW window under test from set-up to tear-down, so each test starts with the current
// password still unchecked.
class PasswordChangeTest : public PasswordTest {
protected:
    void SetUp() override
    {
        PasswordTest::SetUp();
        window = new PASSW;
        window->show();
        window->activateWindow();
        // The focus and Tab checks need an active window. A failed assertion here skips the test
        // body, while TearDown still runs.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    void TearDown() override
    {
        // The window goes before the base fixture takes down what it works on. Deleting is
        // harmless if set-up stopped before creating it, as the pointer starts null.
        delete window;
        PasswordTest::TearDown();
    }
    QLineEdit* Text(const char* name) { return Entry(window, name); }
    // The five widgets must switch together. If just text2 were enabled, all would be false and
    // any true, and the comparison reports the mixed state as a failure.
    bool NewFieldsEnabled()
    {
        bool all = true, any = false;
        // The casts give the list one element type, which the braces need to be deduced.
        for (QWidget* w : {static_cast<QWidget*>(Text("text2")), static_cast<QWidget*>(Text("text3")),
                           static_cast<QWidget*>(window->findChild<QLabel*>("Label2")),
                           static_cast<QWidget*>(window->findChild<QLabel*>("Label3")),
                           static_cast<QWidget*>(window->findChild<QPushButton*>("command1"))}) {
            all = all && w->isEnabled();
            any = any || w->isEnabled();
        }
        EXPECT_EQ(all, any);
        return all;
    }
    // The order matters: command1 stays disabled until the current password is accepted, and
    // click() on a disabled button does nothing.
    void Change(const QString& current, const QString& next, const QString& confirm)
    {
        Text("text1")->setText(current);
        window->CheckCurrentPassword();
        Text("text2")->setText(next);
        Text("text3")->setText(confirm);
        window->findChild<QPushButton*>("command1")->click();
    }
    PASSW* window = nullptr;
};

TEST_F(PasswordChangeTest, WrongCurrentPasswordIsRetriedWithoutLimit)
{
    EXPECT_FALSE(NewFieldsEnabled());
    // Eight attempts go past the six that end the program in the lock windows.
    for (int i = 0; i < 8; ++i) {
        Text("text1")->setText(QStringLiteral("sbagliata"));
        window->CheckCurrentPassword();
        EXPECT_TRUE(Text("text1")->text().isEmpty());
        EXPECT_FALSE(NewFieldsEnabled());
    }
    window->CheckCurrentPassword();  // empty field: nothing happens
    EXPECT_FALSE(NewFieldsEnabled());
    EXPECT_EQ(programEndsAtOnce, 0);

    // Leaving the field by the keyboard runs the same check.
    Text("text1")->setFocus();
    QTest::keyClicks(Text("text1"), "Segreto9");
    QTest::keyClick(Text("text1"), Qt::Key_Tab);
    EXPECT_TRUE(NewFieldsEnabled());
}

TEST_F(PasswordChangeTest, DifferentConfirmationStoresNothing)
{
    // The confirmation differs by one trailing blank. The two new entries are compared exactly,
    // although blanks around a password are ignored when it is checked.
    Change(QStringLiteral("Segreto9"), QStringLiteral("Nuova1"), QStringLiteral("Nuova1 "));
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().text, "La nuova password e la conferma password non sono uguali");
    EXPECT_EQ(messages.Last().style, 48);
    EXPECT_EQ(messages.Last().title, "");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(PasswordMatches(QStringLiteral("Segreto9"), QString::fromStdString(StoredCompany("AB").Password)));
}

TEST_F(PasswordChangeTest, NewPasswordIsStoredScrambledAndTakesEffectAtOnce)
{
    Change(QStringLiteral("Segreto9"), QStringLiteral("Nuova1"), QStringLiteral("Nuova1"));
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_FALSE(window->isVisible());
    // Read from the archive here, while StoredCompanyPassword two lines below gives the value in
    // force in this process; the two must agree.
    const QString stored = QString::fromStdString(StoredCompany("AB").Password);
    EXPECT_EQ(stored, ScramblePassword(QStringLiteral("Nuova1")));
    EXPECT_EQ(StoredCompanyPassword(), stored);
    // The whole record is rewritten, so a field unrelated to the password is checked too.
    EXPECT_EQ(StoredCompany("AB").Name, "Azienda di prova");

    PASS2 lock;
    lock.show();
    Enter(lock, QStringLiteral("Segreto9"));
    EXPECT_EQ(lock.WrongEntries(), 1);
    Enter(lock, QStringLiteral("Nuova1"));
    EXPECT_EQ(lock.result(), QDialog::Accepted);
}

TEST_F(PasswordChangeTest, EmptyNewPasswordRemovesIt)
{
    // Two blanks equal two blanks, so the confirmation passes, and the blank password is then
    // stored as empty.
    Change(QStringLiteral("Segreto9"), QStringLiteral("  "), QStringLiteral("  "));
    EXPECT_EQ(StoredCompany("AB").Password, "");
    EXPECT_EQ(StoredCompanyPassword(), "");
    EXPECT_TRUE(RequestCompanyPassword());  // asks nothing

    // With no password the current field must stay empty.
    PASSW again;
    again.show();
    Entry(&again)->setText(QStringLiteral("x"));
    again.CheckCurrentPassword();
    EXPECT_TRUE(Entry(&again)->text().isEmpty());
    // The field was just emptied. With no password stored, an empty field unlocks the new ones,
    // whereas with a password it is ignored.
    again.CheckCurrentPassword();
    EXPECT_TRUE(again.findChild<QLineEdit*>("text2")->isEnabled());
}

// The window's current password checked, then the password changed on
// another workstation (a process of its own): the change typed here is
// refused and told, never offered to overwrite; the other's password is the
// one in force, here too.
TEST_F(PasswordChangeTest, APasswordChangedOnAnotherWorkstationIsNotOverwritten)
{
    Text("text1")->setText(QStringLiteral("Segreto9"));
    window->CheckCurrentPassword();
    ASSERT_TRUE(NewFieldsEnabled());
    // Runs in the other process, and its exit code tells the failing step: 2 when the archive does
    // not open, 3 when the password is not stored, 0 when the change is done.
    auto other = testsupport::Workstation::Fork([this] {
        HandleDataz = 0;
        OpenArchive(HandleDataz, "dataz", 1);
        if (ArchiveStatus != 0) return 2;
        ReadBufferDataz = StoredCompany("AB");
        return StoreCompanyPassword(QStringLiteral("Segreto9"), ScramblePassword(QStringLiteral("Altra2"))) ? 0 : 3;
    });
    // Waiting for the exit fixes the order: the other change is complete before the click below
    // tries its own.
    ASSERT_EQ(testsupport::ExitCode(other.Wait(std::chrono::seconds(30))), 0);
    Text("text2")->setText(QStringLiteral("Nuova1"));
    Text("text3")->setText(QStringLiteral("Nuova1"));
    window->findChild<QPushButton*>("command1")->click();
    EXPECT_EQ(messages.Texts(), QStringList{PasswordChangedElsewhereMessage()});
    EXPECT_EQ(archiveBeeps, 0);
    EXPECT_TRUE(PasswordMatches(QStringLiteral("Altra2"), QString::fromStdString(StoredCompany("AB").Password)));
    // The value in force here moves to the other workstation's password too, although it was not
    // typed in this window.
    EXPECT_TRUE(PasswordMatches(QStringLiteral("Altra2"), StoredCompanyPassword()));
    EXPECT_EQ(StoredCompany("AB").Name, "Azienda di prova");
}

// The company's record gone from under the change (no record under the
// company's code): nothing is written, the operator is told naming the
// company, and the old password stays in force.
TEST_F(PasswordChangeTest, FailedRewriteKeepsTheOldPasswordInForce)
{
    // ReadBufferDataz still holds AB, so the current password is accepted and the failure comes at
    // the rewrite.
    CompanyCode = QStringLiteral("ZZ");  // no such record: the rewrite fails
    Change(QStringLiteral("Segreto9"), QStringLiteral("Nuova1"), QStringLiteral("Nuova1"));
    ASSERT_GE(messages.Count(), 1);
    EXPECT_EQ(messages.Last().text, LoadedRecordGoneMessage(QStringLiteral("l'azienda «Azienda di prova»")));
    EXPECT_EQ(archiveBeeps, 0);
    // A failed rewrite closes the window, unlike a wrong confirmation, which leaves it open for
    // another try.
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(PasswordMatches(QStringLiteral("Segreto9"), StoredCompanyPassword()));
    EXPECT_TRUE(PasswordMatches(QStringLiteral("Segreto9"), QString::fromStdString(StoredCompany("AB").Password)));

    CompanyCode = QStringLiteral("AB");
    PASS2 lock;
    lock.show();
    Enter(lock, QStringLiteral("Segreto9"));
    EXPECT_EQ(lock.result(), QDialog::Accepted);
}

}  // namespace
