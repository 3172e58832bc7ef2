// The VAT register print windows over a small company: opened from their menu
// keys, printed through the print window (the PDF text of one page of each
// register against its golden text), and the bookkeeping of final prints.
#include "archive/ArchiveReads.h"
#include "vat/RegisterPrintWindows.h"
#include "vat/RegisterPrintArchive.h"
#include "vat/RegisterPrintCore.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "event_loop_gaps.h"
#include "unix_socket.h"
#include "lock_wait_driving.h"
#include "print/ANTEP.h"
#include "print/PageRenderer.h"
#include "print/PendingFinalPrints.h"
#include "print/PrintHooks.h"
#include "print/PrintSettings.h"
#include "print_server.h"
#include "register_rows_fixture.h"
#include "register_workstation_fixture.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"
#include "test_support.h"
#include "test_watchdog.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCryptographicHash>
#include <QScopeGuard>
#include <QTimer>
#include <QCheckBox>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <tuple>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

void RegisterVatRegisterWindows();

namespace {

QString RegisterGoldenFolder()
{
    const QByteArray source = qgetenv("ZUNDO_SOURCE_DIR");
    if (!source.isEmpty()) return QString::fromLocal8Bit(source) + QStringLiteral("/tests/vat/golden/");
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/golden/");
}

QString RegisterPdfText(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

class RegisterWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = QString::fromStdString(testsupport::FreshFolder(
            std::string("vatreg_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()));
        DataFolder = folder;
        CompanyCode = QStringLiteral("AB");
        SetWorkingYear(QStringLiteral("2024"));
        SetOwnNotesFolder(folder + QStringLiteral("proprio/"));
        WindowBackgroundStyle = 0;
        PrintFontName = QStringLiteral("Courier New");
        PrintFontSize = 9;
        PrintRowsPerPage = 60;
        LeftMarginText = QStringLiteral("10mm");
        TopMarginText = QStringLiteral("10mm");
        RunPrintSettings() = PrintSettings();
        ReadBufferParam = ParameterRecord{};

        for (const ArchiveSpec* spec : CompanyArchiveSet()) CreateSetArchive(*spec, WorkingYear, CompanyCode, 1);
        ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec(QStringLiteral("civa")), ArchiveFileName(QStringLiteral("civa"))),
                  VmxStat::Ok);
        ASSERT_EQ(VmxOpen(EngineName(ArchiveFileName(QStringLiteral("civa"))), 0, 3, HandleCiva, ArchivePassword),
                  VmxStat::Ok);
        const struct {
            const char* code;
            double rate;
            int nd;
            const char* description;
        } table[25] = {{"0", 0, 0, "Esente art.10"}, {"04", 4, 0, "Iva 4%"},  {"10", 10, 0, "Iva 10%"},
                       {"22", 22, 0, "Iva 22%"},      {"99", 22, 100, "Indetraibile"}};
        for (int n = 0; n < 25; ++n) {
            VatCodeRecord v;
            v.Code = table[n].code ? table[n].code : "";
            v.Rate = table[n].rate;
            v.NonDeductible = static_cast<std::int16_t>(table[n].nd);
            v.Description = table[n].description ? table[n].description : "";
            ASSERT_EQ(VmxPut(HandleCiva, VatSlotKey(n).toStdString(), v, VmxMode::Store), VmxStat::Ok);
        }
        OpenArchive(HandlePc, "pc", 1);
        OpenArchive(HandlePr, "pr", 1);
        AddAccount("00060", "ROSSI MARIO SRL");
        AddAccount("00070", "ROSSETTI SPA");
        ReadBufferDataz = CompanyRecord{};
        ReadBufferDataz.Name = "FERRAMENTA BIANCHI SNC";
        ReadBufferDataz.Address = "Via Roma 1";
        ReadBufferDataz.City = "20100 Milano (MI)";
        ReadBufferDataz.VatNumber = "01234567890";

        messages = std::make_unique<ScriptedMessages>();
        SetArchiveErrorBeep([] {});
        PrintHooks& h = PrintOutputHooks();
        h = PrintHooks();
        h.print = [this](const PageDocument& doc, QPrinter*) {
            ++prints;
            printedPages = int(doc.pages.size());
            return printerAccepts;
        };
        h.choosePrinter = [](QPrinter&, QWidget*) { return false; };
        h.askPdfFileName = [this](QWidget*) { return pdfName; };
        // The operator's part in the print window: "Crea PDF" when a file
        // name is set, then closing it.
        h.runModal = [this](ANTEP& w) {
            ++previews;
            if (!pdfName.isEmpty()) w.findChild<QPushButton*>(QStringLiteral("Commad5"))->click();
        };
    }

    void TearDown() override
    {
        // Closing a main window runs the program's end, and an ended run
        // returns at once from every modal wait of the later tests.
        if (MDIForm1* main = MDIForm1::Existing()) main->SetProgramEnd([] {});
        QApplication::closeAllWindows();
        if (ANTEP* w = ANTEP::Existing()) w->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PrintOutputHooks() = PrintHooks();
        for (VmxHandle* h : {&HandlePc, &HandlePr, &HandleCiva, &HandleIa, &HandleIv, &HandleIc}) {
            if (*h) VmxClose(*h);
            *h = 0;
        }
        ArchiveStatus = 0;
        SetArchiveErrorBeep({});
        messages.reset();
    }

    static void AddAccount(const char* code, const char* name)
    {
        AccountRecord r;
        r.AccountName = name;
        r.AccountKind = "c";
        ASSERT_EQ(VmxPut(HandlePc, code, r, VmxMode::Insert), VmxStat::Ok);
    }

    template <class R>
    static void Put(const char* suffix, int n, const R& record)
    {
        VmxHandle h = 0;
        ASSERT_EQ(VmxOpen(EngineName(ArchiveFileName(QLatin1String(suffix))), 0, 3, h, ArchivePassword), VmxStat::Ok);
        ASSERT_EQ(VmxPut(h, QStringLiteral(" %1").arg(n).toStdString(), record, VmxMode::Store), VmxStat::Ok);
        VmxClose(h);
    }

    static void Purchase(int n, const char* month, const char* day, const char* protocol, const char* supplier,
                         double taxable, const char* code, const char* rate, double vat, double outside = 0,
                         const char* description = "")
    {
        auto r = registerrows::RegisterRow<PurchaseVatRecord>(month, day, day, taxable, code, rate, vat, outside,
                                                              description);
        r.Protocol = protocol;
        r.InvoiceNumber = std::string("A-") + protocol;
        r.SupplierCode = supplier;
        r.DateProtocolKey = std::string("2024") + month + day + protocol;
        Put("ia", n, r);
    }

    static void Sale(int n, const char* month, const char* day, const char* number, const char* customer,
                     double taxable, const char* code, const char* rate, double vat, double outside = 0,
                     const char* description = "")
    {
        auto r = registerrows::RegisterRow<SalesVatRecord>(month, day, day, taxable, code, rate, vat, outside,
                                                           description);
        r.InvoiceNumber = number;
        r.CustomerCode = customer;
        r.DateNumberKey = std::string("2024") + month + day + number;
        Put("iv", n, r);
    }

    static void Takings(int n, const char* month, const char* day, const char* description, double taxable,
                        const char* code, const char* rate, double vat, double outside = 0)
    {
        Put("ic", n, registerrows::Take(month, day, description, taxable, code, rate, vat, outside));
    }

    // March of the three registers, written out of key order on purpose.
    static void MarchFixture()
    {
        Purchase(1, "03", "12", "00003", "00070", -50, "22", "22", -11);
        Purchase(2, "03", "05", "00001", "00070", 1000, "22", "22", 220);
        Purchase(3, "03", "05", "00001", "00070", 200, "04", "4", 8);
        Purchase(4, "03", "08", "00002", "", 0, "", "", 0, 16, "Marche da bollo");
        Purchase(5, "03", "10", "00004", "00070", 300, "99", "22", 66);
        Purchase(6, "03", "11", "00005", "00070", 120, "0", "0", 0);
        Purchase(7, "02", "27", "00099", "00070", 10, "22", "22", 2.2);

        Sale(1, "03", "04", "00007", "00060", 500, "22", "22", 110);
        Sale(2, "03", "04", "00007", "00060", 100, "10", "10", 10);
        Sale(3, "03", "09", "", "", 0, "", "", 0, 25, "Rimborso spese");
        Sale(4, "03", "15", "00008", "00060", -100, "22", "22", -22);
        Sale(5, "03", "20", "00009", "00060", 80, "0", "0", 0);

        Takings(1, "03", "01", "Corrispettivi del giorno", 1500, "22", " 22", 330);
        Takings(2, "03", "01", "Corrispettivi del giorno", 200, "10", " 10", 20);
        Takings(3, "03", "02", "Vendite esenti", 40, "0", "", 0);
        Takings(4, "03", "04", "Versamento fuori campo", 0, "", "", 0, 12.5);
    }

    static RegisterFinalMark Mark(const char* counter)
    {
        std::string key = counter, key2, pk;
        CounterRecord c;
        EXPECT_EQ(VmxGet(HandlePr, 0, VmxOp::Find, key, key2, pk, c), VmxStat::Ok);
        return {c.Value, QString::fromStdString(c.Text)};
    }

    static void SetMark(const char* counter, int value, const char* month)
    {
        CounterRecord c;
        c.Value = value;
        c.Text = month;
        ASSERT_EQ(VmxPut(HandlePr, counter, c, VmxMode::Store), VmxStat::Ok);
    }

    template <class W>
    W* Open(const char* key, const char* name)
    {
        EXPECT_TRUE(Dispatcher::Open(QLatin1String(key))) << key;
        auto* w = qobject_cast<W*>(Dispatcher::Instance(QLatin1String(name)));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    static QCheckBox* Box(QWidget* w, const char* name) { return w->findChild<QCheckBox*>(QLatin1String(name)); }
    static QLineEdit* Field(QWidget* w, const char* name) { return w->findChild<QLineEdit*>(QLatin1String(name)); }
    static void Ok(QWidget* w) { QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("command1")), Qt::LeftButton); }
    static void Month(VatRegisterPrintWindow* w, int month) { w->monthOption(month)->setChecked(true); }

    void ExpectGolden(const QString& goldenName)
    {
        const QString text = RegisterPdfText(pdfName);
        const QString firstPage = text.section(QLatin1Char('\f'), 0, 0);
        QFile golden(RegisterGoldenFolder() + goldenName);
        if (qEnvironmentVariableIsSet("ZUNDO_WRITE_GOLDEN")) {
            ASSERT_TRUE(golden.open(QIODevice::WriteOnly));
            golden.write(firstPage.toUtf8());
            return;
        }
        ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName().toStdString();
        EXPECT_EQ(firstPage.toStdString(), QString::fromUtf8(golden.readAll()).toStdString());
    }

    int Questions() const
    {
        int n = 0;
        for (const auto& m : messages->All()) n += m.style == MsgConfirmDefaultNo;
        return n;
    }
    QString LastQuestion() const
    {
        QString last;
        for (const auto& m : messages->All())
            if (m.style == MsgConfirmDefaultNo) last = m.text;
        return last;
    }

    // What is left pending is settled, nothing told: March's final print is
    // recorded and no entry stays.
    void ExpectMarchRecordedAtSettlement()
    {
        messages->Clear();
        VatRegisterPrintWindow::SettlePendingFinalPrints(VatRegisterPrintWindow::Kind::Sales);
        EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(Mark("regiv1").monthKey, "03");
        EXPECT_TRUE(PendingFinalPrints(QStringLiteral("regiv1")).empty());
    }

    QString folder;
    std::unique_ptr<ScriptedMessages> messages;
    QString pdfName;
    bool printerAccepts = true;
    int prints = 0;
    int printedPages = 0;
    int previews = 0;
};

}  // namespace

TEST_F(RegisterWindowsTest, MenuKeysOpenTheWindowsWithTheirLoad)
{
    Dispatcher::ClearRegistrations();
    auto* main = new MDIForm1(false);
    main->show();
    RegisterVatRegisterWindows();
    SetMark("regiv1", 17, "03");

    const struct {
        const char* key;
        const char* name;
        const char* title;
        const char* companyBox;
    } windows[] = {{"e4", "STRIA", "Stampa registro iva acquisti", "Check3"},
                   {"e3", "STRIV", "Stampa registro iva vendite", "Check3"},
                   {"e5", "STRIC", "Stampa registro iva corrispettivi", "Check1"}};
    for (const auto& k : windows) {
        auto* w = Open<VatRegisterPrintWindow>(k.key, k.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), k.title);
        EXPECT_TRUE(w->monthOption(QDate::currentDate().month())->isChecked());
        EXPECT_EQ(Box(w, "Check5")->text(), "Stampa: 2024/numero");
        EXPECT_EQ(Field(w, "text40")->text(), "0");
        QCheckBox* company = Box(w, k.companyBox);
        QCheckBox* sheets = Box(w, "Check4");
        QLineEdit* firstSheet = Field(w, "text10");
        EXPECT_TRUE(company->isChecked());
        EXPECT_FALSE(firstSheet->isEnabled());
        EXPECT_EQ(firstSheet->palette().color(QPalette::Base), QColor(0xE0, 0xE0, 0xE0));
        sheets->click();
        EXPECT_TRUE(firstSheet->isEnabled());
        EXPECT_TRUE(Box(w, "Check5")->isEnabled());
        Box(w, "Check5")->setChecked(true);
        // Without company lines no sheet numbering.
        company->click();
        EXPECT_FALSE(sheets->isChecked());
        EXPECT_FALSE(sheets->isEnabled());
        EXPECT_FALSE(firstSheet->isEnabled());
        EXPECT_FALSE(Box(w, "Check5")->isChecked());
        company->click();
        EXPECT_TRUE(sheets->isEnabled());
    }
    auto* purchases = Dispatcher::Instance(QStringLiteral("STRIA"));
    EXPECT_EQ(purchases->findChild<QLabel*>(QStringLiteral("Label2"))->text(), "");
    EXPECT_EQ(Field(purchases, "text2")->text(), "1");
    auto* sales = Dispatcher::Instance(QStringLiteral("STRIV"));
    EXPECT_EQ(sales->findChild<QLabel*>(QStringLiteral("Label2"))->text(), "Marzo");
    EXPECT_EQ(Field(sales, "text2")->text(), "18");
    EXPECT_NE(Box(sales, "Check9"), nullptr);
    auto* takings = Dispatcher::Instance(QStringLiteral("STRIC"));
    EXPECT_EQ(Field(takings, "text2"), nullptr);
    EXPECT_EQ(takings->findChild<QLabel*>(QStringLiteral("Label2")), nullptr);
    EXPECT_EQ(messages->Count(), 0);
    delete main;
    Dispatcher::ClearRegistrations();
}

