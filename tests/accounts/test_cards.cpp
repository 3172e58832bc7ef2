// The customer and supplier cards: master data, due dates with their
// filters and total, document lines, names of another kind refused.
#include "accounts_fixture.h"

#include "accounts/CardLines.h"

#include "accounts/CustomerCard.h"
#include "accounts/SupplierCard.h"
#include "archive/CustomerDueDateRecord.h"
#include "archive/DocumentRecord.h"
#include "archive/SupplierDueDateRecord.h"
#include "common/HandOffValues.h"
#include "common/VbFunctions.h"
#include "shell/Dispatcher.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <memory>

namespace {

// Gives the rows as text from top to bottom, so that a list on the card can be compared at once
// with the lines a reading function returns.
QStringList Items(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

}  // namespace

// Holds the helpers that put due dates into `sd` and `sf`. Dates are passed as year, month and day
// without separators, and an empty payment date means that the due date is still open.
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
        // Account code and due date in one value, for example "0006020240201". The lists are
        // expected in due date order within an account, whatever order the rows were written in.
        r.AccountDueDateKey = std::string(code) + due;
        r.PaymentType = type;
        ASSERT_EQ(WriteRecord("sd", key, r), VmxStat::Ok);
    }
    // The document date and the payment type are fixed here, which is why each supplier line
    // expected below shows 05/01/2024 and "rd".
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
    // The keys run against the due dates: row 1 falls due in March, row 2 in February and row 3 in
    // April. A list read in key order would put `open1` before `paidLine`.
    AddCustomerDue("00000001", "00060", "12", "20240110", 100.5, "20240301", "", "rd");
    AddCustomerDue("00000002", "00060", "12", "20240110", 200, "20240201", "20240205", "rb");
    // The number is stored as "0015" and shown as 15.
    AddCustomerDue("00000003", "00060", "0015", "20240115", 1234567.89, "20240401", "", "rd");
    // The next customer in code order has an earlier due date.
    AddCustomerDue("00000004", "00061", "3", "20231201", 9, "20240101", "", "rd");

    // The amount ends in the same column on all three lines, being padded on the left to 15
    // characters. An open due date has blanks in place of the payment date, so the payment type
    // keeps its column.
    const QString paidLine = "12     10/01/2024         200,00 01/02/2024 05/02/2024  rb";
    const QString open1 = "12     10/01/2024         100,50 01/03/2024             rd";
    const QString open2 = "15     15/01/2024   1.234.567,89 01/04/2024             rd";
    // The totals follow the filter: 200,00 + 100,50 + 1.234.567,89 gives 1.234.868,39, and leaving
    // out the paid 200,00 gives 1.234.668,39.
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
    // isHidden() is asked and not isVisible(), because the test does not show the card: a child of
    // a window that is not shown counts as not visible even when nobody hid it.
    EXPECT_TRUE(card.label("Label83")->isHidden());
    Child<QRadioButton>(&card, "Option2")->click();
    EXPECT_EQ(Items(card.dueDateList()), (QStringList{open1, open2}));
    EXPECT_FALSE(card.label("Label83")->isHidden());
    EXPECT_EQ(card.label("Label83")->text(), "1.234.668,39");
    Child<QRadioButton>(&card, "Option3")->click();
    // The total is hidden again under "paid", although the reading function does return one for
    // that filter.
    EXPECT_TRUE(card.label("Label83")->isHidden());
    EXPECT_EQ(Items(card.dueDateList()), QStringList{paidLine});

    // A customer without due dates: "0,00" under "Non pagate".
    card.nameField()->setText("VERDI LUIGI");
    // Setting the text from code is not enough; loadCard() looks the name up and fills the card.
    ASSERT_TRUE(card.loadCard());
    Child<QRadioButton>(&card, "Option2")->click();
    EXPECT_EQ(card.dueDateList()->count(), 0);
    // With no rows the label is written as well, so the total of the customer before does not stay
    // on view.
    EXPECT_EQ(card.label("Label83")->text(), "0,00");
}

