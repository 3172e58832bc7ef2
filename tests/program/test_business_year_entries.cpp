// The first-note and payment steps of the year on the sample company.
#include "business_year.h"
#include "business_year_kit.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>

#include "common/EntryWidgets.h"
#include "company_archives.h"
#include "shell/Dispatcher.h"

namespace business_year_entries_test {

using namespace business_year;

// A sales invoice typed into "Fattura vendita": one line of goods at 22 %;
// the customer's payment condition gives its due dates.
void TypeSalesInvoice(BusinessYear& b, int number, const QString& date, const QString& customer,
                          const QString& taxable, const QString& total)
{
    ASSERT_TRUE(Dispatcher::Open(QStringLiteral("b1")));
    QWidget* w = Dispatcher::Instance(QStringLiteral("mcfv"));
    ASSERT_NE(w, nullptr);
    const int before = b.messages->Count();
    auto* registrationDate = w->findChild<DateField*>(QStringLiteral("Text1"));
    ASSERT_NE(registrationDate, nullptr);
    registrationDate->setValue(date);
    SendFocusOut(registrationDate);
    ASSERT_NO_FATAL_FAILURE(
        TypeBetweenFocusEvents(w->findChild<QLineEdit*>(QStringLiteral("text2")), QString::number(number)));
    ASSERT_NO_FATAL_FAILURE(TypeBetweenFocusEvents(w->findChild<QLineEdit*>(QStringLiteral("text5")), customer));
    ASSERT_NO_FATAL_FAILURE(
        TypeBetweenFocusEvents(Element<QLineEdit>(w, "controp", 0), QStringLiteral("Vendite merci")));
    ASSERT_NO_FATAL_FAILURE(TypeBetweenFocusEvents(Element<QLineEdit>(w, "imponibile", 0), taxable));
    ASSERT_NO_FATAL_FAILURE(TypeBetweenFocusEvents(Element<QLineEdit>(w, "codiva", 0), QStringLiteral("22")));
    EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("text6"))->text(), total);
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("command1")), Qt::LeftButton);
    EXPECT_EQ(b.messages->Count(), before) << b.messages->Texts().join(" | ").toStdString();
    CloseWindow(w);
}

}  // namespace business_year_entries_test

TEST_F(BusinessYearTest, EntriesOnSampleCompany)
{
    using namespace business_year_entries_test;
    ASSERT_NO_FATAL_FAILURE(ChooseSampleCompany(b, "2013"));

    // Stands in for IssueDocuments: the summary invoice of 31/10 to the
    // builder and the invoice of 05/11 to the town hall, registered through
    // "Fattura vendita" with the totals the documents would have, so that
    // their due dates are there to collect.
    int last = 0;
    for (const auto& [key, row] : testsupport::RecordList<SalesVatRecord>("iv"))
        last = std::max(last, QString::fromStdString(row.InvoiceNumber).toInt());
    b.summaryInvoice = last + 1;
    b.invoice = last + 2;
    ASSERT_NO_FATAL_FAILURE(TypeSalesInvoice(b, b.summaryInvoice, "31/10/2013", b.builder,
                                                 QStringLiteral("348,50"), QStringLiteral("425,17")));
    ASSERT_NO_FATAL_FAILURE(TypeSalesInvoice(b, b.invoice, "05/11/2013", b.townHall, QStringLiteral("121,00"),
                                                 QStringLiteral("147,62")));

    ASSERT_NO_FATAL_FAILURE(RegisterPurchasesAndTakings(b));
    ASSERT_NO_FATAL_FAILURE(PayAndCollectDueDates(b));
}
