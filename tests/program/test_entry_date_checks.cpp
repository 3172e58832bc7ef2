// The invoice entry windows' date checks: a wrong registration date left by
// a click into the document date sends the operator back to it, once (the
// two checks used to send the focus back and forth until the program
// crashed).
#include "program_fixture.h"

#include "common/EntryWidgets.h"

namespace {

class EntryDateCheckTest : public ProgramTest {};

}  // namespace

TEST_F(EntryDateCheckTest, AWrongRegistrationDateLeftByAClickTakesTheFocusBack)
{
    for (const auto& [key, name] : {std::pair{"b1", "mcfv"}, std::pair{"b3", "MCFA"}}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(Dispatcher::Open(QString::fromLatin1(key)));
        Settle();
        QWidget* window = Dispatcher::Instance(QString::fromLatin1(name));
        ASSERT_NE(window, nullptr);
        auto* registration = window->findChild<DateField*>(QStringLiteral("Text1"));
        auto* document = window->findChild<DateField*>(QStringLiteral("text3"));
        ASSERT_NE(registration, nullptr);
        ASSERT_NE(document, nullptr);
        ASSERT_EQ(QApplication::focusWidget(), registration);
        QTest::keyClicks(registration, QStringLiteral("9999"));
        ASSERT_EQ(registration->value(), QStringLiteral("99/99/") + QString::number(QDate::currentDate().year()));
        QTest::mouseClick(document, Qt::LeftButton);
        Settle();
        EXPECT_EQ(QApplication::focusWidget(), registration);
        window->close();
        Settle();
    }
}
