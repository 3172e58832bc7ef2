// A text an amount field cannot read ("15.9", "5.00", "200.5") is refused as
// the operator leaves the field, and the field shows again the amount it
// held. Every figure the window works out from the field, and every record
// it registers, agrees with that amount: the windows that compute as the
// field is left (their exit checks used to read the refused text as 0), and
// those that read the field when they register, also after the operator has
// been in another window meanwhile (the field used to take the refused text
// for the one it held, and emptied itself).
#include "program_fixture.h"
#include "window_typing.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "archive/ArticleRecord.h"
#include "archive/CashMovementRecord.h"
#include "archive/CustomerDueDateRecord.h"
#include "archive/DocumentRecord.h"
#include "archive/FixedAssetRecord.h"
#include "archive/PurchaseVatRecord.h"
#include "archive/SalesVatRecord.h"
#include "archive/StockMovementRecord.h"
#include "assets/AssetEntryWindows.h"
#include "assets/PlanGrid.h"
#include "common/EntryWidgets.h"
#include "common/VbFunctions.h"
#include "company_archives.h"
#include "documents/EMDOC.h"

namespace {

class RefusedAmountTest : public ProgramTest {};

}  // namespace

namespace refused_amount_test {

using namespace window_typing;

// How the operator leaves the field holding the refused text.
enum class Leave {
    Tab,
    Click,           // on the button named by the case
    AltR,            // "&Registra" by its access key
    AwayThenClick,   // into another window and back, then a click on the button
};

// One row of the table that the test's loop plays through: fill leaves the window with good
// figures, refused is typed over the field that field returns, leave takes the operator out of it,
// and check compares what is shown and stored. The functions take the window because it is opened
// only when the loop reaches the case.
struct RefusedAmountCase {
    const char* what;
    const char* key;                                // the window's menu key
    std::function<void(QWidget*)> fill;             // the figures typed first
    // Called once, after fill; the same widget then serves for typing, for leaving and for the
    // check that the focus came back to it.
    std::function<QLineEdit*(QWidget*)> field;      // the amount field typed over
    const char* refused;                            // the text it cannot read
    Leave leave;
    // The loop does not read it for Tab and AltR, where the key goes to the field itself.
    const char* button;                             // for Click and AwayThenClick
    // Runs with the message list emptied, and must raise no message of its own. A case left by Tab
    // has registered nothing yet, so its check presses the button itself when it needs a record.
    std::function<void(QWidget*)> check;            // figures shown, records stored
};

// Reads the whole register with the given suffix and compares the one row the entry should have
// written. Rows of other invoices are passed over, so documents registered by other cases do not
// disturb it.
template <class R>
void ExpectRegisterRow(const char* suffix, double taxable, double vat)
{
    int rows = 0;
    for (const auto& [key, row] : testsupport::RecordList<R>(suffix)) {
        // The entry's invoice 77 (the register holds the documents' too).
        if (std::atoi(row.InvoiceNumber.c_str()) != 77)
            continue;
        ++rows;
        EXPECT_DOUBLE_EQ(row.Taxable, taxable) << key;
        EXPECT_DOUBLE_EQ(row.VatAmount, vat) << key;
    }
    // Without this count a register lacking the invoice would pass, since the loop would have
    // compared nothing. It also catches an entry registered twice.
    EXPECT_EQ(rows, 1) << "register " << suffix;
}

// The counter document's change for what the customer gave.
Currency CounterChange(QWidget* w, const Currency& received)
{
    // The total is read from the window, so the expected change follows whatever the article
    // costs: with 100 received and a total of 30 it is 70.
    Currency total;
    EXPECT_TRUE(ParseItalianAmount(Text(w, "text50"), total));
    // With a total of zero the change would simply equal the amount received, and the comparison
    // would say nothing about the subtraction.
    EXPECT_FALSE(total.IsZero());
    return received - total;
}

}  // namespace refused_amount_test

