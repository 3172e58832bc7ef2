// The print layouts that come with the installation: every kind of document
// the program issues prints through them, in both layout types, with every
// field a bookkeeper looks for; the sample companies choose them; a second
// installation run keeps what is there.
#include "pdf_text.h"
#include "startup_fixture.h"

#include "archive/Counters.h"
#include "print/ANTEP.h"
#include "print/DocumentPrint.h"
#include "print/LayoutCatalogue.h"
#include "print/PrintHooks.h"
#include "print/PrintSettings.h"
#include "shell/InstalledLayouts.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <map>
#include <memory>

namespace {

// A printed line holding all of `parts`, in this order.
bool HasLineWith(const QString& text, const QStringList& parts)
{
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        qsizetype from = 0;
        bool all = true;
        for (const QString& part : parts) {
            from = line.indexOf(part, from);
            if (from < 0) {
                all = false;
                break;
            }
            from += part.size();
        }
        if (all)
            return true;
    }
    return false;
}

struct KindCase {
    const char* kind;
    const char* title;
    bool supplier;
    bool transport;
    bool dueDates;
    bool payment;  // the account's payment condition
    int slot;      // number and date slot of the kind
};

const KindCase kKinds[] = {
    {"of", "OFFERTA", false, true, false, true, 1},
    {"co", "CONFERMA D'ORDINE", false, true, false, true, 2},
    {"bv", "DOCUMENTO DI TRASPORTO", false, true, false, true, 4},
    {"br", "BOLLA DI RESO", true, true, false, true, 7},
    {"fv", "FATTURA", false, true, true, true, 6},
    {"fa", "FATTURA ACCOMPAGNATORIA", false, true, true, true, 6},
    {"nc", "NOTA DI CREDITO", false, false, false, true, 9},
    {"or", "ORDINE A FORNITORE", true, true, false, true, 10},
    {"bc", "BOLLA DI CARICO", true, false, false, true, 11},
    {"rr", "SCARICO INTERNO", false, false, false, false, 12},
};

class InstalledLayoutsTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        PrintHooks& h = PrintOutputHooks();
        h = PrintHooks();
        h.print = [](const PageDocument&, QPrinter*) { return true; };
        h.choosePrinter = [](QPrinter&, QWidget*) { return false; };
        h.askPdfFileName = [](QWidget*) { return QString(); };
        h.runModal = [](ANTEP&) {};
    }

    void TearDown() override
    {
        if (ANTEP* w = ANTEP::Existing())
            w->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PrintOutputHooks() = PrintHooks();
        SetCurrentTransportValues(TransportValues{});
        PdfMode = 0;
        DocumentPrintFlags[0] = DocumentPrintFlags[1] = 0;
        DocumentInBuffer = 0;
        StartupTest::TearDown();
    }

    // The sample company "AB" of a new installation, taken as the company
    // choice takes it, with a VAT table, a payment condition in two
    // instalments, a customer, a supplier and three articles.
    void TakeSampleCompany()
    {
        Install();
        DataFolder = dataFolder;
        CompanyCode = QStringLiteral("AB");
        SetWorkingYear(year);
        ReadBufferDataz = ReadRecord<CompanyRecord>(dataFolder + "dataz", "AB");
        ReadBufferDataz.Address = "Via Roma 1";
        ReadBufferDataz.City = "40100 Bologna";
        ReadBufferDataz.VatNumber = "01234567890";
        ReadBufferParam = ReadRecord<ParameterRecord>(dataFolder + "param", "1");
        CopyParametersToRun(ReadBufferParam);
        RunPrintSettings() = PrintSettings();

        WriteRecord(dataFolder + "civa", "01", VatCodeRecord{"22", 22, 0, "Iva 22%"});
        WriteRecord(dataFolder + "civa", "02", VatCodeRecord{"10", 10, 0, "Iva 10%"});
        WriteRecord(dataFolder + "civa", "03", VatCodeRecord{"4", 4, 0, "Iva 4%"});
        PaymentConditionRecord condition;
        condition.Description = "Ri.Ba. 30/60 gg f.m. (prova)";
        condition.PaymentType = "rb";
        condition.Instalments = 2;
        condition.FirstDelayMonths = 1;
        condition.DayRule = 30;
        WriteRecord(dataFolder + "cpag", "0099", condition);

        const QString prefix = dataFolder + year + "AB";
        AccountRecord customer;
        customer.AccountName = "ROSSI MARIO SRL";
        customer.Address = "VIA VERDI 7";
        customer.PostCode = "20100";
        customer.City = "MILANO";
        customer.Province = "MI";
        customer.VatNumber = "09876543210";
        customer.TaxCode = "RSSMRA80A01F205X";
        customer.AccountKind = "c";
        customer.PaymentCondition = condition.Description;
        customer.DestinationName[1] = "MAGAZZINO ROSSI";
        customer.DestinationAddress[1] = "VIA NERI 3";
        customer.DestinationCity[1] = "MONZA";
        WriteRecord(prefix + "pc", "00051", customer);
        AccountRecord supplier;
        supplier.AccountName = "FORNITURE BIANCHI SPA";
        supplier.Address = "VIA GIALLI 2";
        supplier.PostCode = "10100";
        supplier.City = "TORINO";
        supplier.Province = "TO";
        supplier.VatNumber = "05555555555";
        supplier.TaxCode = "05555555555";
        supplier.AccountKind = "f";
        supplier.PaymentCondition = condition.Description;
        WriteRecord(prefix + "pc", "00060", supplier);
        for (const char* code : {"ART1", "ART2", "ART3"}) {
            ArticleRecord article;
            article.Code = code;
            WriteRecord(prefix + "ma", code, article);
        }

        OpenArchive(HandlePc, "pc", 1);
        OpenArchive(HandleCiva, "civa", 1);
    }

    // A document of `kind` numbered 123 on 15 March: three lines at 22, 10
    // and 4 %, one with a discount; 100,50 + VAT 10,95 = 111,45.
    static DocumentRecord Document(const KindCase& k, const QString& year)
    {
        auto doc = std::make_unique<DocumentRecord>();
        DocumentRecord& d = *doc;
        const std::string number = "00123", date = (year + "0315").toStdString();
        std::string* numbers[] = {&d.NumberSlot1, &d.NumberSlot2, &d.NumberSlot3,  &d.NumberSlot4,
                                  &d.NumberSlot5, &d.NumberSlot6, &d.NumberSlot7,  &d.NumberSlot8,
                                  &d.NumberSlot9, &d.NumberSlot10, &d.NumberSlot11, &d.NumberSlot12};
        std::string* dates[] = {&d.DateSlot1, &d.DateSlot2, &d.DateSlot3,  &d.DateSlot4,
                                &d.DateSlot5, &d.DateSlot6, &d.DateSlot7,  &d.DateSlot8,
                                &d.DateSlot9, &d.DateSlot10, &d.DateSlot11, &d.DateSlot12};
        *numbers[k.slot - 1] = number;
        *dates[k.slot - 1] = date;
        d.AccountCode = k.supplier ? "00060" : "00051";
        d.DestinationNumber = k.supplier ? 0 : 1;
        d.NoteLine = "Consegna al mattino";
        struct Line {
            const char* code;
            const char* description;
            double quantity, price;
            int discount;
            double amount;
            const char* vat;
        };
        const Line lines[] = {{"ART1", "Viti inox testa piana", 10, 2.5, 10, 22.5, "22"},
                              {"ART2", "Bulloni zincati M8", 4, 12, 0, 48, "10"},
                              {"ART3", "Manuale del ferramenta", 1, 30, 0, 30, "4"}};
        for (size_t i = 0; i < 3; ++i) {
            d.LineCodes[i + 1] = lines[i].code;
            d.LineDescriptions[i + 1] = lines[i].description;
            d.LineQuantities[i + 1] = lines[i].quantity;
            d.LinePrices[i + 1] = lines[i].price;
            d.LineDiscounts1[i + 1] = std::int16_t(lines[i].discount);
            d.LineAmounts[i + 1] = lines[i].amount;
            d.LineVatCodes[i + 1] = lines[i].vat;
        }
        d.GoodsAmountTotal = 100.5;
        const char* codes[] = {"22", "10", "4"};
        const double rates[] = {22, 10, 4}, taxable[] = {22.5, 48, 30}, vat[] = {4.95, 4.8, 1.2};
        for (size_t s = 0; s < 3; ++s) {
            d.VatSummaryCodes[s + 1] = codes[s];
            d.VatSummaryRates[s + 1] = rates[s];
            d.VatSummaryTaxable[s + 1] = taxable[s];
            d.VatSummaryVat[s + 1] = vat[s];
        }
        return d;
    }

    // Prints the document under `key` through the layout chosen for its
    // kind, as a document window does, and gives the text of its PDF.
    QString PrintToPdf(const QString& key, const char* kind, const QString& file)
    {
        PrintDocumentKind = QLatin1String(kind);
        DocumentPrintFlags[0] = 0;
        DocumentPrintFlags[1] = 0;
        DocumentInBuffer = 0;
        PdfMode = 1;
        const bool printed = stampamodulo(key);
        PdfMode = 0;
        if (!printed)
            return QStringLiteral("<not printed: %1>").arg(messages.Last().text);
        QString error;
        if (!ANTEP::Instance()->VSPDF()->Convert(ANTEP::Surface(), file, &error))
            return QStringLiteral("<no PDF: %1>").arg(error);
        return PdfText(file);
    }
};

}  // namespace

