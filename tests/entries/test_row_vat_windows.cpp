// A row's VAT follows its taxable amount: 150,00 typed over 100,00 at 22 %
// in the purchase, sales and intra-EU windows shows 33,00 as the field is
// left, and whatever registers it (Alt+R from inside the field, a click on
// "Registra", Tab and then "Registra") the registers and the typed rows
// hold 150,00 and 33,00. A VAT typed by hand stays while the taxable amount
// is not changed again, also through an amount the field refuses.
#include "control_element.h"
#include "entries/EntryForm.h"
#include "entry_windows_fixture.h"
#include "active_window.h"

#include <QCheckBox>
#include <QPushButton>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// How the operator leaves the taxable amount he typed.
enum class Way { AltR, ClickRegistra, TabThenRegistra };

const char* WayName(Way way)
{
    switch (way) {
    case Way::AltR: return "Alt+R from inside the field";
    case Way::ClickRegistra: return "a click on Registra";
    case Way::TabThenRegistra: return "Tab, then a click on Registra";
    }
    return "";
}

class RowVatWindowsTest : public EntryWindowsTest {
protected:
    // Element `index` of the control array `name`.
    template <class T = QLineEdit>
    static T* Cell(QWidget* w, const char* name, int index)
    {
        return testsupport::ControlElement<T>(w, name, index);
    }

    // The operator's cursor put into `field` of the active window, `text`
    // typed over what it holds.
    static void TypeOver(QLineEdit* field, const char* text)
    {
        ASSERT_NE(field, nullptr);
        testsupport::SetActiveWindow(field->window());
        QCoreApplication::processEvents();
        field->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        ASSERT_TRUE(field->hasFocus()) << field->objectName().toStdString();
        field->selectAll();
        QTest::keyClicks(field, QString::fromUtf8(text));
    }