TEST_F(CardTest, CustomerMasterDataDocumentsAndRefusedNames)
{
    AccountRecord r = Stored("00060");
    // Three cases of the sign in front of a discount: 5 is to show as "+5", -2 as "-2", and the
    // second discount, not set here, as "0" without a sign.
    r.Discount1 = 5;
    r.Discount3 = -2;
    r.PriceList = 7;
    r.City = "MILANO";
    // The first 24 characters go into Label41 and the other five, "@z.it", into Label41A, while
    // the mail link takes the address whole.
    r.Email = "abcdefghijklmnopqrstuvwx@z.it";  // 29 characters
    ASSERT_EQ(VmxPut(HandlePc, "00060", r, VmxMode::Replace), VmxStat::Ok);

    DocumentRecord d;
    d.AccountCode = "00060";
    d.NumberSlot4 = "3";
    d.DateSlot4 = "20240105";
    d.NumberSlot6 = "00007";
    d.DateSlot6 = "20240110";
    ASSERT_EQ(WriteRecord("xx", "00000005", d), VmxStat::Ok);
    // A document of another customer; with it in the list there would be more than the three lines
    // of one document.
    DocumentRecord other;
    other.AccountCode = "00061";
    other.NumberSlot1 = "1";
    ASSERT_EQ(WriteRecord("xx", "00000006", other), VmxStat::Ok);

    const QString six(6, ' ');
    const QString ten(10, ' ');
    const QStringList lines = ReadCustomerDocuments("00060");
    ASSERT_EQ(lines.size(), 3);
    // A document takes a line of numbers, a line of dates and a rule. Of the six columns the third
    // and fourth are filled, from slots 4 and 6; the numbers are right-aligned and "00007" loses
    // its zeros. The document's key ends both lines, after ten blanks.
    EXPECT_EQ(lines[0], six + QString(7, ' ') + six + QString(6, ' ') + "     3" + QString(6, ' ') + "     7" +
                            QString(6, ' ') + six + QString(6, ' ') + six + ten + "00000005");
    EXPECT_EQ(lines[1], ten + "  " + ten + "  05/01/2024  10/01/2024  " + ten + "  " + ten + ten + "00000005");
    EXPECT_EQ(lines[2], QString(71, '-'));
    // Either line of a document leads to its key, while the rule belongs to none and gives an
    // empty string.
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
    // A stand-in for the view: it notes the document handed and closes.
    QStringList viewed;
    Dispatcher::Register(QStringLiteral("VISDOC1"), Dispatcher::OpenRule::Modeless, [] { return new QWidget; });
    // The receiver keeps a reference to `viewed`, so the list has to exist until the registration
    // is taken back below.
    Dispatcher::RegisterValueReceiver<DocumentViewRequest>(
        QStringLiteral("VISDOC1"), [&](QWidget& view, const DocumentViewRequest& request) {
            viewed << request.documentKey;
            delete &view;
        });
    // Row 2 is the rule: no key is returned and no view is opened. Row 1, the line of dates, opens
    // the document.
    EXPECT_EQ(card.openDocumentLine(2), "");
    EXPECT_EQ(viewed, QStringList());
    EXPECT_EQ(card.openDocumentLine(1), "00000005");
    EXPECT_EQ(viewed, QStringList{QStringLiteral("00000005")});
    // The registration outlasts the card, and its receiver refers to a local of this test, so it
    // must go before the test ends.
    Dispatcher::Unregister(QStringLiteral("VISDOC1"));

    // A supplier's name, or an unknown one: a beep, the card stays as it was.
    for (const char* name : {"ROSSETTI SPA", "NESSUNO"}) {
        // The counter runs on through the test, so each name is measured against its value just
        // before.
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
    // A supplier's document number may hold letters and signs. Its column is 16 wide with a blank
    // after it, against 6 and a blank on the customer's card.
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
    // Row 2 falls due a month before row 1 and comes first, and the row of supplier 00071 stays
    // out.
    EXPECT_EQ(Items(card.dueDateList()),
              (QStringList{"7                05/01/2024          10,00 01/02/2024 02/02/2024    rd",
                           "A/12-2024        05/01/2024       1.500,00 01/03/2024               rd"}));
    Child<QRadioButton>(&card, "Option2")->click();
    EXPECT_EQ(card.label("Label83")->text(), "1.500,00");
    const QString ten(10, ' ');
    // The supplier's card has two document columns; slot 11 fills the second, and the rule is
    // shorter to match.
    EXPECT_EQ(Items(card.documentList()),
              (QStringList{QString(6, ' ') + QString(7, ' ') + "    44" + ten + "00000009",
                           ten + "  03/01/2024" + ten + "00000009", QString(37, '-')}));
    // label() gives a null pointer for a name the card does not have: the supplier's card shows no
    // discount there.
    EXPECT_EQ(card.label("label33"), nullptr);

    const int before = beeps;
    card.nameField()->setText("ROSSI MARIO SRL");
    EXPECT_FALSE(card.loadCard());
    EXPECT_EQ(beeps, before + 1);
}

// Every caption and value of "Anagrafica" shows whole, for an account whose
// fields are all as long as the account windows allow, and no label moves
// or changes size from one account to the next.
TEST_F(CardTest, MasterDataShowsWholeInALayoutThatDoesNotMove)
{
    AccountRecord full = Stored("00060");
    full.AccountName = "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";  // 30
    full.NameLine2 = "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMM";
    full.Address = "VIA DEI MILLE MOLTO LUNGA 1234";
    full.City = "SAN WWWWWWWWWWWWWWWWWWWWW";  // 25
    full.Province = "MW";
    full.PostCode = "00000";
    full.VatNumber = "01234567890";
    full.TaxCode = "WWWWWWWWWWWWWWWW";
    full.Phone = "+39 0000 000000 00000000";  // 24
    full.Fax = "WWWWWWWWWWWWWWWWWWWWWWWW";
    full.Email = "wwwwwwwwwwwwwwwwwwwwwwww@wwwwwwwwwwww.it";  // 40
    full.PaymentCondition = "Ricevuta bancaria 30 60 90 WW";
    // The ends of the signed 16-bit range, which give the longest texts, six characters with the
    // sign.
    full.Discount1 = -32768;
    full.Discount2 = 32767;
    full.Discount3 = -99;
    full.PriceList = 50;
    ASSERT_EQ(VmxPut(HandlePc, "00060", full, VmxMode::Replace), VmxStat::Ok);
    // The short counterpart, loaded after the long account to see whether the labels shrink with
    // their texts.
    AccountRecord small = Stored("00063");
    small.AccountName = "VERDI LUIGI";
    small.City = "BRA";
    small.Email = "a@b.it";
    ASSERT_EQ(VmxPut(HandlePc, "00063", small, VmxMode::Replace), VmxStat::Ok);
    // Inserted first so that Replace below finds a record. The name ends in 2 because the cards
    // look accounts up by name and the customer's is W throughout.
    AddAccount("00075", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWW2", "f", "00002", "");
    AccountRecord supplier = full;
    supplier.AccountName = "WWWWWWWWWWWWWWWWWWWWWWWWWWWWW2";
    supplier.AccountKind = "f";
    supplier.LedgerCode = "00002";
    ASSERT_EQ(VmxPut(HandlePc, "00075", supplier, VmxMode::Replace), VmxStat::Ok);

    auto labels = [](AccountCard& card) {
        // The first tab page is taken with all labels below it, captions as well as values.
        QWidget* page = card.findChild<QTabWidget*>("TabPro1")->widget(0);
        return page->findChildren<QLabel*>();
    };
    auto everyTextWhole = [&](AccountCard& card, const char* who) {
        for (QLabel* l : labels(card)) {
            const QString text = l->text();
            // The width of the text in the label's own font must fit the room inside its frame and
            // margins. EXPECT lets the loop go on, so one run names all the labels that cut their
            // text.
            EXPECT_LE(l->fontMetrics().horizontalAdvance(text), l->contentsRect().width())
                << who << " " << l->objectName().toStdString() << " \"" << text.toStdString() << "\"";
        }
    };
    auto geometry = [&](AccountCard& card) {
        QStringList out;
        for (QLabel* l : labels(card)) {
            const QRect g = l->geometry();
            // Position and size are written out with the label's name, so a failed comparison
            // tells which label moved.
            out << QString("%1 %2,%3 %4x%5").arg(l->objectName(), QString::number(g.x()), QString::number(g.y()),
                                                 QString::number(g.width()), QString::number(g.height()));
        }
        return out;
    };

    for (const char* which : {"VISCLI", "visforn"}) {
        const bool customer = QString(which) == "VISCLI";
        // The casts are needed because the two branches otherwise have different pointer types,
        // which the conditional operator does not bring to their common base.
        std::unique_ptr<AccountCard> card(customer ? static_cast<AccountCard*>(new VISCLI)
                                                   : static_cast<AccountCard*>(new visforn));
        card->show();
        // Lets pending layout work finish; geometry read before that could still be provisional.
        QCoreApplication::processEvents();
        // Taken before any account is loaded, as the layout that the loaded card must match.
        const QStringList empty = geometry(*card);

        card->nameField()->setText(customer ? "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW" : "WWWWWWWWWWWWWWWWWWWWWWWWWWWWW2");
        ASSERT_TRUE(card->loadCard()) << which;
        QCoreApplication::processEvents();
        EXPECT_EQ(card->label("Label8")->text(), "SAN WWWWWWWWWWWWWWWWWWWWW");
        EXPECT_EQ(card->label("Label41")->text(), "wwwwwwwwwwwwwwwwwwwwwwww");
        EXPECT_EQ(card->label("Label41A")->text(), "@wwwwwwwwwwww.it");
        EXPECT_EQ(card->mailLink(), "mailto:" + QString::fromStdString(full.Email));
        if (customer) EXPECT_EQ(card->label("label33")->text(), "-32768");
        everyTextWhole(*card, which);
        const QStringList loaded = geometry(*card);
        EXPECT_EQ(loaded, empty) << which;

        if (customer) {
            card->nameField()->setText("VERDI LUIGI");
            ASSERT_TRUE(card->loadCard());
            QCoreApplication::processEvents();
            EXPECT_EQ(card->label("Label1")->text(), "VERDI LUIGI");
            everyTextWhole(*card, which);
            // Going from the longest texts to short ones must leave the labels where they were
            // too.
            EXPECT_EQ(geometry(*card), loaded);
        }
    }
}
