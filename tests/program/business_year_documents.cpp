// The shop's sales documents of October and November, typed into the
// document issue window and the summary invoicing window as the counter clerk
// does: two delivery notes to the builder, their summary invoice at the end
// of October, an accompanying invoice to the town hall and its credit note
// for two packs of anchors brought back. Each document is printed to PDF.
// After each one the bookkeeper's figures: the stock of the three articles,
// the sales VAT register rows, the delivery notes taken up by the invoice,
// the customers' open due dates.
#include "business_year.h"
#include "business_year_kit.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "archive/AccountRecord.h"
#include "archive/ArticleRecord.h"
#include "archive/Counters.h"
#include "archive/CustomerDueDateRecord.h"
#include "archive/DocumentRecord.h"
#include "archive/ParameterRecord.h"
#include "archive/SalesVatRecord.h"
#include "archive/StockMovementRecord.h"
#include "common/EntryWidgets.h"
#include "common/RunState.h"
#include "company_archives.h"
#include "documents/EMDOC.h"
#include "documents/RIEP.h"
#include "pdf_text.h"
#include "print/PageRenderer.h"
#include "print/PrintHooks.h"
#include "shell/Dispatcher.h"

namespace business_year_documents {

using namespace business_year;

// The kind options of the issue window.
constexpr int kDeliveryNote = 4;
constexpr int kAccompanyingInvoice = 9;
constexpr int kCreditNote = 10;

std::string Join(const QStringList& texts)
{
    return texts.join(QStringLiteral(" | ")).toStdString();
}

// Every document the program sends to the printer is written as a PDF file
// of the data folder's "Temp" instead, for as long as the object lives.
class PrintsToPdf {
public:
    PrintsToPdf() : m_saved(PrintOutputHooks())
    {
        m_folder = DataFolder + QStringLiteral("Temp/");
        QDir().mkpath(m_folder);
        PrintOutputHooks().print = [this](const PageDocument& doc, QPrinter*) {
            const QString file = m_folder + QStringLiteral("documento-%1.pdf").arg(m_files.size() + 1);
            QString error;
            const bool written = WriteDocumentPdf(doc, file, &error);
            EXPECT_TRUE(written) << error.toStdString();
            m_files << file;
            return written;
        };
    }
    ~PrintsToPdf() { PrintOutputHooks() = m_saved; }
    PrintsToPdf(const PrintsToPdf&) = delete;
    PrintsToPdf& operator=(const PrintsToPdf&) = delete;