// Each register printed to a PDF from the preview; the text of its first
// page is compared with the golden text. The final prints are recorded
// because the PDF was written.
TEST_F(RegisterWindowsTest, PdfPagesOfTheThreeRegisters)
{
    MarchFixture();
    SetMark("regia1", 40, "02");
    struct Case {
        const char* golden;
        std::function<VatRegisterPrintWindow*()> make;
    } cases[] = {{"purchase_register_page1.txt", [] { return new STRIA; }},
                 {"sales_register_page1.txt", [] { return new STRIV; }},
                 {"takings_register_page1.txt", [] { return new STRIC; }}};
    for (const Case& c : cases) {
        std::unique_ptr<VatRegisterPrintWindow> w(c.make());
        Month(w.get(), 3);
        Box(w.get(), "Check2")->setChecked(true);
        if (QCheckBox* final = Box(w.get(), "Check1"); final && final->text() == "Stampa definitiva")
            final->setChecked(true);
        if (QCheckBox* invoiceYear = Box(w.get(), "Check9")) invoiceYear->setChecked(true);
        Box(w.get(), "Check4")->setChecked(true);
        Field(w.get(), "text10")->setText("5");
        pdfName = folder + QLatin1String(c.golden) + QStringLiteral(".pdf");
        Ok(w.get());
        ExpectGolden(QLatin1String(c.golden));
    }
    EXPECT_EQ(previews, 3);
    EXPECT_EQ(prints, 0);
    // Purchases: 41 for protocol 1 (two rows), 42 to 45; sales from 1.
    EXPECT_EQ(Mark("regia1").progressive, 45);
    EXPECT_EQ(Mark("regia1").monthKey, "03");
    EXPECT_EQ(Mark("regiv1").progressive, 4);
    EXPECT_EQ(Mark("regiv1").monthKey, "03");
    // The only messages: the protocol notices, none for the sales.
    EXPECT_EQ(messages->Texts(),
              (QStringList{"Salto protocollo dal numero: 2- 4", "Salto protocollo dal numero: 5- 3"}));
}

// A busy shop's sales register: a year of some 20.000 rows, 7.000 of them in
// the month printed (some 230 pages), shown in the preview and saved as a
// PDF with "Crea PDF". The windows turn their event loop throughout, and the
// buttons of the window at work are drawn disabled: the register's while it
// reads and lays out the month, the preview's while it writes the file.
TEST_F(RegisterWindowsTest, ABusyShopsRegisterKeepsTheWindowsAlive)
{
    testsupport::AllowTestTime(std::chrono::minutes(4));
    constexpr int kMonthInvoices = 3500;
    constexpr int kOtherMonthInvoices = 600;
    {
        VmxHandle h = 0;
        ASSERT_EQ(VmxOpen(EngineName(ArchiveFileName(QStringLiteral("iv"))), 0, 3, h, ArchivePassword), VmxStat::Ok);
        int key = 0;
        for (int month = 1; month <= 12; ++month) {
            const std::string mm = QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0')).toStdString();
            const int invoices = month == 3 ? kMonthInvoices : kOtherMonthInvoices;
            for (int n = 1; n <= invoices; ++n) {
                const std::string day = QStringLiteral("%1").arg(1 + (n - 1) * 28 / invoices, 2, 10, QLatin1Char('0')).toStdString();
                const std::string number = QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')).toStdString();
                for (const auto& [code, taxable, vat] : {std::tuple{"22", 100.0, 22.0}, std::tuple{"10", 50.0, 5.0}}) {
                    auto r = registerrows::RegisterRow<SalesVatRecord>(mm.c_str(), day, day, taxable, code, code,
                                                                       vat, 0, "");
                    r.InvoiceNumber = number;
                    r.CustomerCode = "00060";
                    r.DateNumberKey = "2024" + mm + day + number;
                    ASSERT_EQ(VmxPut(h, QStringLiteral(" %1").arg(++key).toStdString(), r, VmxMode::Store), VmxStat::Ok);
                }
            }
        }
        VmxClose(h);
    }
    pdfName = folder + QStringLiteral("marzo.pdf");
    STRIV w;
    w.show();
    Month(&w, 3);
    Box(&w, "Check2")->setChecked(true);
    QPushButton* ok = w.findChild<QPushButton*>(QStringLiteral("command1"));
    bool inPreview = false;
    int ticks = 0, enabledTicks = 0, previewTicks = 0;
    const auto preview = PrintOutputHooks().runModal;
    PrintOutputHooks().runModal = [&](ANTEP& a) {
        inPreview = true;
        preview(a);
        inPreview = false;
    };
    testsupport::EventLoopGaps gaps([&] {
        ++ticks;
        QWidget* working = ok;
        if (inPreview && ANTEP::Existing()) {
            ++previewTicks;
            working = ANTEP::Existing()->findChild<QPushButton*>(QStringLiteral("Commad5"));
        }
        if (working && working->isEnabled()) ++enabledTicks;
    });
    gaps.Measure([&] { Ok(&w); });
    EXPECT_LT(gaps.LongestMs(), 1000) << "the windows did not turn their event loop for " << gaps.LongestMs()
                                      << " ms of the " << gaps.TotalMs() << " ms of the print";
    RecordProperty("longest_gap_ms", int(gaps.LongestMs()));
    RecordProperty("print_ms", int(gaps.TotalMs()));
    EXPECT_EQ(previews, 1);
    EXPECT_GT(previewTicks, 0);
    EXPECT_EQ(enabledTicks, 0) << "a button was drawn enabled while its window worked";
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(messages->Count(), 0);
    const QString text = RegisterPdfText(pdfName);
    EXPECT_GT(text.count(QLatin1Char('\f')), 100);
    EXPECT_TRUE(text.contains(QStringLiteral("%1").arg(kMonthInvoices, 5, 10, QLatin1Char('0'))));
}

// A preview closed without printing or writing a PDF records the final
// print only when the operator confirms it.
TEST_F(RegisterWindowsTest, FinalPrintRecordedOnlyWhenDeliveredOrConfirmed)
{
    MarchFixture();
    STRIA w;
    Month(&w, 3);
    Box(&w, "Check2")->setChecked(true);
    Box(&w, "Check1")->setChecked(true);
    messages->Answer({MsgOk, MsgOk, MsgNo});  // two protocol notices first
    Ok(&w);
    EXPECT_EQ(previews, 1);
    ASSERT_EQ(Questions(), 1);
    EXPECT_TRUE(LastQuestion().contains("Marzo"));
    EXPECT_EQ(Mark("regia1").progressive, 0);
    EXPECT_EQ(Mark("regia1").monthKey, "");

    messages->Clear();
    messages->Answer({MsgOk, MsgOk, MsgYes});
    Ok(&w);
    EXPECT_EQ(Questions(), 1);
    EXPECT_EQ(Mark("regia1").progressive, 5);
    EXPECT_EQ(Mark("regia1").monthKey, "03");
    // The window shows the month just recorded and the next number at once.
    EXPECT_EQ(Field(&w, "text2")->text(), "6");
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("Label2"))->text(), MonthName(3));

    // Straight to the printer: recorded when the printer took the pages,
    // asked when it did not.
    messages->Clear();
    Box(&w, "Check2")->setChecked(false);
    Field(&w, "text2")->setText("6");
    Ok(&w);
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(printedPages, 2);
    EXPECT_EQ(Questions(), 0);
    EXPECT_EQ(Mark("regia1").progressive, 10);
    printerAccepts = false;
    messages->Answer({MsgOk, MsgOk, MsgNo});  // two protocol notices first
    Field(&w, "text2")->setText("11");
    Ok(&w);
    EXPECT_EQ(Questions(), 1);
    EXPECT_EQ(Mark("regia1").progressive, 10);
}

// A final print of a month before the last one recorded asks first.
TEST_F(RegisterWindowsTest, EarlierMonthDoesNotMoveTheMarkBackSilently)
{
    MarchFixture();
    SetMark("regiv1", 30, "05");
    STRIV w;
    Month(&w, 3);
    Box(&w, "Check1")->setChecked(true);
    messages->Answer(MsgNo);
    Ok(&w);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_TRUE(messages->Last().text.contains("Maggio"));
    EXPECT_EQ(Mark("regiv1").progressive, 30);
    EXPECT_EQ(Mark("regiv1").monthKey, "05");

    messages->Clear();
    messages->Answer(MsgYes);
    Ok(&w);
    EXPECT_EQ(messages->Count(), 1);
    EXPECT_EQ(Mark("regiv1").monthKey, "03");
    EXPECT_EQ(Mark("regiv1").progressive, 34);

    // The same month again, and a later one, need no question; a month
    // without rows stores the number before the first.
    messages->Clear();
    Month(&w, 4);
    Field(&w, "text2")->setText("5");
    Ok(&w);
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_EQ(Mark("regiv1").monthKey, "04");
    EXPECT_EQ(Mark("regiv1").progressive, 4);
}

TEST_F(RegisterWindowsTest, RefusalsNoticesAndArchiveReports)
{
    MarchFixture();
    STRIA w;
    Month(&w, 3);
    Box(&w, "Check1")->setChecked(true);
    Box(&w, "Check4")->setChecked(true);
    Field(&w, "text10")->setText("");
    Ok(&w);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, "Il numero di pagina iniziale non può essere zero");
    EXPECT_EQ(messages->Last().style, MsgWarning);
    EXPECT_EQ(messages->Last().title, "Errore");
    EXPECT_EQ(prints, 0);
    EXPECT_EQ(Mark("regia1").monthKey, "");

    // A protocol gap and a VAT code the table lacks.
    Purchase(8, "03", "28", "00009", "00070", 10, "77", "7", 0.7);
    messages->Clear();
    Box(&w, "Check4")->setChecked(false);
    Box(&w, "Check1")->setChecked(false);
    Ok(&w);
    EXPECT_EQ(prints, 1);
    QStringList notices;
    bool reported = false;
    for (const auto& m : messages->All()) {
        if (m.style == MsgInformation && m.title == "Zundo") notices << m.text;
        if (m.text.contains("833")) reported = true;
    }
    EXPECT_EQ(notices, (QStringList{"Salto protocollo dal numero: 2- 4", "Salto protocollo dal numero: 5- 3",
                                    "Salto protocollo dal numero: 3- 9"}));
    EXPECT_TRUE(reported);
    EXPECT_EQ(Mark("regia1").monthKey, "");
}

// A counter that cannot be read is reported and reads as never written; a
// final print then creates it.
TEST_F(RegisterWindowsTest, MissingCounterReadsAsNeverPrinted)
{
    MarchFixture();
    ASSERT_EQ(VmxDelete(HandlePr, "regiv1"), VmxStat::Ok);
    STRIV w;
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_TRUE(messages->Last().text.contains("805")) << messages->Last().text.toStdString();
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("Label2"))->text(), "");
    EXPECT_EQ(Field(&w, "text2")->text(), "1");

    messages->Clear();
    Month(&w, 3);
    Box(&w, "Check1")->setChecked(true);
    Ok(&w);
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(Mark("regiv1").progressive, 4);
    EXPECT_EQ(Mark("regiv1").monthKey, "03");
}

// A final print records its month only while the month's rows are the ones
// printed: a purchase registered on another workstation while the operator
// looks at the preview keeps the record from being written (the print is
// to be run again); one of another month does not.
// The question about an earlier month names the last month recorded; while
// the operator reads it another workstation records a later final print
// (July). "SI" agreed to going back from May, not from July: nothing is
// written, and the question is asked again, naming July, with the lock of
// the registrations let go (the test main fails a question asked under it).
TEST_F(RegisterWindowsTest, EarlierMonthAskedAgainWhenAnotherWorkstationRecordedMeanwhile)
{
    MarchFixture();
    SetMark("regiv1", 30, "05");
    std::vector<QString> questions;
    int otherStatus = -1;
    const MessageResponder scripted = CurrentMessageResponder();
    SetMessageResponder([&](const QString& text, int style, const QString& title) {
        if (style != MsgConfirmDefaultNo) return scripted(text, style, title);
        questions.push_back(text);
        if (questions.size() > 1) return MsgNo;
        // The other workstation's final print of July, as this window
        // records one: under the lock of "iv".
        auto other = testsupport::Workstation::Fork([] {
            alarm(60);
            HandlePr = 0;
            if (VmxOpen(EngineName(ArchiveFileName(QStringLiteral("pr"))), 0, 3, HandlePr, ArchivePassword) !=
                VmxStat::Ok)
                return 90;
            LockSet locks;
            if (LockCounter(locks, QStringLiteral("iv"), 244) != VmxStat::Ok) return 91;
            const bool written = WriteRegisterMark(QStringLiteral("regiv1"), RegisterFinalMark{40, "07"}, 244);
            locks.release();
            return written ? 0 : 92;
        });
        otherStatus = other.Wait(std::chrono::seconds(60));
        return MsgYes;
    });
    STRIV w;
    Month(&w, 3);
    Box(&w, "Check1")->setChecked(true);
    Ok(&w);
    SetMessageResponder(scripted);

    ASSERT_TRUE(WIFEXITED(otherStatus));
    EXPECT_EQ(WEXITSTATUS(otherStatus), 0);
    // The other's record stands.
    EXPECT_EQ(Mark("regiv1").monthKey, "07");
    EXPECT_EQ(Mark("regiv1").progressive, 40);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_TRUE(questions[0].contains("Maggio")) << questions[0].toStdString();
    EXPECT_TRUE(questions[1].contains("Luglio")) << questions[1].toStdString();
}

TEST_F(RegisterWindowsTest, FinalPrintNotRecordedWhenItsMonthChangedDuringThePreview)
{
    MarchFixture();
    CounterRecord iv;
    iv.Value = 100;
    ASSERT_EQ(VmxPut(HandlePr, "iv", iv, VmxMode::Store), VmxStat::Ok);
    pdfName = folder + QStringLiteral("final.pdf");  // delivered: no question
    const auto preview = PrintOutputHooks().runModal;
    const struct {
        const char* month;
        bool recorded;
    } cases[] = {{"03", false}, {"04", true}};
    // March's five registrations, and the sixth registered in the first case.
    const int lastOfMarch[] = {5, 6};
    for (int n = 0; n < 2; ++n) {
        const auto& c = cases[n];
        SCOPED_TRACE(c.month);
        SetMark("regia1", 0, "");
        messages->Clear();
        int registered = -1;
        PrintOutputHooks().runModal = [&](ANTEP& w) {
            preview(w);
            auto child = testsupport::Workstation::Fork([&c] {
                return registerworkstation::RegisterRow(
                    registerworkstation::RegisteredRow<PurchaseVatRecord>(c.month, 50, "22", 11));
            });
            const int status = child.Wait(std::chrono::seconds(60));
            registered = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        };
        STRIA w;
        Month(&w, 3);
        Box(&w, "Check2")->setChecked(true);
        Box(&w, "Check1")->setChecked(true);
        Ok(&w);
        EXPECT_EQ(registered, 0);
        EXPECT_EQ(Questions(), 0);
        if (c.recorded) {
            EXPECT_EQ(Mark("regia1").monthKey, "03");
            EXPECT_EQ(Mark("regia1").progressive, lastOfMarch[n]);
            continue;
        }
        EXPECT_EQ(Mark("regia1").monthKey, "");
        EXPECT_EQ(Mark("regia1").progressive, 0);
        EXPECT_EQ(messages->Last().style, MsgWarning);
        EXPECT_TRUE(messages->Last().text.contains("Marzo"));
        EXPECT_TRUE(messages->Last().text.contains("ripetere la stampa"));

        // Printed again, the new purchase on the paper: recorded.
        PrintOutputHooks().runModal = preview;
        messages->Clear();
        Ok(&w);
        EXPECT_EQ(Mark("regia1").monthKey, "03");
        EXPECT_EQ(Mark("regia1").progressive, lastOfMarch[n] + 1);
    }
    PrintOutputHooks().runModal = preview;
}