// Every kind the document window issues, in both layout types: the company
// heading, the title, number and date, the customer or supplier with VAT
// number and tax code, the lines, the VAT summary by rate, the totals, the
// payment condition, and the due dates and transport data where the kind
// has them.
TEST_F(InstalledLayoutsTest, EveryKindPrintsEveryFieldInBothLayoutTypes)
{
    TakeSampleCompany();
    const TransportValues transport{QStringLiteral("Porto franco"), QStringLiteral("Vettore"),
                                    QStringLiteral("Scatole"),      QStringLiteral("3"),
                                    QStringLiteral("12,50"),        QStringLiteral("13,00"),
                                    QStringLiteral("Vendita"),      "16/03/" + year,
                                    QStringLiteral("10.30"),        QStringLiteral("TRASPORTI VELOCI SRL"),
                                    QStringLiteral("VIA DEL PORTO 5 GENOVA")};
    const QString xx = dataFolder + year + "ABxx";
    const QString ssmod = dataFolder + "ABssmod";
    int n = 0;
    for (const KindCase& k : kKinds) {
        const QString key = QStringLiteral("%1").arg(++n, 8, 10, QLatin1Char('0'));
        WriteRecord(xx, key.toStdString(), Document(k, year));
        SetCurrentTransportValues(k.transport ? transport : TransportValues{});
        for (int type : {1, 2}) {
            SCOPED_TRACE(std::string(k.kind) + (type == 1 ? " character" : " graphic"));
            WriteRecord(ssmod, "1", InstalledLayoutChoice(type));
            const QString file = folder + QStringLiteral("%1-%2.pdf").arg(QLatin1String(k.kind)).arg(type);
            const QString text = PrintToPdf(key, k.kind, file);
            const std::string shown = text.toStdString();

            EXPECT_EQ(text.count(QLatin1Char('\f')), 1) << "one page\n" << shown;
            EXPECT_TRUE(text.contains("Azienda di prova")) << shown;
            EXPECT_TRUE(text.contains("Via Roma 1")) << shown;
            EXPECT_TRUE(text.contains("01234567890")) << shown;
            EXPECT_TRUE(text.contains(QString::fromUtf8(k.title))) << shown;
            EXPECT_TRUE(text.contains("123")) << shown;
            EXPECT_TRUE(text.contains("15/03/" + year)) << shown;
            const char* name = k.supplier ? "FORNITURE BIANCHI SPA" : "ROSSI MARIO SRL";
            EXPECT_TRUE(text.contains(name)) << shown;
            EXPECT_TRUE(text.contains(k.supplier ? "05555555555" : "09876543210")) << shown;
            EXPECT_TRUE(text.contains(k.supplier ? "TORINO" : "RSSMRA80A01F205X")) << shown;

            // The lines: code, description, quantity, price, discount, amount, VAT code.
            EXPECT_TRUE(HasLineWith(text, {"ART1", "Viti inox testa piana", "10,00", "2,50", "+10", "22,50", "22"}))
                << shown;
            EXPECT_TRUE(HasLineWith(text, {"ART2", "Bulloni zincati M8", "4,00", "12,00", "48,00", "10"})) << shown;
            EXPECT_TRUE(HasLineWith(text, {"ART3", "Manuale del ferramenta", "1,00", "30,00", "30,00", "4"}))
                << shown;

            // The VAT summary, a row per rate; the totals.
            EXPECT_TRUE(HasLineWith(text, {"22", "22", "Iva 22%", "22,50", "4,95"})) << shown;
            EXPECT_TRUE(HasLineWith(text, {"10", "10", "Iva 10%", "48,00", "4,80"})) << shown;
            EXPECT_TRUE(HasLineWith(text, {"4", "4", "Iva 4%", "30,00", "1,20"})) << shown;
            EXPECT_TRUE(HasLineWith(text, {"Totale merce", "100,50"})) << shown;
            EXPECT_TRUE(HasLineWith(text, {"Totale imponibile", "100,50"})) << shown;
            EXPECT_TRUE(HasLineWith(text, {"Totale IVA", "10,95"})) << shown;
            EXPECT_TRUE(HasLineWith(text, {"TOTALE DOCUMENTO", "111,45"})) << shown;
            EXPECT_TRUE(text.contains("Consegna al mattino")) << shown;

            EXPECT_EQ(text.contains("Ri.Ba. 30/60 gg f.m. (prova)"), k.payment) << shown;
            // Two instalments of 111,45 at the end of the next two months.
            EXPECT_EQ(HasLineWith(text, {"30/04/" + year, "55,73", "31/05/" + year, "55,72"}), k.dueDates) << shown;
            EXPECT_EQ(text.contains("Porto franco"), k.transport) << shown;
            EXPECT_EQ(text.contains("TRASPORTI VELOCI SRL"), k.transport) << shown;
            EXPECT_EQ(text.contains("VIA DEL PORTO 5 GENOVA"), k.transport) << shown;
            EXPECT_EQ(HasLineWith(text, {"Scatole", "3", "12,50", "13,00"}), k.transport) << shown;
            EXPECT_EQ(text.contains("16/03/" + year), k.transport) << shown;
            if (std::string(k.kind) == "fv")
                EXPECT_TRUE(text.contains("Rif. DDT")) << shown;
        }
    }
    EXPECT_EQ(archiveBeeps, 0);
}