    // Closes the window and lets its deletion run, so that the menu key
    // opens a new one.
    static void Close(QWidget* w)
    {
        w->close();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static void ClickRegistra(QWidget* w)
    {
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("command1")), Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    // What the registrations wrote: the taxable amount and VAT of each row
    // of the purchase and sales registers, the texts of each typed row.
    struct Written {
        std::map<std::string, std::pair<double, double>> ia, iv;
        std::map<std::string, std::pair<std::string, std::string>> tt;
    };
    static Written Stored()
    {
        Written w;
        for (const auto& [key, r] : Rows<PurchaseVatRecord>()) w.ia[key] = {r.Taxable, r.VatAmount};
        for (const auto& [key, r] : Rows<SalesVatRecord>()) w.iv[key] = {r.Taxable, r.VatAmount};
        for (const auto& [key, r] : Rows<EntryRowRecord>()) w.tt[key] = {r.TaxableText, r.VatAmountText};
        return w;
    }
    // The rows of `now` that `before` does not hold.
    template <class V>
    static std::vector<V> Added(const std::map<std::string, V>& now, const std::map<std::string, V>& before)
    {
        std::vector<V> added;
        for (const auto& [key, value] : now)
            if (!before.count(key)) added.push_back(value);
        return added;
    }

    struct Window {
        const char* what;
        const char* key;
        const char* name;
        // The header of document `number` and the first row at 100,00,
        // code "22" (VAT 22,00).
        std::function<void(QWidget*, const QString& number)> fill;
        std::size_t registerRows;  // rows the registration writes into the registers
        std::size_t typedRows;     // and into the typed rows
    };

    static std::vector<Window> Windows()
    {
        return {
            {"purchase invoice", "b3", "MCFA",
             [](QWidget* w, const QString& number) {
                 auto* f = static_cast<EntryForm*>(w);
                 f->registrationDateField()->setValue(QStringLiteral("12/03/2024"));
                 Leave(f->registrationDateField());
                 QWidget* protocol = w->findChild<QWidget*>(QStringLiteral("text7"));
                 Enter(protocol);
                 Leave(protocol);
                 Type(f->numberField(), QStringLiteral("FT ") + number);
                 Type(f->partyField(), QStringLiteral("NERI FORNITURE"));
                 TypeRow(f, 0, "ACQUISTI MERCI", "100,00", "22");
             },
             1, 1},
            {"sales invoice", "b1", "mcfv",
             [](QWidget* w, const QString& number) {
                 auto* f = static_cast<EntryForm*>(w);
                 f->registrationDateField()->setValue(QStringLiteral("15/03/2024"));
                 Leave(f->registrationDateField());
                 Type(f->numberField(), number);
                 Type(f->partyField(), QStringLiteral("VERDI LUIGI"));
                 TypeRow(f, 0, "VENDITE MERCI", "100,00", "22");
             },
             1, 1},
            {"intra-EU purchase", "b3y", "MCINTRA",
             [](QWidget* w, const QString& number) {
                 auto* date = w->findChild<DateField*>(QStringLiteral("text1"));
                 date->setValue(QStringLiteral("10/04/2024"));
                 Leave(date);
                 QWidget* protocol = w->findChild<QWidget*>(QStringLiteral("text7"));
                 Enter(protocol);
                 Leave(protocol);
                 Type(w->findChild<QWidget*>(QStringLiteral("text2")), QStringLiteral("DE-991"));
                 Type(w->findChild<QWidget*>(QStringLiteral("text5")), QStringLiteral("MUELLER GMBH"));
                 Type(Cell(w, "controp", 0), QStringLiteral("ROSSI SPESE"));
                 Type(Cell(w, "imponibile", 0), QStringLiteral("100"));
                 Type(Cell(w, "codiva", 0), QStringLiteral("22"));
                 Type(w->findChild<QWidget*>(QStringLiteral("Text2x")), number);
                 Type(w->findChild<QWidget*>(QStringLiteral("Text5x")), QStringLiteral("ROSSI MARIO SRL"));
                 Type(Cell(w, "codiva", 5), QStringLiteral("22"));
             },
             2, 2},
        };
    }

    // The rows `window` registered since `before`: the registers' at
    // 150,00 and `vat`, the typed rows' as "150,00" and `vatText`.
    static void ExpectRegistered(const Window& window, const Written& before, double vat, const char* vatText)
    {
        const Written after = Stored();
        std::vector<std::pair<double, double>> registered = Added(after.ia, before.ia);
        for (const auto& row : Added(after.iv, before.iv)) registered.push_back(row);
        EXPECT_EQ(registered.size(), window.registerRows);
        for (const auto& [taxable, registeredVat] : registered) {
            EXPECT_DOUBLE_EQ(taxable, 150);
            EXPECT_DOUBLE_EQ(registeredVat, vat);
        }
        const auto typed = Added(after.tt, before.tt);
        EXPECT_EQ(typed.size(), window.typedRows);
        for (const auto& [taxableText, typedVat] : typed) {
            EXPECT_EQ(taxableText, "150,00");
            EXPECT_EQ(typedVat, vatText);
        }
    }

    QWidget* Open(const Window& window, int number)
    {
        EXPECT_TRUE(Dispatcher::Open(window.key)) << window.key;
        QWidget* w = Dispatcher::Instance(window.name);
        EXPECT_NE(w, nullptr) << window.name;
        if (!w) return nullptr;
        window.fill(w, QString::number(number));
        EXPECT_EQ(Cell(w, "importoiva", 0)->text(), "22,00");
        EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
        return w;
    }
};

}  // namespace

TEST_F(RowVatWindowsTest, AChangedTaxableAmountIsRegisteredWithItsVatWhateverRegistersIt)
{
    int number = 0;
    for (const Window& window : Windows()) {
        for (const Way way : {Way::AltR, Way::ClickRegistra, Way::TabThenRegistra}) {
            SCOPED_TRACE(std::string(window.what) + ", " + WayName(way));
            const Written before = Stored();
            QWidget* w = Open(window, ++number);
            ASSERT_NE(w, nullptr);
            QLineEdit* taxable = Cell(w, "imponibile", 0);
            ASSERT_NO_FATAL_FAILURE(TypeOver(taxable, "150"));
            switch (way) {
            case Way::AltR:
                QTest::keyClick(taxable, Qt::Key_R, Qt::AltModifier);
                QCoreApplication::processEvents();
                break;
            case Way::ClickRegistra: ClickRegistra(w); break;
            case Way::TabThenRegistra:
                QTest::keyClick(taxable, Qt::Key_Tab);
                QCoreApplication::processEvents();
                EXPECT_EQ(QApplication::focusWidget(), Cell(w, "codiva", 0));
                EXPECT_EQ(taxable->text(), "150,00");
                EXPECT_EQ(Cell(w, "importoiva", 0)->text(), "33,00");
                EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("text6"))->text(), "183,00");
                ClickRegistra(w);
                break;
            }
            EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
            ExpectRegistered(window, before, 33, "33,00");
            messages->Clear();
            Close(w);
        }
    }
}