// What the print system answered decides the record of a final print: pages
// it took are recorded; pages it refused (the operator has been told by the
// print layer) are not, and nothing is asked, so that the month is printed
// again; pages it left without an answer, or none handed over, bring the
// question, whose "NO" records nothing. The same from the preview's "Stampa".
TEST_F(RegisterWindowsTest, FinalPrintRecordedOnlyWhenThePrintSystemTookIt)
{
    MarchFixture();
    const struct {
        const char* name;
        PrintHandOff answer;
        bool preview;
        int reply;  // to the question, when asked
        bool asked;
        bool recorded;
    } cases[] = {
        {"accepted", PrintHandOff::Delivered, false, MsgNo, false, true},
        {"refused", PrintHandOff::Refused, false, MsgNo, false, false},
        {"no answer, NO", PrintHandOff::NoAnswer, false, MsgNo, true, false},
        {"no answer, SI", PrintHandOff::NoAnswer, false, MsgYes, true, true},
        {"preview, accepted", PrintHandOff::Delivered, true, MsgNo, false, true},
        {"preview, refused", PrintHandOff::Refused, true, MsgNo, false, false},
        {"preview, no answer", PrintHandOff::NoAnswer, true, MsgNo, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetMark("regiv1", 0, "");
        messages->Clear();
        messages->Answer(c.reply);
        prints = 0;
        PrintOutputHooks().print = [&](const PageDocument& doc, QPrinter*) {
            ++prints;
            EXPECT_EQ(doc.title, "Registro IVA vendite marzo 2024");
            if (c.answer == PrintHandOff::Delivered) return true;
            NoteHandOff(c.answer);
            return false;
        };
        // From the preview the operator presses "Stampa".
        PrintOutputHooks().runModal = [](ANTEP& w) {
            w.findChild<QPushButton*>(QStringLiteral("command1"))->click();
        };
        STRIV w;
        Month(&w, 3);
        Box(&w, "Check2")->setChecked(c.preview);
        Box(&w, "Check1")->setChecked(true);
        Ok(&w);
        EXPECT_EQ(prints, 1);
        EXPECT_EQ(Questions(), c.asked ? 1 : 0);
        if (c.asked) EXPECT_TRUE(LastQuestion().contains("non risulta stampato"));
        EXPECT_EQ(Mark("regiv1").monthKey, c.recorded ? "03" : "");
        EXPECT_EQ(Mark("regiv1").progressive, c.recorded ? 4 : 0);
    }
}

// The same on a real print server (the test's own CUPS daemon): the sales
// register's final print, straight to the default queue, which refuses jobs.
// The refusal is told naming the printer, nothing is asked and the month is
// not recorded; once the queue accepts jobs again the print is recorded and
// the job reaches the printer under the register's title.
TEST_F(RegisterWindowsTest, FinalPrintToARefusingQueueOfARealPrintServer)
{
    MarchFixture();
    TestPrintServer server("vatreg-print-server");
    ASSERT_TRUE(server.ok()) << server.failure().toStdString();
    ASSERT_TRUE(server.addQueue(QStringLiteral("Ufficio"), true)) << server.failure().toStdString();
    ASSERT_TRUE(server.rejectJobs(QStringLiteral("Ufficio"))) << server.failure().toStdString();
    server.pointHere();
    // The program's own hand-off, not the fixture's stand-in.
    PrintOutputHooks().print = nullptr;

    STRIV w;
    Month(&w, 3);
    Box(&w, "Check2")->setChecked(false);
    Box(&w, "Check1")->setChecked(true);
    Ok(&w);
    const QString texts = messages->Texts().join(QStringLiteral(" | "));
    bool told = false;
    for (const auto& m : messages->All())
        told = told || (m.text.contains(QStringLiteral("La stampante «Ufficio» non accetta lavori")) &&
                        m.text.contains(QStringLiteral("non è stato stampato")));
    EXPECT_TRUE(told) << texts.toStdString();
    EXPECT_EQ(Questions(), 0) << texts.toStdString();
    EXPECT_EQ(Mark("regiv1").monthKey, "");
    EXPECT_EQ(Mark("regiv1").progressive, 0);
    EXPECT_TRUE(server.jobs().empty());

    ASSERT_TRUE(server.acceptJobs(QStringLiteral("Ufficio"))) << server.failure().toStdString();
    messages->Clear();
    Ok(&w);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(Mark("regiv1").monthKey, "03");
    EXPECT_EQ(Mark("regiv1").progressive, 4);
    ASSERT_TRUE(server.waitForJobs(1)) << server.log().toStdString();
    ASSERT_EQ(server.jobs().size(), 1u);
    // A final print's job carries its own mark in its name.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Registro IVA vendite marzo 2024 \\[Z8-[0-9A-F]{16}\\]$"))
                    .match(server.jobs().front().title)
                    .hasMatch())
        << server.jobs().front().title.toStdString();
}

// A queue that takes the final print and then gives it up: its device
// failing under the policy that aborts the job, or the job cancelled at the
// printer. Told with the printer's reason in words, nothing asked, the month
// not recorded; on a working queue the month is recorded once the job is
// printed.
TEST_F(RegisterWindowsTest, FinalPrintIsRecordedOnlyOnceTheJobIsPrinted)
{
    MarchFixture();
    PrintOutputHooks().print = nullptr;
    const QString queue = QStringLiteral("Ufficio");
    const std::vector<HeldQueueCase> cases = HeldAndWorkingQueues();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPrintServer server("vatreg-job-followed");
        ASSERT_TRUE(server.ok()) << server.failure().toStdString();
        ASSERT_TRUE(server.addQueue(queue, true)) << server.failure().toStdString();
        ASSERT_TRUE(c.spoil(server, queue)) << server.failure().toStdString();
        server.pointHere();
        messages->Clear();
        SetMark("regiv1", 0, "");  // each case prints March from the start

        STRIV w;
        Month(&w, 3);
        Box(&w, "Check2")->setChecked(false);
        Box(&w, "Check1")->setChecked(true);
        Ok(&w);
        const QString texts = messages->Texts().join(QStringLiteral(" | "));
        EXPECT_EQ(Questions(), 0) << texts.toStdString();
        if (!c.reason) {
            EXPECT_EQ(messages->Count(), 0) << texts.toStdString();
            EXPECT_EQ(Mark("regiv1").monthKey, "03");
            EXPECT_EQ(Mark("regiv1").progressive, 4);
            // Printed whole before the month was recorded.
            ASSERT_EQ(server.jobs().size(), 1u);
            // A final print's job carries its own mark in its name.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^Registro IVA vendite marzo 2024 \\[Z8-[0-9A-F]{16}\\]$"))
                            .match(server.jobs().front().title)
                            .hasMatch())
                << server.jobs().front().title.toStdString();
            continue;
        }
        ASSERT_EQ(messages->Count(), 1) << texts.toStdString();
        // A job somebody cancelled is never told as stopped by the printer.
        EXPECT_TRUE(texts.startsWith(
            QString::fromUtf8(c.reason) == QLatin1String("annullato")
                ? QStringLiteral("Il lavoro «Registro IVA vendite marzo 2024» su «Ufficio» è stato annullato")
                : QStringLiteral("La stampante «Ufficio» ha interrotto il lavoro «Registro IVA vendite marzo 2024»: ")))
            << texts.toStdString();
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.reason))) << texts.toStdString();
        EXPECT_TRUE(texts.endsWith(QStringLiteral("Il documento non risulta stampato."))) << texts.toStdString();
        EXPECT_EQ(Mark("regiv1").monthKey, "");
        EXPECT_EQ(Mark("regiv1").progressive, 0);
        EXPECT_TRUE(server.jobs().empty());
    }
}

// A printer that needs a hand while it holds the final print (paper out, the
// queue paused by the administrator, the job held until a time): the follow
// says what it asks for and waits, nothing cancelled and nothing asked; the
// month is recorded once the job is printed.
TEST_F(RegisterWindowsTest, FinalPrintOnAPrinterThatNeedsAHandIsRecordedOnceItPrints)
{
    MarchFixture();
    PrintOutputHooks().print = nullptr;
    const QString queue = QStringLiteral("Ufficio");
    const QStringList tried = {QStringLiteral("paper out"), QStringLiteral("queue paused by the administrator"),
                               QStringLiteral("held until a time by the queue")};
    for (const HandNeededCase& c : HandNeededQueues()) {
        if (!tried.contains(QString::fromUtf8(c.name)))
            continue;
        SCOPED_TRACE(c.name);
        TestPrintServer server("vatreg-hand");
        ASSERT_TRUE(server.ok()) << server.failure().toStdString();
        ASSERT_TRUE(server.addQueue(queue, true)) << server.failure().toStdString();
        ASSERT_TRUE(c.spoil(server, queue)) << server.failure().toStdString();
        server.pointHere();
        messages->Clear();
        SetMark("regiv1", 0, "");

        QString line;
        bool mended = false;
        auto* poll = new QTimer;
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == QLatin1String("PrintJobWait") && top->isVisible()) {
                    const QString now = top->findChild<QLabel*>(QStringLiteral("line"))->text();
                    if (!now.contains(c.words))
                        return;
                    poll->stop();
                    poll->deleteLater();
                    line = now;
                    // Still no month recorded while the printer waits.
                    EXPECT_EQ(Mark("regiv1").monthKey, "");
                    mended = c.mend(server, queue, JobsHandedOver().back().id);
                    return;
                }
        });
        poll->start();
        STRIV w;
        Month(&w, 3);
        Box(&w, "Check2")->setChecked(false);
        Box(&w, "Check1")->setChecked(true);
        Ok(&w);
        const QString texts = messages->Texts().join(QStringLiteral(" | "));
        EXPECT_TRUE(mended) << server.failure().toStdString();
        EXPECT_TRUE(line.startsWith(QStringLiteral("In stampa su «Ufficio»: «Registro IVA vendite marzo 2024», ")))
            << line.toStdString();
        EXPECT_EQ(messages->Count(), 0) << texts.toStdString();
        EXPECT_EQ(Mark("regiv1").monthKey, "03");
        EXPECT_EQ(Mark("regiv1").progressive, 4);
        ASSERT_EQ(server.jobs().size(), 1u);
        // A final print's job carries its own mark in its name.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Registro IVA vendite marzo 2024 \\[Z8-[0-9A-F]{16}\\]$"))
                        .match(server.jobs().front().title)
                        .hasMatch())
            << server.jobs().front().title.toStdString();
    }
}

namespace {

// Turns the event loop until `done` holds (bounded).
bool TurnUntil(const std::function<bool()>& done, int limitMs = 20000)
{
    return QTest::qWaitFor(done, limitMs);
}

}  // namespace


namespace {

// A final print's job sent straight to the print server the process points
// at now, its name carrying a mark of its own, as the program sends it.
HandedJob SubmitMarkedJob(const QString& queue, const QString& title)
{
    HandedJob job{queue, 0, title, {}, PrintServerIdentity(), QDateTime::currentSecsSinceEpoch()};
    job.mark = NewFinalPrintMark();
    QByteArray pdf;
    PageDocument doc;
    doc.title = title;
    doc.pages.resize(1);
    if (!ComposeDocumentPdf(doc, &pdf))
        return job;
    PrintJobOrder order;
    order.queue = queue;
    order.title = JobNameOf(job);
    order.pdf = pdf;
    order.created = [](int, const QString&) {};
    const PrintJobAnswer answer = SubmitPrintJob(order);
    if (answer.outcome == PrintJobOutcome::Accepted) {
        job.id = answer.jobId;
        job.uuid = answer.jobUuid;
    }
    return job;
}

}  // namespace

