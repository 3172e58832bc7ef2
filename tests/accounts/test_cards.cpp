// The customer and supplier cards: master data, due dates with their
// filters and total, document lines, names of another kind refused.
#include "accounts_fixture.h"

#include "accounts/CustomerCard.h"
#include "accounts/SupplierCard.h"
#include "archive/CustomerDueDateRecord.h"
#include "archive/DocumentRecord.h"
#include "archive/SupplierDueDateRecord.h"
#include "common/VbFunctions.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

namespace {

QStringList Items(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

}  // namespace

class CardTest : public AccountsTest {
protected:
    void AddCustomerDue(const char* key, const char* code, const char* number, const char* docDate, double amount,
                        const char* due, const char* paid, const char* type)
    {
        CustomerDueDateRecord r;
        r.DocumentNumber = number;
        r.DocumentDate = docDate;
        r.AccountCode = code;
        r.Amount = amount;
        r.DueDate = due;
        r.PaymentDate = paid;
        r.AccountDueDateKey = std::string(code) + due;
        r.PaymentType = type;
        ASSERT_EQ(WriteRecord("sd", key, r), VmxStat::Ok);
    }
    void AddSupplierDue(const char* key, const char* code, const char* number, double amount, const char* due,
                        const char* paid)
    {
        SupplierDueDateRecord r;
        r.DocumentNumber = number;
        r.DocumentDate = "20240105";
        r.AccountCode = code;
        r.Amount = amount;
        r.DueDate = due;
        r.PaymentDate = paid;
        r.AccountDueDateKey = std::string(code) + due;
        r.PaymentType = "rd";
        ASSERT_EQ(WriteRecord("sf", key, r), VmxStat::Ok);
    }
};

TEST_F(CardTest, CustomerDueDatesFilteredInDueDateOrderWithTotal)
{
    AddCustomerDue("00000001", "00060", "12", "20240110", 100.5, "20240301", "", "rd");
    AddCustomerDue("00000002", "00060", "12", "20240110", 200, "20240201", "20240205", "rb");
    AddCustomerDue("00000003", "00060", "0015", "20240115", 1234567.89, "20240401", "", "rd");
    // The next customer in code order has an earlier due date.
    AddCustomerDue("00000004", "00061", "3", "20231201", 9, "20240101", "", "rd");

    const QString paidLine = "12     10/01/2024         200,00 01/02/2024 05/02/2024  rb";
    const QString open1 = "12     10/01/2024         100,50 01/03/2024             rd";
    const QString open2 = "15     15/01/2024   1.234.567,89 01/04/2024             rd";
    const struct {
        DueDateFilter filter;
        QStringList lines;
        const char* total;
    } cases[] = {
        {DueDateFilter::All, {paidLine, open1, open2}, "1.234.868,39"},
        {DueDateFilter::Unpaid, {open1, open2}, "1.234.668,39"},
        {DueDateFilter::Paid, {paidLine}, "200,00"},
    };
    for (const auto& c : cases) {
        const DueDateList list = ReadCustomerDueDates("00060", c.filter);
        EXPECT_EQ(list.lines, c.lines) << int(c.filter);
        EXPECT_EQ(FormatAmount(list.total), c.total) << int(c.filter);
    }
    EXPECT_TRUE(ReadCustomerDueDates("00062", DueDateFilter::All).lines.isEmpty());

    // The card: opened with a name, "Tutte" without total; "Non pagate"
    // shows the total.
    AccountToOpen = "  ROSSI MARIO SRL ";
    VISCLI card;
    EXPECT_EQ(AccountToOpen, "");
    EXPECT_EQ(card.nameField()->text(), "ROSSI MARIO SRL");
    EXPECT_EQ(Items(card.dueDateList()), (QStringList{paidLine, open1, open2}));
    EXPECT_TRUE(card.label("Label83")->isHidden());
    Child<QRadioButton>(&card, "Option2")->click();
    EXPECT_EQ(Items(card.dueDateList()), (QStringList{open1, open2}));
    EXPECT_FALSE(card.label("Label83")->isHidden());
    EXPECT_EQ(card.label("Label83")->text(), "1.234.668,39");
    Child<QRadioButton>(&card, "Option3")->click();
    EXPECT_TRUE(card.label("Label83")->isHidden());
    EXPECT_EQ(Items(card.dueDateList()), QStringList{paidLine});

    // A customer without due dates: "0,00" under "Non pagate".
    card.nameField()->setText("VERDI LUIGI");
    ASSERT_TRUE(card.loadCard());
    Child<QRadioButton>(&card, "Option2")->click();
    EXPECT_EQ(card.dueDateList()->count(), 0);
    EXPECT_EQ(card.label("Label83")->text(), "0,00");
}

TEST_F(CardTest, CustomerMasterDataDocumentsAndRefusedNames)
{
    AccountRecord r = Stored("00060");
    r.Discount1 = 5;
    r.Discount3 = -2;
    r.PriceList = 7;
    r.City = "MILANO";
    r.Email = "abcdefghijklmnopqrstuvwx@z.it";  // 29 characters
    ASSERT_EQ(VmxPut(HandlePc, "00060", r, VmxMode::Replace), VmxStat::Ok);

    DocumentRecord d;
    d.AccountCode = "00060";
    d.NumberSlot4 = "3";
    d.DateSlot4 = "20240105";
    d.NumberSlot6 = "00007";
    d.DateSlot6 = "20240110";
    ASSERT_EQ(WriteRecord("xx", "00000005", d), VmxStat::Ok);
    DocumentRecord other;
    other.AccountCode = "00061";
    other.NumberSlot1 = "1";
    ASSERT_EQ(WriteRecord("xx", "00000006", other), VmxStat::Ok);

    const QString six(6, ' ');
    const QString ten(10, ' ');
    const QStringList lines = ReadCustomerDocuments("00060");
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], six + QString(7, ' ') + six + QString(6, ' ') + "     3" + QString(6, ' ') + "     7" +
                            QString(6, ' ') + six + QString(6, ' ') + six + ten + "00000005");
    EXPECT_EQ(lines[1], ten + "  " + ten + "  05/01/2024  10/01/2024  " + ten + "  " + ten + ten + "00000005");
    EXPECT_EQ(lines[2], QString(71, '-'));
    EXPECT_EQ(DocumentKeyOfLine(lines[0]), "00000005");
    EXPECT_EQ(DocumentKeyOfLine(lines[1]), "00000005");
    EXPECT_EQ(DocumentKeyOfLine(lines[2]), "");

    AccountToOpen = "ROSSI MARIO SRL";
    VISCLI card;
    EXPECT_EQ(card.label("label33")->text(), "+5");
    EXPECT_EQ(card.label("Label34")->text(), "0");
    EXPECT_EQ(card.label("Label35")->text(), "-2");
    EXPECT_EQ(card.label("Label21")->text(), "7");
    EXPECT_EQ(card.label("Label8")->text(), "MILANO");
    EXPECT_EQ(card.label("Label41")->text(), "abcdefghijklmnopqrstuvwx");
    EXPECT_EQ(card.label("Label41A")->text(), "@z.it");
    EXPECT_EQ(card.mailLink(), "mailto:abcdefghijklmnopqrstuvwx@z.it");
    EXPECT_EQ(Items(card.documentList()), lines);
    DocumentToView.clear();
    EXPECT_EQ(card.openDocumentLine(2), "");
    EXPECT_EQ(DocumentToView, "");
    EXPECT_EQ(card.openDocumentLine(1), "00000005");
    EXPECT_EQ(DocumentToView, "00000005");

    // A supplier's name, or an unknown one: a beep, the card stays as it was.
    for (const char* name : {"ROSSETTI SPA", "NESSUNO"}) {
        const int before = beeps;
        card.nameField()->setText(name);
        EXPECT_FALSE(card.loadCard()) << name;
        EXPECT_EQ(beeps, before + 1) << name;
        EXPECT_EQ(card.label("Label1")->text(), "ROSSI MARIO SRL");
        EXPECT_EQ(card.documentList()->count(), 3);
    }
}