TEST_F(RowVatWindowsTest, AVatTypedByHandStaysWhileTheTaxableAmountIsNotChanged)
{
    int number = 100;
    for (const Window& window : Windows()) {
        SCOPED_TRACE(window.what);
        const Written before = Stored();
        QWidget* w = Open(window, ++number);
        ASSERT_NE(w, nullptr);
        QLineEdit* taxable = Cell(w, "imponibile", 0);
        QLineEdit* vat = Cell(w, "importoiva", 0);
        ASSERT_NO_FATAL_FAILURE(TypeOver(taxable, "150"));
        QTest::keyClick(taxable, Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_EQ(vat->text(), "33,00");
        // The VAT opened by a double click and typed over.
        QTest::mouseDClick(vat, Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(TypeOver(vat, "32,99"));
        // Into the taxable amount and out of it as it was.
        taxable->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("text6"))->text(), "182,99");
        // A text the field cannot read, with Alt+R: refused, the VAT kept,
        // nothing registered.
        ASSERT_NO_FATAL_FAILURE(TypeOver(taxable, "150.5"));
        QTest::keyClick(taxable, Qt::Key_R, Qt::AltModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(messages->Count(), 1) << messages->Texts().join(" | ").toStdString();
        EXPECT_EQ(QApplication::focusWidget(), taxable);
        EXPECT_EQ(taxable->text(), "150,00");
        EXPECT_EQ(vat->text(), "32,99");
        EXPECT_EQ(Stored().ia, before.ia);
        EXPECT_EQ(Stored().iv, before.iv);
        // Alt+R once more: registered with the VAT typed by hand.
        QTest::keyClick(taxable, Qt::Key_R, Qt::AltModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(messages->Count(), 1) << messages->Texts().join(" | ").toStdString();
        ExpectRegistered(window, before, 32.99, "32,99");
        messages->Clear();
        Close(w);
    }
}

// Amounts typed with their VAT (the takings' "Scorporo Iva"): a changed
// amount is split again as it is left, and leaving the code then does not
// split the net amount a second time.
TEST_F(RowVatWindowsTest, AChangedAmountWithItsVatIsSplitAgainAsItIsLeft)
{
    for (const Way way : {Way::AltR, Way::TabThenRegistra}) {
        SCOPED_TRACE(WayName(way));
        const auto before = Rows<TakingsVatRecord>();
        ASSERT_TRUE(Dispatcher::Open("b5"));
        auto* w = qobject_cast<EntryForm*>(Dispatcher::Instance("mcco"));
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->splitBox()->isChecked());
        w->registrationDateField()->setValue(QStringLiteral("15/03/2024"));
        Leave(w->registrationDateField());
        TypeRow(w, 0, "VENDITE MERCI", "122", "22");
        ASSERT_EQ(w->taxableField(0)->text(), "100,00");
        ASSERT_EQ(w->vatField(0)->text(), "22,00");

        ASSERT_NO_FATAL_FAILURE(TypeOver(w->taxableField(0), "244"));
        if (way == Way::AltR) {
            QTest::keyClick(w->taxableField(0), Qt::Key_R, Qt::AltModifier);
            QCoreApplication::processEvents();
        } else {
            QTest::keyClick(w->taxableField(0), Qt::Key_Tab);
            QCoreApplication::processEvents();
            EXPECT_EQ(w->taxableField(0)->text(), "200,00");
            EXPECT_EQ(w->vatField(0)->text(), "44,00");
            ClickRegistra(w);
        }
        EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
        const auto ic = Added(Rows<TakingsVatRecord>(), before);
        ASSERT_EQ(ic.size(), 1u);
        EXPECT_DOUBLE_EQ(ic[0].Taxable, 200);
        EXPECT_DOUBLE_EQ(ic[0].VatAmount, 44);
        messages->Clear();
        Close(w);
    }
}