// A final print sent is kept in the data folder while its job is followed;
// "Non attendere" on a slow queue names the job in the question, whose NO
// cancels the job and records nothing. What a program ended meanwhile left
// there is settled when the window opens again: a job printed since is
// recorded, one still in the queue asked about (NO cancels it), one the
// print system forgot asked about naming the printer and the job.
TEST_F(RegisterWindowsTest, FinalPrintSentIsKeptUntilRecordedAndSettledWhenTheWindowOpens)
{
    MarchFixture();
    TestPrintServer server("vatreg-pending");
    ASSERT_TRUE(server.ok()) << server.failure().toStdString();
    ASSERT_TRUE(server.addQueue(QStringLiteral("Lenta"), true)) << server.failure().toStdString();
    ASSERT_TRUE(server.addQueue(QStringLiteral("Ufficio"))) << server.failure().toStdString();
    ASSERT_TRUE(server.slowDevice(QStringLiteral("Lenta"), 60)) << server.failure().toStdString();
    server.pointHere();
    PrintOutputHooks().print = nullptr;
    const QString title = QStringLiteral("Registro IVA vendite marzo 2024");

    // Kept while followed; "Non attendere", then NO.
    bool keptWhileFollowed = false;
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("PrintJobWait") && top->isVisible()) {
                poll->stop();
                poll->deleteLater();
                const std::vector<PendingFinalPrint> kept = PendingFinalPrints(QStringLiteral("regiv1"));
                keptWhileFollowed = kept.size() == 1 && kept.front().job.title == title;
                top->findChild<QPushButton*>(QStringLiteral("stop"))->click();
                return;
            }
    });
    poll->start();
    messages->Clear();
    messages->Answer(MsgNo);
    {
        STRIV w;
        Month(&w, 3);
        Box(&w, "Check2")->setChecked(false);
        Box(&w, "Check1")->setChecked(true);
        Ok(&w);
    }
    EXPECT_TRUE(keptWhileFollowed);
    EXPECT_EQ(LastQuestion(), QStringLiteral("Il lavoro «Registro IVA vendite marzo 2024» è ancora in coda su «Lenta»: "
                                             "registrare la stampa definitiva di ") +
                                  MonthName(3) + QStringLiteral("?"));
    EXPECT_EQ(Mark("regiv1").monthKey, "");
    EXPECT_TRUE(PendingFinalPrints(QStringLiteral("regiv1")).empty());
    EXPECT_TRUE(TurnUntil([&] { return server.jobState(1) == 7; })) << server.jobState(1);

    // Left by a program that ended while following them.
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(RegisterMonthRows("iv", QStringLiteral("03")).value_or("")),
                                 QCryptographicHash::Sha256)
            .toHex();
    auto submit = [&](const QString& queue) {
        const HandedJob job = SubmitMarkedJob(queue, title);
        EXPECT_GT(job.id, 0);
        return job;
    };
    const struct {
        const char* name;
        QString queue;  // empty: a job the print system does not know
        int answer;
        bool recorded;
        const char* asked;
    } cases[] = {
        {"printed since", QStringLiteral("Ufficio"), MsgNo, true, nullptr},
        {"still printing, cancelled", QStringLiteral("Lenta"), MsgYes, false, "è ancora in stampa su «Lenta»"},
        {"forgotten", QString(), MsgYes, true, "non ne ha più notizia"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetMark("regiv1", 0, "");
        HandedJob job{QStringLiteral("Ufficio"), 9999, title, {}, PrintServerIdentity(),
                      QDateTime::currentSecsSinceEpoch()};
        if (!c.queue.isEmpty())
            job = submit(c.queue);
        if (c.queue == QStringLiteral("Ufficio"))
            ASSERT_TRUE(TurnUntil([&] { return server.jobState(job.id) == 9; }));
        PendingFinalPrint kept{QStringLiteral("regiv1"), job, QStringLiteral("la stampa definitiva di ") + MonthName(3),
                               QStringLiteral("3;4;") + QString::fromLatin1(digest), ThisWorkstationName()};
        ASSERT_EQ(KeepPendingFinalPrint(kept), QString());
        messages->Clear();
        messages->Answer(c.answer);
        STRIV w;
        EXPECT_TRUE(TurnUntil([] { return PendingFinalPrints(QStringLiteral("regiv1")).empty(); }));
        EXPECT_EQ(Mark("regiv1").monthKey, c.recorded ? "03" : "");
        EXPECT_EQ(Mark("regiv1").progressive, c.recorded ? 4 : 0);
        if (c.asked) {
            EXPECT_TRUE(LastQuestion().contains(QString::fromUtf8(c.asked))) << LastQuestion().toStdString();
            EXPECT_TRUE(LastQuestion().contains(title)) << LastQuestion().toStdString();
        } else {
            EXPECT_EQ(Questions(), 0) << messages->Texts().join(QStringLiteral(" | ")).toStdString();
        }
        if (c.queue == QStringLiteral("Lenta"))
            EXPECT_TRUE(TurnUntil([&] { return server.jobState(job.id) == 7; })) << server.jobState(job.id);
    }
}

// The other program: opens the company of ZUNDO_FINAL_PRINT_FOLDER, prints
// March of the sales register final on the default printer and, once it
// follows the job ("PrintJobWait" shown), tells 'w'; the test kills it there.
TEST_F(RegisterWindowsTest, FinalPrintChildFollowing)
{
    const char* parentFolder = std::getenv("ZUNDO_FINAL_PRINT_FOLDER");
    if (!parentFolder) GTEST_SKIP() << "started by the killed final print's test only";
    for (VmxHandle* h : {&HandlePc, &HandlePr, &HandleCiva}) {
        if (*h) VmxClose(*h);
        *h = 0;
    }
    DataFolder = QString::fromLocal8Bit(parentFolder);
    // The computer and program folder it stands for, where the test names
    // them.
    if (const char* machine = std::getenv("ZUNDO_TEST_MACHINE_ID"))
        SetMachineIdentity(QString::fromLatin1(machine));
    if (const char* program = std::getenv("ZUNDO_TEST_PROGRAM_FOLDER"))
        SetInstallationFolder(QString::fromLocal8Bit(program));
    ASSERT_EQ(VmxOpen(EngineName(ArchiveFileName(QStringLiteral("civa"))), 0, 3, HandleCiva, ArchivePassword),
              VmxStat::Ok);
    OpenArchive(HandlePc, "pc", 1);
    OpenArchive(HandlePr, "pr", 1);
    PrintOutputHooks().print = nullptr;
    TellParentWhileFollowing('w');
    STRIV w;
    Month(&w, 3);
    Box(&w, "Check2")->setChecked(false);
    Box(&w, "Check1")->setChecked(true);
    Ok(&w);
    _exit(5);  // the follow ended before the kill: the test fails
}

// Two computers running the program from one folder (a share), each with
// its own print server: two senders. The first's final print, left by its
// program killed while the printer held it, is never taken by the second
// for its own: the second cannot read the job on its server and leaves it to
// the first, told, asking nothing; on the first's server it reads the job
// still at the printer and tells so (never offering it as printed or lost,
// however long ago it met it). The first reads it still at the printer,
// leaves it there (NO), and records the month once it printed.
TEST_F(RegisterWindowsTest, TwoComputersRunningOneProgramFolderAreTwoSenders)
{
    MarchFixture();
    Dispatcher::ClearRegistrations();
    RegisterVatRegisterWindows();
    const QString program = folder + QStringLiteral("programma/");
    ASSERT_TRUE(QDir().mkpath(program));
    SetInstallationFolder(program);
    const auto back = qScopeGuard([] {
        SetInstallationFolder(QString());
        SetMachineIdentity(QString());
    });
    const QString machineA = QStringLiteral("0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a");
    const QString machineB = QStringLiteral("0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b");
    TestPrintServer a("vatreg-computer-a");
    TestPrintServer b("vatreg-computer-b");
    ASSERT_TRUE(a.ok() && b.ok()) << a.failure().toStdString() << b.failure().toStdString();
    ASSERT_TRUE(a.addQueue(QStringLiteral("Ufficio"), true)) << a.failure().toStdString();
    ASSERT_TRUE(a.reportingDevice(QStringLiteral("Ufficio"), QStringLiteral("media-low-report"), true));
    ASSERT_TRUE(b.addQueue(QStringLiteral("Ufficio"), true)) << b.failure().toStdString();

    a.pointHere();
    auto child = testsupport::Workstation::Spawn(
        "RegisterWindowsTest.FinalPrintChildFollowing",
        {"ZUNDO_FINAL_PRINT_FOLDER=" + folder.toStdString(), "ZUNDO_TEST_MACHINE_ID=" + machineA.toStdString(),
         "ZUNDO_TEST_PROGRAM_FOLDER=" + program.toStdString()});
    ASSERT_TRUE(child.WaitForMark('w', std::chrono::seconds(50)));
    ASSERT_TRUE(WIFSIGNALED(child.KillAfter(std::chrono::milliseconds(0))));
    const std::vector<PendingFinalPrint> left = PendingFinalPrints(QStringLiteral("regiv1"));
    ASSERT_EQ(left.size(), 1u);
    const PendingFinalPrint sent = left.front();
    ASSERT_GT(sent.job.id, 0);

    // The second computer: another sender, though of the same host, user
    // and program folder.
    SetMachineIdentity(machineB);
    EXPECT_NE(sent.computer, ThisSender().computer);
    EXPECT_NE(sent.installation, ThisInstallationIdentity());
    EXPECT_EQ(sent.workstation, ThisWorkstationName());
    b.pointHere();
    messages->Clear();
    messages->Answer(MsgYes);
    SettleCompanyPendingFinalPrints();
    QString texts = messages->Texts().join(QStringLiteral(" | "));
    EXPECT_EQ(Questions(), 0) << texts.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("è stato creato da un'altra postazione"))) << texts.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("non è quello di questa postazione"))) << texts.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("sarà registrato dalla postazione che l'ha inviata"))) << texts.toStdString();
    EXPECT_EQ(PendingFinalPrints(QStringLiteral("regiv1")).size(), 1u);
    EXPECT_EQ(Mark("regiv1").monthKey, "");

    // On the first's server, having met the entry more than the days ago
    // (its own notes): the job is read still at the printer, told, never
    // offered; NO leaves it.
    a.pointHere();
    {
        QFile met(folder + QStringLiteral("proprio/zundo-incontri-") + ComputerTag() + QStringLiteral(".txt"));
        ASSERT_TRUE(met.open(QIODevice::WriteOnly));
        met.write(QStringLiteral("%1 %2 %3\n")
                      .arg(sent.job.mark)
                      .arg(QDateTime::currentSecsSinceEpoch() - qint64(kSenderAwayDays + 1) * 24 * 3600)
                      .arg(sent.seen)
                      .toLatin1());
    }
    messages->Clear();
    messages->Answer(MsgNo);
    SettleCompanyPendingFinalPrints();
    ASSERT_EQ(Questions(), 1) << messages->Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(LastQuestion().contains(QStringLiteral("è ancora in stampa su «Ufficio»"))) << LastQuestion().toStdString();
    EXPECT_FALSE(LastQuestion().contains(QStringLiteral("è uscito dalla stampante?"))) << LastQuestion().toStdString();
    EXPECT_EQ(PendingFinalPrints(QStringLiteral("regiv1")).size(), 1u);
    EXPECT_EQ(a.jobState(sent.job.id), 5);

    // The first computer: its own, still at the printer; left there, then
    // printed and recorded.
    SetMachineIdentity(machineA);
    EXPECT_EQ(ThisInstallationIdentity(), sent.installation);
    messages->Clear();
    messages->Answer(MsgNo);
    SettleCompanyPendingFinalPrints();
    ASSERT_EQ(Questions(), 1) << messages->Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(LastQuestion().contains(QStringLiteral("è ancora in stampa su «Ufficio»"))) << LastQuestion().toStdString();
    EXPECT_EQ(PendingFinalPrints(QStringLiteral("regiv1")).size(), 1u);
    a.release();
    ASSERT_TRUE(TurnUntil([&] { return a.jobState(sent.job.id) == 9; })) << a.jobState(sent.job.id);
    messages->Clear();
    SettleCompanyPendingFinalPrints();
    EXPECT_EQ(Questions(), 0) << messages->Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(PendingFinalPrints(QStringLiteral("regiv1")).empty());
    EXPECT_EQ(Mark("regiv1").monthKey, "03");
}

// A program killed while it follows a register's final print leaves the job
// in the data folder; the next entry into the company and year
// (SettleCompanyPendingFinalPrints, run by the company choice) asks the print
// system for it: a job still waiting at the printer is asked about naming
// the printer, the job and the month, and NO cancels it; a job printed
// since the kill is recorded with no question.
TEST_F(RegisterWindowsTest, FinalPrintOfAKilledProgramSettledAtTheNextEntry)
{
    MarchFixture();
    TestPrintServer server("vatreg-killed");
    ASSERT_TRUE(server.ok()) << server.failure().toStdString();
    ASSERT_TRUE(server.addQueue(QStringLiteral("Ufficio"), true)) << server.failure().toStdString();
    // Prints each job only once released at the printer: the job stands
    // while the other program follows it.
    ASSERT_TRUE(server.reportingDevice(QStringLiteral("Ufficio"), QStringLiteral("media-low-report"), true))
        << server.failure().toStdString();
    server.pointHere();
    Dispatcher::ClearRegistrations();
    RegisterVatRegisterWindows();
    const QString title = QStringLiteral("Registro IVA vendite marzo 2024");

    // A workstation whose clock runs 5 minutes ahead of its print server's.
    const std::string faketime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1";
    const bool clocksApart = QFileInfo::exists(QString::fromStdString(faketime));
    const struct {
        const char* name;
        bool releasedAfterTheKill;
        bool recorded;
        bool clockAhead;
        int answer;  // to the question about a job still at the printer
    } cases[] = {{"still at the printer, SI cancels it", false, false, false, MsgYes},
                 {"still at the printer, NO waits for it", false, true, false, MsgNo},
                 {"clock 5 minutes ahead, still at the printer, SI", false, false, true, MsgYes},
                 {"printed after the kill", true, true, false, MsgNo},
                 {"clock 5 minutes ahead, printed after the kill", true, true, true, MsgNo}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
#ifdef ZUNDO_SANITIZE_THREAD
        // libfaketime's clock calls and ThreadSanitizer's own interceptors
        // call each other before either is ready: the child never starts.
        // The clock-apart cases run in the plain build.
        if (c.clockAhead)
            continue;
#endif
        if (c.clockAhead && !clocksApart) {
            ADD_FAILURE() << "faketime is not installed (scripts/deps.sh)";
            continue;
        }
        SetMark("regiv1", 0, "");
        QFile::remove(server.folder() + QStringLiteral("/out/release"));  // held again until released
        std::vector<std::string> environment{"ZUNDO_FINAL_PRINT_FOLDER=" + folder.toStdString()};
        if (c.clockAhead) {
            environment.push_back("LD_PRELOAD=" + faketime);
            environment.push_back("FAKETIME=+5m");
            environment.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
        }
        auto child = testsupport::Workstation::Spawn("RegisterWindowsTest.FinalPrintChildFollowing", environment);
        ASSERT_TRUE(child.WaitForMark('w', std::chrono::seconds(50)))
            << "the child ended: " << child.Wait(std::chrono::seconds(10));
        const int status = child.KillAfter(std::chrono::milliseconds(0));
        ASSERT_TRUE(WIFSIGNALED(status)) << status;

        const std::vector<PendingFinalPrint> left = PendingFinalPrints(QStringLiteral("regiv1"));
        ASSERT_EQ(left.size(), 1u);
        const HandedJob job = left.front().job;
        EXPECT_EQ(job.queue, QStringLiteral("Ufficio"));
        EXPECT_EQ(job.title, title);
        EXPECT_EQ(Mark("regiv1").monthKey, "");
        if (c.clockAhead)  // the child's own clock, told, never compared
            EXPECT_GE(job.sentAt, QDateTime::currentSecsSinceEpoch() + 200);
        if (c.releasedAfterTheKill) {
            server.release();
            ASSERT_TRUE(TurnUntil([&] { return server.jobState(job.id) == 9; })) << server.jobState(job.id);
        }

        messages->Clear();
        messages->Answer(c.answer);
        SettleCompanyPendingFinalPrints();
        if (!c.releasedAfterTheKill) {
            // Never taken for printed nor for lost: told where it stands,
            // with the choice to cancel it.
            ASSERT_EQ(Questions(), 1) << messages->Texts().join(QStringLiteral(" | ")).toStdString();
            EXPECT_TRUE(LastQuestion().startsWith(QStringLiteral("Il lavoro «") + title +
                                                  QStringLiteral("» (la stampa definitiva di Marzo), inviato dalla "
                                                                 "postazione «")))
                << LastQuestion().toStdString();
            EXPECT_TRUE(LastQuestion().contains(QStringLiteral("è ancora in stampa su «Ufficio»"))) << LastQuestion().toStdString();
            EXPECT_TRUE(LastQuestion().contains(QStringLiteral("Annullare il lavoro?"))) << LastQuestion().toStdString();
            EXPECT_EQ(Mark("regiv1").monthKey, "");
        }
        if (c.answer == MsgNo && !c.releasedAfterTheKill) {
            // Left in the queue: the entry stays; released, it prints and
            // the next entry records it, nothing asked again.
            EXPECT_EQ(PendingFinalPrints(QStringLiteral("regiv1")).size(), 1u);
            EXPECT_EQ(server.jobState(job.id), 5);
            server.release();
            ASSERT_TRUE(TurnUntil([&] { return server.jobState(job.id) == 9; })) << server.jobState(job.id);
            messages->Clear();
            SettleCompanyPendingFinalPrints();
            EXPECT_EQ(Questions(), 0) << messages->Texts().join(QStringLiteral(" | ")).toStdString();
        }
        EXPECT_TRUE(PendingFinalPrints(QStringLiteral("regiv1")).empty());
        EXPECT_EQ(Mark("regiv1").monthKey, c.recorded ? "03" : "");
        if (c.recorded) {
            EXPECT_GT(Mark("regiv1").progressive, 0);
            continue;
        }
        EXPECT_TRUE(TurnUntil([&] { return server.jobState(job.id) == 7; })) << server.jobState(job.id);
        // Released at the printer: nothing prints.
        server.release();
    }
}

