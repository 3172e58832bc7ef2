// The VAT of the quarter: the monthly settlements of October, November and
// December stored as final, the three VAT registers of the quarter printed to
// PDF; then the electronic invoice of the town hall's invoice and the
// invoice communication file of the year.
#include "business_year.h"
#include "business_year_kit.h"

#include "archive/ParameterRecord.h"
#include "archive/VatBalanceRecord.h"
#include "common/Messages.h"
#include "common/VbFunctions.h"
#include "einvoice/FATTELETTR.h"
#include "print/ANTEP.h"
#include "print/PageModel.h"
#include "print/PrintHooks.h"
#include "vat/RegisterPrintWindows.h"
#include "vatlists/CommunicationWindow.h"

#include "company_archives.h"
#include "pdf_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <map>

namespace business_year_vat {

using namespace business_year;

// Typed over what the field holds, then left with Tab.
void TypeOver(QLineEdit* e, const QString& text)
{
    // The selection makes the first typed character replace the old content. An empty `text` types
    // nothing, so the old content would stay. The closing Tab moves the focus on, which is what
    // runs the field's exit handling.
    ASSERT_NE(e, nullptr);
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Tab);
}

// Typed only where the window left the field empty.
void TypeWhereEmpty(QWidget* w, const char* name, const QString& text)
{
    // Blanks alone count as empty. A value the window has already filled in is kept, so the texts
    // passed here are only fallbacks.
    auto* e = Control<QLineEdit>(w, name);
    if (e && e->text().trimmed().isEmpty()) TypeOver(e, text);
}

void ShowTab(QWidget* w, int index)
{
    // The index is zero-based. A missing tab control is recorded as a failure by Control, and the
    // test goes on.
    if (auto* tabs = Control<QTabWidget>(w, "TabPro1")) tabs->setCurrentIndex(index);
    QCoreApplication::processEvents();
}

QStringList DocumentLines(const PageDocument& doc)
{
    // Pages are joined in order with no mark between them. A document without pages gives an empty
    // list, which the settlement step treats as fatal.
    QStringList out;
    for (const Page& p : doc.pages) out << PageTextLines(p);
    return out;
}

// Runs `press` (a click that ends in the modal print window) and, inside the
// print window's wait, hands the window to `inPreview`, then closes it as the
// operator does.
void ThroughPreview(const std::function<void()>& press, const std::function<void(ANTEP&)>& inPreview)
{
    // `press` does not return while the modal window is open, so the work has to happen in a timer
    // that fires inside that window's own event loop. The locals captured by reference stay alive
    // because this function waits in `press` all that time.
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        ANTEP* preview = ANTEP::Existing();
        // The print window may exist before it is visible, so both are checked on each tick.
        // `seen` is set before `inPreview` runs, so a tick arriving while that function handles
        // events cannot enter it a second time.
        if (!preview || !preview->isVisible() || seen) return;
        seen = true;
        poll.stop();
        inPreview(*preview);
        preview->close();
    });
    poll.start();
    press();
    // If no preview appeared, the timer is still running here. It must stop before the events run,
    // or it could act after the click is over.
    poll.stop();
    LetEventsRun();
    EXPECT_TRUE(seen) << "the print window did not show";
}

// The amount printed after a label of the settlement's summary ("Iva
// vendite:", ...): the text of the first line that starts with it.
QString SummaryAmount(const QStringList& lines, const QString& label)
{
    for (const QString& line : lines)
        if (line.startsWith(label)) return line.mid(label.size()).trimmed();
    // The marker never equals an expected amount, so a missing label fails the comparison and
    // names itself in the message. For a line "Iva vendite: 186,67" the result is "186,67".
    return QStringLiteral("<no line %1>").arg(label);
}

VatBalanceRecord Balances()
{
    // The archive is read anew on each call, so a call after a settlement sees what that run
    // stored. A missing record "1" is a recorded failure and gives a default record, so callers
    // can index the balances without a check.
    const auto si = testsupport::ReadRecords<VatBalanceRecord>("si");
    const auto found = si.find("1");
    EXPECT_NE(found, si.end()) << "no settlement balances";
    return found == si.end() ? VatBalanceRecord{} : found->second;
}

