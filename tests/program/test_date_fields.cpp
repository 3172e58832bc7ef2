// The masked date fields of every window reached from the menus: on entry
// the caret stands on the field's first position, so that "0312" typed at
// once fills day and month, whatever the field proposes (nothing, the year,
// a whole date).
#include "program_fixture.h"

#include "common/EntryWidgets.h"

namespace {

class DateFieldEntryTest : public ProgramTest {};

// The field before `field` in the Tab order of its window: the one a user
// leaves with Tab to reach it.
QWidget* TabPredecessor(QWidget* field, QWidget* window)
{
    for (QWidget* w = field->previousInFocusChain(); w && w != field; w = w->previousInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() &&
            window->isAncestorOf(w) && !w->focusProxy())
            return w;
    }
    return nullptr;
}

std::string Where(const QString& key, const QWidget* window, const QWidget* field, const char* how)
{
    return key.toStdString() + " " + window->objectName().toStdString() + " " +
           field->objectName().toStdString() + " (" + how + ")";
}

}  // namespace

TEST_F(DateFieldEntryTest, TypedDayAndMonthFillTheMaskFromItsFirstPosition)
{
    int fields = 0;
    QStringList windowsWithDates;
    const int checked = ForEachWindow([&](const QString& key, QWidget* window, bool) {
        QWidget* opening = QApplication::focusWidget();
        const QList<DateField*> dates = window->findChildren<DateField*>();
        for (DateField* field : dates) {
            if (!field->isVisible() || !field->isEnabled() || field->isReadOnly())
                continue;
            ++fields;
            if (!windowsWithDates.contains(key))
                windowsWithDates << key;
            const QString untouched = field->value();
            auto typeAndCheck = [&](const char* how) {
                // What the field shows once entered: its proposal.
                const QString entered = field->value();
                QTest::keyClicks(field, QStringLiteral("0312"));
                EXPECT_EQ(field->value().toStdString(), "03/12/" + entered.mid(6).toStdString())
                    << Where(key, window, field, how) << " proposed \"" << entered.toStdString() << "\"";
                field->setValue(untouched);
            };
            if (field == opening)
                typeAndCheck("first focus");
            // From the field before it with Tab.
            if (QWidget* before = TabPredecessor(field, window)) {
                before->setFocus(Qt::OtherFocusReason);
                QTest::keyClick(before, Qt::Key_Tab);
                QCoreApplication::processEvents();
                if (QApplication::focusWidget() == field)
                    typeAndCheck("Tab");
            }
            // Moved into by the program (a field's Enter, a check that sends
            // the operator back).
            field->setFocus(Qt::OtherFocusReason);
            QCoreApplication::processEvents();
            if (QApplication::focusWidget() == field)
                typeAndCheck("moved by the program");
        }
    });
    EXPECT_GT(checked, 20);
    EXPECT_GT(fields, 20);
    // The windows named when the fault was found.
    for (const char* key : {"b1", "b3", "b3y", "b5", "p16"})
        EXPECT_TRUE(windowsWithDates.contains(QLatin1String(key))) << key;
}