// The other workstation of the claim's test: settles the sales register's
// pending final prints of ZUNDO_PENDING_CLAIM_FOLDER. A question it is
// asked tells 'q', waits for the file ZUNDO_PENDING_CLAIM_MARK and is
// answered SI (the job cancelled). ZUNDO_PENDING_CLAIM_EXPECT says whether it is asked
// ("asked", the entry then gone) or leaves the entry alone ("silent").
TEST_F(RegisterWindowsTest, PendingFinalPrintOtherWorkstation)
{
    const char* parentFolder = std::getenv("ZUNDO_PENDING_CLAIM_FOLDER");
    if (!parentFolder) GTEST_SKIP() << "started by the pending final print's claim test only";
    const std::string mark = std::getenv("ZUNDO_PENDING_CLAIM_MARK");
    const bool asked = std::string(std::getenv("ZUNDO_PENDING_CLAIM_EXPECT")) == "asked";
    DataFolder = QString::fromLocal8Bit(parentFolder);
    int shown = 0;
    SetMessageResponder([&](const QString&, int style, const QString&) {
        if (style != MsgConfirmDefaultNo)
            return MsgOk;  // the job's cancellation told
        ++shown;
        testsupport::TellParent('q');
        EXPECT_TRUE(testsupport::WaitForFile(mark, std::chrono::seconds(50)));
        return MsgYes;  // the job still at the printer: cancelled
    });
    bool recorded = false;
    SettlePendingFinalPrints(QStringLiteral("regiv1"), [&](const PendingFinalPrint&) {
        recorded = true;
        return FinalRecord::Recorded;
    });
    EXPECT_FALSE(recorded);
    EXPECT_EQ(shown, asked ? 1 : 0);
    EXPECT_EQ(PendingFinalPrints(QStringLiteral("regiv1")).empty(), asked);
}

// A pending final print is settled by one workstation: one that follows
// its job keeps it from every other, and while one settles it (its question
// open) another says nothing and leaves it; a claim of a program that ended
// holds nothing back.
TEST_F(RegisterWindowsTest, APendingFinalPrintIsSettledByOneWorkstation)
{
    TestPrintServer server("vatreg-claim");
    ASSERT_TRUE(server.ok()) << server.failure().toStdString();
    ASSERT_TRUE(server.addQueue(QStringLiteral("Ufficio"), true)) << server.failure().toStdString();
    // The job stands at the printer until released, which never comes.
    ASSERT_TRUE(server.reportingDevice(QStringLiteral("Ufficio"), QStringLiteral("media-low-report"), true))
        << server.failure().toStdString();
    server.pointHere();
    const QString title = QStringLiteral("Registro IVA vendite marzo 2024");
    const HandedJob job = SubmitMarkedJob(QStringLiteral("Ufficio"), title);
    ASSERT_GT(job.id, 0);
    PendingFinalPrint pending{QStringLiteral("regiv1"), job, QStringLiteral("la stampa definitiva di ") + MonthName(3),
                              QStringLiteral("3;4;-"), ThisWorkstationName()};
    const std::string mark = folder.toStdString() + "claim-answered";
    auto other = [&](const char* expect) {
        return testsupport::Workstation::Spawn("RegisterWindowsTest.PendingFinalPrintOtherWorkstation",
                                               {"ZUNDO_PENDING_CLAIM_FOLDER=" + folder.toStdString(),
                                                "ZUNDO_PENDING_CLAIM_MARK=" + mark,
                                                std::string("ZUNDO_PENDING_CLAIM_EXPECT=") + expect});
    };

    // Followed here: the other leaves it alone.
    ASSERT_EQ(KeepPendingFinalPrint(pending), QString());
    {
        auto b = other("silent");
        EXPECT_EQ(testsupport::ExitCode(b.Wait(std::chrono::seconds(60))), 0);
    }
    EXPECT_EQ(PendingFinalPrints(QStringLiteral("regiv1")).size(), 1u);
    ASSERT_EQ(DropPendingFinalPrint(pending), QString());

    // Kept by a program that ended while following it.
    {
        auto keeper = testsupport::Workstation::Fork([&] { return KeepPendingFinalPrint(pending).isEmpty() ? 0 : 1; });
        ASSERT_EQ(testsupport::ExitCode(keeper.Wait(std::chrono::seconds(60))), 0);
    }
    ASSERT_EQ(PendingFinalPrints(QStringLiteral("regiv1")).size(), 1u);
    // The other settles it and asks; meanwhile this one says nothing.
    auto b = other("asked");
    ASSERT_TRUE(b.WaitForMark('q', std::chrono::seconds(50)));
    messages->Clear();
    bool recorded = false;
    SettlePendingFinalPrints(QStringLiteral("regiv1"), [&](const PendingFinalPrint&) {
        recorded = true;
        return FinalRecord::Recorded;
    });
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(recorded);
    EXPECT_EQ(PendingFinalPrints(QStringLiteral("regiv1")).size(), 1u);
    QFile answered(QString::fromStdString(mark));
    ASSERT_TRUE(answered.open(QIODevice::WriteOnly));
    answered.close();
    EXPECT_EQ(testsupport::ExitCode(b.Wait(std::chrono::seconds(60))), 0);
    EXPECT_TRUE(PendingFinalPrints(QStringLiteral("regiv1")).empty());
    EXPECT_TRUE(TurnUntil([&] { return server.jobState(job.id) == 7; })) << server.jobState(job.id);
}

// Two workstations keeping and letting go of final prints at the same
// moment, each on its own print server whose ids start at 1, on queues of
// the same name: each job's entry stays until its own workstation lets it
// go, and none is lost to the other's save or drop.
TEST_F(RegisterWindowsTest, PendingFinalPrintsOfTwoWorkstationsAtOnce)
{
    auto keep = [](const char* server) {
        return testsupport::Workstation::Fork([server] {
            alarm(60);
            for (int id = 1; id <= 40; ++id) {
                const HandedJob job{QStringLiteral("Ufficio 2"), id, QStringLiteral("Registro"), {},
                                    QLatin1String(server), 1700000000 + id};
                PendingFinalPrint p{QStringLiteral("regiv1"), job, QStringLiteral("la stampa"), QStringLiteral("3;4;-"),
                                    QLatin1String(server)};
                if (!KeepPendingFinalPrint(p).isEmpty())
                    return 1;
                // Every other one recorded at once.
                if (id % 2 == 0 && !DropPendingFinalPrint(p).isEmpty())
                    return 2;
            }
            return 0;
        });
    };
    auto a = keep("cassa-1:/run/cups/cups.sock");
    auto b = keep("cassa-2:/run/cups/cups.sock");
    EXPECT_EQ(testsupport::ExitCode(a.Wait(std::chrono::seconds(60))), 0);
    EXPECT_EQ(testsupport::ExitCode(b.Wait(std::chrono::seconds(60))), 0);
    std::vector<std::pair<QString, int>> kept;
    for (const PendingFinalPrint& p : PendingFinalPrints(QStringLiteral("regiv1"))) {
        EXPECT_EQ(p.job.queue, QStringLiteral("Ufficio 2"));
        EXPECT_EQ(p.job.server, p.workstation);
        EXPECT_EQ(p.job.sentAt, 1700000000 + p.job.id);
        kept.emplace_back(p.job.server, p.job.id);
        // The file is named after the entry's token alone, in plain
        // characters.
        EXPECT_EQ(PendingFinalPrintPath(p), folder + QStringLiteral("2024ABSD-") + p.token + QStringLiteral(".DAT"));
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]+$")).match(p.token).hasMatch()) << p.token.toStdString();
    }
    std::sort(kept.begin(), kept.end());
    std::vector<std::pair<QString, int>> expected;
    for (const char* server : {"cassa-1:/run/cups/cups.sock", "cassa-2:/run/cups/cups.sock"})
        for (int id = 1; id <= 40; id += 2)
            expected.emplace_back(QLatin1String(server), id);
    EXPECT_EQ(kept, expected);
}

namespace {

// A job sent straight to the print server the process points at now: its
// id, once the server took it.
int SubmitNamed(const QString& queue, const QString& title)
{
    QByteArray pdf;
    PageDocument doc;
    doc.title = title;
    doc.pages.resize(1);
    if (!ComposeDocumentPdf(doc, &pdf))
        return 0;
    PrintJobOrder order;
    order.queue = queue;
    order.title = title;
    order.pdf = pdf;
    const PrintJobAnswer answer = SubmitPrintJob(order);
    return answer.outcome == PrintJobOutcome::Accepted ? answer.jobId : 0;
}

// Whether the register's own question about a print this workstation cannot
// ask about names what the operator needs to find the paper.
bool NamesPrinterWorkstationAndMonth(const QString& question)
{
    return question.contains(QStringLiteral("inviato a «Ufficio» dalla postazione «") + ThisWorkstationName() +
                             QStringLiteral("»")) &&
           question.contains(QStringLiteral("La stampa definitiva di ") + MonthName(3)) &&
           question.contains(QStringLiteral("«Registro IVA vendite marzo 2024»")) &&
           question.endsWith(QStringLiteral("è uscito dalla stampante?"));
}

// A go-between on a socket of its own in front of the print server: it
// passes every connection through, but once a request on a connection
// carried a PDF document, the server's answer to it is held: the program
// named by `victim` is killed there (its document taken by the server, the
// answer never read) and the connection closed. Every other connection,
// before and after, goes through as it is.
class AnswerHoldingProxy {
public:
    AnswerHoldingProxy(const QString& path, const QString& server)
        : server_(server.toStdString()), socket_(path.toStdString(), 16, [this](int client) { pass(client); })
    {
    }
    bool ok() const { return socket_.listening(); }
    void killAtTheAnswer(pid_t victim) { victim_.store(victim); }
    // Drops instead the Create-Job of a final print (its job's name carries
    // a mark): the request never reaches the server, and the program named
    // by `victim` is killed there. Once only.
    void killAtTheMarkedCreate(pid_t victim)
    {
        atCreate_.store(true);
        victim_.store(victim);
    }
    bool killed() const { return killed_.load(); }
    // Holds instead the answer to the document, the program named by no
    // one, until `letGo`: then the connection is closed, the answer never
    // passed on.
    void holdTheAnswer() { hold_.store(true); }
    bool answerHeld() const { return held_.load(); }
    void letGo() { let_.store(true); }

private:
    void pass(int client)
    {
        testsupport::PassOnward(server_, client, [this](int from, int to) { relay(from, to); });
    }

    void relay(int client, int server)
    {
        QByteArray sent;
        bool document = false;
        char buffer[65536];
        while (!socket_.stopping()) {
            pollfd both[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(both, 2, 100) <= 0)
                continue;
            if (both[0].revents) {
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0)
                    return;
                if (atCreate_.load() && !killed_.load() && QByteArray(buffer, int(n)).contains(" [Z8-")) {
                    for (int waited = 0; victim_.load() <= 0 && waited < 3000 && !socket_.stopping(); ++waited)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    if (victim_.load() > 0 && ::kill(victim_.load(), SIGKILL) == 0)
                        killed_.store(true);
                    return;
                }
                if (::write(server, buffer, size_t(n)) != n)
                    return;
                if (!document) {
                    sent.append(buffer, n);
                    document = sent.contains("%PDF-");
                }
            }
            if (both[1].revents) {
                const ssize_t n = ::read(server, buffer, sizeof buffer);
                if (n <= 0)
                    return;
                if (document && hold_.load()) {
                    held_.store(true);
                    for (int waited = 0; !let_.load() && waited < 6000 && !socket_.stopping(); ++waited)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the test lets it go at once
                    return;
                }
                if (document) {
                    // The answer to the document: its program ends before
                    // reading it.
                    for (int waited = 0; victim_.load() <= 0 && waited < 3000 && !socket_.stopping(); ++waited)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the test names it at once
                    if (victim_.load() > 0 && ::kill(victim_.load(), SIGKILL) == 0)
                        killed_.store(true);
                    return;
                }
                if (::write(client, buffer, size_t(n)) != n)
                    return;
            }
        }
    }

    std::string server_;
    std::atomic<pid_t> victim_{0};
    std::atomic<bool> killed_{false};
    std::atomic<bool> atCreate_{false};
    std::atomic<bool> hold_{false}, held_{false}, let_{false};
    testsupport::UnixSocketServer socket_;  // last: its connections end first
};

}  // namespace

