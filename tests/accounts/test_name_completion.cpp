// Name completion: the step for one key in each configuration the program
// uses, and the component bound to a field.
#include "accounts_fixture.h"

#include "accounts/CustomerEdit.h"
#include "accounts/NameCompletion.h"

#include <QLineEdit>

using NameCompletionTest = AccountsTest;

namespace {

// The outcome wanted for one key. start and length describe the selection after the step: the
// caret position and how many proposed characters follow it. When consumed is false, the other
// three are fillers that the test doesn't compare.
struct Expect {
    bool consumed;
    const char* text;
    int start;
    int length;
};

}  // namespace

// Runs the table of keys through CompleteAccountName directly, with no widget, so each row gives
// the whole input: text, caret, key, kinds and index.
TEST_F(NameCompletionTest, OneKeyInEachConfiguration)
{
    // "VERDI" is a whole customer name and also the beginning of the fixture's "VERDI LUIGI". The
    // rows that end on it show that an exact name wins over a longer one and leaves nothing
    // selected.
    AddAccount("00064", "VERDI", "c", "00001", "");
    AddAccount("00065", "CASTELLO", "c", "00001", "");
    // Placed to stand in the way on the kind-and-name key. Kind "cc" plus "ASSICURAZIONI" begins
    // with the same letters as kind "c" plus "CAS", and sorts before "c" plus "CASTELLO", so a
    // single read from there meets an entry of the wrong kind.
    AddAccount("00113", "ASSICURAZIONI", "cc", "00110", "c");
    const QStringList ledgersAndAccounts{"cc", "m"};
    const QStringList customers{"c"};
    const QStringList suppliers{"f"};
    // An empty list of kinds means no filter, not that nothing matches.
    const QStringList every;
    const QChar backspace(8), tab(9), enter(13), paste(0x16);

    struct Case {
        const char* what;
        QStringList kinds;
        bool key58;
        const char* text;
        int start;
        QChar typed;
        Expect expected;
    };
    // In the first row 'S' at caret 2 of "RO" makes "ROS". The proposal "ROSSI SPESE" has 11
    // characters, so the selection starts at 3 and covers the remaining 8. A lookup needs three
    // characters after the key, and a key that isn't consumed is left for the field to handle.
    const Case cases[] = {
        {"accounts: ROS proposes the account", ledgersAndAccounts, false, "RO", 2, 'S', {true, "ROSSI SPESE", 3, 8}},
        {"customers: typed case, stored case", customers, false, "ro", 2, 's', {true, "ROSSI MARIO SRL", 3, 12}},
        {"suppliers", suppliers, false, "RO", 2, 'S', {true, "ROSSETTI SPA", 3, 9}},
        {"every kind: the first name", every, false, "RO", 2, 'S', {true, "ROSSETTI SPA", 3, 9}},
        {"two characters: no lookup", customers, false, "R", 1, 'O', {true, "RO", 2, 0}},
        {"a whole name of the kind stays as typed", customers, false, "VERD", 4, 'I', {true, "VERDI", 5, 0}},
        {"a whole name typed in other case shows it as stored", customers, false, "verd", 4, 'i', {true, "VERDI", 5, 0}},
        {"other case, with a longer name", customers, false, "rossi mario sr", 14, 'l', {true, "ROSSI MARIO SRL", 15, 0}},
        {"another kind's name is passed over", customers, false, "ROSSETTI SP", 11, 'A', {true, "ROSSETTI SPA", 12, 0}},
        {"nothing begins with it", customers, false, "XY", 2, 'Z', {true, "XYZ", 3, 0}},
        {"accounts never propose a customer", ledgersAndAccounts, false, "ABC", 3, 'D', {true, "ABCD", 4, 0}},
        {"customers never propose a supplier", customers, false, "AB", 2, 'C', {true, "ABCDEF", 3, 3}},
        {"backspace drops the last character", customers, false, "ROSS", 4, backspace, {true, "ROS", 3, 0}},
        {"backspace in an empty field", customers, false, "", 0, backspace, {false, "", 0, 0}},
        {"caret inside the text", customers, false, "ROSSI", 2, 'X', {false, "", 0, 0}},
        {"over a proposal", customers, false, "ROSSI MARIO SRL", 3, 'X', {false, "", 0, 0}},
        {"tab", customers, false, "ROS", 3, tab, {false, "", 0, 0}},
        {"enter", customers, false, "ROS", 3, enter, {false, "", 0, 0}},
        {"control keys stay the field's", customers, false, "ROS", 3, paste, {false, "", 0, 0}},
        // The kind-and-name key: one read right after kind & text.
        {"key 58: supplier", suppliers, true, "BE", 2, 'T', {true, "BETA && CO", 3, 7}},
        {"key 58: whole name", customers, true, "VERD", 4, 'I', {true, "VERDI", 5, 0}},
        {"key 58: other case", customers, true, "verd", 4, 'i', {true, "VERDI", 5, 0}},
        {"key 58: a longer name", customers, true, "VER", 3, 'D', {true, "VERDI", 4, 1}},
        {"key 58: a 'cc' entry stands in between", customers, true, "CA", 2, 'S', {true, "CAS", 3, 0}},
        {"key 1: the walk passes it", customers, false, "CA", 2, 'S', {true, "CASTELLO", 3, 5}},
    };
    for (const Case& c : cases) {
        const NameCompletionStep step = CompleteAccountName(c.text, c.start, c.typed, c.kinds, c.key58);
        EXPECT_EQ(step.consumed, c.expected.consumed) << c.what;
        // The expected text and selection of a refused key are fillers, so comparing them would
        // test nothing.
        if (!c.expected.consumed) continue;
        EXPECT_EQ(step.text, QString::fromUtf8(c.expected.text)) << c.what;
        EXPECT_EQ(step.selectionStart, c.expected.start) << c.what;
        EXPECT_EQ(step.selectionLength, c.expected.length) << c.what;
    }
    // Finding no name is an ordinary outcome and must not raise a message.
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(NameCompletionTest, TypingInABoundField)
{
    QLineEdit field;
    field.setMaxLength(30);
    int escapes = 0;
    int enters = 0;
    // The callbacks hold references to the two counters above, so those must live as long as the
    // field can receive keys.
    NameCompletion* completion = NameCompletion::Attach(
        &field, NameCompletionConfig{{"c"}, false, [&] { ++escapes; }, [&] { ++enters; }});
    field.show();

    // Keys arrive one at a time: "r" and "ro" are too short for a lookup, and the third key brings
    // the proposal. The typed "ros" takes the stored upper case, with the 12 characters after it
    // selected.
    QTest::keyClicks(&field, "ros");
    EXPECT_EQ(field.text(), "ROSSI MARIO SRL");
    EXPECT_EQ(field.selectedText(), "SI MARIO SRL");
    // The key after a proposal replaces it; the one after that completes again.
    QTest::keyClick(&field, Qt::Key_X);
    // The caret stands at 3 inside a longer text, so the step declines the key and the line edit
    // itself types over the selection.
    EXPECT_EQ(field.text(), "ROSx");
    QTest::keyClick(&field, Qt::Key_Y);
    EXPECT_EQ(field.text(), "ROSxy");
    EXPECT_FALSE(field.hasSelectedText());
    QTest::keyClick(&field, Qt::Key_Backspace);
    QTest::keyClick(&field, Qt::Key_Backspace);
    // Backspace only shortens the text. "ROS" stays bare here, although typing the same three
    // letters brings a proposal.
    EXPECT_EQ(field.text(), "ROS");

    // The kinds may change while the field is in use.
    completion->setKinds({"f"});
    field.clear();
    QTest::keyClicks(&field, "ros");
    EXPECT_EQ(field.text(), "ROSSETTI SPA");

    // Switched off: a plain field; Esc and Enter still do what the window says.
    ReadBufferParam.AutoCompleteNames = 0;
    field.clear();
    QTest::keyClicks(&field, "ros");
    EXPECT_EQ(field.text(), "ros");
    QTest::keyClick(&field, Qt::Key_Escape);
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(escapes, 1);
    EXPECT_EQ(enters, 1);
}

TEST_F(NameCompletionTest, EscapeClosesTheCustomerEditWindow)
{
    VARCLI window;
    window.show();
    QLineEdit* field = window.accountField();
    QTest::keyClicks(field, "ver");
    EXPECT_EQ(field->text(), "VERDI LUIGI");
    // Pressed while the proposed part is still selected: one Esc must close the window, not merely
    // drop the proposal.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(messages->Count(), 0);
}