    int count() const { return int(m_files.size()); }
    // The text of the last document printed.
    QString lastText() const { return m_files.isEmpty() ? QString() : PdfText(m_files.last()); }

private:
    PrintHooks m_saved;
    QString m_folder;
    QStringList m_files;
};

// The text of a PDF holds every one of `expected`.
void ExpectPrinted(const QString& text, const QStringList& expected)
{
    for (const QString& e : expected) EXPECT_TRUE(text.contains(e)) << e.toStdString() << "\n" << text.toStdString();
}

// ------------------------------------------------------------ the controls

// The operator puts the cursor into `field`. A field left behind may send
// the cursor elsewhere as it is left (the row fields do): then the operator
// clicks once more.
void Enter(QWidget* field, Qt::FocusReason reason = Qt::MouseFocusReason)
{
    if (!field->window()->isActiveWindow()) {
        field->window()->activateWindow();
        QCoreApplication::processEvents();
    }
    for (int i = 0; i < 3 && QApplication::focusWidget() != field; ++i) {
        field->setFocus(reason);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(QApplication::focusWidget(), field) << field->objectName().toStdString();
}

void Type(QWidget* field, const QString& text)
{
    Enter(field);
    if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
    QTest::keyClicks(field, text);
}

// A date "dd/mm/yyyy" typed as its eight digits over the mask, from its
// first position as a field entered with Tab has it.
void TypeDate(QWidget* field, const QString& date)
{
    Enter(field, Qt::TabFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->home(false);
    QTest::keyClicks(field, QString(date).remove(QLatin1Char('/')));
}

// ------------------------------------------------------------- the figures

QString DateKey(const QString& date)
{
    return QDate::fromString(date, QStringLiteral("dd/MM/yyyy")).toString(QStringLiteral("yyyyMMdd"));
}

struct Stock {
    double drill = 0;
    double spanners = 0;
    double anchors = 0;
};

Stock ReadStock(const BusinessYear& b)
{
    const auto articles = testsupport::ReadRecords<ArticleRecord>("ma");
    auto stockOf = [&](const QString& code) {
        const auto it = articles.find(code.toStdString());
        EXPECT_NE(it, articles.end()) << code.toStdString();
        return it == articles.end() ? 0.0 : it->second.StockQuantity;
    };
    return {stockOf(b.drill), stockOf(b.spanners), stockOf(b.anchors)};
}

// The stock of each article moved by the given quantities since `start`.
void ExpectStock(const BusinessYear& b, const Stock& start, double drill, double spanners, double anchors)
{
    const Stock now = ReadStock(b);
    EXPECT_DOUBLE_EQ(now.drill - start.drill, drill) << b.drill.toStdString();
    EXPECT_DOUBLE_EQ(now.spanners - start.spanners, spanners) << b.spanners.toStdString();
    EXPECT_DOUBLE_EQ(now.anchors - start.anchors, anchors) << b.anchors.toStdString();
}

DocumentRecord StoredDocument(const QString& id)
{
    const auto documents = testsupport::ReadRecords<DocumentRecord>("xx");
    const auto it = documents.find(id.toStdString());
    EXPECT_NE(it, documents.end()) << "document " << id.toStdString();
    return it == documents.end() ? DocumentRecord{} : it->second;
}

// The VAT summary of a document at code "22": taxable and VAT.
std::pair<double, double> VatAt22(const DocumentRecord& d)
{
    for (int s = 0; s < DocumentRecord::kVatSlotCount; ++s)
        if (d.VatSummaryCodes[size_t(s)] == "22" && d.VatSummaryTaxable[size_t(s)] != 0)
            return {d.VatSummaryTaxable[size_t(s)], d.VatSummaryVat[size_t(s)]};
    return {0, 0};
}

// The rows of the sales VAT register that bear the document's number: one
// row at 22 % with the given taxable amount and VAT, dated, numbered and
// registered under the document's registration id for the customer.
void ExpectSalesRegisterRow(const DocumentRecord& document, int number, const QString& date,
                            const std::string& customer, double taxable, double vat)
{
    const std::string numberKey = FiveDigitKey(number).toStdString();
    std::vector<SalesVatRecord> rows;
    for (const auto& [key, row] : testsupport::ReadRecords<SalesVatRecord>("iv"))
        if (row.InvoiceNumber == numberKey) rows.push_back(row);
    ASSERT_EQ(rows.size(), 1u) << "sales register rows of number " << numberKey;
    const SalesVatRecord& row = rows.front();
    EXPECT_FALSE(row.RegistrationId.empty());
    EXPECT_EQ(row.RegistrationId, document.SalesRegistrationId);
    EXPECT_EQ(row.CustomerCode, customer);
    EXPECT_EQ(row.InvoiceDate, date.toStdString());
    EXPECT_EQ(row.RegistrationDate, date.toStdString());
    EXPECT_EQ(row.Month, date.mid(3, 2).toStdString());
    EXPECT_EQ(row.DateNumberKey, (DateKey(date) + FiveDigitKey(number)).toStdString());
    EXPECT_EQ(row.VatCode, "22");
    EXPECT_DOUBLE_EQ(row.Taxable, taxable);
    EXPECT_DOUBLE_EQ(row.VatAmount, vat);
    EXPECT_DOUBLE_EQ(row.NonVatAmount, 0);
    EXPECT_EQ(row.EarlierYearFlag, "");
}

struct DueDate {
    QString dueDateKey;
    long long cents = 0;
    bool operator==(const DueDate&) const = default;
};

void PrintTo(const DueDate& d, std::ostream* os)
{
    *os << d.dueDateKey.toStdString() << " " << d.cents / 100 << "," << std::abs(d.cents % 100);
}

// The due dates a bookkeeper expects from the conditions the installation
// offers: "a vista" on the document's day; "30 gg d.f." a month after it (the
// last day of a shorter month); "30/60 gg f.m." at the end of each of the
// two months after it, in two halves to the cent, the odd cent on the first.
std::vector<DueDate> ExpectedDueDates(const QString& condition, long long cents, const QString& date)
{
    const QDate d = QDate::fromString(date, QStringLiteral("dd/MM/yyyy"));
    auto key = [](const QDate& x) { return x.toString(QStringLiteral("yyyyMMdd")); };
    auto monthEnd = [](const QDate& x) { return QDate(x.year(), x.month(), x.daysInMonth()); };
    if (condition == QLatin1String("Rimessa diretta a vista")) return {{key(d), cents}};
    if (condition == QLatin1String("Bonifico 30 gg d.f.")) return {{key(d.addMonths(1)), cents}};
    if (condition == QLatin1String("Ri.Ba. 30/60 gg f.m.")) {
        const long long half = cents / 2;
        return {{key(monthEnd(d.addMonths(1))), cents - half}, {key(monthEnd(d.addMonths(2))), half}};
    }
    ADD_FAILURE() << "no rule for the condition " << condition.toStdString();
    return {};
}

// The customer's due dates of the document numbered `number` of `date`, in
// the order of their dates; every one still open.
std::vector<DueDate> DueDatesOf(const std::string& customer, int number, const QString& date)
{
    std::vector<DueDate> out;
    for (const auto& [key, due] : testsupport::ReadRecords<CustomerDueDateRecord>("sd")) {
        if (due.AccountCode != customer || due.DocumentNumber != FiveDigitKey(number).toStdString() ||
            due.DocumentDate != DateKey(date).toStdString())
            continue;
        EXPECT_EQ(due.PaymentDate, "") << "due date " << key << " already paid";
        out.push_back({QString::fromStdString(due.DueDate), Cents(due.Amount)});
    }
    std::sort(out.begin(), out.end(), [](const DueDate& a, const DueDate& c) { return a.dueDateKey < c.dueDateKey; });
    return out;
}

// ------------------------------------------------------- the issue window

struct TypedLine {
    QString code;
    QString quantity;
    QString price;
};

struct TypedDocument {
    int option = 0;
    QString customer;
    QString date;
    std::vector<TypedLine> lines;
    QString goodsShown;  // "Totale merce:" before "&Registra"
    QString totalShown;  // "Totale fattura:"
};

// Types the document into the window and registers it: its number, and the
// id of the registered record in `id`.
int IssueDocument(EMDOC* w, ScriptedMessages& messages, const TypedDocument& doc, QString& id)
{
    auto* option = Element<QRadioButton>(w, "Option1", doc.option);
    if (!option) return 0;
    if (!option->isChecked()) {
        // Another kind is locked in since the last document: a new one.
        if (!option->isEnabled()) QTest::mouseClick(Control<QPushButton>(w, "Command3"), Qt::LeftButton);
        option->click();
    }
    auto* number = Control<QLineEdit>(w, "Text1");
    Enter(number);
    const int proposed = number->text().trimmed().toInt();
    EXPECT_GT(proposed, 0) << "no number proposed";
    TypeDate(Control(w, "text2"), doc.date);
    Type(Control(w, "text7"), doc.customer);

    Control<QTabWidget>(w, "TabPro1")->setCurrentIndex(1);
    int row = 1;
    for (const TypedLine& line : doc.lines) {
        Type(Element(w, "Codice", row), line.code);
        Type(Element(w, "Quantita", row), line.quantity);
        Type(Element(w, "prezzo", row), line.price);
        ++row;
    }
    // Out of the last price, so that its line is computed.
    Enter(Element(w, "des", row));
    EXPECT_EQ(Control<QLabel>(w, "Label10")->text(), doc.goodsShown);
    EXPECT_EQ(Control<QLabel>(w, "Label12")->text(), doc.totalShown);

    const int shown = messages.Count();
    QTest::mouseClick(Control<QPushButton>(w, "Command1"), Qt::LeftButton);
    LetEventsRun();
    EXPECT_EQ(messages.Count(), shown) << Join(messages.Texts());
    id = w->lastDocumentKey();
    EXPECT_FALSE(id.isEmpty()) << "not registered";
    EXPECT_TRUE(Control(w, "command2")->isEnabled());
    return proposed;
}

// "&Stampa" for the document just registered: one copy, to PDF.
QString PrintRegistered(EMDOC* w, ScriptedMessages& messages, const PrintsToPdf& pdf)
{
    const int printed = pdf.count();
    const int shown = messages.Count();
    QTest::mouseClick(Control<QPushButton>(w, "command2"), Qt::LeftButton);
    LetEventsRun();
    EXPECT_EQ(messages.Count(), shown) << Join(messages.Texts());
    EXPECT_EQ(pdf.count(), printed + 1) << "not printed";
    return pdf.count() > printed ? pdf.lastText() : QString();
}

// The two delivery notes of October to the builder.
void DeliveryNotes(BusinessYear& b, const Stock& start, const PrintsToPdf& pdf, QString& firstId, QString& secondId)
{
    auto* w = OpenFromMenu<EMDOC>("q1", "EMDOC", Then::Settle);
    ASSERT_NE(w, nullptr);

    b.firstDeliveryNote = IssueDocument(w, *b.messages,
                                        {kDeliveryNote, b.builder, QStringLiteral("08/10/2013"),
                                         {{b.drill, QStringLiteral("2"), QStringLiteral("89,00")},
                                          {b.anchors, QStringLiteral("10"), QStringLiteral("6,40")}},
                                         QStringLiteral("242,00"), QStringLiteral("295,24")},
                                        firstId);
    ASSERT_FALSE(::testing::Test::HasFailure());
    ExpectStock(b, start, -2, 0, -10);
    const DocumentRecord first = StoredDocument(firstId);
    EXPECT_EQ(first.NumberSlot4, FiveDigitKey(b.firstDeliveryNote).toStdString());
    EXPECT_EQ(first.DateSlot4, "20131008");
    EXPECT_EQ(first.AccountCode, AccountCodeOf(b.builder));
    EXPECT_DOUBLE_EQ(first.GoodsAmountTotal, 242);
    EXPECT_EQ(first.NumberSlot6, "");  // not invoiced yet
    EXPECT_EQ(first.SalesRegistrationId, "");
    ExpectPrinted(PrintRegistered(w, *b.messages, pdf),
                  {QStringLiteral("DOCUMENTO DI TRASPORTO"), b.builder, QStringLiteral("08/10/2013"),
                   QStringLiteral("178,00"), QStringLiteral("64,00")});

    b.secondDeliveryNote =
        IssueDocument(w, *b.messages,
                      {kDeliveryNote, b.builder, QStringLiteral("22/10/2013"),
                       {{b.spanners, QStringLiteral("3"), QStringLiteral("35,50")}},
                       QStringLiteral("106,50"), QStringLiteral("129,93")},
                      secondId);
    ASSERT_FALSE(::testing::Test::HasFailure());
    EXPECT_EQ(b.secondDeliveryNote, b.firstDeliveryNote + 1);
    ExpectStock(b, start, -2, -3, -10);
    const DocumentRecord second = StoredDocument(secondId);
    EXPECT_EQ(second.NumberSlot4, FiveDigitKey(b.secondDeliveryNote).toStdString());
    EXPECT_EQ(second.DateSlot4, "20131022");
    ExpectPrinted(PrintRegistered(w, *b.messages, pdf),
                  {QStringLiteral("DOCUMENTO DI TRASPORTO"), b.builder, QStringLiteral("22/10/2013"),
                   QStringLiteral("106,50")});
    CloseWindow(w);
}

// The summary invoice of both notes on 31/10/2013.
void SummaryInvoice(BusinessYear& b, const Stock& start, const PrintsToPdf& pdf, const QString& firstId,
                    const QString& secondId)
{
    ASSERT_TRUE(Dispatcher::Open(QStringLiteral("q6")));
    auto* w = qobject_cast<RIEP*>(Dispatcher::Instance(QStringLiteral("RIEP")));
    ASSERT_NE(w, nullptr);
    w->activateWindow();
    LetEventsRun();

    // The builder is among the customers with notes to invoice; the town
    // hall, which has none, is not.
    auto* list = Control<QListWidget>(w, "List1");
    const QList<QListWidgetItem*> found = list->findItems(b.builder, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << b.builder.toStdString();
    EXPECT_TRUE(list->findItems(b.townHall, Qt::MatchExactly).isEmpty());
    Enter(list);
    list->setCurrentItem(found.front());
    QTest::keyClick(list, Qt::Key_Space);
    ASSERT_EQ(found.front()->checkState(), Qt::Checked);

    auto* number = Control<QLineEdit>(w, "Text1");
    Enter(number);
    b.summaryInvoice = number->text().trimmed().toInt();
    EXPECT_GT(b.summaryInvoice, 0);
    TypeDate(Control(w, "text2"), QStringLiteral("31/10/2013"));
    Enter(Control(w, "combo1"));
    EXPECT_EQ(Control<QComboBox>(w, "combo1")->currentText(), "0");

    const int shown = b.messages->Count();
    const int printed = pdf.count();
    QTest::mouseClick(Control<QPushButton>(w, "command1"), Qt::LeftButton);
    LetEventsRun();
    EXPECT_EQ(b.messages->Count(), shown) << Join(b.messages->Texts());
    // Printed once, right after its registration.
    ASSERT_EQ(pdf.count(), printed + 1);
    ExpectPrinted(pdf.lastText(), {QStringLiteral("FATTURA"), b.builder, QStringLiteral("31/10/2013"),
                                   QStringLiteral("348,50"), QStringLiteral("76,67"), QStringLiteral("425,17")});
    // The builder has nothing left to invoice.
    EXPECT_TRUE(list->findItems(b.builder, Qt::MatchExactly).isEmpty());
    CloseWindow(w);

    // The invoice: a record of its own with both notes' lines.
    const std::string builder = AccountCodeOf(b.builder);
    const std::string numberKey = FiveDigitKey(b.summaryInvoice).toStdString();
    std::vector<DocumentRecord> invoices;
    for (const auto& [key, d] : testsupport::ReadRecords<DocumentRecord>("xx"))
        if (d.NumberSlot6 == numberKey) invoices.push_back(d);
    ASSERT_EQ(invoices.size(), 1u) << "invoice " << numberKey;
    const DocumentRecord& invoice = invoices.front();
    EXPECT_EQ(invoice.InvoiceKind, 2);
    EXPECT_EQ(invoice.DateSlot6, "20131031");
    EXPECT_EQ(invoice.AccountCode, builder);
    EXPECT_DOUBLE_EQ(invoice.GoodsAmountTotal, 348.5);
    EXPECT_EQ(VatAt22(invoice), std::make_pair(348.5, 76.67));
    const std::vector<std::string> codes{"**", b.drill.toStdString(), b.anchors.toStdString(), "**",
                                         b.spanners.toStdString()};
    for (std::size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(invoice.LineCodes[i + 1], codes[i]) << i + 1;
    EXPECT_EQ(invoice.LineCodes[codes.size() + 1], "");
    EXPECT_EQ(invoice.LineDescriptions[1],
              QStringLiteral("Documento %1 del 08/10/2013").arg(b.firstDeliveryNote).toStdString());
    EXPECT_EQ(invoice.LineDescriptions[4],
              QStringLiteral("Documento %1 del 22/10/2013").arg(b.secondDeliveryNote).toStdString());
    ExpectSalesRegisterRow(invoice, b.summaryInvoice, QStringLiteral("31/10/2013"), builder, 348.5, 76.67);

    // Both notes are invoiced; the stock stays as the notes left it.
    for (const QString& id : {firstId, secondId}) {
        const DocumentRecord note = StoredDocument(id);
        EXPECT_EQ(note.NumberSlot6, "riep.") << id.toStdString();
        EXPECT_EQ(note.DateSlot6, "20131031") << id.toStdString();
        EXPECT_EQ(note.SummaryInvoiceNumber, numberKey) << id.toStdString();
    }
    ExpectStock(b, start, -2, -3, -10);

    // The builder's due dates follow his payment condition.
    EXPECT_EQ(DueDatesOf(builder, b.summaryInvoice, QStringLiteral("31/10/2013")),
              ExpectedDueDates(b.builderCondition, 42517, QStringLiteral("31/10/2013")));
}

// The accompanying invoice of 05/11/2013 and its credit note of 12/11/2013
// to the town hall.
void TownHallInvoiceAndCreditNote(BusinessYear& b, const Stock& start, const PrintsToPdf& pdf)
{
    const std::string townHall = AccountCodeOf(b.townHall);
    auto* w = OpenFromMenu<EMDOC>("q1", "EMDOC", Then::Settle);
    ASSERT_NE(w, nullptr);

    QString invoiceId;
    b.invoice = IssueDocument(w, *b.messages,
                              {kAccompanyingInvoice, b.townHall, QStringLiteral("05/11/2013"),
                               {{b.drill, QStringLiteral("1"), QStringLiteral("89,00")},
                                {b.anchors, QStringLiteral("5"), QStringLiteral("6,40")}},
                               QStringLiteral("121,00"), QStringLiteral("147,62")},
                              invoiceId);
    ASSERT_FALSE(::testing::Test::HasFailure());
    EXPECT_EQ(b.invoice, b.summaryInvoice + 1);
    ExpectStock(b, start, -3, -3, -15);
    const DocumentRecord invoice = StoredDocument(invoiceId);
    EXPECT_EQ(invoice.NumberSlot6, FiveDigitKey(b.invoice).toStdString());
    EXPECT_EQ(invoice.DateSlot6, "20131105");
    EXPECT_EQ(invoice.InvoiceKind, 1);
    EXPECT_EQ(invoice.AccountCode, townHall);
    EXPECT_EQ(VatAt22(invoice), std::make_pair(121.0, 26.62));
    ExpectSalesRegisterRow(invoice, b.invoice, QStringLiteral("05/11/2013"), townHall, 121, 26.62);
    EXPECT_EQ(DueDatesOf(townHall, b.invoice, QStringLiteral("05/11/2013")),
              ExpectedDueDates(b.townHallCondition, 14762, QStringLiteral("05/11/2013")));
    ExpectPrinted(PrintRegistered(w, *b.messages, pdf),
                  {QStringLiteral("FATTURA ACCOMPAGNATORIA"), b.townHall, QStringLiteral("05/11/2013"),
                   QStringLiteral("121,00"), QStringLiteral("26,62"), QStringLiteral("147,62")});

    // Two packs of anchors come back: a credit note in the same sequence as
    // the invoices; the goods go back into stock.
    QString creditId;
    b.creditNote = IssueDocument(w, *b.messages,
                                 {kCreditNote, b.townHall, QStringLiteral("12/11/2013"),
                                  {{b.anchors, QStringLiteral("2"), QStringLiteral("6,40")}},
                                  QStringLiteral("12,80"), QStringLiteral("15,62")},
                                 creditId);
    ASSERT_FALSE(::testing::Test::HasFailure());
    EXPECT_EQ(b.creditNote, b.invoice + 1);
    ExpectStock(b, start, -3, -3, -13);
    const DocumentRecord credit = StoredDocument(creditId);
    EXPECT_EQ(credit.NumberSlot9, FiveDigitKey(b.creditNote).toStdString());
    EXPECT_EQ(credit.DateSlot9, "20131112");
    EXPECT_EQ(credit.AccountCode, townHall);
    EXPECT_EQ(VatAt22(credit), std::make_pair(12.8, 2.82));
    // The return is a movement of its own, at the value of the goods.
    const auto movements = testsupport::ReadRecords<StockMovementRecord>("mm");
    const auto movement = movements.find(credit.LineMovementKeys[1]);
    ASSERT_NE(movement, movements.end()) << "no movement for the credit note";
    EXPECT_EQ(movement->second.MovementType, "rc");
    EXPECT_EQ(movement->second.ArticleCode, b.anchors.toStdString());
    EXPECT_DOUBLE_EQ(movement->second.Quantity, 2);
    EXPECT_DOUBLE_EQ(movement->second.Value, 12.8);
    // In the sales register with its amounts negated.
    ExpectSalesRegisterRow(credit, b.creditNote, QStringLiteral("12/11/2013"), townHall, -12.8, -2.82);
    // A due date of its own (negative) only when the parameters ask for it;
    // the invoice's due date stays open for its whole amount.
    const std::vector<DueDate> creditDue = DueDatesOf(townHall, b.creditNote, QStringLiteral("12/11/2013"));
    if (ReadBufferParam.CreditNoteDueDates == 1)
        EXPECT_EQ(creditDue, (std::vector<DueDate>{{QStringLiteral("20131112"), -1562}}));
    else
        EXPECT_TRUE(creditDue.empty());
    EXPECT_EQ(DueDatesOf(townHall, b.invoice, QStringLiteral("05/11/2013")),
              ExpectedDueDates(b.townHallCondition, 14762, QStringLiteral("05/11/2013")));
    ExpectPrinted(PrintRegistered(w, *b.messages, pdf),
                  {QStringLiteral("NOTA DI CREDITO"), b.townHall, QStringLiteral("12/11/2013"),
                   QStringLiteral("12,80"), QStringLiteral("15,62")});
    CloseWindow(w);
}

}  // namespace business_year_documents

void IssueDocuments(BusinessYear& b)
{
    using namespace business_year_documents;
    ASSERT_NE(b.messages, nullptr);
    const PrintsToPdf pdf;
    const Stock start = ReadStock(b);
    const int shownBefore = b.messages->Count();

    QString firstId, secondId;
    ASSERT_NO_FATAL_FAILURE(DeliveryNotes(b, start, pdf, firstId, secondId));
    ASSERT_NO_FATAL_FAILURE(SummaryInvoice(b, start, pdf, firstId, secondId));
    ASSERT_NO_FATAL_FAILURE(TownHallInvoiceAndCreditNote(b, start, pdf));

    // Five documents printed, no message along the way, every window closed.
    EXPECT_EQ(pdf.count(), 5);
    EXPECT_EQ(b.messages->Count(), shownBefore) << Join(b.messages->Texts());
    EXPECT_EQ(Dispatcher::Instance(QStringLiteral("EMDOC")), nullptr);
    EXPECT_EQ(Dispatcher::Instance(QStringLiteral("RIEP")), nullptr);
}