// Two print servers whose ids start at 1. The program is killed while it
// follows March's final print, whose job stands at A's printer. The
// workstation, pointed at B since, where a job of the same id is another
// document (printed, or still waiting), enters the company: the job is
// read on the server it was sent to, by its uuid and its mark, and told
// still printing there; nobody is asked whether it came out, nothing is
// recorded and, on NO, nothing cancelled on either server. An entry
// naming B whose job there is another document is asked about.
TEST_F(RegisterWindowsTest, APendingPrintOfAnotherServerIsReadWhereItWasSent)
{
    MarchFixture();
    Dispatcher::ClearRegistrations();
    RegisterVatRegisterWindows();
    const QString title = QStringLiteral("Registro IVA vendite marzo 2024");
    const struct {
        const char* name;
        bool waitingOnB;
    } cases[] = {{"B's job of that id printed", false}, {"B's job of that id waiting", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetMark("regiv1", 0, "");
        TestPrintServer a("vatreg-server-a");
        TestPrintServer b("vatreg-server-b");
        ASSERT_TRUE(a.ok() && b.ok()) << a.failure().toStdString() << b.failure().toStdString();
        ASSERT_TRUE(a.addQueue(QStringLiteral("Ufficio"), true)) << a.failure().toStdString();
        ASSERT_TRUE(a.reportingDevice(QStringLiteral("Ufficio"), QStringLiteral("media-low-report"), true));
        ASSERT_TRUE(b.addQueue(QStringLiteral("Ufficio"), true)) << b.failure().toStdString();
        if (c.waitingOnB)
            ASSERT_TRUE(b.reportingDevice(QStringLiteral("Ufficio"), QStringLiteral("media-low-report"), true));

        a.pointHere();
        auto child = testsupport::Workstation::Spawn("RegisterWindowsTest.FinalPrintChildFollowing",
                                                     {"ZUNDO_FINAL_PRINT_FOLDER=" + folder.toStdString()});
        ASSERT_TRUE(child.WaitForMark('w', std::chrono::seconds(50)));
        ASSERT_TRUE(WIFSIGNALED(child.KillAfter(std::chrono::milliseconds(0))));
        const std::vector<PendingFinalPrint> left = PendingFinalPrints(QStringLiteral("regiv1"));
        ASSERT_EQ(left.size(), 1u);
        const HandedJob sentOnA = left.front().job;
        EXPECT_EQ(sentOnA.server, PrintServerIdentity());
        EXPECT_EQ(left.front().workstation, ThisWorkstationName());

        b.pointHere();
        const int onB = SubmitNamed(QStringLiteral("Ufficio"), QStringLiteral("Etichette clienti"));
        ASSERT_EQ(onB, sentOnA.id);
        const int standsOnB = c.waitingOnB ? 5 : 9;
        ASSERT_TRUE(TurnUntil([&] { return b.jobState(onB) == standsOnB; })) << b.jobState(onB);

        messages->Clear();
        messages->Answer(MsgNo);
        SettleCompanyPendingFinalPrints();
        ASSERT_EQ(Questions(), 1) << messages->Texts().join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(LastQuestion().contains(QStringLiteral("è ancora in stampa su «Ufficio»"))) << LastQuestion().toStdString();
        EXPECT_FALSE(LastQuestion().contains(QStringLiteral("è uscito dalla stampante"))) << LastQuestion().toStdString();
        ASSERT_EQ(PendingFinalPrints(QStringLiteral("regiv1")).size(), 1u);
        EXPECT_EQ(Mark("regiv1").monthKey, "");
        EXPECT_EQ(b.jobState(onB), standsOnB);
        ASSERT_EQ(DropPendingFinalPrint(left.front()), QString());

        if (!c.waitingOnB) {
            // B's own server, whose job of that id is another document.
            SetMark("regiv1", 0, "");
            PendingFinalPrint other{QStringLiteral("regiv1"),
                                    {QStringLiteral("Ufficio"), onB, title, {}, PrintServerIdentity(),
                                     QDateTime::currentSecsSinceEpoch()},
                                    QStringLiteral("la stampa definitiva di ") + MonthName(3),
                                    QStringLiteral("3;4;-"),
                                    ThisWorkstationName()};
            ASSERT_EQ(KeepPendingFinalPrint(other), QString());
            messages->Clear();
            VatRegisterPrintWindow::SettlePendingFinalPrints(VatRegisterPrintWindow::Kind::Sales);
            ASSERT_EQ(Questions(), 1) << messages->Texts().join(QStringLiteral(" | ")).toStdString();
            EXPECT_TRUE(NamesPrinterWorkstationAndMonth(LastQuestion())) << LastQuestion().toStdString();
            EXPECT_TRUE(LastQuestion().contains(QStringLiteral("non ne ha più notizia"))) << LastQuestion().toStdString();
            EXPECT_TRUE(PendingFinalPrints(QStringLiteral("regiv1")).empty());
            EXPECT_EQ(Mark("regiv1").monthKey, "");
        }
        a.pointHere();
        EXPECT_EQ(a.jobState(sentOnA.id), 5);  // still at A's printer, never cancelled
    }
}

// A program killed after its final print's job was made and its document
// taken, before it read the server's answer to the document: the entry
// kept before the send has the job's id and uuid from Create-Job's answer,
// and is settled at the next entry by that job read on that server:
// completed, recorded with nothing asked; still at the printer, asked
// about (NO cancels it).
TEST_F(RegisterWindowsTest, AFinalPrintWhoseProgramEndedWhileSendingIsSettledByItsJob)
{
    MarchFixture();
    const struct {
        const char* name;
        bool standsAtThePrinter;
        bool recorded;
    } cases[] = {{"printed", false, true}, {"still at the printer, cancelled", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetMark("regiv1", 0, "");
        TestPrintServer server("vatreg-sending");
        ASSERT_TRUE(server.ok()) << server.failure().toStdString();
        ASSERT_TRUE(server.addQueue(QStringLiteral("Ufficio"), true)) << server.failure().toStdString();
        if (c.standsAtThePrinter)
            ASSERT_TRUE(server.reportingDevice(QStringLiteral("Ufficio"), QStringLiteral("media-low-report"), true));
        const QString proxySocket = server.socketBeside(QStringLiteral("holding.sock"));
        AnswerHoldingProxy proxy(proxySocket, server.socket());
        ASSERT_TRUE(proxy.ok());
        // The workstation's print server is reached through the go-between.
        setenv("CUPS_SERVER", proxySocket.toLocal8Bit().constData(), 1);
        auto child = testsupport::Workstation::Spawn("RegisterWindowsTest.FinalPrintChildFollowing",
                                                     {"ZUNDO_FINAL_PRINT_FOLDER=" + folder.toStdString()});
        proxy.killAtTheAnswer(child.pid());
        const int status = child.Wait(std::chrono::seconds(60));
        ASSERT_TRUE(proxy.killed());
        ASSERT_TRUE(WIFSIGNALED(status)) << status;

        const std::vector<PendingFinalPrint> left = PendingFinalPrints(QStringLiteral("regiv1"));
        ASSERT_EQ(left.size(), 1u);
        EXPECT_TRUE(left.front().sending);
        EXPECT_EQ(left.front().job.id, 1);  // the child's, the server's first
        EXPECT_FALSE(left.front().job.uuid.isEmpty());
        EXPECT_FALSE(left.front().job.mark.isEmpty());
        EXPECT_EQ(left.front().job.title, QStringLiteral("Registro IVA vendite marzo 2024"));
        EXPECT_EQ(left.front().job.server, PrintServerIdentity());
        EXPECT_EQ(Mark("regiv1").monthKey, "");
        const int job = 1;  // the child's, the server's first
        ASSERT_TRUE(TurnUntil([&] { return server.jobState(job) == (c.standsAtThePrinter ? 5 : 9); }))
            << server.jobState(job);

        messages->Clear();
        messages->Answer(MsgYes);  // a job still at the printer: cancelled
        VatRegisterPrintWindow::SettlePendingFinalPrints(VatRegisterPrintWindow::Kind::Sales);
        EXPECT_TRUE(PendingFinalPrints(QStringLiteral("regiv1")).empty());
        EXPECT_EQ(Mark("regiv1").monthKey, c.recorded ? "03" : "");
        if (c.recorded) {
            EXPECT_EQ(Mark("regiv1").progressive, 4);
            EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(QStringLiteral(" | ")).toStdString();
        } else {
            EXPECT_TRUE(LastQuestion().contains(QStringLiteral("è ancora in stampa su «Ufficio»"))) << LastQuestion().toStdString();
            EXPECT_TRUE(TurnUntil([&] { return server.jobState(job) == 7; })) << server.jobState(job);
        }
        unsetenv("CUPS_SERVER");
    }
}

// The print server restarted while a final print's job is followed: the
// follow cannot read the job, the month is not recorded, the entry stays
// and the operator is told when it will be; the job survives the restart,
// prints, and the next settlement records the month without a question.
TEST_F(RegisterWindowsTest, AServerRestartedDuringTheFollowKeepsTheFinalPrintUntilItPrints)
{
    MarchFixture();
    TestPrintServer server("vatreg-restart");
    ASSERT_TRUE(server.ok()) << server.failure().toStdString();
    ASSERT_TRUE(server.addQueue(QStringLiteral("Ufficio"), true)) << server.failure().toStdString();
    ASSERT_TRUE(server.reportingDevice(QStringLiteral("Ufficio"), QStringLiteral("media-low-report"), true));
    server.pointHere();
    PrintOutputHooks().print = nullptr;
    bool wentDown = false;
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("PrintJobWait") && top->isVisible()) {
                poll->stop();
                poll->deleteLater();
                server.goDown();
                wentDown = true;
                return;
            }
    });
    poll->start();
    messages->Clear();
    {
        STRIV w;
        Month(&w, 3);
        Box(&w, "Check2")->setChecked(false);
        Box(&w, "Check1")->setChecked(true);
        Ok(&w);
    }
    ASSERT_TRUE(wentDown);
    const QString texts = messages->Texts().join(QStringLiteral(" | "));
    EXPECT_EQ(Questions(), 0) << texts.toStdString();
    EXPECT_TRUE(messages->Last().text.contains(QStringLiteral(
        ": la stampa definitiva di Marzo sarà registrata quando lo dirà, al prossimo ingresso nell'azienda")))
        << texts.toStdString();
    EXPECT_EQ(Mark("regiv1").monthKey, "");
    const std::vector<PendingFinalPrint> left = PendingFinalPrints(QStringLiteral("regiv1"));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_FALSE(left.front().sending);
    const int job = left.front().job.id;
    EXPECT_GT(job, 0);

    ASSERT_TRUE(server.comeUp()) << server.failure().toStdString();
    server.release();
    ASSERT_TRUE(TurnUntil([&] { return server.jobState(job) == 9; })) << server.jobState(job);
    ExpectMarchRecordedAtSettlement();
}

// The print server goes away right after it took the whole document of a
// final print, before its answer reached the program, and comes back: the
// operator is told the register may print ("potrebbe essere stampato"),
// never that it did not; the entry keeps the job's id, uuid and mark; once
// the server is up again and the job printed, the next settlement records
// the month without a question.
TEST_F(RegisterWindowsTest, AServerGoneRightAfterTheWholeDocumentIsFollowedUntilItAnswers)
{
    MarchFixture();
    TestPrintServer server("vatreg-gone");
    ASSERT_TRUE(server.ok()) << server.failure().toStdString();
    ASSERT_TRUE(server.addQueue(QStringLiteral("Ufficio"), true)) << server.failure().toStdString();
    const QString proxySocket = server.socketBeside(QStringLiteral("holding.sock"));
    AnswerHoldingProxy proxy(proxySocket, server.socket());
    ASSERT_TRUE(proxy.ok());
    proxy.holdTheAnswer();
    setenv("CUPS_SERVER", proxySocket.toLocal8Bit().constData(), 1);
    const auto back = qScopeGuard([] { unsetenv("CUPS_SERVER"); });
    PrintOutputHooks().print = nullptr;
    bool wentDown = false;
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        if (!proxy.answerHeld())
            return;
        poll->stop();
        poll->deleteLater();
        server.goDown();
        proxy.letGo();
        wentDown = true;
    });
    poll->start();
    messages->Clear();
    {
        STRIV w;
        Month(&w, 3);
        Box(&w, "Check2")->setChecked(false);
        Box(&w, "Check1")->setChecked(true);
        Ok(&w);
    }
    ASSERT_TRUE(wentDown);
    const QString texts = messages->Texts().join(QStringLiteral(" | "));
    EXPECT_EQ(Questions(), 0) << texts.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Il lavoro «Registro IVA vendite marzo 2024» potrebbe essere stampato")))
        << texts.toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("non è stato stampato"))) << texts.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("sarà registrata al prossimo ingresso nell'azienda"))) << texts.toStdString();
    EXPECT_EQ(Mark("regiv1").monthKey, "");
    const std::vector<PendingFinalPrint> left = PendingFinalPrints(QStringLiteral("regiv1"));
    ASSERT_EQ(left.size(), 1u);
    const HandedJob job = left.front().job;
    EXPECT_GT(job.id, 0);
    EXPECT_FALSE(job.uuid.isEmpty());
    EXPECT_TRUE(IsFinalPrintMark(job.mark));

    // Up again, reached as before (through the go-between).
    ASSERT_TRUE(server.comeUp()) << server.failure().toStdString();
    ASSERT_TRUE(TurnUntil([&] { return server.jobState(job.id) == 9; })) << server.jobState(job.id);
    ExpectMarchRecordedAtSettlement();
}

// A job still at the printer, asked about at the settlement: NO, and the
// server refuses the cancel. The entry stays, the operator told that the
// month is recorded if the job prints; once it prints, it is.
TEST_F(RegisterWindowsTest, ACancelTheServerRefusesKeepsThePendingPrint)
{
    MarchFixture();
    TestPrintServer server("vatreg-nocancel");
    ASSERT_TRUE(server.ok()) << server.failure().toStdString();
    ASSERT_TRUE(server.addQueue(QStringLiteral("Ufficio"), true)) << server.failure().toStdString();
    ASSERT_TRUE(server.reportingDevice(QStringLiteral("Ufficio"), QStringLiteral("media-low-report"), true));
    ASSERT_TRUE(server.refuseCancel(QStringLiteral("Ufficio"))) << server.failure().toStdString();
    server.pointHere();
    const QString title = QStringLiteral("Registro IVA vendite marzo 2024");
    const HandedJob sent = SubmitMarkedJob(QStringLiteral("Ufficio"), title);
    const int job = sent.id;
    ASSERT_GT(job, 0);
    ASSERT_TRUE(TurnUntil([&] { return server.jobState(job) == 5; })) << server.jobState(job);
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(RegisterMonthRows("iv", QStringLiteral("03")).value_or("")),
                                 QCryptographicHash::Sha256)
            .toHex();
    PendingFinalPrint pending{QStringLiteral("regiv1"),
                              sent,
                              QStringLiteral("la stampa definitiva di ") + MonthName(3),
                              QStringLiteral("3;4;") + QString::fromLatin1(digest),
                              ThisWorkstationName()};
    ASSERT_EQ(KeepPendingFinalPrint(pending), QString());

    messages->Clear();
    messages->Answer(MsgYes);
    VatRegisterPrintWindow::SettlePendingFinalPrints(VatRegisterPrintWindow::Kind::Sales);
    const QString texts = messages->Texts().join(QStringLiteral(" | "));
    ASSERT_EQ(messages->Count(), 2) << texts.toStdString();
    EXPECT_TRUE(messages->Last().text.startsWith(QStringLiteral("Non è stato possibile annullare il lavoro «") + title))
        << texts.toStdString();
    EXPECT_TRUE(messages->Last().text.contains(QStringLiteral("La nota della stampa resta"))) << texts.toStdString();
    // The refusal is the server's, never the job's own reasons.
    EXPECT_TRUE(messages->Last().text.contains(QStringLiteral(
        "il sistema di stampa non ha accettato l'annullamento (il lavoro risulta in stampa")))
        << texts.toStdString();
    EXPECT_EQ(PendingFinalPrints(QStringLiteral("regiv1")).size(), 1u);
    EXPECT_EQ(server.jobState(job), 5);
    EXPECT_EQ(Mark("regiv1").monthKey, "");

    server.release();
    ASSERT_TRUE(TurnUntil([&] { return server.jobState(job) == 9; })) << server.jobState(job);
    ExpectMarchRecordedAtSettlement();
}