QString Euro(double v) { return FormatAmount(Currency::FromDouble(v)); }

// One monthly settlement, final, through the preview: the summary lines.
QStringList SettleMonth(QWidget* w, int month)
{
    QStringList lines;
    Control<QRadioButton>(w, "Option1")->click();  // "Mensile"
    // For month 10 this is the button "mese10". The temporary byte array lives until the end of
    // the whole statement, so the pointer stays valid during the lookup; kept in a variable for
    // later use it would dangle.
    Control<QRadioButton>(w, QStringLiteral("mese%1").arg(month).toLatin1().constData())->click();
    Control<QCheckBox>(w, "Check1")->setChecked(true);  // "Definitiva"
    Control<QCheckBox>(w, "Check3")->setChecked(true);  // "Antepr. di stampa"
    // The settlement kept as a PDF file from the preview: a final run is
    // recorded once it is on paper or in a file.
    const QString pdf = DataFolder + QStringLiteral("Temp/liquidazione%1.pdf").arg(month);
    QDir().mkpath(DataFolder + QStringLiteral("Temp"));
    // The hooks are shared by all printing, so a copy is kept and put back after the preview. The
    // replacement answers the file name question at once; otherwise a file dialog would wait for
    // an operator.
    PrintHooks saved = PrintOutputHooks();
    PrintOutputHooks().askPdfFileName = [pdf](QWidget*) { return pdf; };
    ThroughPreview([w] { Click(w, "command1", Then::Nothing); },
                   [&lines](ANTEP& preview) {
                       // The lines are taken while the preview is still open, since ThroughPreview
                       // closes it as soon as this function returns. The click that follows writes
                       // the PDF, whose existence is checked below.
                       lines = DocumentLines(preview.surface().Document());
                       Click(&preview, "Commad5", Then::Nothing);
                   });
    PrintOutputHooks() = saved;
    EXPECT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
    return lines;
}

// One register month printed to a PDF file from the preview: the PDF text.
QString PrintRegisterMonth(QWidget* w, int month, const QString& pdf)
{
    // The sales, purchase and takings windows all have to be of this class, because the month
    // buttons are reached through it. Any other window records a failure and gives an empty text.
    auto* window = qobject_cast<VatRegisterPrintWindow*>(w);
    EXPECT_NE(window, nullptr);
    if (!window) return {};
    window->monthOption(month)->click();
    Control<QCheckBox>(w, "Check2")->setChecked(true);  // preview
    // The box is looked up directly because Control would record a failure where a register has
    // none. The caption is compared too, so a Check1 with another meaning is left alone.
    if (auto* final = w->findChild<QCheckBox*>(QStringLiteral("Check1")); final && final->text() == "Stampa definitiva")
        final->setChecked(true);
    // A file left by an earlier run would satisfy the existence check below even if nothing was
    // printed, so it goes first.
    QFile::remove(pdf);
    PrintHooks saved = PrintOutputHooks();
    PrintOutputHooks().askPdfFileName = [pdf](QWidget*) { return pdf; };
    ThroughPreview([w] { Click(w, "command1", Then::Nothing); },
                   [](ANTEP& preview) { Click(&preview, "Commad5", Then::Nothing); });
    PrintOutputHooks() = saved;
    EXPECT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
    return PdfText(pdf);
}

// Whether one line of `text` holds every piece, in order.
bool LineHolds(const QString& text, const QStringList& pieces)
{
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        qsizetype at = 0;
        bool all = true;
        for (const QString& p : pieces) {
            // The search resumes behind the previous piece, so pieces cannot overlap or swap
            // places. They are plain substrings, not whole columns: "500,00" is also found inside
            // "1.500,00". An empty list of pieces matches the first line.
            at = line.indexOf(p, at, Qt::CaseInsensitive);
            if (at < 0) {
                all = false;
                break;
            }
            at += p.size();
        }
        if (all) return true;
    }
    return false;
}