// The layouts fit the page: no template line runs past the layout's line
// length, every graphic element lies on an A4 page inside a 10 mm margin
// (they print from the corner of the sheet),
// and the elements of a layout are numbered without gaps.
TEST(InstalledLayouts, FitTheirPageAndAreComplete)
{
    const auto character = InstalledCharacterLayouts();
    const auto graphic = InstalledGraphicLayouts();
    ASSERT_EQ(character.size(), InstalledLayoutKinds().size());
    ASSERT_EQ(graphic.size(), InstalledLayoutKinds().size());
    for (const auto& [name, layout] : character) {
        EXPECT_LE(name.size(), 40u);
        EXPECT_LE(int(layout.HeaderLineCount) + layout.BodyLinesPerPage + layout.TailLineCount, 65) << name;
        EXPECT_LE(int(QString::fromStdString(layout.BodyLine).size()), int(layout.LineLength)) << name;
    }
    std::map<std::string, int> elements;
    for (const auto& [key, e] : InstalledGraphicLayoutFields()) {
        const std::string name = key.substr(0, key.size() - 3);
        EXPECT_EQ(std::stoi(key.substr(key.size() - 3)), ++elements[name]) << key;
        EXPECT_EQ(e.ElementNumber, elements[name]) << key;
        if (e.FieldElementType == 1) {
            EXPECT_GE(e.FieldX, 1.0 - 1e-9) << key;
            EXPECT_LE(e.FieldX + e.FieldWidth, 20.0 + 1e-9) << key;
            EXPECT_LE(e.FieldY, 28.0) << key;
            EXPECT_TRUE(e.FieldKind == 2 || FieldCodeOf(QString::fromStdString(e.FieldCode)) > 0) << key;
        } else {
            EXPECT_GE(std::min(e.LineX1, e.LineX2), 1.0 - 1e-9) << key;
            EXPECT_LE(std::max(e.LineX1, e.LineX2), 20.0 + 1e-9) << key;
            EXPECT_LE(std::max(e.LineY1, e.LineY2), 28.0) << key;
        }
    }
    EXPECT_EQ(elements.size(), graphic.size());
    std::map<std::string, double> widths;
    for (const auto& [key, c] : InstalledGraphicLayoutColumns())
        widths[key.substr(0, key.size() - 2)] += c.ColumnWidth;
    for (const auto& [name, header] : graphic) {
        EXPECT_GE(header.BodyX, 1.0 - 1e-9) << name;
        EXPECT_LE(header.BodyX + widths[name], 20.0 + 1e-9) << name;
    }
}