// A final print printed whose record waits for the lock another
// workstation holds, and the wait given up with "Annulla": the month is not
// recorded, the operator is told when it will be, the entry stays; the
// next settlement records it.
TEST_F(RegisterWindowsTest, TheLockWaitGivenUpKeepsThePendingPrintAndTellsIt)
{
    MarchFixture();
    TestPrintServer server("vatreg-lockwait");
    ASSERT_TRUE(server.ok()) << server.failure().toStdString();
    ASSERT_TRUE(server.addQueue(QStringLiteral("Ufficio"), true)) << server.failure().toStdString();
    server.pointHere();
    PrintOutputHooks().print = nullptr;
    STRIV w;
    w.show();
    Month(&w, 3);
    Box(&w, "Check2")->setChecked(false);
    Box(&w, "Check1")->setChecked(true);
    messages->Clear();
    const LockWaitHookScope lockWaits;  // the program's wait, with its window
    auto other = testsupport::HoldCounterElsewhere("iv");
    const testsupport::LockWaitSeen seen = testsupport::ClickWhileLockHeld(
        w.findChild<QPushButton*>(QStringLiteral("command1")),
        [](LockWaitWindow* shown) { QTest::mouseClick(shown->cancelButton(), Qt::LeftButton); });
    EXPECT_GE(seen.shownAfterMs, 0) << "the wait was never shown";
    testsupport::LetTheLockGo();
    EXPECT_EQ(testsupport::ExitCode(other.Wait(std::chrono::seconds(60))), 0);

    ASSERT_EQ(messages->Count(), 1) << messages->Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(messages->Last().text, FinalPrintKeptMessage(QStringLiteral("la stampa definitiva di ") + MonthName(3)));
    EXPECT_EQ(messages->Last().text,
              QStringLiteral("La stampa definitiva di Marzo non è stata registrata: sarà registrata al prossimo "
                             "ingresso nell'azienda o alla prossima apertura della sua finestra."));
    EXPECT_EQ(Mark("regiv1").monthKey, "");
    const std::vector<PendingFinalPrint> left = PendingFinalPrints(QStringLiteral("regiv1"));
    ASSERT_EQ(left.size(), 1u);
    ASSERT_TRUE(server.waitForJobs(1)) << server.log().toStdString();

    ExpectMarchRecordedAtSettlement();
}

// A final print held in the queue, left there with "Non attendere"; while
// the operator reads the question another workstation registers a sale of
// the month. "SI" records nothing while the job is held (none of its pages
// can have come out): told held, its entry kept. The next settlement tells
// it still held, with the choice to cancel it: SI cancels it, the entry
// goes, and nothing prints once the queue lets it go.
TEST_F(RegisterWindowsTest, AHeldFinalPrintAnsweredSiIsToldHeldAndNeverRecordedUnprinted)
{
    MarchFixture();
    TestPrintServer server("vatreg-held-changed");
    ASSERT_TRUE(server.ok()) << server.failure().toStdString();
    ASSERT_TRUE(server.addQueue(QStringLiteral("Ufficio"), true)) << server.failure().toStdString();
    ASSERT_TRUE(server.holdEveryJob(QStringLiteral("Ufficio"))) << server.failure().toStdString();
    server.pointHere();
    PrintOutputHooks().print = nullptr;
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("PrintJobWait") && top->isVisible()) {
                poll->stop();
                poll->deleteLater();
                top->findChild<QPushButton*>(QStringLiteral("stop"))->click();
                return;
            }
    });
    poll->start();
    int registered = -1;
    const MessageResponder scripted = CurrentMessageResponder();
    SetMessageResponder([&](const QString& text, int style, const QString& title) {
        const int shown = scripted(text, style, title);
        if (style != MsgConfirmDefaultNo || !text.contains(QStringLiteral("è ancora in coda"))) return shown;
        auto child = testsupport::Workstation::Fork([] {
            return registerworkstation::RegisterRow(
                registerworkstation::RegisteredRow<SalesVatRecord>("03", 50, "22", 11));
        });
        const int status = child.Wait(std::chrono::seconds(60));
        registered = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return MsgYes;
    });
    messages->Clear();
    {
        STRIV w;
        Month(&w, 3);
        Box(&w, "Check2")->setChecked(false);
        Box(&w, "Check1")->setChecked(true);
        Ok(&w);
    }
    SetMessageResponder(scripted);
    EXPECT_EQ(registered, 0);
    const QString texts = messages->Texts().join(QStringLiteral(" | "));
    EXPECT_TRUE(texts.contains(QStringLiteral("è trattenuto su «Ufficio»"))) << texts.toStdString();
    EXPECT_EQ(Mark("regiv1").monthKey, "");
    EXPECT_EQ(PendingFinalPrints(QStringLiteral("regiv1")).size(), 1u);
    ASSERT_FALSE(JobsHandedOver().empty());
    const int job = JobsHandedOver().back().id;
    EXPECT_EQ(server.jobState(job), 4);

    messages->Clear();
    messages->Answer(MsgYes);
    VatRegisterPrintWindow::SettlePendingFinalPrints(VatRegisterPrintWindow::Kind::Sales);
    ASSERT_EQ(Questions(), 1) << messages->Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(LastQuestion().contains(QStringLiteral("è ancora in coda su «Ufficio»"))) << LastQuestion().toStdString();
    EXPECT_TRUE(PendingFinalPrints(QStringLiteral("regiv1")).empty());
    EXPECT_EQ(Mark("regiv1").monthKey, "");
    EXPECT_TRUE(TurnUntil([&] { return server.jobState(job) == 7; })) << server.jobState(job);
    // Released at the printer: there is nothing to print.
    server.releaseJob(job);
    EXPECT_TRUE(server.jobs().empty());
}

// A draft of March printed seconds before, then March's final print whose
// Create-Job a go-between drops (its program killed there): the draft has
// the final print's title, but not its mark. The entry left, being sent
// with no job, is never settled by the draft: nothing is recorded, and the
// operator who sent it is asked whether it came out.
TEST_F(RegisterWindowsTest, ADraftIsNeverTakenForAFinalPrintWhoseCreateJobWasLost)
{
    MarchFixture();
    TestPrintServer server("vatreg-draft");
    ASSERT_TRUE(server.ok()) << server.failure().toStdString();
    ASSERT_TRUE(server.addQueue(QStringLiteral("Ufficio"), true)) << server.failure().toStdString();
    const QString title = QStringLiteral("Registro IVA vendite marzo 2024");
    server.pointHere();
    const int draft = SubmitNamed(QStringLiteral("Ufficio"), title);
    ASSERT_GT(draft, 0);
    ASSERT_TRUE(TurnUntil([&] { return server.jobState(draft) == 9; })) << server.jobState(draft);

    const QString proxySocket = server.socketBeside(QStringLiteral("dropping.sock"));
    AnswerHoldingProxy proxy(proxySocket, server.socket());
    ASSERT_TRUE(proxy.ok());
    setenv("CUPS_SERVER", proxySocket.toLocal8Bit().constData(), 1);
    const auto unset = qScopeGuard([] { unsetenv("CUPS_SERVER"); });
    auto child = testsupport::Workstation::Spawn("RegisterWindowsTest.FinalPrintChildFollowing",
                                                 {"ZUNDO_FINAL_PRINT_FOLDER=" + folder.toStdString()});
    proxy.killAtTheMarkedCreate(child.pid());
    const int status = child.Wait(std::chrono::seconds(60));
    ASSERT_TRUE(proxy.killed());
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    const std::vector<PendingFinalPrint> left = PendingFinalPrints(QStringLiteral("regiv1"));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left.front().sending);
    EXPECT_EQ(left.front().job.id, 0);
    EXPECT_EQ(left.front().job.title, title);

    messages->Clear();
    messages->Answer(MsgNo);
    VatRegisterPrintWindow::SettlePendingFinalPrints(VatRegisterPrintWindow::Kind::Sales);
    EXPECT_EQ(Mark("regiv1").monthKey, "");
    ASSERT_EQ(Questions(), 1) << messages->Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(LastQuestion().contains(QStringLiteral("non ne ha più notizia"))) << LastQuestion().toStdString();
    EXPECT_TRUE(PendingFinalPrints(QStringLiteral("regiv1")).empty());
    EXPECT_EQ(server.jobState(draft), 9);
}

// One job is one entry: a byte copy of an entry (a restored backup, a
// copied data folder) is settled with it, with one question, and both go.
TEST_F(RegisterWindowsTest, ACopiedEntryIsOneJobAskedAboutOnce)
{
    MarchFixture();
    TestPrintServer server("vatreg-copied");
    ASSERT_TRUE(server.ok()) << server.failure().toStdString();
    ASSERT_TRUE(server.addQueue(QStringLiteral("Ufficio"), true)) << server.failure().toStdString();
    ASSERT_TRUE(server.reportingDevice(QStringLiteral("Ufficio"), QStringLiteral("media-low-report"), true));
    server.pointHere();
    const QString title = QStringLiteral("Registro IVA vendite marzo 2024");
    const HandedJob job = SubmitMarkedJob(QStringLiteral("Ufficio"), title);
    ASSERT_GT(job.id, 0);
    ASSERT_TRUE(TurnUntil([&] { return server.jobState(job.id) == 5; })) << server.jobState(job.id);
    PendingFinalPrint pending{QStringLiteral("regiv1"), job, QStringLiteral("la stampa definitiva di ") + MonthName(3),
                              QStringLiteral("3;4;-"), ThisWorkstationName()};
    ASSERT_EQ(KeepPendingFinalPrint(pending), QString());
    ASSERT_TRUE(QFile::copy(PendingFinalPrintPath(pending), folder + QStringLiteral("2024ABSD-copia.DAT")));
    ASSERT_EQ(PendingFinalPrints(QStringLiteral("regiv1")).size(), 2u);

    messages->Clear();
    messages->Answer(MsgYes);
    VatRegisterPrintWindow::SettlePendingFinalPrints(VatRegisterPrintWindow::Kind::Sales);
    ASSERT_EQ(Questions(), 1) << messages->Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(LastQuestion().contains(QStringLiteral("è ancora in stampa su «Ufficio»"))) << LastQuestion().toStdString();
    EXPECT_TRUE(PendingFinalPrints(QStringLiteral("regiv1")).empty());
    EXPECT_EQ(Mark("regiv1").monthKey, "");
    EXPECT_TRUE(TurnUntil([&] { return server.jobState(job.id) == 7; })) << server.jobState(job.id);
}

// The other user's workstation of the shared server's test: as the system
// user "nobody", settles the sales register's pending final prints of
// ZUNDO_OTHER_USER_FOLDER. It records nothing and drops nothing, and names
// who sent the print: a job it reads still at the printer is told as such,
// with the choice to cancel it (NO, the default, leaves it:
// ZUNDO_OTHER_USER_EXPECT "asked"); one it cannot read is left to its
// sender ("told").
TEST_F(RegisterWindowsTest, PendingFinalPrintOtherUser)
{
    const char* parentFolder = std::getenv("ZUNDO_OTHER_USER_FOLDER");
    if (!parentFolder) GTEST_SKIP() << "started by the shared server's test only";
    DataFolder = QString::fromLocal8Bit(parentFolder);
    ASSERT_EQ(::setgid(65534), 0);
    ASSERT_EQ(::setuid(65534), 0);
    ASSERT_NE(ThisUserName(), QStringLiteral("root"));
    int questions = 0;
    QStringList told;
    SetMessageResponder([&](const QString& text, int style, const QString&) {
        if (style == MsgConfirmDefaultNo) ++questions;
        told << text;
        return MsgNo;
    });
    bool recorded = false;
    SettlePendingFinalPrints(QStringLiteral("regiv1"), [&](const PendingFinalPrint&) {
        recorded = true;
        return FinalRecord::Recorded;
    });
    const bool asked = std::string(std::getenv("ZUNDO_OTHER_USER_EXPECT")) == "asked";
    EXPECT_FALSE(recorded);
    EXPECT_EQ(questions, asked ? 1 : 0) << told.join(QStringLiteral(" | ")).toStdString();
    ASSERT_EQ(told.size(), 1) << told.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(told.front().contains(QStringLiteral("dalla postazione «") + ThisWorkstationName() +
                                      QStringLiteral("» (utente «root»)")))
        << told.front().toStdString();
    EXPECT_TRUE(told.front().contains(asked ? QStringLiteral("è ancora in stampa su «Ufficio»")
                                            : QStringLiteral("sarà registrato dalla postazione che l'ha inviata")))
        << told.front().toStdString();
    EXPECT_FALSE(told.front().contains(QStringLiteral("non può leggerne l'esito"))) << told.front().toStdString();
    EXPECT_EQ(PendingFinalPrints(QStringLiteral("regiv1")).size(), 1u);
}

