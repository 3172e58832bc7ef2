// The type-1 character layouts: the record a form stands for, the checks,
// the save under the normalised name (every other spelling replaced in one
// group), the reload and the deletion, the catalogue lines of the editor,
// and a changed layout printed through the document print.
#include "layouts_fixture.h"

#include "archive/AccountRecord.h"
#include "archive/ArticleRecord.h"
#include "archive/CompanyRecord.h"
#include "archive/Counters.h"
#include "archive/DocumentRecord.h"
#include "archive/ParameterRecord.h"
#include "layouts/CharacterLayouts.h"
#include "layouts/LayoutChoice.h"
#include "print/LayoutCatalogue.h"
#include "shell/InstalledLayouts.h"
#include "shell/Startup.h"

namespace {

// A form that passes the checks: 80 columns, 2 header lines, 10 body lines and 1 tail line. Line
// arrays are filled from index 1. The second header line is counted but left empty, which gives
// the tests a free line to change.
CharacterLayoutForm SmallForm()
{
    CharacterLayoutForm f;
    f.lineLength = 80;
    f.headerLineCount = 2;
    f.bodyLinesPerPage = 10;
    f.tailLineCount = 1;
    f.headerLines[1] = QStringLiteral("[001]");
    f.bodyLine = QStringLiteral("[045]        [048]");
    f.tailLines[1] = QStringLiteral("Totale [100]");
    return f;
}

}  // namespace