// The sample companies of a new installation choose the installed graphic
// layout for every kind the program prints, each stored in `modulo2`, with
// its character twin in `modulo`.
TEST_F(InstalledLayoutsTest, SampleCompaniesChooseALayoutForEveryKind)
{
    Install();
    for (const char* company : {"AB", "AC"}) {
        int status = -1;
        const LayoutChoiceRecord choice =
            ReadRecord<LayoutChoiceRecord>(dataFolder + company + "ssmod", "1", &status);
        ASSERT_EQ(status, 0) << company;
        EXPECT_EQ(choice, InstalledLayoutChoice(2));
        for (const char* kind : {"of", "co", "bv", "br", "fp", "fv", "fa", "nc", "or", "bc", "rr"}) {
            const LayoutReference ref = ParseLayoutReference(LayoutChoiceOf(choice, QLatin1String(kind)));
            EXPECT_EQ(ref.type, 2) << company << " " << kind;
            ReadRecord<GraphicLayoutRecord>(dataFolder + "modulo2", ref.name.toStdString(), &status);
            EXPECT_EQ(status, 0) << kind;
            ReadRecord<CharacterLayoutRecord>(dataFolder + "modulo", ref.name.toStdString(), &status);
            EXPECT_EQ(status, 0) << kind;
            ReadRecord<GraphicLayoutFieldRecord>(dataFolder + "modulo2c", ref.name.toStdString() + "001", &status);
            EXPECT_EQ(status, 0) << kind;
            ReadRecord<GraphicLayoutColumnRecord>(dataFolder + "modulo2r", ref.name.toStdString() + "07", &status);
            EXPECT_EQ(status, 0) << kind;
        }
        // "bp" and "bb" are issued by no window.
        EXPECT_EQ(choice.BpLayout, "");
        EXPECT_EQ(choice.BbLayout, "");
    }
}

