// The VAT steps of the year on the sample company of 2013: the quarter's VAT
// movements of the earlier steps are typed first (first-note windows and the
// town hall's invoice issued as a document), then the settlements, the
// register prints, the electronic invoice and the communication file.
#include "business_year.h"
#include "business_year_kit.h"

#include "archive/DocumentRecord.h"
#include "common/EntryWidgets.h"
#include "documents/EMDOC.h"
#include "entries/EntryForm.h"
#include "entries/PurchaseWindows.h"

#include "company_archives.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

namespace business_year_vat_standin {

using namespace business_year;

void Enter(QWidget* field)
{
    field->setFocus(Qt::TabFocusReason);
    SendFocusIn(field);
}

void Type(QWidget* field, const QString& text)
{
    ASSERT_NE(field, nullptr);
    Enter(field);
    if (auto* e = qobject_cast<QLineEdit*>(field)) e->clear();
    QTest::keyClicks(field, text);
    SendFocusOut(field);
}

void TypeDate(DateField* field, const QString& date)
{
    ASSERT_NE(field, nullptr);
    field->setValue(date);
    SendFocusOut(field);
}

// A first-note invoice or credit note of one row.
void TypeEntry(EntryForm* w, const QString& date, const QString& number, const QString& party,
               const QString& account, const QString& taxable)
{
    if (!date.isEmpty()) TypeDate(w->registrationDateField(), date);
    Type(w->numberField(), number);
    Type(w->partyField(), party);
    Type(w->accountField(0), account);
    Type(w->taxableField(0), taxable);
    Type(w->vatCodeField(0), QStringLiteral("22"));
}

// The quarter's VAT movements as the earlier steps leave them.
void RegisterQuarter(BusinessYear& b)
{
    ScriptedMessages& messages = *b.messages;
    const QString y = b.year;

    // Purchase from the wholesaler, 04/10.
    auto* purchase = OpenFromMenu<PurchaseEntryForm>("b3", "MCFA");
    ASSERT_NE(purchase, nullptr);
    TypeDate(purchase->registrationDateField(), "04/10/" + y);
    Enter(purchase->protocolField());  // the next protocol is proposed
    SendFocusOut(purchase->protocolField());
    TypeEntry(purchase, QString(), "512", b.wholesaler, "Acquisti merci", "1000,00");
    QTest::mouseClick(purchase->registerButton(), Qt::LeftButton);
    CloseWindow(purchase);
    ASSERT_EQ(messages.Count(), 0) << messages.Texts().join(" | ").toStdString();

    // Intra-EU purchase, 15/10, in both registers; the integrated invoice
    // is entered to a customer of the sample company.
    QWidget* intra = OpenFromMenu("b3y", "MCINTRA");
    ASSERT_NE(intra, nullptr);
    TypeDate(Control<DateField>(intra, "text1"), "15/10/" + y);
    Enter(Control(intra, "text7"));
    SendFocusOut(Control(intra, "text7"));
    Type(Control(intra, "text2"), "2013-77");
    TypeDate(Control<DateField>(intra, "text3"), "15/10/" + y);
    Type(Control(intra, "text5"), b.germanSupplier);
    Type(Element<QLineEdit>(intra, "controp", 0), "Acquisti merci");
    Type(Element<QLineEdit>(intra, "imponibile", 0), "500,00");
    Type(Element<QLineEdit>(intra, "codiva", 0), "22");
    const int integrated = testsupport::CounterValue("fv1") + 1;
    Type(Control(intra, "Text2x"), QString::number(integrated));
    Type(Control(intra, "Text5x"), "Edil Russo S.n.c.");
    Type(Element<QLineEdit>(intra, "codiva", 5), "22");
    Click(intra, "command1", Then::Nothing);
    CloseWindow(intra);
    ASSERT_EQ(messages.Count(), 0) << messages.Texts().join(" | ").toStdString();
    ASSERT_NO_FATAL_FAILURE(testsupport::SetCounterValue("fv1", integrated));

    // Takings of 31/10 with VAT: 244,00 split into 200,00 + 44,00.
    QWidget* takings = OpenFromMenu("b5", "mcco");
    ASSERT_NE(takings, nullptr);
    EXPECT_TRUE(Control<QCheckBox>(takings, "Check1")->isChecked());
    TypeDate(Control<DateField>(takings, "Text1"), "31/10/" + y);
    Type(Element<QLineEdit>(takings, "controp", 0), "Vendite merci");
    Type(Element<QLineEdit>(takings, "imponibile", 0), "244");
    Type(Element<QLineEdit>(takings, "codiva", 0), "22");
    EXPECT_EQ(Element<QLineEdit>(takings, "imponibile", 0)->text(), "200,00");
    Click(takings, "command1", Then::Nothing);
    CloseWindow(takings);
    ASSERT_EQ(messages.Count(), 0) << messages.Texts().join(" | ").toStdString();

    // The summary invoice of 31/10 to the builder, registered as an invoice
    // under the next number of the invoice counter.
    b.summaryInvoice = testsupport::CounterValue("fv1") + 1;
    auto* sale = OpenFromMenu<EntryForm>("b1", "mcfv");
    ASSERT_NE(sale, nullptr);
    TypeEntry(sale, "31/10/" + y, QString::number(b.summaryInvoice), b.builder, "Vendite merci", "348,50");
    EXPECT_EQ(sale->vatField(0)->text(), "76,67");
    QTest::mouseClick(sale->registerButton(), Qt::LeftButton);
    CloseWindow(sale);
    ASSERT_EQ(messages.Count(), 0) << messages.Texts().join(" | ").toStdString();
    ASSERT_NO_FATAL_FAILURE(testsupport::SetCounterValue("fv1", b.summaryInvoice));

    // The town hall's accompanying invoice of 05/11, issued as a document.
    Today = "05/11/" + y;
    auto* doc = OpenFromMenu<EMDOC>("q1", "EMDOC");
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(Element<QRadioButton>(doc, "Option1", 9)->isChecked());  // "Fattura accomp."
    Enter(Control(doc, "Text1"));
    b.invoice = Control<QLineEdit>(doc, "Text1")->text().toInt();
    EXPECT_EQ(b.invoice, b.summaryInvoice + 1);
    Type(Control(doc, "text7"), b.townHall);
    Enter(Control(doc, "text2"));
    const struct {
        QString code;
        const char* quantity;
        const char* price;
    } lines[] = {{b.drill, "1", "89,00"}, {b.anchors, "5", "6,40"}};
    int row = 1;
    for (const auto& l : lines) {
        Control<QTabWidget>(doc, "TabPro1")->setCurrentIndex(1);
        Type(Element<QLineEdit>(doc, "Codice", row), l.code);
        Type(Element<QLineEdit>(doc, "Quantita", row), l.quantity);
        Type(Element<QLineEdit>(doc, "prezzo", row), l.price);
        Enter(Element<QLineEdit>(doc, "des", row + 1));
        ++row;
    }
    EXPECT_DOUBLE_EQ(doc->draft().Lines[1].Amount, 89);
    EXPECT_DOUBLE_EQ(doc->draft().Lines[2].Amount, 32);
    Click(doc, "Command1", Then::Nothing);
    ASSERT_EQ(messages.Count(), 0) << messages.Texts().join(" | ").toStdString();
    CloseWindow(doc);

    // Its credit note of 12/11: two boxes of anchors back, numbered with the
    // invoices.
    b.creditNote = testsupport::CounterValue("fv1") + 1;
    EXPECT_EQ(b.creditNote, b.invoice + 1);
    auto* note = OpenFromMenu<EntryForm>("b6", "mccv");
    ASSERT_NE(note, nullptr);
    TypeEntry(note, "12/11/" + y, QString::number(b.creditNote), b.townHall, "Vendite merci", "12,80");
    EXPECT_EQ(note->vatField(0)->text(), "2,82");
    QTest::mouseClick(note->registerButton(), Qt::LeftButton);
    CloseWindow(note);
    ASSERT_EQ(messages.Count(), 0) << messages.Texts().join(" | ").toStdString();
    ASSERT_NO_FATAL_FAILURE(testsupport::SetCounterValue("fv1", b.creditNote));
}

}  // namespace business_year_vat_standin

TEST_F(BusinessYearTest, VatOnSampleCompany)
{
    ASSERT_NO_FATAL_FAILURE(ChooseSampleCompany(b, "2013"));
    ASSERT_NO_FATAL_FAILURE(business_year_vat_standin::RegisterQuarter(b));
    ASSERT_NO_FATAL_FAILURE(SettleVatAndPrintRegisters(b));
    ASSERT_NO_FATAL_FAILURE(WriteElectronicInvoiceAndCommunication(b));
}