// The first half turns a nearly empty form into a record and back; the second runs a table of
// names and counts through the check.
TEST(CharacterLayoutForm, EmptyLinesAreStoredAsBlanksAndEveryCountIsChecked)
{
    CharacterLayoutForm empty;
    empty.lineLength = 1;
    empty.headerLineCount = 1;
    empty.bodyLinesPerPage = 1;
    empty.tailLineCount = 1;
    const CharacterLayoutRecord r = CharacterLayoutFromForm(empty);
    // An empty body line becomes two blanks, while empty header and tail lines become one.
    EXPECT_EQ(r.BodyLine, "  ");
    // The counts are 1, yet slots 1 to 50 must all hold a blank: the filling covers the whole
    // array, not just the lines in use.
    for (size_t i = 1; i <= 50; ++i) {
        EXPECT_EQ(r.HeaderLines[i], " ") << i;
        EXPECT_EQ(r.TailLines[i], " ") << i;
    }
    EXPECT_EQ(r.SpareText, "");
    // Record to form and back must give an equal record, so that a layout loaded and saved without
    // a change stays as it was.
    EXPECT_EQ(CharacterLayoutFromForm(CharacterLayoutFormOf(r)), r);

    struct Case {
        const char* what;
        QString name;
        // In the order line length, header lines, body lines, tail lines; the loop below copies
        // them by position.
        int counts[4];
        CharacterLayoutRefusal expected;
    };
    // The first row sits on the upper limits (150, 50, 80, 50) and passes, and going one above any
    // of them is refused. The last row is wrong in every value and still expects EmptyName, which
    // fixes that the name is checked before the counts.
    const Case cases[] = {
        {"all set", "Prova", {150, 50, 80, 50}, CharacterLayoutRefusal::None},
        {"empty name", "", {80, 2, 10, 1}, CharacterLayoutRefusal::EmptyName},
        {"blank name", "   ", {80, 2, 10, 1}, CharacterLayoutRefusal::EmptyName},
        {"no columns", "Prova", {0, 2, 10, 1}, CharacterLayoutRefusal::LineLength},
        {"151 columns", "Prova", {151, 2, 10, 1}, CharacterLayoutRefusal::LineLength},
        {"no header", "Prova", {80, 0, 10, 1}, CharacterLayoutRefusal::HeaderLines},
        {"51 header lines", "Prova", {80, 51, 10, 1}, CharacterLayoutRefusal::HeaderLines},
        {"81 body lines", "Prova", {80, 2, 81, 1}, CharacterLayoutRefusal::BodyLines},
        {"no tail", "Prova", {80, 2, 10, 0}, CharacterLayoutRefusal::TailLines},
        {"51 tail lines", "Prova", {80, 2, 10, 51}, CharacterLayoutRefusal::TailLines},
        {"name first", "", {0, 0, 0, 0}, CharacterLayoutRefusal::EmptyName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CharacterLayoutForm f;
        f.lineLength = c.counts[0];
        f.headerLineCount = c.counts[1];
        f.bodyLinesPerPage = c.counts[2];
        f.tailLineCount = c.counts[3];
        EXPECT_EQ(CheckCharacterLayout(c.name, f), c.expected);
    }
}

// A line is 56 characters: the caption padded to 46, the code at 46 to 50, a blank, then the
// two-digit width in brackets with its digits at 53 and 54. The choice cuts by these positions, so
// a caption of another length would shift what it reads.
TEST(CharacterLayoutCatalogue, LinesCarryTheCodeAndWidthWhereTheChoiceReadsThem)
{
    const QStringList byCode = CharacterCatalogueLines(false);
    ASSERT_EQ(byCode.size(), 138);
    const QString first = byCode.first();
    EXPECT_EQ(first, QStringLiteral("Ragione sociale (propria azienda)").leftJustified(46) + "[001] (40)");
    // The choice is the code padded with blanks to the width of the field: 5 characters of code
    // and 35 blanks make 40.
    EXPECT_EQ(CharacterCatalogueChoice(first), "[001]" + QString(35, QLatin1Char(' ')));
    const QString number = byCode.filter(QStringLiteral("[006]")).value(0);
    EXPECT_EQ(number, QStringLiteral("Numero documento").leftJustified(46) + "[006] (05)");
    EXPECT_EQ(CharacterCatalogueChoice(number), "[006]");
    for (const QString& line : byCode) {
        EXPECT_EQ(line.size(), 56) << line.toStdString();
        EXPECT_EQ(line.mid(46, 1), "[");
        // A field narrower than its code still yields the whole five-character code, hence the
        // lower bound of 5.
        EXPECT_EQ(CharacterCatalogueChoice(line).size(), std::max(5, line.mid(53, 2).toInt())) << line.toStdString();
    }
    EXPECT_FALSE(byCode.join("").contains("[164]"));

    const QStringList byCaption = CharacterCatalogueLines(true);
    // Sorting by caption may change only the order. Sets ignore order, so this finds a line lost
    // or added.
    EXPECT_EQ(QSet<QString>(byCaption.begin(), byCaption.end()), QSet<QString>(byCode.begin(), byCode.end()));
    for (qsizetype i = 1; i < byCaption.size(); ++i)
        EXPECT_LE(QString::compare(byCaption[i - 1], byCaption[i], Qt::CaseInsensitive), 0);
    // A line too short to reach the code column gives an empty choice.
    EXPECT_EQ(CharacterCatalogueChoice(QStringLiteral("corta")), "");
}

// The name is stored as its first 40 characters without blanks around them,
// and found again whether typed so or as first typed.
TEST_F(LayoutsTest, SaveStoresUnderTheNormalisedNameAndFindsItAgain)
{
    const CharacterLayoutRecord record = CharacterLayoutFromForm(SmallForm());
    const QString forty = QString(40, QLatin1Char('M'));
    struct Case {
        QString typed;
        QString key;
    };
    // The last row needs blanks removed both before and after the cut. Trimmed first, the name is
    // 39 N, a blank and XYZ; its first 40 characters end in that blank, which must go too. Cutting
    // the typed text at once would keep only 37 N.
    const Case cases[] = {
        {"Prova", "Prova"},
        {"  Prova con blanks  ", "Prova con blanks"},
        {forty + "XYZ", forty},
        {"   " + QString(39, QLatin1Char('N')) + " XYZ", QString(39, QLatin1Char('N'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(NormalisedCharacterLayoutName(c.typed), c.key);
        ASSERT_EQ(SaveCharacterLayout(c.typed, record), 0);
        ASSERT_EQ(CharacterLayouts().count(c.key.toStdString()), 1u);
        EXPECT_EQ(CharacterLayouts().at(c.key.toStdString()), record);
        const auto found = FindCharacterLayout(c.typed);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->key, c.key);
        EXPECT_EQ(found->record, record);
        EXPECT_TRUE(CharacterLayoutStored(c.typed));
        EXPECT_TRUE(CharacterLayoutNames().contains(c.key));
    }
    EXPECT_FALSE(FindCharacterLayout(QStringLiteral("Mai registrato")).has_value());
    EXPECT_FALSE(CharacterLayoutStored(QStringLiteral("Mai registrato")));
    // Looking up a name that is not stored is an ordinary answer and must not sound as an archive
    // failure.
    EXPECT_EQ(archiveBeeps, 0);
}

// Records stored under other spellings of a name (blanks around it) are
// replaced by the save and removed by the deletion, so that no copy stays
// behind that the print would never find.
TEST_F(LayoutsTest, SaveAndDeleteLeaveNoOtherSpellingOfTheName)
{
    // The old records go in directly under keys with blanks around them. "Listino bis" is the
    // control: it shares the beginning but is another name and must survive both the save and the
    // deletion.
    const CharacterLayoutRecord old = CharacterLayoutFromForm(SmallForm());
    Put("modulo", "Listino ", old);
    Put("modulo", " Listino", old);
    Put("modulo", "Listino bis", old);
    // No record has exactly this key yet, so the answer must come from comparing normalised names.
    EXPECT_TRUE(CharacterLayoutStored(QStringLiteral("Listino")));

    CharacterLayoutForm changed = SmallForm();
    // Makes the new record differ from the old one, so that the comparison below proves the
    // content was replaced and not just the key.
    changed.headerLines[2] = QStringLiteral("RIGA NUOVA");
    const CharacterLayoutRecord fresh = CharacterLayoutFromForm(changed);
    ASSERT_EQ(SaveCharacterLayout(QStringLiteral("Listino "), fresh), 0);
    auto stored = CharacterLayouts();
    EXPECT_EQ(stored.count("Listino "), 0u);
    EXPECT_EQ(stored.count(" Listino"), 0u);
    ASSERT_EQ(stored.count("Listino"), 1u);
    EXPECT_EQ(stored.at("Listino"), fresh);
    EXPECT_EQ(stored.at("Listino bis"), old);

    // Now the normalised key and another spelling exist side by side, and the deletion is typed in
    // a third spelling; both must go.
    Put("modulo", "Listino  ", old);
    EXPECT_TRUE(DeleteCharacterLayout(QStringLiteral(" Listino")));
    stored = CharacterLayouts();
    EXPECT_EQ(stored.count("Listino"), 0u);
    EXPECT_EQ(stored.count("Listino  "), 0u);
    EXPECT_EQ(stored.count("Listino bis"), 1u);

    // Deleting a name that is not stored changes nothing.
    const auto before = CharacterLayouts();
    // True here means that nothing failed, not that something was removed; an empty name is
    // answered the same way.
    EXPECT_TRUE(DeleteCharacterLayout(QStringLiteral("Mai registrato")));
    EXPECT_TRUE(DeleteCharacterLayout(QString()));
    EXPECT_EQ(CharacterLayouts(), before);
    EXPECT_EQ(archiveBeeps, 0);
}

// A missing archive: the failures are reported, nothing is found, the save
// answers its failure.
TEST_F(LayoutsTest, AMissingArchiveIsReportedAndNothingIsStored)
{
    ASSERT_EQ(VmxKill(Name("modulo")), VmxStat::Ok);
    EXPECT_TRUE(CharacterLayoutNames().isEmpty());
    EXPECT_GT(archiveBeeps, 0);
    // Reading the names has already beeped, so the save is measured against a fresh count.
    const int beepsBefore = archiveBeeps;
    EXPECT_NE(SaveCharacterLayout(QStringLiteral("Prova"), CharacterLayoutFromForm(SmallForm())), 0);
    EXPECT_GT(archiveBeeps, beepsBefore);
    // A failed read gives the same empty answer as an unknown name.
    EXPECT_FALSE(FindCharacterLayout(QStringLiteral("Prova")).has_value());
}

// A character layout changed and saved here, chosen for the invoice, prints
// through the document print as it was saved.
TEST_F(LayoutsTest, ASavedLayoutPrintsThroughTheDocumentPrint)
{
    // The company as the company choice takes it.
    OpenArchive(HandlePc, "pc", 1);
    OpenArchive(HandleCiva, "civa", 1);
    {
        // Reads the record of company "AB" into the shared ReadBufferDataz; the handle is needed
        // only for this read and is closed at once.
        VmxHandle h = 0;
        ASSERT_EQ(VmxOpen(EngineName(DataFolder + "dataz"), 0, 3, h, ArchivePassword), VmxStat::Ok);
        std::string key = "AB", key2, primary;
        ASSERT_EQ(VmxGet(h, 0, VmxOp::Find, key, key2, primary, ReadBufferDataz), VmxStat::Ok);
        VmxClose(h);
    }
    AccountRecord customer;
    customer.AccountName = "ROSSI MARIO SRL";
    customer.Address = "VIA VERDI 7";
    customer.City = "MILANO";
    customer.AccountKind = "c";
    Put("pc", "00051", customer);
    ArticleRecord article;
    article.Code = "ART1";
    Put("ma", "ART1", article);
    auto doc = std::make_unique<DocumentRecord>();
    // Number and date are stored as "00123" and "20240315" but expected in print as 123 and
    // 15/03/2024. The account and article codes must match the records put above.
    doc->NumberSlot6 = "00123";
    doc->DateSlot6 = "20240315";
    doc->AccountCode = "00051";
    doc->LineCodes[1] = "ART1";
    doc->LineDescriptions[1] = "Viti inox testa piana";
    // The figures agree with each other: 10 at 2.5 make 25, and 22% of 25 is 5.5.
    doc->LineQuantities[1] = 10;
    doc->LinePrices[1] = 2.5;
    doc->LineAmounts[1] = 25;
    doc->LineVatCodes[1] = "22";
    doc->GoodsAmountTotal = 25;
    doc->VatSummaryCodes[1] = "22";
    doc->VatSummaryRates[1] = 22;
    doc->VatSummaryTaxable[1] = 25;
    doc->VatSummaryVat[1] = 5.5;
    Put("xx", "00000001", *doc);

    // The shipped invoice layout, its first header line changed, saved
    // under a name of its own and chosen for the invoice.
    const auto shipped = FindCharacterLayout(QStringLiteral("Fattura"));
    ASSERT_TRUE(shipped.has_value());
    // Starting from the shipped layout keeps its other lines, so the customer and article still
    // print.
    CharacterLayoutForm form = CharacterLayoutFormOf(shipped->record);
    form.headerLines[1] = QStringLiteral("MODULO DI PROVA N. [006] DEL [007]");
    ASSERT_EQ(SaveCharacterLayout(QStringLiteral(" Fattura di prova "), CharacterLayoutFromForm(form)), 0);
    // The stored choice is read first and only the invoice entry changed, so that the other
    // entries are saved back as they were.
    LayoutChoiceRecord choice = ReadLayoutChoice();
    // Names the layout by its normalised key, without the blanks typed in the save above.
    choice.SalesInvoiceLayout = "tipo 1 - Fattura di prova";
    ASSERT_EQ(SaveLayoutChoice(choice), 0);

    // The print takes its settings from these globals, so they are set before the call. If an
    // assertion ends the test early, TearDown still resets PdfMode, the flags and
    // DocumentInBuffer.
    PrintDocumentKind = QStringLiteral("fv");
    DocumentPrintFlags[0] = 0;
    DocumentPrintFlags[1] = 0;
    DocumentInBuffer = 0;
    PdfMode = 1;
    ASSERT_TRUE(stampamodulo(QStringLiteral("00000001"))) << messages->Last().text.toStdString();
    PdfMode = 0;
    const QString pdf = TempFile("fattura.pdf");
    QString error;
    ASSERT_TRUE(ANTEP::Instance()->VSPDF()->Convert(ANTEP::Surface(), pdf, &error)) << error.toStdString();
    const QString text = PdfText(pdf);
    // The number may be followed by padding blanks inside its field, so the pattern accepts one or
    // more before DEL.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("MODULO DI PROVA N\\. 123 +DEL 15/03/2024"))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ROSSI MARIO SRL"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Viti inox testa piana"))) << text.toStdString();
    EXPECT_EQ(archiveBeeps, 0);
}