TEST_F(RefusedAmountTest, WhatTheWindowWorksOutIsWhatTheFieldShows)
{
    using namespace refused_amount_test;
    // The cases run in this order within one test, so what one registers is still stored for the
    // next. The checks that expect exactly one asset or one cash movement hold because a single
    // case writes each of them.
    const RefusedAmountCase cases[] = {
        {"fixed asset: already depreciated, left by a click on Pianifica", "sc1",
         [](QWidget* w) {
             ASSERT_NO_FATAL_FAILURE(FillFixedAsset(w));
             // 20.000,00 less the 5.000,00 already depreciated. Asserted before the refusal, so
             // that the same figure afterwards means it was kept.
             ASSERT_EQ(Text(w, "text8"), QStringLiteral("15.000,00"));
         },
         [](QWidget* w) { return Named<QLineEdit>(w, "text7"); }, "5.00", Leave::Click, "command1",
         [](QWidget* w) {
             EXPECT_EQ(Text(w, "text7"), QStringLiteral("5.000,00"));
             // Had the refused text counted as 0, this would show the full 20.000,00.
             EXPECT_EQ(Text(w, "text8"), QStringLiteral("15.000,00"));
             // 20 % of 15.000,00, halved in the first year.
             const DepreciationPlan& plan = static_cast<REGBENE*>(w)->grid()->plan();
             // Must stop the case here: front() on an empty plan is undefined.
             ASSERT_FALSE(plan.empty());
             // 15.000 x 20 % = 3.000, and half of it is 1.500; a refused text taken as 0 would
             // give 2.000 from the full 20.000.
             EXPECT_DOUBLE_EQ(plan.front().totalQuota, 1500);
             QTest::mouseClick(Named<QPushButton>(w, "command2"), Qt::LeftButton);
             Settle();
             const auto assets = testsupport::RecordList<FixedAssetRecord>("ba");
             ASSERT_EQ(assets.size(), 1u);
             const FixedAssetRecord& r = assets.front().second;
             EXPECT_DOUBLE_EQ(r.Amount, 20000);
             EXPECT_DOUBLE_EQ(r.AlreadyDepreciated, 5000);
             EXPECT_DOUBLE_EQ(r.AmountToDepreciate, 15000);
             EXPECT_DOUBLE_EQ(r.PlanTotalQuota[0], 1500);
         }},
        {"delivery note: the price of a row of 10 at 15,90 with 10 % off, left by Tab", "q1",
         [](QWidget* w) {
             ASSERT_NO_FATAL_FAILURE(FillDocument(w, 4, "Ferramenta Colombo S.r.l.", "10", "15,90"));
             ASSERT_NO_FATAL_FAILURE(TypeTab(Row(w, "Sconto1", 1), QStringLiteral("-10")));
             // 10 x 15,90 = 159,00, less 10 % (15,90) = 143,10.
             ASSERT_EQ(Row(w, "importo", 1)->text(), QStringLiteral("143,10"));
         },
         [](QWidget* w) { return Row(w, "prezzo", 1); }, "15.9", Leave::Tab, "",
         [](QWidget* w) {
             EXPECT_EQ(Row(w, "prezzo", 1)->text(), QStringLiteral("15,90"));
             EXPECT_EQ(Row(w, "importo", 1)->text(), QStringLiteral("143,10"));
             EXPECT_EQ(Named<QLabel>(w, "Label10")->text(), QStringLiteral("143,10"));
             QTest::mouseClick(Named<QPushButton>(w, "Command1"), Qt::LeftButton);
             Settle();
             const DocumentRecord d = RegisteredDocument(w);
             EXPECT_DOUBLE_EQ(d.LinePrices[1], 15.9);
             EXPECT_DOUBLE_EQ(d.LineAmounts[1], 143.1);
             EXPECT_DOUBLE_EQ(d.GoodsAmountTotal, 143.1);
             // The document and its stock movement are stored apart; the key kept in the
             // document's row leads from one to the other, so both are checked for the same line.
             const auto movements = testsupport::ReadRecords<StockMovementRecord>("mm");
             const auto movement = movements.find(d.LineMovementKeys[1]);
             ASSERT_NE(movement, movements.end()) << d.LineMovementKeys[1];
             // Only the size is compared, whatever sign the movement is stored with.
             EXPECT_DOUBLE_EQ(std::abs(movement->second.Quantity), 10);
             EXPECT_DOUBLE_EQ(std::abs(movement->second.Value), 143.1);
         }},
        {"accompanying invoice: the quantity of a row of 10 at 10,00, left by a click on Registra", "q1",
         [](QWidget* w) { ASSERT_NO_FATAL_FAILURE(FillDocument(w, 9, "Bianchi Mario", "10", "10,00")); },
         [](QWidget* w) { return Row(w, "Quantita", 1); }, "12.34", Leave::Click, "Command1",
         [](QWidget* w) {
             // No button is pressed here: the loop's second click has already registered the
             // document.
             const DocumentRecord d = RegisteredDocument(w);
             EXPECT_DOUBLE_EQ(d.LineQuantities[1], 10);
             EXPECT_DOUBLE_EQ(d.LineAmounts[1], 100);
             EXPECT_DOUBLE_EQ(d.GoodsAmountTotal, 100);
         }},
        {"sales invoice entry: the taxable amount, left by Alt+R", "b1",
         [](QWidget* w) { ASSERT_NO_FATAL_FAILURE(FillEntry(w, "Bianchi Mario", "Vendite merci")); },
         [](QWidget* w) { return Row(w, "imponibile", 0); }, "200.5", Leave::AltR, "",
         [](QWidget*) { ExpectRegisterRow<SalesVatRecord>("iv", 100, 22); }},
        {"purchase invoice entry: the taxable amount, left by Tab", "b3",
         [](QWidget* w) { ASSERT_NO_FATAL_FAILURE(FillEntry(w, "Grossisti Riuniti S.p.A.", "Acquisti merci")); },
         [](QWidget* w) { return Row(w, "imponibile", 0); }, "200.5", Leave::Tab, "",
         [](QWidget* w) {
             EXPECT_EQ(Row(w, "imponibile", 0)->text(), QStringLiteral("100,00"));
             EXPECT_EQ(Row(w, "importoiva", 0)->text(), QStringLiteral("22,00"));
             // 100,00 taxable plus 22,00 of VAT.
             EXPECT_EQ(Text(w, "text6"), QStringLiteral("122,00"));
             QTest::mouseClick(Named<QPushButton>(w, "command1"), Qt::LeftButton);
             Settle();
             ExpectRegisterRow<PurchaseVatRecord>("ia", 100, 22);
         }},
        {"counter document: the amount received, left by Tab", "q9",
         [](QWidget* w) {
             ASSERT_NO_FATAL_FAILURE(TypeOver(Named<QLineEdit>(w, "Codice"), QStringLiteral("A001")));
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
             Settle();
             // The quantity is typed only when Return on the code has brought the focus to it.
             if (auto* quantity = Named<QLineEdit>(w, "Quantita"); quantity == QApplication::focusWidget()) {
                 QTest::keyClicks(quantity, QStringLiteral("1"));
                 QTest::keyClick(quantity, Qt::Key_Return);
                 Settle();
             }
             ASSERT_NO_FATAL_FAILURE(TypeTab(Named<QLineEdit>(w, "text3"), QStringLiteral("100")));
             // The change must already be right for 100 before the refused text is typed, or the
             // same comparison afterwards would prove nothing.
             ASSERT_EQ(Text(w, "text4"), AmountField::AmountText(CounterChange(w, Currency::FromInt(100)), 2));
         },
         [](QWidget* w) { return Named<QLineEdit>(w, "text3"); }, "10.50", Leave::Tab, "",
         [](QWidget* w) {
             EXPECT_EQ(Text(w, "text3"), QStringLiteral("100,00"));
             EXPECT_EQ(Text(w, "text4"), AmountField::AmountText(CounterChange(w, Currency::FromInt(100)), 2));
         }},
        {"cash movement: the amount in, left for another window, then Registra", "o1",
         [](QWidget* w) { ASSERT_NO_FATAL_FAILURE(FillCashMovement(w, "100")); },
         [](QWidget* w) { return Named<QLineEdit>(w, "text3"); }, "100.5", Leave::AwayThenClick, "command1",
         [](QWidget*) {
             const auto movements = testsupport::RecordList<CashMovementRecord>("cx");
             ASSERT_EQ(movements.size(), 1u);
             EXPECT_EQ(movements.front().second.AccountCode, "99999");
             EXPECT_DOUBLE_EQ(movements.front().second.Debit, 100);
         }},
        {"manual due date: the amount, left for another window, then Registra", "f1",
         [](QWidget* w) { ASSERT_NO_FATAL_FAILURE(FillManualDueDate(w, "250")); },
         [](QWidget* w) { return Named<QLineEdit>(w, "text4"); }, "250.5", Leave::AwayThenClick, "command1",
         [](QWidget*) {
             // Other due dates may be in the archive, so the case's own is picked out by its
             // document number and counted, to be sure it was stored once.
             int found = 0;
             for (const auto& [key, due] : testsupport::RecordList<CustomerDueDateRecord>("sd")) {
                 if (due.DocumentNumber != "00005") continue;
                 ++found;
                 EXPECT_DOUBLE_EQ(due.Amount, 250);
             }
             EXPECT_EQ(found, 1);
         }},
        {"price change: the new price, left for another window, then OK", "sl1a",
         [](QWidget* w) {
             ASSERT_NO_FATAL_FAILURE(TypeTab(Named<QLineEdit>(w, "Text1"), QStringLiteral("A001")));
             ASSERT_NO_FATAL_FAILURE(TypeTab(Named<QLineEdit>(w, "text2"), QStringLiteral("12,50")));
         },
         [](QWidget* w) { return Named<QLineEdit>(w, "text2"); }, "12.5", Leave::AwayThenClick, "command1",
         [](QWidget*) {
             EXPECT_DOUBLE_EQ(testsupport::ReadRecords<ArticleRecord>("ma").at("A001").ListPrices[1], 12.5);
         }},
    };
    for (const RefusedAmountCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Dispatcher::Open(QString::fromLatin1(c.key)));
        Settle();
        QWidget* w = Dispatcher::Instance(Dispatcher::WindowNameOf(QString::fromLatin1(c.key)));
        ASSERT_NE(w, nullptr);
        // Key presses and the focus checks below depend on this window being the active one.
        w->activateWindow();
        Settle();
        ASSERT_NO_FATAL_FAILURE(c.fill(w));
        // A message left over from filling would be mixed with the refusal, which is compared
        // below as the whole list.
        ASSERT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(QLatin1Char('|')).toStdString();

        QLineEdit* field = c.field(w);
        ASSERT_NE(field, nullptr);
        // Typed without leaving the field; the refusal comes only with the step below.
        ASSERT_NO_FATAL_FAILURE(TypeOver(field, QLatin1String(c.refused)));
        switch (c.leave) {
        case Leave::Tab: QTest::keyClick(field, Qt::Key_Tab); break;
        case Leave::Click: QTest::mouseClick(Named<QPushButton>(w, c.button), Qt::LeftButton); break;
        case Leave::AltR: QTest::keyClick(field, Qt::Key_R, Qt::AltModifier); break;
        case Leave::AwayThenClick:
            // The field loses the focus to another window first, so the refused text is met before
            // the button is clicked.
            ASSERT_NO_FATAL_FAILURE(AwayAndBack(w));
            QTest::mouseClick(Named<QPushButton>(w, c.button), Qt::LeftButton);
            break;
        }
        Settle();
        // Comparing the whole list demands exactly one message: none at all fails, and so does a
        // second refusal from the click that follows the trip to another window.
        EXPECT_EQ(messages.Texts(), QStringList{Refusal(c.refused)});
        messages.Clear();
        // The refusal holds the operator at the field: the key or click that
        // met it did nothing more. He does it once more.
        EXPECT_EQ(QApplication::focusWidget(), field);
        switch (c.leave) {
        // Nothing to repeat: the checks of these cases work from the field's restored amount and
        // press the button where they need it.
        case Leave::Tab: break;
        case Leave::Click:
        case Leave::AwayThenClick: QTest::mouseClick(Named<QPushButton>(w, c.button), Qt::LeftButton); break;
        case Leave::AltR: QTest::keyClick(field, Qt::Key_R, Qt::AltModifier); break;
        }
        Settle();
        c.check(w);
        // Catches a message raised by the repeated click or key, or by the check's own
        // registration.
        EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(QLatin1Char('|')).toStdString();
        messages.Clear();
        // Closed before the next case, as two of them open the window of the same key, "q1".
        w->close();
        Settle();
    }
}