// A shared print server with its default privacy (a job's name shown only
// to its owner): a second system user's workstation that meets a final
// print another user's program left records nothing and drops nothing, and
// the job stays: its job at the printer, read by its id and uuid, is told
// still at the printer with the choice to cancel it (NO leaves it); being
// sent, known by its mark alone, which the server hides, it is left to its
// sender.
TEST_F(RegisterWindowsTest, AnotherUserOnASharedServerLeavesTheFinalPrintToItsSender)
{
    if (::geteuid() != 0) GTEST_SKIP() << "a second system user needs root to become it";
    TestPrintServer server("vatreg-shared");
    ASSERT_TRUE(server.ok()) << server.failure().toStdString();
    ASSERT_TRUE(server.addQueue(QStringLiteral("Ufficio"), true)) << server.failure().toStdString();
    ASSERT_TRUE(server.reportingDevice(QStringLiteral("Ufficio"), QStringLiteral("media-low-report"), true));
    ASSERT_TRUE(server.openToEveryUser());
    server.pointHere();
    ASSERT_EQ(::chmod(folder.toLocal8Bit().constData(), 0777), 0);
    const HandedJob job = SubmitMarkedJob(QStringLiteral("Ufficio"), QStringLiteral("Registro IVA vendite marzo 2024"));
    ASSERT_GT(job.id, 0);
    ASSERT_FALSE(job.uuid.isEmpty());
    ASSERT_TRUE(TurnUntil([&] { return server.jobState(job.id) == 5; })) << server.jobState(job.id);
    for (const bool known : {true, false}) {
        SCOPED_TRACE(known ? "its job known by id and uuid" : "being sent, known by its mark");
        PendingFinalPrint pending{QStringLiteral("regiv1"), job, QStringLiteral("la stampa definitiva di ") + MonthName(3),
                                  QStringLiteral("3;4;-"), ThisWorkstationName()};
        if (!known) {
            pending.job.id = 0;
            pending.job.uuid.clear();
            pending.sending = true;
        }
        // Kept by a program that ended meanwhile.
        auto keeper = testsupport::Workstation::Fork([&] { return KeepPendingFinalPrint(pending).isEmpty() ? 0 : 1; });
        ASSERT_EQ(testsupport::ExitCode(keeper.Wait(std::chrono::seconds(60))), 0);
        const std::vector<PendingFinalPrint> left = PendingFinalPrints(QStringLiteral("regiv1"));
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left.front().user, QStringLiteral("root"));
        ASSERT_EQ(::chmod(PendingFinalPrintPath(left.front()).toLocal8Bit().constData(), 0666), 0);

        auto other = testsupport::Workstation::Spawn("RegisterWindowsTest.PendingFinalPrintOtherUser",
                                                     {"ZUNDO_OTHER_USER_FOLDER=" + folder.toStdString(),
                                                      std::string("ZUNDO_OTHER_USER_EXPECT=") + (known ? "asked" : "told")});
        EXPECT_EQ(testsupport::ExitCode(other.Wait(std::chrono::seconds(60))), 0);
        EXPECT_EQ(PendingFinalPrints(QStringLiteral("regiv1")).size(), 1u);
        EXPECT_EQ(server.jobState(job.id), 5);
        for (const PendingFinalPrint& p : PendingFinalPrints(QStringLiteral("regiv1")))
            ASSERT_EQ(DropPendingFinalPrint(p), QString());
    }
}

// The sender's workstation of the reinstalled server's test: as the system
// user "nobody", with the installation ZUNDO_REINSTALLED_PROGRAM, settles
// the sales register's pending final prints of ZUNDO_REINSTALLED_FOLDER.
// Its entry's id now names another user's job whose name the server keeps
// from it: it is asked, as the only one who can know, and answers NO.
TEST_F(RegisterWindowsTest, PendingFinalPrintSenderAfterReinstall)
{
    const char* parentFolder = std::getenv("ZUNDO_REINSTALLED_FOLDER");
    if (!parentFolder) GTEST_SKIP() << "started by the reinstalled server's test only";
    DataFolder = QString::fromLocal8Bit(parentFolder);
    SetInstallationFolder(QString::fromLocal8Bit(std::getenv("ZUNDO_REINSTALLED_PROGRAM")));
    ASSERT_EQ(::setgid(65534), 0);
    ASSERT_EQ(::setuid(65534), 0);
    QStringList questions, told;
    SetMessageResponder([&](const QString& text, int style, const QString&) {
        (style == MsgConfirmDefaultNo ? questions : told) << text;
        return MsgNo;
    });
    bool recorded = false;
    SettlePendingFinalPrints(QStringLiteral("regiv1"), [&](const PendingFinalPrint&) {
        recorded = true;
        return FinalRecord::Recorded;
    });
    EXPECT_FALSE(recorded);
    EXPECT_TRUE(told.isEmpty()) << told.join(QStringLiteral(" | ")).toStdString();
    ASSERT_EQ(questions.size(), 1) << questions.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(questions.front().contains(QStringLiteral("non mostra il nome"))) << questions.front().toStdString();
    EXPECT_TRUE(questions.front().contains(QStringLiteral("è uscito dalla stampante?"))) << questions.front().toStdString();
    EXPECT_TRUE(PendingFinalPrints(QStringLiteral("regiv1")).empty());
}

// The print server installed again between a final print's send and the
// next entry: its job ids started over, and the entry's id is now another
// user's job whose name the server hides. The workstation and user that
// sent the print are asked (never told to leave it to themselves); the
// other user's job is left as it is.
TEST_F(RegisterWindowsTest, AServerReinstalledAsksTheSenderAboutItsPrint)
{
    if (::geteuid() != 0) GTEST_SKIP() << "a second system user needs root to become it";
    TestPrintServer server("vatreg-reinstalled");
    ASSERT_TRUE(server.ok()) << server.failure().toStdString();
    ASSERT_TRUE(server.addQueue(QStringLiteral("Ufficio"), true)) << server.failure().toStdString();
    ASSERT_TRUE(server.reportingDevice(QStringLiteral("Ufficio"), QStringLiteral("media-low-report"), true));
    ASSERT_TRUE(server.openToEveryUser());
    server.pointHere();
    ASSERT_EQ(::chmod(folder.toLocal8Bit().constData(), 0777), 0);
    const QString program = folder + QStringLiteral("programma/");
    ASSERT_TRUE(QDir().mkpath(program));
    SetInstallationFolder(program);
    const auto back = qScopeGuard([] { SetInstallationFolder(QString()); });
    ASSERT_EQ(ThisInstallationIdentity().size(), 32);
    // Another user's job, now under the id the entry names.
    const HandedJob others = SubmitMarkedJob(QStringLiteral("Ufficio"), QStringLiteral("Fattura n. 12"));
    ASSERT_GT(others.id, 0);
    ASSERT_TRUE(TurnUntil([&] { return server.jobState(others.id) == 5; })) << server.jobState(others.id);

    HandedJob sent = others;
    sent.title = QStringLiteral("Registro IVA vendite marzo 2024");
    sent.mark = NewFinalPrintMark();
    sent.uuid = QStringLiteral("urn:uuid:0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
    PendingFinalPrint pending{QStringLiteral("regiv1"), sent, QStringLiteral("la stampa definitiva di ") + MonthName(3),
                              QStringLiteral("3;4;-"), ThisWorkstationName()};
    pending.user = QStringLiteral("nobody");
    auto keeper = testsupport::Workstation::Fork([&] { return KeepPendingFinalPrint(pending).isEmpty() ? 0 : 1; });
    ASSERT_EQ(testsupport::ExitCode(keeper.Wait(std::chrono::seconds(60))), 0);
    const std::vector<PendingFinalPrint> left = PendingFinalPrints(QStringLiteral("regiv1"));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front().installation, ThisInstallationIdentity());
    ASSERT_EQ(::chmod(PendingFinalPrintPath(left.front()).toLocal8Bit().constData(), 0666), 0);

    auto sender = testsupport::Workstation::Spawn("RegisterWindowsTest.PendingFinalPrintSenderAfterReinstall",
                                                  {"ZUNDO_REINSTALLED_FOLDER=" + folder.toStdString(),
                                                   "ZUNDO_REINSTALLED_PROGRAM=" + program.toStdString()});
    EXPECT_EQ(testsupport::ExitCode(sender.Wait(std::chrono::seconds(60))), 0);
    EXPECT_TRUE(PendingFinalPrints(QStringLiteral("regiv1")).empty());
    EXPECT_EQ(server.jobState(others.id), 5);
}

// A register's pending entry whose month was printed and recorded again
// since (a later month recorded, or the month itself with other numbers) is
// dropped on any workstation with a word once its job is read to wait
// nowhere (its server knows it no more); the counter stays as it is. Its
// words are read within the window's limits only.
TEST_F(RegisterWindowsTest, APendingPrintOfAMonthRecordedAgainIsDroppedWithAWord)
{
    const struct {
        const char* data;
        bool read;
    } words[] = {{"3;4;-", true}, {"12;9999999;-", true}, {"3;4;" "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", true},
                 {"13;4;-", false}, {"0;4;-", false}, {"3;-1;-", false}, {"3;10000000;-", false}, {"03;4;-", false},
                 {"3;4;-;x", false}, {"3;4;ABC", false}, {"3;2000000000;-", false}, {"", false}};
    for (const auto& w : words)
        EXPECT_EQ(ParseRegisterPendingWords(QLatin1String(w.data)).has_value(), w.read) << w.data;
    const RegisterPendingWords march{3, 4, "-"};
    EXPECT_EQ(RegisterPendingSuperseded({4, "03"}, march), QString());
    EXPECT_EQ(RegisterPendingSuperseded({2, "02"}, march), QString());
    EXPECT_EQ(RegisterPendingSuperseded({0, ""}, march), QString());
    EXPECT_TRUE(RegisterPendingSuperseded({9, "04"}, march).contains(MonthName(4)));
    EXPECT_TRUE(RegisterPendingSuperseded({7, "03"}, march).contains(QStringLiteral("altro ultimo numero progressivo (7)")));
    // Which came first is not known: never said to be later.
    for (const RegisterFinalMark& later : {RegisterFinalMark{9, "04"}, RegisterFinalMark{7, "03"}})
        EXPECT_FALSE(RegisterPendingSuperseded(later, march).contains(QStringLiteral("poi")));

    SetMark("regiv1", 9, "04");
    // Its server answers, and knows no such job.
    TestPrintServer server("vatreg-recorded-again");
    ASSERT_TRUE(server.ok()) << server.failure().toStdString();
    ASSERT_TRUE(server.addQueue(QStringLiteral("Ufficio"), true)) << server.failure().toStdString();
    server.pointHere();
    const HandedJob job{QStringLiteral("Ufficio"), 7, QStringLiteral("Registro IVA vendite marzo 2024"), {},
                        PrintServerIdentity(), QDateTime::currentSecsSinceEpoch() - 3600};
    PendingFinalPrint pending{QStringLiteral("regiv1"), job, QStringLiteral("la stampa definitiva di ") + MonthName(3),
                              QStringLiteral("3;4;-"), QStringLiteral("cassa-2")};
    pending.user = QStringLiteral("mario");
    ASSERT_EQ(KeepPendingFinalPrint(pending), QString());
    messages->Clear();
    VatRegisterPrintWindow::SettlePendingFinalPrints(VatRegisterPrintWindow::Kind::Sales);
    ASSERT_EQ(messages->Count(), 1) << messages->Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(messages->Last().text.contains(QStringLiteral("non è più da registrare: il registro risulta "
                                                              "stampato in definitiva fino a ") + MonthName(4)))
        << messages->Last().text.toStdString();
    EXPECT_TRUE(PendingFinalPrints(QStringLiteral("regiv1")).empty());
    EXPECT_EQ(Mark("regiv1").monthKey, "04");
    EXPECT_EQ(Mark("regiv1").progressive, 9);
}

// A register's entry whose month was recorded again while its job is held
// in the queue: never dropped unsaid, its stale pages never printed as a
// final print unawares. Told with the choice to cancel the job: SI cancels
// it and the entry goes (released, nothing prints); NO leaves it and the
// entry stays, and once released and printed the next settlement drops it
// with its word. The counter stays as it is.
TEST_F(RegisterWindowsTest, AMonthRecordedAgainWhileItsJobIsHeldIsToldWithItsJob)
{
    TestPrintServer server("vatreg-stale-held");
    ASSERT_TRUE(server.ok()) << server.failure().toStdString();
    ASSERT_TRUE(server.addQueue(QStringLiteral("Ufficio"), true)) << server.failure().toStdString();
    ASSERT_TRUE(server.holdEveryJob(QStringLiteral("Ufficio"))) << server.failure().toStdString();
    server.pointHere();
    const QString title = QStringLiteral("Registro IVA vendite marzo 2024");
    for (const int answer : {MsgYes, MsgNo}) {
        SCOPED_TRACE(answer == MsgYes ? "SI: cancelled" : "NO: left in the queue");
        SetMark("regiv1", 9, "04");
        const HandedJob job = SubmitMarkedJob(QStringLiteral("Ufficio"), title);
        ASSERT_GT(job.id, 0);
        ASSERT_TRUE(TurnUntil([&] { return server.jobState(job.id) == 4; })) << server.jobState(job.id);
        PendingFinalPrint pending{QStringLiteral("regiv1"), job, QStringLiteral("la stampa definitiva di ") + MonthName(3),
                                  QStringLiteral("3;4;-"), ThisWorkstationName()};
        auto keeper = testsupport::Workstation::Fork([&] { return KeepPendingFinalPrint(pending).isEmpty() ? 0 : 1; });
        ASSERT_EQ(testsupport::ExitCode(keeper.Wait(std::chrono::seconds(60))), 0);

        messages->Clear();
        messages->Answer(answer);
        VatRegisterPrintWindow::SettlePendingFinalPrints(VatRegisterPrintWindow::Kind::Sales);
        ASSERT_EQ(Questions(), 1) << messages->Texts().join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(LastQuestion().contains(QStringLiteral("non è più da registrare: il registro risulta stampato in "
                                                           "definitiva fino a ") + MonthName(4)))
            << LastQuestion().toStdString();
        EXPECT_TRUE(LastQuestion().contains(QStringLiteral("è ancora in coda su «Ufficio»")) &&
                    LastQuestion().contains(QStringLiteral("rilasciarlo, annullarlo o attendere")))
            << LastQuestion().toStdString();
        EXPECT_EQ(Mark("regiv1").monthKey, "04");
        if (answer == MsgYes) {
            EXPECT_TRUE(PendingFinalPrints(QStringLiteral("regiv1")).empty());
            EXPECT_EQ(server.jobState(job.id), 7);
            server.releaseJob(job.id);
            EXPECT_EQ(server.jobState(job.id), 7);
            continue;
        }
        EXPECT_EQ(PendingFinalPrints(QStringLiteral("regiv1")).size(), 1u);
        EXPECT_EQ(server.jobState(job.id), 4);
        ASSERT_TRUE(server.releaseJob(job.id)) << server.failure().toStdString();
        ASSERT_TRUE(TurnUntil([&] { return server.jobState(job.id) == 9; })) << server.jobState(job.id);
        messages->Clear();
        VatRegisterPrintWindow::SettlePendingFinalPrints(VatRegisterPrintWindow::Kind::Sales);
        EXPECT_EQ(Questions(), 0) << messages->Texts().join(QStringLiteral(" | ")).toStdString();
        ASSERT_EQ(messages->Count(), 1) << messages->Texts().join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(messages->Last().text.contains(QStringLiteral("non è più da registrare"))) << messages->Last().text.toStdString();
        EXPECT_TRUE(PendingFinalPrints(QStringLiteral("regiv1")).empty());
        EXPECT_EQ(Mark("regiv1").monthKey, "04");
    }
}
