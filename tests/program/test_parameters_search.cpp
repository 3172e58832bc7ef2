// F5 in the parameters' revenue-account field opens the list of ordinary
// account names with the typed text, and the name chosen there fills the
// field.
#include "program_fixture.h"

#include "accounts/SearchLists.h"

#include <QLineEdit>
#include <QListWidget>

namespace {

using ParametersSearchTest = ProgramTest;

TEST_F(ParametersSearchTest, F5InTheRevenueAccountOpensTheAccountList)
{
    ASSERT_TRUE(Dispatcher::Open(QStringLiteral("v5")));
    Settle();
    QWidget* window = Dispatcher::Instance(Dispatcher::WindowNameOf(QStringLiteral("v5")));
    ASSERT_NE(window, nullptr);
    auto* field = window->findChild<QLineEdit*>(QStringLiteral("TextRevenueAccount"));
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("Vend"));
    field->setFocus();

    // The list is modal: looked at and answered from inside its wait.
    QStringList listed;
    QString listName;
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* list = qobject_cast<AccountSearchList*>(QApplication::activeModalWidget());
        if (!list)
            return;
        answer.stop();
        listName = list->objectName();
        for (int i = 0; i < list->list()->count(); ++i) listed << list->list()->item(i)->text().trimmed();
        list->list()->setCurrentRow(0);
        QTest::keyClick(list->list(), Qt::Key_Return);
    });
    answer.start();
    QTest::keyClick(field, Qt::Key_F5);
    Settle();

    EXPECT_EQ(listName.toStdString(), "ricerca5");
    ASSERT_FALSE(listed.isEmpty());
    EXPECT_TRUE(listed.first().startsWith(QStringLiteral("Vendite"), Qt::CaseInsensitive)) << listed.first().toStdString();
    EXPECT_EQ(field->text().trimmed(), listed.first());
    window->close();
    Settle();
}

}  // namespace