QString FiscalFolder()
{
#ifdef ZUNDO_FISCAL_DIR
    // A folder set at build time wins. Otherwise it is sought beside the source folder named by
    // the environment, and cleanPath resolves the "..".
    return QDir::cleanPath(QStringLiteral(ZUNDO_FISCAL_DIR));
#else
    return QDir::cleanPath(qEnvironmentVariable("ZUNDO_SOURCE_DIR") + "/../shared/fiscal");
#endif
}

// The output of a tool with its exit code (-1 when it did not run).
std::pair<int, QString> RunChecker(const QString& program, const QStringList& arguments)
{
    QProcess p;
    // Error output is merged with normal output, so the returned text carries the checker's
    // complaints into the test's failure message.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    // A checker that is not installed ends here: the caller gets -1 with the system's reason, and
    // its comparison with 0 fails.
    if (!p.waitForStarted(10000)) return {-1, program + ": " + p.errorString()};
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

QString XmlValue(const QString& xml, const QString& element)
{
    // Only an element written without prefix or attributes and holding plain text matches, and the
    // first one in the file counts. "<Imposta>26.62</Imposta>" gives "26.62"; a missing element
    // gives a marker that names it.
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(element));
    const auto m = re.match(xml);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("<no %1>").arg(element);
}

// The fields of a D record of the communication file: 8-character field
// codes each followed by its 16-character value, from position 90.
std::vector<std::pair<QByteArray, QByteArray>> DetailFields(const QByteArray& record)
{
    std::vector<std::pair<QByteArray, QByteArray>> out;
    // Offset 89 is position 90 counted from one, and each step of 24 is 8 for the code plus 16 for
    // the value. The limit 1897 keeps clear of the three closing bytes of a 1900-byte record, so
    // at most 75 fields fit. The first blank code ends the list.
    for (int at = 89; at + 24 <= 1897; at += 24) {
        const QByteArray code = record.mid(at, 8);
        if (code.trimmed().isEmpty()) break;
        // The code keeps its full eight characters because the caller cuts it by position; only
        // the value loses its padding.
        out.emplace_back(code, record.mid(at + 8, 16).trimmed());
    }
    return out;
}

}  // namespace business_year_vat

