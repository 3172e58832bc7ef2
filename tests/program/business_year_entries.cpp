// The first note of the shop's autumn: the wholesaler's invoice, the intra-EU
// purchase with its integrated invoice, the takings of October; then the
// current account opened, the wholesaler paid from the bank, the town hall's
// invoice collected in cash and the summary invoice at the bank. Everything
// typed into the windows of "Registrazioni", "Scadenzari" and "Cassa e c/c"
// and checked against the registers, the due dates and the balances.
#include "business_year.h"
#include "business_year_kit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "archive/ArchiveReads.h"
#include "common/EntryWidgets.h"
#include "common/VbFunctions.h"
#include "company_archives.h"
#include "shell/Dispatcher.h"

namespace business_year_entries {

using testsupport::CounterValue;
using testsupport::RecordList;
using namespace business_year;

// A date typed as its digits into the masked field ("04/10/2013" types
// 04102013 from the day on, over the year the field proposes).
void TypeDate(DateField* field, const QString& date)
{
    ASSERT_NE(field, nullptr);
    SendFocusIn(field);
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClicks(field, QString(date).remove(QLatin1Char('/')));
    EXPECT_EQ(field->value(), date);
    SendFocusOut(field);
}

// The payment condition the account carries.
QString ConditionOf(const QString& name)
{
    const ArchiveRead<AccountRecord> read = AccountByName(HandlePc, name);
    return read.found() ? QString::fromStdString(read.record->PaymentCondition) : QString();
}

template <class R>
std::vector<std::pair<std::string, R>> Added(const std::vector<std::pair<std::string, R>>& before, const char* suffix)
{
    std::vector<std::pair<std::string, R>> added;
    for (const auto& row : RecordList<R>(suffix))
        if (std::find(before.begin(), before.end(), row) == before.end()) added.push_back(row);
    return added;
}

std::string FiveDigits(int n) { return QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')).toStdString(); }

// The due dates of one document of an account.
template <class R>
std::vector<R> DueDatesOf(const char* suffix, const std::string& accountCode,
                          const std::function<bool(const R&)>& ofDocument)
{
    std::vector<R> out;
    for (const auto& [key, d] : RecordList<R>(suffix))
        if (d.AccountCode == accountCode && ofDocument(d)) out.push_back(d);
    return out;
}

template <class R>
double SumOf(const std::vector<R>& dueDates)
{
    double sum = 0;
    for (const R& d : dueDates) sum += d.Amount;
    return sum;
}

// The customer the integrated invoices of intra-EU purchases are made out
// to: registered through "Clienti" > "Registrazione" when the chart lacks it.
void TypeIntegrationCustomer(BusinessYear& b)
{
    if (AccountByName(HandlePc, b.intraEuCustomer).found()) return;
    QWidget* w = OpenFromMenu("g2", "RCLIENTE", Then::Settle);
    ASSERT_NE(w, nullptr);
    const int before = b.messages->Count();
    ASSERT_NO_FATAL_FAILURE(TypeBetweenFocusEvents(Control<QLineEdit>(w, "Text1"), b.intraEuCustomer));
    Click(w, "command1", Then::Settle);
    ExpectNoMessageSince(*b.messages, before, "Registrazione cliente");
    CloseWindow(w);
    const ArchiveRead<AccountRecord> customer = AccountByName(HandlePc, b.intraEuCustomer);
    ASSERT_TRUE(customer.found());
    EXPECT_EQ(customer.record->AccountKind, "c");
}

// "Fattura acquisto": the wholesaler's invoice n. 512 of 04/10, 1.000,00 of
// goods at 22 %.
void TypeWholesalerInvoice(BusinessYear& b)
{
    QWidget* w = OpenFromMenu("b3", "MCFA", Then::Settle);
    ASSERT_NE(w, nullptr);
    const int before = b.messages->Count();
    ASSERT_NO_FATAL_FAILURE(TypeDate(Control<DateField>(w, "Text1"), QStringLiteral("04/10/") + b.year));
    QLineEdit* protocol = Control<QLineEdit>(w, "text7");
    ASSERT_NE(protocol, nullptr);
    SendFocusIn(protocol);  // the next protocol is proposed
    SendFocusOut(protocol);
    b.purchaseProtocol = protocol->text().toInt();
    EXPECT_GT(b.purchaseProtocol, 0);
    ASSERT_NO_FATAL_FAILURE(TypeBetweenFocusEvents(Control<QLineEdit>(w, "text2"), QStringLiteral("512")));
    ASSERT_NO_FATAL_FAILURE(TypeDate(Control<DateField>(w, "text3"), QStringLiteral("04/10/") + b.year));
    ASSERT_NO_FATAL_FAILURE(TypeBetweenFocusEvents(Control<QLineEdit>(w, "text5"), b.wholesaler));
    ASSERT_NO_FATAL_FAILURE(TypeBetweenFocusEvents(Element<QLineEdit>(w, "controp", 0), b.purchaseAccount));
    ASSERT_NO_FATAL_FAILURE(TypeBetweenFocusEvents(Element<QLineEdit>(w, "imponibile", 0), QStringLiteral("1.000,00")));
    ASSERT_NO_FATAL_FAILURE(TypeBetweenFocusEvents(Element<QLineEdit>(w, "codiva", 0), QStringLiteral("22")));
    EXPECT_EQ(Element<QLineEdit>(w, "importoiva", 0)->text(), "220,00");
    EXPECT_EQ(Control<QLineEdit>(w, "text6")->text(), "1.220,00");
    Click(w, "command1", Then::Settle);
    ExpectNoMessageSince(*b.messages, before, "Fattura acquisto");
    EXPECT_EQ(Control<QLineEdit>(w, "text5")->text(), "");  // emptied for the next invoice
    CloseWindow(w);
}

// "Fattura acquisto intracomunitaria": n. 2013-77 of 15/10, 500,00 of goods;
// the VAT at 22 % goes into both registers, the purchase side under the next
// protocol, the integrated invoice under the next sales number.
void TypeIntraEuPurchase(BusinessYear& b)
{
    int lastSalesNumber = 0;
    for (const auto& [key, row] : RecordList<SalesVatRecord>("iv"))
        lastSalesNumber = std::max(lastSalesNumber, QString::fromStdString(row.InvoiceNumber).toInt());
    b.intraEuSalesNumber = lastSalesNumber + 1;

    QWidget* w = OpenFromMenu("b3y", "MCINTRA", Then::Settle);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Registrazione fattura acquisto intracomunitaria");
    const int before = b.messages->Count();
    ASSERT_NO_FATAL_FAILURE(TypeDate(Control<DateField>(w, "text1"), QStringLiteral("15/10/") + b.year));
    QLineEdit* protocol = Control<QLineEdit>(w, "text7");
    ASSERT_NE(protocol, nullptr);
    SendFocusIn(protocol);
    SendFocusOut(protocol);
    b.intraEuProtocol = protocol->text().toInt();
    EXPECT_EQ(b.intraEuProtocol, b.purchaseProtocol + 1);
    ASSERT_NO_FATAL_FAILURE(TypeBetweenFocusEvents(Control<QLineEdit>(w, "text2"), QStringLiteral("2013-77")));
    ASSERT_NO_FATAL_FAILURE(TypeDate(Control<DateField>(w, "text3"), QStringLiteral("15/10/") + b.year));
    ASSERT_NO_FATAL_FAILURE(TypeBetweenFocusEvents(Control<QLineEdit>(w, "text5"), b.germanSupplier));
    ASSERT_NO_FATAL_FAILURE(TypeBetweenFocusEvents(Element<QLineEdit>(w, "controp", 0), b.purchaseAccount));
    ASSERT_NO_FATAL_FAILURE(TypeBetweenFocusEvents(Element<QLineEdit>(w, "imponibile", 0), QStringLiteral("500,00")));
    ASSERT_NO_FATAL_FAILURE(TypeBetweenFocusEvents(Element<QLineEdit>(w, "codiva", 0), QStringLiteral("22")));
    EXPECT_EQ(Element<QLineEdit>(w, "importoiva", 0)->text(), "110,00");
    EXPECT_EQ(Control<QLineEdit>(w, "text6")->text(), "610,00");
    // The integrated invoice: its amounts are the purchase lines'.
    EXPECT_EQ(Element<QLineEdit>(w, "imponibile", 5)->text(), "500,00");
    ASSERT_NO_FATAL_FAILURE(
        TypeBetweenFocusEvents(Control<QLineEdit>(w, "Text2x"), QString::number(b.intraEuSalesNumber)));
    ASSERT_NO_FATAL_FAILURE(TypeBetweenFocusEvents(Control<QLineEdit>(w, "Text5x"), b.intraEuCustomer));
    ASSERT_NO_FATAL_FAILURE(TypeBetweenFocusEvents(Element<QLineEdit>(w, "codiva", 5), QStringLiteral("22")));
    EXPECT_EQ(Element<QLineEdit>(w, "importoiva", 5)->text(), "110,00");
    Click(w, "command1", Then::Settle);
    ExpectNoMessageSince(*b.messages, before, "Fattura acquisto intracomunitaria");
    EXPECT_EQ(Control<QLineEdit>(w, "text5")->text(), "");
    CloseWindow(w);
}

// "Corrispettivo": the takings of 31/10, 244,00 with VAT, split at 22 %.
void TypeTakings(BusinessYear& b)
{
    QWidget* w = OpenFromMenu("b5", "mcco", Then::Settle);
    ASSERT_NE(w, nullptr);
    const int before = b.messages->Count();
    auto* split = Control<QCheckBox>(w, "Check1");
    ASSERT_NE(split, nullptr);
    EXPECT_TRUE(split->isChecked());  // "Scorporo Iva ": amounts typed with VAT
    ASSERT_NO_FATAL_FAILURE(TypeDate(Control<DateField>(w, "Text1"), QStringLiteral("31/10/") + b.year));
    ASSERT_NO_FATAL_FAILURE(TypeBetweenFocusEvents(Element<QLineEdit>(w, "controp", 0), b.takingsAccount));
    ASSERT_NO_FATAL_FAILURE(TypeBetweenFocusEvents(Element<QLineEdit>(w, "imponibile", 0), QStringLiteral("244,00")));
    ASSERT_NO_FATAL_FAILURE(TypeBetweenFocusEvents(Element<QLineEdit>(w, "codiva", 0), QStringLiteral("22")));
    EXPECT_EQ(Element<QLineEdit>(w, "imponibile", 0)->text(), "200,00");
    EXPECT_EQ(Element<QLineEdit>(w, "importoiva", 0)->text(), "44,00");
    Click(w, "command1", Then::Settle);
    ExpectNoMessageSince(*b.messages, before, "Corrispettivo");
    EXPECT_EQ(Element<QLineEdit>(w, "imponibile", 0)->text(), "");
    CloseWindow(w);
}

// The payment window with the open due dates of `account` listed
// ("Clienti " or "Fornitori" chosen first); ticks those of the document
// `ofDocument` accepts and answers their lines as the list shows them.
QStringList TickDueDates(QWidget* w, bool supplier, const QString& account,
                         const std::function<bool(const QString& number)>& ofDocument)
{
    Control<QRadioButton>(w, supplier ? "Option3" : "Option1")->click();
    TypeAndTab(Control<QLineEdit>(w, "Text1"), account);
    auto* list = Control<QListWidget>(w, "List1");
    QStringList ticked;
    for (int i = 0; list && i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        if (!ofDocument(item->text().left(16).trimmed())) continue;
        list->setCurrentItem(item);
        item->setCheckState(Qt::Checked);
        ticked << item->text();
    }
    return ticked;
}

// A line of the due-date list: number, document date, amount, due date.
QString DueDateLine(const QString& number, const QString& date, const QString& amount, const QString& dueDate)
{
    return number.leftJustified(16) + QLatin1Char(' ') + date + QLatin1Char(' ') + amount.rightJustified(14) +
           QLatin1Char(' ') + dueDate;
}

// Pays (or collects) the ticked due dates on `date`, in cash or through the
// bank account.
void PayTicked(BusinessYear& b, QWidget* w, bool bank, const QString& date, const QString& expectedAmount,
                     const char* what)
{
    EXPECT_EQ(Control<QLineEdit>(w, "text4")->text(), expectedAmount) << what;  // the ticked total is the amount paid
    Control<QRadioButton>(w, bank ? "Option6" : "Option5")->click();
    if (bank) {
        auto* banks = Control<QComboBox>(w, "combo4");
        ASSERT_NE(banks, nullptr);
        banks->setFocus(Qt::TabFocusReason);
        banks->lineEdit()->selectAll();
        QTest::keyClicks(banks, b.bankName);
        EXPECT_EQ(banks->currentText(), b.bankName);
    }
    ASSERT_NO_FATAL_FAILURE(TypeDate(Control<DateField>(w, "text2"), date));
    const int before = b.messages->Count();
    Click(w, "command1", Then::Settle);
    ExpectNoMessageSince(*b.messages, before, what);
    EXPECT_EQ(Control<QLineEdit>(w, "Text1")->text(), "") << what;  // emptied for the next payment
}

const BankAccountRecord* FindBank(const std::vector<std::pair<std::string, BankAccountRecord>>& accounts,
                                  const QString& description, std::string* code = nullptr)
{
    for (const auto& [key, r] : accounts)
        if (QString::fromStdString(r.Description) == description) {
            if (code) *code = key;
            return &r;
        }
    return nullptr;
}

}  // namespace business_year_entries

void RegisterPurchasesAndTakings(BusinessYear& b)
{
    using namespace business_year_entries;
    const auto iaBefore = RecordList<PurchaseVatRecord>("ia");
    const auto ivBefore = RecordList<SalesVatRecord>("iv");
    const auto icBefore = RecordList<TakingsVatRecord>("ic");
    const auto sfBefore = RecordList<SupplierDueDateRecord>("sf");

    ASSERT_NO_FATAL_FAILURE(TypeIntegrationCustomer(b));
    ASSERT_NO_FATAL_FAILURE(TypeWholesalerInvoice(b));
    ASSERT_NO_FATAL_FAILURE(TypeIntraEuPurchase(b));
    ASSERT_NO_FATAL_FAILURE(TypeTakings(b));

    const std::string wholesaler = AccountCodeOf(b.wholesaler);
    const std::string german = AccountCodeOf(b.germanSupplier);
    const std::string purchases = AccountCodeOf(b.purchaseAccount);

    // The purchase register: the two invoices under consecutive protocols,
    // the counter at the second.
    const auto ia = Added(iaBefore, "ia");
    ASSERT_EQ(ia.size(), 2u);
    EXPECT_EQ(CounterValue("prot1"), b.intraEuProtocol);
    std::map<std::string, PurchaseVatRecord> byProtocol;
    for (const auto& [key, row] : ia) byProtocol[row.Protocol] = row;
    ASSERT_EQ(byProtocol.count(FiveDigits(b.purchaseProtocol)), 1u);
    ASSERT_EQ(byProtocol.count(FiveDigits(b.intraEuProtocol)), 1u);
    const PurchaseVatRecord& invoice = byProtocol[FiveDigits(b.purchaseProtocol)];
    EXPECT_EQ(invoice.Month, "10");
    EXPECT_EQ(invoice.InvoiceNumber, "512");
    EXPECT_EQ(invoice.InvoiceDate, "04/10/" + b.year.toStdString());
    EXPECT_EQ(invoice.RegistrationDate, "04/10/" + b.year.toStdString());
    EXPECT_EQ(invoice.SupplierCode, wholesaler);
    EXPECT_EQ(invoice.CounterAccount, purchases);
    EXPECT_EQ(invoice.VatCode, "22");
    EXPECT_DOUBLE_EQ(invoice.Taxable, 1000);
    EXPECT_DOUBLE_EQ(invoice.VatAmount, 220);
    const PurchaseVatRecord& intra = byProtocol[FiveDigits(b.intraEuProtocol)];
    EXPECT_EQ(intra.Month, "10");
    EXPECT_EQ(intra.InvoiceNumber, "2013-77");
    EXPECT_EQ(intra.InvoiceDate, "15/10/" + b.year.toStdString());
    EXPECT_EQ(intra.SupplierCode, german);
    EXPECT_EQ(intra.CounterAccount, purchases);
    EXPECT_EQ(intra.VatCode, "22");
    EXPECT_DOUBLE_EQ(intra.Taxable, 500);
    EXPECT_DOUBLE_EQ(intra.VatAmount, 110);

    // The sales register: the integrated invoice, the same VAT owed.
    const auto iv = Added(ivBefore, "iv");
    ASSERT_EQ(iv.size(), 1u);
    const SalesVatRecord& integrated = iv[0].second;
    EXPECT_EQ(integrated.Month, "10");
    EXPECT_EQ(integrated.InvoiceNumber, FiveDigits(b.intraEuSalesNumber));
    EXPECT_EQ(integrated.RegistrationDate, "15/10/" + b.year.toStdString());
    EXPECT_EQ(integrated.CustomerCode, AccountCodeOf(b.intraEuCustomer));
    EXPECT_EQ(integrated.VatCode, "22");
    EXPECT_DOUBLE_EQ(integrated.Taxable, 500);
    EXPECT_DOUBLE_EQ(integrated.VatAmount, 110);

    // The takings register: 200,00 + 44,00 on 31/10.
    const auto ic = Added(icBefore, "ic");
    ASSERT_EQ(ic.size(), 1u);
    const TakingsVatRecord& takings = ic[0].second;
    EXPECT_EQ(takings.Month, "10");
    EXPECT_EQ(takings.RegistrationDateKey, b.year.toStdString() + "1031");
    EXPECT_EQ(takings.CounterAccount, AccountCodeOf(b.takingsAccount));
    EXPECT_EQ(takings.VatCode, "22");
    EXPECT_DOUBLE_EQ(takings.Taxable, 200);
    EXPECT_DOUBLE_EQ(takings.VatAmount, 44);

    // The suppliers' due dates, open: the wholesaler's whole invoice, the
    // German supplier's taxable amount (its VAT is settled in the registers).
    const auto sf = Added(sfBefore, "sf");
    std::vector<SupplierDueDateRecord> wholesalerDue, germanDue;
    for (const auto& [key, d] : sf) {
        EXPECT_EQ(d.PaymentDate, "");
        if (d.AccountCode == wholesaler && d.DocumentNumber == "512") wholesalerDue.push_back(d);
        else if (d.AccountCode == german && d.DocumentNumber == "2013-77") germanDue.push_back(d);
        else ADD_FAILURE() << "due date of " << d.AccountCode << " " << d.DocumentNumber;
    }
    ASSERT_FALSE(wholesalerDue.empty());
    ASSERT_FALSE(germanDue.empty());
    EXPECT_NEAR(SumOf(wholesalerDue), 1220, 0.001);
    EXPECT_NEAR(SumOf(germanDue), 500, 0.001);
    for (const auto& d : wholesalerDue) EXPECT_EQ(d.DocumentDate, b.year.toStdString() + "1004");
    // "30 gg d.f." falls on the invoice's day of the next month; "a vista"
    // on the invoice's date.
    if (ConditionOf(b.wholesaler) == QLatin1String("Bonifico 30 gg d.f.")) {
        ASSERT_EQ(wholesalerDue.size(), 1u);
        EXPECT_EQ(wholesalerDue[0].DueDate, b.year.toStdString() + "1104");
    }
    if (ConditionOf(b.germanSupplier) == QLatin1String("Rimessa diretta a vista")) {
        ASSERT_EQ(germanDue.size(), 1u);
        EXPECT_EQ(germanDue[0].DueDate, b.year.toStdString() + "1015");
    }
}

void PayAndCollectDueDates(BusinessYear& b)
{
    using namespace business_year_entries;
    const std::string year = b.year.toStdString();

    // The current account, registered at 0 ("Registrazione conto corrente"),
    // takes its opening balance as a deposit of 01/10.
    if (!FindBank(RecordList<BankAccountRecord>("cc"), b.bankName)) {
        QWidget* w = OpenFromMenu("o4", "REGCC", Then::Settle);
        ASSERT_NE(w, nullptr);
        const int before = b.messages->Count();
        ASSERT_NO_FATAL_FAILURE(TypeBetweenFocusEvents(Control<QLineEdit>(w, "Text1"), b.bankName));
        Click(w, "command1", Then::Settle);
        ExpectNoMessageSince(*b.messages, before, "Registrazione conto corrente");
        CloseWindow(w);
    }
    std::string bankCode;
    const auto ccBefore = RecordList<BankAccountRecord>("cc");
    const BankAccountRecord* bankBefore = FindBank(ccBefore, b.bankName, &bankCode);
    ASSERT_NE(bankBefore, nullptr);
    const double bankOpening = bankBefore->Balance;
    EXPECT_DOUBLE_EQ(bankOpening, 0);
    const BankAccountRecord* cashBefore = nullptr;
    for (const auto& [key, r] : ccBefore)
        if (key == "99999") cashBefore = &r;
    ASSERT_NE(cashBefore, nullptr);
    const double cashOpening = cashBefore->Balance;
    const auto cxBefore = RecordList<CashMovementRecord>("cx");
    {
        QWidget* w = OpenFromMenu("o1", "REGMOVCC", Then::Settle);
        ASSERT_NE(w, nullptr);
        const int before = b.messages->Count();
        auto* account = Control<QComboBox>(w, "Combo1");
        ASSERT_NE(account, nullptr);
        account->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(account, b.bankName);
        ASSERT_NO_FATAL_FAILURE(TypeDate(Control<DateField>(w, "Text1"), QStringLiteral("01/10/") + b.year));
        EXPECT_TRUE(Control<QRadioButton>(w, "Option1")->isChecked());  // "Versamento"
        ASSERT_NO_FATAL_FAILURE(
            TypeBetweenFocusEvents(Control<QLineEdit>(w, "text2"), QStringLiteral("Saldo iniziale")));
        ASSERT_NO_FATAL_FAILURE(TypeBetweenFocusEvents(Control<QLineEdit>(w, "text3"), QStringLiteral("10.000,00")));
        Click(w, "command1", Then::Settle);
        ExpectNoMessageSince(*b.messages, before, "Registrazione movimenti");
        CloseWindow(w);
    }

    // The due dates as they stand before the payments.
    const std::string wholesalerCode = AccountCodeOf(b.wholesaler);
    const std::string germanCode = AccountCodeOf(b.germanSupplier);
    const std::string townHallCode = AccountCodeOf(b.townHall);
    const std::string builderCode = AccountCodeOf(b.builder);
    auto supplierDue = [](const std::string& account, const char* number) {
        return DueDatesOf<SupplierDueDateRecord>("sf", account, [number](const SupplierDueDateRecord& d) {
            return d.DocumentNumber == number;
        });
    };
    auto customerDue = [](const std::string& account, int number) {
        return DueDatesOf<CustomerDueDateRecord>("sd", account, [number](const CustomerDueDateRecord& d) {
            return QString::fromStdString(d.DocumentNumber).toInt() == number;
        });
    };
    ASSERT_NEAR(SumOf(supplierDue(wholesalerCode, "512")), 1220, 0.001);
    ASSERT_NEAR(SumOf(supplierDue(germanCode, "2013-77")), 500, 0.001);
    ASSERT_NEAR(SumOf(customerDue(townHallCode, b.invoice)), 147.62, 0.001);
    ASSERT_NEAR(SumOf(customerDue(builderCode, b.summaryInvoice)), 425.17, 0.001);

    // "Registrazione pagamento": the German supplier's due date is listed
    // open; the wholesaler is paid from the bank on 04/11, the town hall's
    // invoice collected in cash on 05/11, the summary invoice at the bank on
    // 02/12.
    {
        QWidget* w = OpenFromMenu("f5", "REGPF", Then::Settle);
        ASSERT_NE(w, nullptr);
        // The German supplier's due dates are listed open, for its taxable
        // amount.
        const QStringList german = TickDueDates(w, true, b.germanSupplier, [](const QString&) { return false; });
        EXPECT_TRUE(german.isEmpty());
        EXPECT_EQ(Control<QListWidget>(w, "List1")->count(), int(supplierDue(germanCode, "2013-77").size()));
        EXPECT_EQ(Control<QLabel>(w, "Label5")->text(), "500,00");

        const QStringList wholesaler =
            TickDueDates(w, true, b.wholesaler, [](const QString& n) { return n == QLatin1String("512"); });
        ASSERT_FALSE(wholesaler.isEmpty());
        if (ConditionOf(b.wholesaler) == QLatin1String("Bonifico 30 gg d.f."))
            EXPECT_TRUE(wholesaler[0].startsWith(DueDateLine("512", "04/10/" + b.year, "1.220,00", "04/11/" + b.year)))
                << wholesaler[0].toStdString();
        ASSERT_NO_FATAL_FAILURE(
            PayTicked(b, w, true, QStringLiteral("04/11/") + b.year, QStringLiteral("1.220,00"), "fornitore"));

        const QStringList townHall =
            TickDueDates(w, false, b.townHall, [&b](const QString& n) { return n.toInt() == b.invoice; });
        ASSERT_FALSE(townHall.isEmpty());
        if (ConditionOf(b.townHall) == QLatin1String("Rimessa diretta a vista"))
            EXPECT_TRUE(townHall[0].startsWith(DueDateLine(QString::number(b.invoice), "05/11/" + b.year, "147,62",
                                                           "05/11/" + b.year)))
                << townHall[0].toStdString();
        ASSERT_NO_FATAL_FAILURE(
            PayTicked(b, w, false, QStringLiteral("05/11/") + b.year, QStringLiteral("147,62"), "contanti"));

        const QStringList builder =
            TickDueDates(w, false, b.builder, [&b](const QString& n) { return n.toInt() == b.summaryInvoice; });
        ASSERT_FALSE(builder.isEmpty());
        if (ConditionOf(b.builder) == QLatin1String("Bonifico 30 gg d.f."))
            EXPECT_TRUE(builder[0].startsWith(DueDateLine(QString::number(b.summaryInvoice), "31/10/" + b.year,
                                                          "425,17", "30/11/" + b.year)))
                << builder[0].toStdString();
        ASSERT_NO_FATAL_FAILURE(
            PayTicked(b, w, true, QStringLiteral("02/12/") + b.year, QStringLiteral("425,17"), "banca"));

        // Paid and collected: off the lists; the German supplier's stays.
        EXPECT_TRUE(TickDueDates(w, true, b.wholesaler, [](const QString& n) { return n == QLatin1String("512"); })
                        .isEmpty());
        EXPECT_TRUE(TickDueDates(w, false, b.builder,
                                 [&b](const QString& n) { return n.toInt() == b.summaryInvoice; })
                        .isEmpty());
        TickDueDates(w, true, b.germanSupplier, [](const QString&) { return false; });
        EXPECT_EQ(Control<QLabel>(w, "Label5")->text(), "500,00");
        CloseWindow(w);
    }

    // The due dates: paid on their days by a movement, the German one open.
    for (const auto& d : supplierDue(wholesalerCode, "512")) {
        EXPECT_EQ(d.PaymentDate, year + "1104");
        EXPECT_FALSE(d.PaymentMovementKey.empty());
    }
    for (const auto& d : supplierDue(germanCode, "2013-77")) {
        EXPECT_EQ(d.PaymentDate, "");
        EXPECT_EQ(d.PaymentMovementKey, "");
    }
    for (const auto& d : customerDue(townHallCode, b.invoice)) EXPECT_EQ(d.PaymentDate, year + "1105");
    for (const auto& d : customerDue(builderCode, b.summaryInvoice)) EXPECT_EQ(d.PaymentDate, year + "1202");

    // The movements: the opening deposit, the payment and the collection at
    // the bank, the collection in cash.
    const auto cx = Added(cxBefore, "cx");
    std::map<std::string, CashMovementRecord> movements;  // by account and date
    for (const auto& [key, m] : cx) movements[m.AccountCode + m.MovementDate] = m;
    ASSERT_EQ(cx.size(), 4u);
    ASSERT_EQ(movements.size(), 4u);
    const std::string bankAt = bankCode;
    ASSERT_EQ(movements.count(bankAt + year + "1001"), 1u);
    ASSERT_EQ(movements.count(bankAt + year + "1104"), 1u);
    ASSERT_EQ(movements.count(bankAt + year + "1202"), 1u);
    ASSERT_EQ(movements.count("99999" + year + "1105"), 1u);
    EXPECT_DOUBLE_EQ(movements[bankAt + year + "1001"].Debit, 10000);
    EXPECT_EQ(movements[bankAt + year + "1001"].Description, "Saldo iniziale");
    EXPECT_DOUBLE_EQ(movements[bankAt + year + "1104"].Credit, 1220);
    EXPECT_DOUBLE_EQ(movements[bankAt + year + "1104"].FromPayment, 1);
    EXPECT_DOUBLE_EQ(movements[bankAt + year + "1202"].Debit, 425.17);
    EXPECT_DOUBLE_EQ(movements[bankAt + year + "1202"].FromPayment, 1);
    EXPECT_DOUBLE_EQ(movements["99999" + year + "1105"].Debit, 147.62);

    // The balances: bank 9.205,17, cash up by 147,62.
    const auto cc = RecordList<BankAccountRecord>("cc");
    const BankAccountRecord* bank = FindBank(cc, b.bankName);
    ASSERT_NE(bank, nullptr);
    EXPECT_NEAR(bank->Balance, 9205.17, 0.001);
    double cash = 0;
    for (const auto& [key, r] : cc)
        if (key == "99999") cash = r.Balance;
    EXPECT_NEAR(cash - cashOpening, 147.62, 0.001);

    // "Situazione c/c e cassa contante" shows both.
    QWidget* w = OpenFromMenu("o8", "SITCC", Then::Settle);
    ASSERT_NE(w, nullptr);
    auto* list = Control<QListWidget>(w, "List1");
    ASSERT_NE(list, nullptr);
    QStringList lines;
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    auto shows = [&lines](const QString& name, const QString& amount) {
        for (const QString& line : lines)
            if (line.trimmed().startsWith(name) && line.trimmed().endsWith(amount)) return true;
        return false;
    };
    EXPECT_TRUE(shows(b.bankName, QStringLiteral("9.205,17"))) << lines.join('\n').toStdString();
    EXPECT_TRUE(shows(QStringLiteral("Cassa contante"), FormatAmount(Currency::FromDouble(cash))))
        << lines.join('\n').toStdString();
    CloseWindow(w);
}
