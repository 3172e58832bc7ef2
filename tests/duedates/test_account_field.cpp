// The account field of the due-date windows: completion with the kind in
// force, control characters kept out of the name, F5 with the search list of
// that kind.
#include "duedates_fixture.h"

#include "accounts/SearchLists.h"
#include "duedates/DueDateWindowAccountField.h"

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>

TEST_F(DueDatesTest, AccountFieldCompletesWithTheKindInForceAndKeepsControlCharactersOut)
{
    QWidget window;
    auto* field = new QLineEdit(&window);
    QString kind = "c";
    AttachDueDateAccountField(field, [&kind] { return kind; });
    window.show();
    field->setFocus();

    QTest::keyClicks(field, "ro");
    EXPECT_EQ(field->text(), "ro");  // no lookup before the third character
    QTest::keyClicks(field, "s");
    EXPECT_EQ(field->text(), "ROSSI MARIO SRL");  // the supplier ROSSETTI SPA is passed over
    EXPECT_EQ(field->selectionStart(), 3);

    field->clear();
    kind = "f";
    QTest::keyClicks(field, "ros");
    EXPECT_EQ(field->text(), "ROSSETTI SPA");

    // Escape and other control characters never become part of the name.
    field->setText("NERI");
    field->setCursorPosition(4);
    QTest::keyClick(field, Qt::Key_Escape);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "NERI");
    for (QChar c : field->text()) EXPECT_GE(c.unicode(), 32);

    // Switched off: a plain text box.
    ReadBufferParam.AutoCompleteNames = 0;
    field->clear();
    QTest::keyClicks(field, "ros");
    EXPECT_EQ(field->text(), "ros");
    ReadBufferParam.AutoCompleteNames = 1;
}

TEST_F(DueDatesTest, AccountFieldF5OpensTheSearchListOfTheKindInForce)
{
    ScriptedModals modals([](QDialog& dialog) {
        QTest::keyClick(dialog.findChild<QListWidget*>("List1"), Qt::Key_Return);
    });
    QWidget window;
    auto* field = new QLineEdit(&window);
    QString kind = "c";
    AttachDueDateAccountField(field, [&kind] { return kind; });
    window.show();
    field->setText("BIA");
    QTest::keyClick(field, Qt::Key_F5);
    EXPECT_EQ(field->text(), "BIANCHI SPA");
    kind = "f";
    field->setText("NER");
    QTest::keyClick(field, Qt::Key_F5);
    EXPECT_EQ(field->text(), "NERI FORNITURE");
    EXPECT_EQ(modals.Shown(), QStringList({"ricerca2", "ricerca3"}));
}