// Settles the three months in order, then prints the registers they rest on, so the same amounts
// are checked in the summaries, the stored balances and the PDF texts. `b.messages`, the names and
// both years must be set beforehand.
void SettleVatAndPrintRegisters(BusinessYear& b)
{
    using namespace business_year_vat;
    ScriptedMessages& messages = *b.messages;
    messages.Clear();
    Today = QStringLiteral("16/01/") + b.nextYear;

    EXPECT_EQ(ReadBufferParam.AlternativeVatSettlement, 0);
    // Taken before the first settlement, because the loop changes the balances of months 10 to 12.
    // The later checks compare against this copy.
    const VatBalanceRecord before = Balances();

    // "Iva" > "Liquidazione": monthly, the company settles every month.
    QWidget* w = OpenFromMenu("e6", "LIQIVA");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(Control<QRadioButton>(w, "Option1")->isChecked());  // "Mensile" is where the window starts

    // An empty text stands for "0,00". The balance is purchases less sales and takings: October
    // gives 330,00 - 186,67 - 44,00 = 99,33, and November 0 - 23,80 = -23,80.
    struct Month {
        int month;
        const char* purchases;
        const char* sales;
        const char* takings;
        double balance;  // the period's own result, credit positive
    } months[] = {{10, "330,00", "186,67", "44,00", 99.33},
                  {11, "", "23,80", "", -23.80},
                  {12, "", "", "", 0}};
    // The balances are indexed by month number, so index 9 is the September credit that October
    // starts from.
    double carried = before.PeriodBalance[9];
    for (const Month& m : months) {
        const QStringList lines = SettleMonth(w, m.month);
        ASSERT_FALSE(lines.isEmpty()) << m.month;
        const QString joined = lines.join('\n');
        // The month name is picked by month - 10, so the table above may hold only months 10 to 12
        // unless this list grows with it.
        EXPECT_TRUE(joined.contains(QStringLiteral("LIQUIDAZIONE IVA  Mese: ") +
                                    QStringList{"Ottobre", "Novembre", "Dicembre"}[m.month - 10] +
                                    QStringLiteral("  Anno: ") + b.year))
            << joined.toStdString();
        // The previous credit is compared before `carried` moves on, the new credit after it.
        // Starting from 0, the months end at 99,33, then 75,53, then 75,53 again, so their order
        // in the table matters.
        EXPECT_EQ(SummaryAmount(lines, QStringLiteral("Credito precedente:")), Euro(carried)) << m.month;
        EXPECT_EQ(SummaryAmount(lines, QStringLiteral("Iva acquisti:")), QString(m.purchases).isEmpty() ? "0,00" : m.purchases)
            << m.month;
        EXPECT_EQ(SummaryAmount(lines, QStringLiteral("Iva vendite:")), QString(m.sales).isEmpty() ? "0,00" : m.sales)
            << m.month;
        EXPECT_EQ(SummaryAmount(lines, QStringLiteral("Iva corrispettivi:")), QString(m.takings).isEmpty() ? "0,00" : m.takings)
            << m.month;
        carried += m.balance;
        EXPECT_EQ(SummaryAmount(lines, QStringLiteral("Iva a credito:")), Euro(carried)) << m.month;
        // The printed summary is not enough: this reads the archive again to see that the final
        // run also stored its result.
        EXPECT_NEAR(Balances().PeriodBalance[m.month], carried, 0.001) << m.month;
    }
    // The credit left for the first month of the next year.
    EXPECT_NEAR(Balances().PeriodBalance[12], before.PeriodBalance[9] + 75.53, 0.001);
    // The months before and the credit of the previous year are untouched.
    for (int k = 1; k <= 9; ++k) EXPECT_DOUBLE_EQ(Balances().PeriodBalance[k], before.PeriodBalance[k]) << k;
    EXPECT_DOUBLE_EQ(Balances().PreviousYearCredit, before.PreviousYearCredit);
    CloseWindow(w);
    // Counted after the window has closed, so a message raised on closing is caught as well.
    EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(" | ").toStdString();

    // The three registers of the quarter, month by month, to PDF.
    const QString folder = DataFolder + QStringLiteral("Temp/");
    QDir().mkpath(folder);
    struct Register {
        const char* key;
        const char* window;
        const char* file;
    } registers[] = {{"e3", "STRIV", "vendite"}, {"e4", "STRIA", "acquisti"}, {"e5", "STRIC", "corrispettivi"}};
    std::map<QString, QString> printed;  // "vendite10" -> text
    for (const Register& r : registers) {
        QWidget* rw = OpenFromMenu(r.key, r.window);
        ASSERT_NE(rw, nullptr);
        for (int month = 10; month <= 12; ++month) {
            const QString name = QLatin1String(r.file) + QString::number(month);
            // The name serves both as map key and in the file name: sales of October are
            // "vendite10", kept in registro_vendite10.pdf.
            printed[name] = PrintRegisterMonth(rw, month, folder + QStringLiteral("registro_") + name + ".pdf");
        }
        CloseWindow(rw);
    }
    const QString& sales10 = printed["vendite10"];
    // VAT here is 22%: 348,50 gives 76,67 and 500,00 gives 110,00. Together they make the 848,50
    // and 186,67 expected at the foot of the month, and 186,67 is also October's sales VAT in the
    // settlement.
    EXPECT_TRUE(LineHolds(sales10, {b.builder, "348,50", "76,67"})) << sales10.toStdString();
    EXPECT_TRUE(LineHolds(sales10, {"500,00", "110,00"})) << sales10.toStdString();
    const QString& sales11 = printed["vendite11"];
    // The invoice carries 26,62 on 121,00 and the credit note 2,82 on 12,80. The note is
    // subtracted, which leaves the 108,20 and 23,80 of the month's total.
    EXPECT_TRUE(LineHolds(sales11, {b.townHall, "121,00", "26,62"})) << sales11.toStdString();
    EXPECT_TRUE(LineHolds(sales11, {b.townHall, "12,80", "2,82"})) << sales11.toStdString();
    const QString& purchases10 = printed["acquisti10"];
    // Amounts of a thousand or more are accepted in this row with or without the separating point.
    EXPECT_TRUE(LineHolds(purchases10, {b.wholesaler, "1000,00", "220,00", "1220,00"}) ||
                LineHolds(purchases10, {b.wholesaler, "1.000,00", "220,00", "1.220,00"}))
        << purchases10.toStdString();
    EXPECT_TRUE(LineHolds(purchases10, {b.germanSupplier, "500,00", "110,00"})) << purchases10.toStdString();
    const QString& takings10 = printed["corrispettivi10"];
    EXPECT_TRUE(LineHolds(takings10, {"200,00", "44,00"})) << takings10.toStdString();
    // The totals by rate at the foot of each month.
    EXPECT_TRUE(LineHolds(sales10, {"22", "848,50", "186,67"})) << sales10.toStdString();
    EXPECT_TRUE(LineHolds(sales11, {"22", "108,20", "23,80"})) << sales11.toStdString();
    // 1.000,00 + 500,00 and 220,00 + 110,00 from the two suppliers; 330,00 is again the
    // settlement's figure for October purchases.
    EXPECT_TRUE(LineHolds(purchases10, {"22", "1.500,00", "330,00"})) << purchases10.toStdString();
    EXPECT_TRUE(LineHolds(takings10, {"22", "200,00", "44,00"})) << takings10.toStdString();
    // December holds none of the quarter's rows.
    EXPECT_FALSE(printed["vendite12"].contains(b.townHall, Qt::CaseInsensitive));
    EXPECT_FALSE(printed["acquisti12"].contains(b.wholesaler, Qt::CaseInsensitive));
    // The messages were last cleared at the start of the step, so this covers the settlements and
    // the register printing alike.
    EXPECT_TRUE(messages.Count() == 0) << messages.Texts().join(" | ").toStdString();
}