// A second run keeps the layouts and the choices as they are, also those
// changed since; an existing layout archive is never filled, even empty, and
// the choice of new sample companies then names only layouts that are there.
TEST_F(InstalledLayoutsTest, ExistingLayoutsAndChoicesAreKept)
{
    Install();
    CharacterLayoutRecord changed = ReadRecord<CharacterLayoutRecord>(dataFolder + "modulo", "Fattura");
    changed.LineLength = 80;
    WriteRecord(dataFolder + "modulo", "Fattura", changed);
    LayoutChoiceRecord choice;
    choice.SalesInvoiceLayout = "tipo 1 - Fattura";
    WriteRecord(dataFolder + "ABssmod", "1", choice);
    GraphicLayoutRecord header = ReadRecord<GraphicLayoutRecord>(dataFolder + "modulo2", "Offerta");
    header.BodyRowsPerPage = 10;
    WriteRecord(dataFolder + "modulo2", "Offerta", header);

    const InstallationReport second = CreateInstallation(dataFolder, year);
    ASSERT_TRUE(second.ok());
    EXPECT_TRUE(second.created.isEmpty()) << second.created.join(' ').toStdString();
    EXPECT_EQ(ReadRecord<CharacterLayoutRecord>(dataFolder + "modulo", "Fattura"), changed);
    EXPECT_EQ(ReadRecord<GraphicLayoutRecord>(dataFolder + "modulo2", "Offerta"), header);
    EXPECT_EQ(ReadRecord<LayoutChoiceRecord>(dataFolder + "ABssmod", "1"), choice);

    // A folder that holds an empty `modulo2` (and nothing else): it stays
    // empty, the other layout archives are created, and the sample companies
    // choose the character layouts.
    const QString other = folder + QStringLiteral("altra/");
    QDir().mkpath(other);
    ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec(QStringLiteral("modulo2")), other + "modulo2"), VmxStat::Ok);
    const InstallationReport fresh = CreateInstallation(other, year);
    ASSERT_TRUE(fresh.ok()) << fresh.failed.join(' ').toStdString();
    int status = -1;
    ReadRecord<GraphicLayoutRecord>(other + "modulo2", "Fattura", &status);
    EXPECT_EQ(status, VmxStat::NotFound);
    ReadRecord<CharacterLayoutRecord>(other + "modulo", "Fattura", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadRecord<LayoutChoiceRecord>(other + "ACssmod", "1"), InstalledLayoutChoice(1));
}

// A document longer than a page: the heading and the column headings on
// every page with its number, the tail (VAT summary, totals) only on the
// last page, in both layout types.
TEST_F(InstalledLayoutsTest, LongDocumentsGoOnToANewPageWithTheTailAtTheEnd)
{
    TakeSampleCompany();
    DocumentRecord doc = Document(kKinds[5], year);  // "fa"
    for (int i = 4; i <= 30; ++i) {
        doc.LineCodes[size_t(i)] = "**";
        doc.LineDescriptions[size_t(i)] = QStringLiteral("Riga di testo %1").arg(i).toStdString();
    }
    WriteRecord(dataFolder + year + "ABxx", "00000001", doc);
    for (int type : {1, 2}) {
        SCOPED_TRACE(type == 1 ? "character" : "graphic");
        WriteRecord(dataFolder + "ABssmod", "1", InstalledLayoutChoice(type));
        const QString text = PrintToPdf("00000001", "fa", folder + QStringLiteral("lungo-%1.pdf").arg(type));
        const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        ASSERT_EQ(pages.size(), 2) << text.toStdString();
        for (int p = 0; p < 2; ++p) {
            EXPECT_TRUE(pages[p].contains("FATTURA ACCOMPAGNATORIA")) << p;
            EXPECT_TRUE(pages[p].contains("ROSSI MARIO SRL")) << p;
            EXPECT_TRUE(pages[p].contains("Descrizione")) << p;
            EXPECT_EQ(pages[p].contains("TOTALE DOCUMENTO"), p == 1) << p;
            EXPECT_EQ(pages[p].contains("Iva 22%"), p == 1) << p;
        }
        EXPECT_TRUE(pages[0].contains("Viti inox testa piana"));
        EXPECT_TRUE(pages[1].contains("Riga di testo 30"));
        // The page number: beside "Pagina", or under it beside the date.
        const QRegularExpression second(type == 1 ? QStringLiteral("Pagina +2\\b")
                                                  : QStringLiteral("15/03/\\d{4} +2\\b"));
        EXPECT_TRUE(pages[1].contains(second)) << pages[1].toStdString();
        EXPECT_FALSE(pages[0].contains(second));
    }
}
