// A value a field refuses with a beep, typed and followed by Alt+R from
// inside the field: the registration refuses it itself with one message and
// stores nothing; the accepted value, registered the same way, is stored.
#include "entries/PurchaseWindows.h"
#include "entries/TakingsWindows.h"
#include "entry_windows_fixture.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"
#include "active_window.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

class GuardWindowsTest : public EntryWindowsTest {
protected:
    // The operator's focus put into `field`, `text` typed over what it holds,
    // then Alt+R without leaving it.
    static void TypeAndPressAltR(QLineEdit* field, const char* text)
    {
        testsupport::SetActiveWindow(field->window());
        QCoreApplication::processEvents();
        field->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        ASSERT_TRUE(field->hasFocus());
        field->selectAll();
        QTest::keyClicks(field, QString::fromUtf8(text));
        QTest::keyClick(field, Qt::Key_R, Qt::AltModifier);
        QCoreApplication::processEvents();
    }
};

TEST_F(GuardWindowsTest, PurchaseInvoiceWithACustomerAsSupplier)
{
    auto* w = OpenFromMenu<MCFA>("b3", "MCFA");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->registerButton()->text(), "&Registra");
    w->registrationDateField()->setValue(QStringLiteral("12/03/2024"));
    Leave(w->registrationDateField());
    Enter(w->protocolField());
    Leave(w->protocolField());
    Type(w->numberField(), QStringLiteral("FT 9"));
    TypeRow(w, 0, "ACQUISTI MERCI", "100,00", "22");

    TypeAndPressAltR(w->partyField(), "ROSSI MARIO SRL");
    ASSERT_EQ(messages->Count(), 1) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(messages->Last().text, "Il fornitore \"ROSSI MARIO SRL\" non è registrato nel piano dei conti");
    EXPECT_TRUE(w->partyField()->hasFocus());
    EXPECT_TRUE(All<PurchaseVatRecord>("ia").empty());
    EXPECT_TRUE(All<SupplierDueDateRecord>("sf").empty());
    EXPECT_TRUE(All<EntryRowRecord>("tt").empty());

    TypeAndPressAltR(w->partyField(), "ROSSETTI SPA");
    EXPECT_EQ(messages->Count(), 1) << messages->Texts().join(" | ").toStdString();
    const auto ia = All<PurchaseVatRecord>("ia");
    ASSERT_EQ(ia.size(), 1u);
    EXPECT_EQ(ia[0].second.SupplierCode, "00070");
}

TEST_F(GuardWindowsTest, TakingsWithACodeOfNonDeductibleVat)
{
    Dispatcher::Open(QStringLiteral("b5"));
    auto* w = qobject_cast<EntryForm*>(Dispatcher::Instance(QStringLiteral("mcco")));
    ASSERT_NE(w, nullptr);
    w->registrationDateField()->setValue(QStringLiteral("15/03/2024"));
    Leave(w->registrationDateField());
    Type(w->accountField(0), QStringLiteral("VENDITE MERCI"));
    Type(w->taxableField(0), QStringLiteral("122"));

    TypeAndPressAltR(w->vatCodeField(0), "04");
    ASSERT_EQ(messages->Count(), 1) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(messages->Last().text,
              "Il codice iva \"04\" è di iva indetraibile: non si può usare in questa registrazione");
    EXPECT_TRUE(w->vatCodeField(0)->hasFocus());
    EXPECT_TRUE(Rows<TakingsVatRecord>().empty());
    EXPECT_TRUE(Rows<EntryRowRecord>().empty());

    TypeAndPressAltR(w->vatCodeField(0), "03");
    EXPECT_EQ(messages->Count(), 1) << messages->Texts().join(" | ").toStdString();
    const auto ic = Rows<TakingsVatRecord>();
    ASSERT_EQ(ic.size(), 1u);
    EXPECT_EQ(ic.begin()->second.VatCode, "03");
    EXPECT_DOUBLE_EQ(ic.begin()->second.Taxable, 100.0);
}

}  // namespace