// Needs the earlier steps to have registered the summary invoice, the town hall's invoice and the
// credit note, whose numbers it reads from `b`. The invoice window is finished and closed before
// the communication window opens.
void WriteElectronicInvoiceAndCommunication(BusinessYear& b)
{
    using namespace business_year_vat;
    ScriptedMessages& messages = *b.messages;
    messages.Clear();
    ASSERT_GT(b.invoice, 0) << "no invoice to the town hall registered";
    Today = QStringLiteral("06/11/") + b.year;

    // "Documenti" > "Fattura elettronica Pubblica Amministrazione".
    QWidget* w = OpenFromMenu("q17y", "FATTELETTR");
    ASSERT_NE(w, nullptr);
    // The typed pointer is needed for the path of the written file; the controls are still found
    // by name through `w`.
    auto* e = qobject_cast<FATTELETTR*>(w);
    ASSERT_NE(e, nullptr);
    ShowTab(w, 0);
    EXPECT_EQ(Control<QLineEdit>(w, "text2")->text(), QString::fromStdString(ReadBufferDataz.VatNumber).trimmed());
    TypeWhereEmpty(w, "text2", b.vatNumber);
    TypeWhereEmpty(w, "Text900", b.vatNumber);
    TypeWhereEmpty(w, "text3", b.companyName);
    TypeWhereEmpty(w, "Text4a", QStringLiteral("Via Roma 1"));
    TypeWhereEmpty(w, "text4", QStringLiteral("12100"));
    TypeWhereEmpty(w, "text5", QStringLiteral("Cuneo"));
    TypeWhereEmpty(w, "text6", QStringLiteral("CN"));

    // The invoice's number brings its date and the town hall.
    ShowTab(w, 1);
    // Leaving the field with Tab is what makes the window look the invoice up, so the date and
    // customer can be checked straight afterwards.
    TypeOver(Control<QLineEdit>(w, "Text1n"), QString::number(b.invoice));
    EXPECT_EQ(Control<QLineEdit>(w, "Text210")->text(), QStringLiteral("05/11/") + b.year);
    EXPECT_EQ(Control<QLineEdit>(w, "Text201")->text().trimmed(), b.townHall);
    TypeOver(Control<QLineEdit>(w, "Text250"), b.townHallOffice);

    ShowTab(w, 2);
    Click(w, "XPButton205", Then::Nothing);  // "Carica dati"
    auto* lines = Control<QTreeWidget>(w, "XPLV4");
    ASSERT_EQ(lines->topLevelItemCount(), 2);
    // The two lines, 89,00 and 32,00, add up to the 121,00 of the summary checked next; with 26,62
    // of VAT the document comes to 147,62.
    EXPECT_EQ(lines->topLevelItem(0)->text(5), "89,00");
    EXPECT_EQ(lines->topLevelItem(1)->text(5), "32,00");

    ShowTab(w, 5);
    Click(w, "XPButton2013", Then::Nothing);  // "Carica riepilogo"
    auto* summary = Control<QTreeWidget>(w, "XPLV6");
    ASSERT_EQ(summary->topLevelItemCount(), 1);
    EXPECT_EQ(summary->topLevelItem(0)->text(3), "121,00");
    EXPECT_EQ(summary->topLevelItem(0)->text(4), "26,62");
    EXPECT_EQ(Control<QLineEdit>(w, "Text966")->text(), "147,62");

    // Paid in cash at sight.
    ShowTab(w, 6);
    auto* mode = Control<QComboBox>(w, "Combo12");
    // The entry is found by its code at the start of the text, not by position. If none matches,
    // the combo box keeps the choice it had.
    for (int i = 0; i < mode->count(); ++i)
        if (mode->itemText(i).startsWith(QStringLiteral("MP01"))) mode->setCurrentIndex(i);
    TypeOver(Control<QLineEdit>(w, "Text854"), QStringLiteral("147,62"));
    Click(w, "XPButton2016", Then::Nothing);
    ASSERT_EQ(Control<QTreeWidget>(w, "XPLV7")->topLevelItemCount(), 1);

    ShowTab(w, 8);
    TypeOver(Control<QLineEdit>(w, "Text990"), QStringLiteral("1"));
    // Cleared just before the click, so that a failure below lists only what the generation itself
    // reported.
    messages.Clear();
    Click(w, "Command50", Then::Nothing);  // "Generazione file xml"
    const QString xmlPath = e->writtenFile();
    // An empty path means that no file was written, and the remaining checks would have nothing to
    // read.
    ASSERT_FALSE(xmlPath.isEmpty()) << messages.Texts().join(" | ").toStdString();
    QFile xmlFile(xmlPath);
    ASSERT_TRUE(xmlFile.open(QIODevice::ReadOnly)) << xmlPath.toStdString();
    const QString xml = QString::fromUtf8(xmlFile.readAll());
    EXPECT_EQ(XmlValue(xml, "CodiceDestinatario"), b.townHallOffice);
    EXPECT_EQ(XmlValue(xml, "Numero"), QString::number(b.invoice));
    // The file uses a decimal point where the window shows a comma: "121,00" on screen is "121.00"
    // here.
    EXPECT_EQ(XmlValue(xml, "ImponibileImporto"), "121.00");
    EXPECT_EQ(XmlValue(xml, "Imposta"), "26.62");
    EXPECT_EQ(XmlValue(xml, "ImportoPagamento"), "147.62");
    // Compared only if the element is present; its absence is not a failure.
    if (xml.contains("ImportoTotaleDocumento")) EXPECT_EQ(XmlValue(xml, "ImportoTotaleDocumento"), "147.62");
    // The project's own copy of the schema (the program checks with it too);
    // the total checks of the shared fiscal folder when it is there.
    const QString schema =
        qEnvironmentVariable("ZUNDO_SOURCE_DIR") + QStringLiteral("/src/einvoice/schema/Schema_VFPA12_V1.2.3.xsd");
    EXPECT_TRUE(QFile::exists(schema)) << schema.toStdString();
    // xmllint ends with 0 only if the file fits the schema. --nonet stops it from fetching
    // anything over the network, and --noout keeps the document itself out of the output, leaving
    // just the errors.
    const auto valid = RunChecker("xmllint", {"--nonet", "--noout", "--schema", schema, xmlPath});
    EXPECT_EQ(valid.first, 0) << valid.second.toStdString();
    // This check depends on the machine: without the script the step passes on the schema check
    // alone.
    if (QFile::exists(FiscalFolder() + "/check_totals.py")) {
        const auto totals = RunChecker("python3", {FiscalFolder() + "/check_totals.py", xmlPath});
        EXPECT_EQ(totals.first, 0) << totals.second.toStdString();
    }
    CloseWindow(w);

    // "Iva" > "Comunicazione Operazioni IVA Spesometro": the lists from the
    // registers, the company's data, the file.
    messages.Clear();
    w = OpenFromMenu("e12", "ELENCO");
    ASSERT_NE(w, nullptr);
    auto* elenco = qobject_cast<ELENCO*>(w);
    ASSERT_NE(elenco, nullptr);
    ShowTab(w, 2);
    Click(w, "command2", Then::Nothing);
    ShowTab(w, 4);
    Click(w, "XPButton204", Then::Nothing);
    ShowTab(w, 3);
    Click(w, "command10", Then::Nothing);
    ShowTab(w, 5);
    Click(w, "XPButton202", Then::Nothing);
    // Read only after the four buttons above have been pressed. Everything below compares with
    // this one copy, first with the registers' figures and then with the file.
    const CommunicationData data = elenco->communicationData();

    // Matching rows are copied out, ignoring case in the name. The size assertions that follow
    // guard the access to element 0 and also catch an invoice listed twice.
    const auto customer = [&data](const QString& name) {
        std::vector<CommunicationFeRow> out;
        for (const CommunicationFeRow& r : data.fe)
            if (r.name.compare(name, Qt::CaseInsensitive) == 0) out.push_back(r);
        return out;
    };
    const auto builderRows = customer(b.builder);
    ASSERT_EQ(builderRows.size(), 1u);
    EXPECT_EQ(builderRows[0].number, QString::number(b.summaryInvoice));
    // Cents are cut off, not rounded: 348,50 becomes 348 and 76,67 becomes 76, where rounding
    // would give 77.
    EXPECT_EQ(builderRows[0].taxable, "348");
    EXPECT_EQ(builderRows[0].vat, "76");
    const auto townRows = customer(b.townHall);
    ASSERT_EQ(townRows.size(), 1u);
    EXPECT_EQ(townRows[0].number, QString::number(b.invoice));
    EXPECT_EQ(townRows[0].taxable, "121");
    EXPECT_EQ(townRows[0].vat, "26");
    std::vector<CommunicationNeRow> notes;
    for (const CommunicationNeRow& r : data.ne)
        if (r.name.compare(b.townHall, Qt::CaseInsensitive) == 0) notes.push_back(r);
    ASSERT_EQ(notes.size(), 1u);
    // The credit note has a minus sign, and its cents are dropped towards zero: -12,80 becomes -12
    // and -2,82 becomes -2.
    EXPECT_EQ(notes[0].taxable, "-12");
    EXPECT_EQ(notes[0].vat, "-2");
    const auto supplier = [&data](const QString& name) {
        std::vector<CommunicationFrRow> out;
        for (const CommunicationFrRow& r : data.fr)
            if (r.name.compare(name, Qt::CaseInsensitive) == 0) out.push_back(r);
        return out;
    };
    const auto wholesalerRows = supplier(b.wholesaler);
    ASSERT_EQ(wholesalerRows.size(), 1u);
    EXPECT_EQ(wholesalerRows[0].taxable, "1000");
    EXPECT_EQ(wholesalerRows[0].vat, "220");
    EXPECT_EQ(wholesalerRows[0].invoiceNumber.trimmed(), "512");

    ShowTab(w, 0);
    TypeWhereEmpty(w, "Text1", b.vatNumber);
    TypeWhereEmpty(w, "text2", b.vatNumber);
    TypeWhereEmpty(w, "text3", b.companyName);
    TypeOver(Control<QLineEdit>(w, "text1xx"), QStringLiteral("475210"));  // hardware retail
    TypeOver(Control<QLineEdit>(w, "Text9a"), QStringLiteral("0171123456"));
    ShowTab(w, 9);
    // The next check reads the last message, so older ones are removed to make sure it belongs to
    // this click.
    messages.Clear();
    Click(w, "Command50", Then::Nothing);
    EXPECT_EQ(messages.Last().text,
              QString::fromUtf8("Operazione effettuata. Il file è stato salvato nel percorso indicato."));
    const QString spe = Control<QLabel>(w, "Label999")->text();
    EXPECT_TRUE(spe.startsWith(DataFolder + QStringLiteral("Spesometro/"))) << spe.toStdString();
    // For the year 2024 the name has to end in "-2024.spe".
    EXPECT_TRUE(spe.endsWith(QStringLiteral("-") + b.year + QStringLiteral(".spe"))) << spe.toStdString();
    QFile speFile(spe);
    ASSERT_TRUE(speFile.open(QIODevice::ReadOnly)) << spe.toStdString();
    const QByteArray bytes = speFile.readAll();
    // An empty file would pass the division test below, since 0 is also a multiple of 1900.
    ASSERT_GT(bytes.size(), 0);
    ASSERT_EQ(bytes.size() % 1900, 0);
    QByteArray kinds;
    std::map<QByteArray, std::map<QByteArray, QByteArray>> fileRows;  // "FE001" -> field "001" -> value
    for (int at = 0; at < bytes.size(); at += 1900) {
        const QByteArray record = bytes.mid(at, 1900);
        // Each record closes with "A" and a line end in its last three bytes. A record of the
        // wrong length shifts all that follow, and the number shown is the zero-based index of the
        // failing one.
        EXPECT_EQ(record.right(3), QByteArray("A\r\n")) << at / 1900;
        kinds += record.at(0);
        // A code such as "FE001009" splits into row "FE001" and field "009". The records are
        // merged into one map, so a row spread over several D records comes together again.
        if (record.at(0) == 'D')
            for (const auto& [code, value] : DetailFields(record)) fileRows[code.left(5)][code.mid(5, 3)] = value;
    }
    // `kinds` has one letter per record in file order, so these checks fix the two opening and two
    // closing records and require at least one detail record.
    EXPECT_TRUE(kinds.startsWith("AB")) << kinds.constData();
    EXPECT_TRUE(kinds.endsWith("EZ")) << kinds.constData();
    EXPECT_TRUE(kinds.contains('D')) << kinds.constData();
    // Each row of the lists is in the file: VAT number, date, number and
    // whole euros.
    const auto fileRow = [&fileRows](const char* quadro, const QString& vatNumber, const QString& date) {
        // "05/11/2024" becomes "05112024", the form in which the file holds dates.
        const QByteArray dateDigits = QString(date).remove(QLatin1Char('/')).toLatin1();
        // Looking up a field that a row lacks adds an empty one, which is why the map is captured
        // by reference and not const. The first matching row is returned as a copy.
        for (auto& [row, fields] : fileRows)
            if (row.startsWith(quadro) && fields["001"] == vatNumber.toLatin1() &&
                (fields["008"] == dateDigits || fields["004"] == dateDigits))
                return fields;
        // With no match the caller gets an empty map, so its lookups give empty values and the
        // comparisons fail there.
        return std::map<QByteArray, QByteArray>{};
    };
    // The pointers refer to the copied row lists above, which live until the end of this function.
    for (const CommunicationFeRow* r : {&builderRows[0], &townRows[0]}) {
        auto f = fileRow("FE", r->vatNumber, r->registrationDate);
        EXPECT_EQ(f["009"], r->number.toLatin1()) << r->name.toStdString();
        EXPECT_EQ(f["010"], r->taxable.toLatin1()) << r->name.toStdString();
        EXPECT_EQ(f["011"], r->vat.toLatin1()) << r->name.toStdString();
    }
    auto noteInFile = fileRow("NE", notes[0].vatNumber, notes[0].registrationDate);
    // Field numbers depend on the kind of row: the document number is 005 here but 009 in an FE
    // row.
    EXPECT_EQ(noteInFile["005"], QByteArray::number(b.creditNote));
    EXPECT_EQ(noteInFile["006"], "-12");
    EXPECT_EQ(noteInFile["007"], "-2");
    auto purchaseInFile = fileRow("FR", wholesalerRows[0].vatNumber, wholesalerRows[0].registrationDate);
    // In FR rows field 008 is the taxable amount, so the date that found this row was in field
    // 004.
    EXPECT_EQ(purchaseInFile["008"], "1000");
    EXPECT_EQ(purchaseInFile["009"], "220");

    CloseWindow(w);
}