TEST_F(CardTest, SupplierCardLinesAndKind)
{
    AddSupplierDue("00000001", "00070", "A/12-2024", 1500, "20240301", "");
    AddSupplierDue("00000002", "00070", "7", 10, "20240201", "20240202");
    AddSupplierDue("00000003", "00071", "X", 1, "20240101", "");
    DocumentRecord d;
    d.AccountCode = "00070";
    d.NumberSlot11 = "44";
    d.DateSlot11 = "20240103";
    ASSERT_EQ(WriteRecord("xx", "00000009", d), VmxStat::Ok);

    AccountToOpen = "ROSSETTI SPA";
    visforn card;
    EXPECT_EQ(AccountToOpen, "");
    EXPECT_EQ(Items(card.dueDateList()),
              (QStringList{"7                05/01/2024          10,00 01/02/2024 02/02/2024    rd",
                           "A/12-2024        05/01/2024       1.500,00 01/03/2024               rd"}));
    Child<QRadioButton>(&card, "Option2")->click();
    EXPECT_EQ(card.label("Label83")->text(), "1.500,00");
    const QString ten(10, ' ');
    EXPECT_EQ(Items(card.documentList()),
              (QStringList{QString(6, ' ') + QString(7, ' ') + "    44" + ten + "00000009",
                           ten + "  03/01/2024" + ten + "00000009", QString(37, '-')}));
    EXPECT_EQ(card.label("label33"), nullptr);

    const int before = beeps;
    card.nameField()->setText("ROSSI MARIO SRL");
    EXPECT_FALSE(card.loadCard());
    EXPECT_EQ(beeps, before + 1);
}
