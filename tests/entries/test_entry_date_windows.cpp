// A date that does not exist typed into a date field of the sales, purchase,
// intra-EU, takings and amount-outside-VAT windows, with the registration started from inside the field
// (Alt+R, a click on "Registra"): one message, the focus back on the field,
// nothing stored. (Enter does not leave a date field of these windows: they
// have no default button.)
#include "entries/PurchaseWindows.h"
#include "entries/SalesWindows.h"
#include "entry_windows_fixture.h"

#include "archive_snapshot.h"

#include "common/EntryWidgets.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"

#include <QPointer>
#include <QPushButton>

namespace {

// The Fill functions and helpers are static, so the test can keep a Fill function as a plain
// function pointer in its window table and call it without the fixture object. Each Fill leaves a
// window holding an entry that would register, so that the date typed afterwards is the one reason
// for a refusal.
class EntryDateWindowsTest : public EntryWindowsTest {
protected:
    // The key opens the window and the name looks up the instance it left behind. Both checks are
    // EXPECTs, so a failed opening still returns, possibly with null, and the caller has to assert
    // on the result.
    QWidget* OpenKey(const char* key, const char* name)
    {
        EXPECT_TRUE(Dispatcher::Open(key)) << key;
        QWidget* w = Dispatcher::Instance(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // A field of `window` by name; "controp_3" is row 3 of the control array.
    template <class T = QLineEdit>
    static T* Field(QWidget* window, const char* name)
    {
        const QString full = QString::fromLatin1(name);
        // The name is cut at its last underscore: "controp_3" gives the object name "controp" and
        // the index 3, matched against each widget's "index" property. A name without an
        // underscore, such as "text7", goes straight to Child.
        const int cut = full.lastIndexOf(QLatin1Char('_'));
        if (cut < 0) return Child<T>(window, name);
        for (T* w : window->findChildren<T*>(full.left(cut)))
            if (w->property("index").toInt() == full.mid(cut + 1).toInt()) return w;
        ADD_FAILURE() << name;
        return nullptr;
    }
    static void TypeInto(QWidget* window, const char* name, const char* text)
    {
        Type(Field(window, name), QString::fromUtf8(text));
    }
    static void DateInto(QWidget* window, const char* name, const char* date)
    {
        // The date is set as a whole value, slashes included, and the field is then left as an
        // operator would leave it. The test itself types digits instead, because there the focus
        // must stay inside the field.
        auto* field = Child<DateField>(window, name);
        field->setValue(QString::fromUtf8(date));
        Leave(field);
    }

    // The windows' entries, each one that registers as it stands.
    static void FillSales(QWidget* w, int n)
    {
        // The cast is unchecked: the row of the window table that names this function must open a
        // window of this class. The same holds for the other Fill functions that cast.
        auto* form = static_cast<EntryForm*>(w);
        form->registrationDateField()->setValue(QStringLiteral("15/03/2024"));
        Leave(form->registrationDateField());
        Type(form->numberField(), QString::number(n));
        Type(form->partyField(), QStringLiteral("ROSSI MARIO SRL"));
        TypeRow(form, 0, "VENDITE MERCI", "100,00", "22");
    }

    static void FillPurchase(QWidget* w, int n)
    {
        auto* form = static_cast<PurchaseEntryForm*>(w);
        form->registrationDateField()->setValue(QStringLiteral("15/03/2024"));
        Leave(form->registrationDateField());
        // The protocol is entered before its text is replaced and left afterwards, so the field
        // goes through both of its focus events around the new number.
        Enter(form->protocolField());
        form->protocolField()->setText(QString::number(n));
        Leave(form->protocolField());
        Type(form->numberField(), QStringLiteral("FT 9"));
        Type(form->partyField(), QStringLiteral("ROSSETTI SPA"));
        TypeRow(form, 0, "ACQUISTI MERCI", "100,00", "22");
    }

    static void FillIntraEu(QWidget* w, int n)
    {
        DateInto(w, "text1", "10/04/2024");
        auto* protocol = Field(w, "text7");
        protocol->setFocus();
        Enter(protocol);
        protocol->setText(QString::number(n));
        Leave(protocol);
        TypeInto(w, "text2", "DE-991");
        DateInto(w, "text3", "05/04/2024");
        TypeInto(w, "text5", "MUELLER GMBH");
        TypeInto(w, "controp_0", "ROSSI SPESE");
        TypeInto(w, "imponibile_0", "100");
        TypeInto(w, "codiva_0", "03");
        // The sales side gets the same number as the protocol above. Its VAT code is the control
        // with index 5 of the codiva array, whose index 0 belongs to the purchase row.
        Type(Field(w, "Text2x"), QString::number(n));
        TypeInto(w, "Text5x", "ROSSI MARIO SRL");
        TypeInto(w, "codiva_5", "03");
    }

    // The number is unused here and in FillNonVat; the parameter stays so that all five functions
    // fit the one pointer type of DateWindow.
    static void FillTakings(QWidget* w, int)
    {
        auto* form = static_cast<EntryForm*>(w);
        form->registrationDateField()->setValue(QStringLiteral("15/03/2024"));
        Leave(form->registrationDateField());
        TypeRow(form, 0, "VENDITE MERCI", "100,00", "22");
    }

    static void FillNonVat(QWidget* w, int)
    {
        DateInto(w, "Text1", "15/03/2024");
        TypeInto(w, "text20", "Bollo");
        TypeInto(w, "text5", "AFFITTI PASSIVI");
        TypeInto(w, "text6", "2,00");
    }
};

// A window and its date fields.
struct DateWindow {
    const char* key;
    const char* name;
    const char* registrationDate;  // the date fields' names
    const char* documentDate;  // nullptr: none
    void (*fill)(QWidget* window, int number);  // the document and protocol number
};

enum class Start { AltR, Click };

TEST_F(EntryDateWindowsTest, AnImpossibleDateTypedBeforeRegistraIsRefusedOnceAndNothingIsStored)
{
    // Grows by one per case, so no two cases fill in the same number. Three windows with two date
    // fields and two with one give 8 fields; with two dates and two ways to start, that is 32
    // cases.
    int number = 0;
    const DateWindow windows[] = {
        {"b1", "mcfv", "Text1", "text3", &EntryDateWindowsTest::FillSales},
        {"b3", "MCFA", "Text1", "text3", &EntryDateWindowsTest::FillPurchase},
        {"b3y", "MCINTRA", "text1", "text3", &EntryDateWindowsTest::FillIntraEu},
        {"b5", "mcco", "Text1", nullptr, &EntryDateWindowsTest::FillTakings},
        {"b8", "mcyy", "Text1", nullptr, &EntryDateWindowsTest::FillNonVat},
    };
    const struct {
        const char* what;
        Start start;
    } starts[] = {{"Alt+R", Start::AltR}, {"click on Registra", Start::Click}};
    for (const DateWindow& window : windows) {
        for (const char* fieldName : {window.registrationDate, window.documentDate}) {
            if (!fieldName) continue;
            // Digits only, as typed over the field's mask. 31 February exists in no year, while 29
            // February is missing from 2023 but not from 2024, so the second needs the leap year
            // rule.
            for (const char* typed : {"31022024", "29022023"}) {
                for (const auto& start : starts) {
                    SCOPED_TRACE(std::string(window.name) + " " + fieldName + " " + typed + " " + start.what);
                    // QPointer turns null if the window is destroyed during the case, where a raw
                    // pointer would dangle.
                    QPointer<QWidget> w = OpenKey(window.key, window.name);
                    ASSERT_NE(w, nullptr);
                    w->activateWindow();
                    // Key events and focus checks depend on the window being active, so the case
                    // stops here if activation does not arrive.
                    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
                    window.fill(w, ++number);
                    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
                    messages->Clear();

                    // Taken after the filling and before the bad date is typed, so the comparison
                    // below covers just the typing and the attempt to register.
                    const testsupport::ArchiveSnapshot before = testsupport::SnapshotArchives(DataFolder);
                    auto* field = Child<DateField>(w, fieldName);
                    field->setFocus(Qt::TabFocusReason);
                    QCoreApplication::processEvents();
                    ASSERT_TRUE(field->hasFocus());
                    QTest::keyClicks(field, QString::fromLatin1(typed));
                    // Proves that the field holds the impossible date before the start. The later
                    // slash goes in first so that the earlier position stays right: "31022024"
                    // becomes "3102/2024", then "31/02/2024".
                    ASSERT_EQ(field->value(), QString::fromLatin1(typed).insert(4, '/').insert(2, '/'));
                    switch (start.start) {
                    case Start::AltR: QTest::keyClick(field, Qt::Key_R, Qt::AltModifier); break;
                    case Start::Click:
                        QTest::mouseClick(Child<QPushButton>(w, "command1"), Qt::LeftButton);
                        break;
                    }
                    QCoreApplication::processEvents();

                    // Comparing the whole list catches a second message as well as a missing or
                    // different one, for instance if both leaving the field and registering
                    // reported the date.
                    EXPECT_EQ(messages->Texts(), QStringList{"La data inserita non è valida"});
                    EXPECT_EQ(QApplication::focusWidget(), field);
                    // No register row, typed row, due date, counter or last-used record.
                    EXPECT_EQ(testsupport::ChangedArchives(before, testsupport::SnapshotArchives(DataFolder)), "");

                    messages->Clear();
                    w->close();
                    // processEvents does not carry out deferred deletions, so they are sent
                    // explicitly. The next case opens the same key again and must not meet the
                    // window just closed.
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    QCoreApplication::processEvents();
                }
            }
        }
    }
}

}  // namespace
