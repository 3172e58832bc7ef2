// The VAT register prints composed from plain rows: entries, numbering,
// notices, page breaks, closing lines and the summaries by VAT code.
#include "archive/ArchiveReads.h"
#include "vat/RegisterPrintCore.h"

#include "common/RunState.h"
#include "register_rows_fixture.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

// The macron, U+00AF, draws the rules that close pages, totals and summary sections; the
// separators between entries are made of '-' instead.
const QChar kMac(0x00AF);

// Lines as standard strings, so that a failure shows them as text.
std::vector<std::string> LayoutText(const QStringList& lines)
{
    std::vector<std::string> out;
    for (const QString& line : lines) out.push_back(line.toStdString());
    return out;
}

// Slot numbers are positions in this table, not rates or codes: slot 3 holds the 22 % code, slot 4
// the non-deductible "99" with the same rate, slot 5 an exemption with a letter code. The purchase
// test reads the sums back by these numbers, and the summaries list their codes in slot order, so
// moving an entry changes the expected lines.
RegisterVatSlots LayoutSlots()
{
    RegisterVatSlots s;
    auto set = [&](int n, const char* code, double rate, int nd, const char* description) {
        s[size_t(n)] = {QString::fromLatin1(code), rate, nd, QString::fromLatin1(description), {}, {}};
    };
    set(0, "0", 0, 0, "Esente art.10");
    set(1, "04", 4, 0, "Iva 4%");
    set(2, "10", 10, 0, "Iva 10%");
    set(3, "22", 22, 0, "Iva 22%");
    set(4, "99", 22, 100, "Indetraibile");
    set(5, "N1", 0, 0, "Non imponibile");
    return s;
}

// Returns a lookup from VAT code to the note at the end of an entry line. The match is exact, so
// "n1" finds nothing although "N1" is listed; the sales test counts on that for its line without a
// note. An unlisted code gives nullopt, which is not the same as an empty note.
RegisterVatNote LayoutNotes()
{
    return [](const std::string& code) -> std::optional<QString> {
        static const std::map<std::string, QString> notes = {{"0", "Esente art.10"}, {"04", "Iva 4%"},
                                                             {"10", "Iva 10%"},      {"22", "Iva 22%"},
                                                             {"99", "Indetraibile"}, {"N1", "Non imponibile"}};
        auto it = notes.find(code);
        if (it == notes.end()) return std::nullopt;
        return it->second;
    };
}

// Two account codes have a name; any other, such as "00099" or an empty code, gives a null string.
// The purchase test uses "00099" to show that an unknown supplier leaves the name column blank.
QString LayoutAccount(const std::string& code)
{
    if (code == "00070") return QStringLiteral("ROSSETTI SPA");
    if (code == "00060") return QStringLiteral("ROSSI MARIO SRL");
    return QString();
}

// With no blank lines at the top, these stand from the third line of the page (index 2), and the
// last one is printed with "P.IVA " before it (index 5).
RegisterCompanyLines LayoutCompany()
{
    return {QStringLiteral("FERRAMENTA BIANCHI SNC"), QStringLiteral("Via Roma 1"), QStringLiteral("20100 Milano"),
            QStringLiteral("01234567890")};
}

// Each call gives a fresh set, so a test that has changed several options goes back to the
// defaults by calling it again. The page counts worked out in these tests rest on the 60 rows set
// here.
RegisterPrintOptions LayoutOptions(int month = 3)
{
    RegisterPrintOptions o;
    o.month = month;
    o.year = QStringLiteral("2024");
    o.firstProgressive = 1;
    o.rowsPerPage = 60;
    return o;
}

// The protocol also feeds the invoice number and the key: month "03" with protocol "00012" gives
// invoice "F/00012" and key "2024030500012". The fixed days print on the heading line of an entry,
// 05 as its first date and 02 as its second.
PurchaseVatRecord Buy(const char* month, const char* protocol, const char* supplier, double taxable, const char* code,
                      const char* rate, double vat, double outside = 0, const char* description = "")
{
    auto r = registerrows::RegisterRow<PurchaseVatRecord>(month, "02", "05", taxable, code, rate, vat, outside,
                                                          description);
    r.Protocol = protocol;
    r.InvoiceNumber = "F/" + std::string(protocol);
    r.SupplierCode = supplier;
    // The day 05 repeats the one passed to RegisterRow above, so the two have to be changed
    // together.
    r.DateProtocolKey = std::string("2024") + month + "05" + protocol;
    return r;
}

// Both dates fall on day 10. An empty number and customer, together with a description, make the
// row outside VAT that the sales test needs: the description is then printed where the customer's
// name would stand.
SalesVatRecord Sell(const char* month, const char* number, const char* customer, double taxable, const char* code,
                    const char* rate, double vat, double outside = 0, const char* description = "")
{
    auto r = registerrows::RegisterRow<SalesVatRecord>(month, "10", "10", taxable, code, rate, vat, outside,
                                                       description);
    r.InvoiceNumber = number;
    r.CustomerCode = customer;
    return r;
}

using registerrows::Take;

// Picks the notice texts out of the print's steps and keeps their order. Notices travel beside the
// printed lines and do not show up in the page comparisons, so they need this check of their own.
QStringList Notices(const RegisterPrintResult& r)
{
    QStringList out;
    for (const RegisterPrintStep& s : r.steps)
        if (s.kind == RegisterPrintStep::Notice) out << s.text;
    return out;
}

// The lines of a page from the first entry (after the heading block of n
// lines and the top blank lines).
QStringList Body(const QStringList& page, int heading)
{
    return page.mid(heading);
}

}  // namespace

TEST(RegisterLayout, PurchaseEntriesNumberingAndNotices)
{
    // Consecutive rows with the same protocol form one registration: the three rows of 00012 share
    // number 00041 and one heading line. The four registrations of March therefore run from 41 to
    // 44, and the February row takes no number.
    const std::vector<PurchaseVatRecord> rows = {
        Buy("02", "00011", "00070", 50, "22", "22", 11),                 // other month: no effect
        Buy("03", "00012", "00070", 100, "22", "22", 22),               // three rates, one registration
        Buy("03", "00012", "00070", 200, "10", "10", 20),
        Buy("03", "00012", "00070", 300, "0", "0", 0),
        Buy("03", "00013", "", 0, "", "", 0, 15.5, "BOLLI"),            // outside VAT, own number
        Buy("03", "00015", "00099", 1000, "99", "22", 220),             // unknown supplier
        Buy("03", "00014", "00070", -100, "22", "22", -22),             // credit note, lower protocol
    };
    RegisterPrintOptions o = LayoutOptions();
    o.firstProgressive = 41;
    const RegisterPrintResult r =
        ComposePurchaseRegister(o, LayoutCompany(), rows, LayoutSlots(), LayoutAccount, LayoutNotes());
    // The purchase summary takes a page of its own even when the register fills only part of the
    // first one; the sales and takings summaries may follow on the same page.
    const std::vector<QStringList> pages = RegisterPrintPages(r);
    ASSERT_EQ(pages.size(), 2u);
    const QString sep(98, QLatin1Char('-'));
    const QStringList body = Body(pages[0], 9);
    // Two separators meet after the outside-VAT entry because it is closed by one and the next
    // entry opens with its own; the sales register prints a single one there. "Totale" adds up
    // only the outside-VAT column, here the 15,50 of BOLLI, and none of the taxable amounts.
    const QStringList expected = {
        sep,
        "00041 05/03/2024    12    02/03/2024  F/00012",
        "      ROSSETTI SPA                      100,00  22       22,00    122,00 Iva 22%                  ",
        "                                        200,00  10       20,00    220,00 Iva 10%                  ",
        "                                        300,00                    300,00 Esente art.10            ",
        sep,
        "00042 05/03/2024    13    02/03/2024  F/00013",
        "      BOLLI                                                                                  15,50",
        sep,
        sep,
        "00043 05/03/2024    15    02/03/2024  F/00015",
        "                                       1000,00  22      220,00   1220,00 Indetraibile             ",
        sep,
        "00044 05/03/2024    14    02/03/2024  F/00014",
        "      ROSSETTI SPA                     -100,00  22      -22,00   -122,00 Iva 22%                  ",
        QString(98, kMac),
        QString(81, QLatin1Char(' ')) + "Totale:     15,50",
        QString(81, QLatin1Char(' ')) + QString(17, kMac),
    };
    EXPECT_EQ(LayoutText(body), LayoutText(expected));
    // Columns of the second entry line: taxable to 46, rate from 49, tax to
    // 62, total to 72, note from 74, outside VAT to 98.
    const QString second = expected[2];
    EXPECT_EQ(second.size(), 98);
    // indexOf counts from 0, so adding the length of the text gives its last column counted from
    // 1: "100,00" starts at index 40 and ends in column 46. The search for the rate begins with a
    // blank, so adding 2 gives the column of its first digit.
    EXPECT_EQ(second.indexOf("100,00") + 6, 46);
    EXPECT_EQ(second.indexOf(" 22 ") + 2, 49);
    EXPECT_EQ(second.indexOf("22,00", 50) + 5, 62);
    EXPECT_EQ(second.indexOf("122,00") + 6, 72);
    EXPECT_EQ(second.indexOf("Iva 22%") + 1, 74);
    EXPECT_EQ(expected[7].size(), 98);
    EXPECT_EQ(r.lastProgressive, 44);
    // A notice is due when a protocol is not the one after its predecessor, whichever way it
    // jumps: 12 to 13 is silent, 13 to 15 and 15 back to 14 are both reported. Repeated rows of
    // one protocol give none.
    EXPECT_EQ(LayoutText(Notices(r)), LayoutText((QStringList{"Salto protocollo dal numero: 13- 15", "Salto protocollo dal numero: 15- 14"})));

    // Heading block: title, company lines, column headings at their columns.
    EXPECT_EQ(pages[0][0], QString(98, kMac));
    EXPECT_EQ(pages[0][1], QString(23, ' ') + "REGISTRO IVA ACQUISTI    Mese: Marzo  Anno: 2024");
    EXPECT_EQ(pages[0][2], "FERRAMENTA BIANCHI SNC");
    EXPECT_EQ(pages[0][5], "P.IVA 01234567890");
    EXPECT_EQ(pages[0][7].size(), 98);
    EXPECT_EQ(pages[0][8].indexOf("Imponibile") + 10, 46);
    EXPECT_EQ(pages[0][8].indexOf("fuori iva") + 1, 89);

    // Summary page: three sections; the non-deductible code in its own, the
    // exempt code with its description; zero amounts "0,00" only in the
    // normal section.
    const QString light(50, kMac);
    // The heading block of a summary page has 7 lines, as it carries no column headings.
    const QStringList summary = pages[1].mid(7);
    // Amounts here have a thousands point, "1.000,00", while the entry lines print "1000,00". The
    // non-deductible section is labelled with the rate 22, not with the code "99", and its 1000
    // stays out of the totals of the normal section.
    const QStringList expectedSummary = {
        "  ",
        "IVA NORMALE",
        "Aliquota             Imponibile       Imposta",
        "10                       200,00         20,00",
        "22                         0,00          0,00",
        light,
        "                         200,00         20,00",
        light,
        "  ",
        "  ",
        "IVA INDETRAIBILE",
        "Aliquota             Imponibile       Imposta",
        "22                     1.000,00        220,00",
        light,
        "                       1.000,00        220,00",
        light,
        "  ",
        "  ",
        "ESENTE - NON SOGGETTO",
        "Articolo           Imponibile  ",
        "Esente art.10          300,00",
        light,
        "                       300,00",
        light,
    };
    // The 22 % code: 100 and a credit note of -100 cancel out; a code whose
    // sums are both 0 gets no line.
    QStringList withoutCancelled = expectedSummary;
    // Index 4 is the "22" line with its two zeros, counted from the blank line at the top; a line
    // added above it would shift the index.
    withoutCancelled.removeAt(4);
    EXPECT_EQ(LayoutText(summary), LayoutText(withoutCancelled));
    // The sums come back in the slots of the result. The comparison is exact: 100 and -100 have to
    // leave a true zero, not a rounding remainder.
    EXPECT_EQ(r.vatSlots[3].taxable, Currency());
    EXPECT_EQ(r.vatSlots[4].taxable, Currency::FromInt(1000));
}

// With no rows the last number is the first one less 1, here 8 - 1 = 7, so a next print that
// continues from it starts at 8 again.
TEST(RegisterLayout, EmptyMonthAndRefusal)
{
    RegisterPrintOptions o = LayoutOptions(7);
    o.firstProgressive = 8;
    const RegisterPrintResult p = ComposePurchaseRegister(o, LayoutCompany(), {}, LayoutSlots(), LayoutAccount,
                                                          LayoutNotes());
    EXPECT_EQ(p.lastProgressive, 7);
    const std::vector<QStringList> pages = RegisterPrintPages(p);
    ASSERT_EQ(pages.size(), 2u);
    // 9 heading lines plus the three closing lines: rule, total, rule.
    EXPECT_EQ(pages[0].size(), 12);
    EXPECT_EQ(pages[0][10], QString(81, ' ') + "Totale:      0,00");
    const QString light(50, kMac);
    // Only the normal section prints "0,00" as its empty total; the non-deductible and exempt
    // sections print a line of blanks, 45 and 29 characters wide.
    EXPECT_EQ(LayoutText(pages[1].mid(7)), LayoutText((QStringList{"  ", "IVA NORMALE", "Aliquota             Imponibile       Imposta",
                                            light, "                           0,00          0,00", light, "  ", "  ",
                                            "IVA INDETRAIBILE", "Aliquota             Imponibile       Imposta",
                                            light, QString(45, ' '), light, "  ", "  ", "ESENTE - NON SOGGETTO",
                                            "Articolo           Imponibile  ", light, QString(29, ' '), light})));

    const RegisterPrintResult s =
        ComposeSalesRegister(o, LayoutCompany(), {}, LayoutSlots(), LayoutAccount, LayoutNotes());
    EXPECT_EQ(s.lastProgressive, 7);
    const std::vector<QStringList> sp = RegisterPrintPages(s);
    ASSERT_EQ(sp.size(), 1u);
    // The sales register is 97 columns wide, one less than the purchase register, so its total is
    // set in by 80 blanks instead of 81. Its summary follows on the same page, and an empty total
    // stays blank.
    EXPECT_EQ(LayoutText(sp[0].mid(9)), LayoutText((QStringList{QString(97, kMac), QString(80, ' ') + "Totale:      0,00",
                                         QString(80, ' ') + QString(17, kMac), "T O T A L I",
                                         "Aliquota             Imponibile       Imposta", light, QString(45, ' '),
                                         light})));

    const RegisterPrintResult t = ComposeTakingsRegister(o, LayoutCompany(), {}, LayoutSlots(), LayoutNotes());
    const std::vector<QStringList> tp = RegisterPrintPages(t);
    ASSERT_EQ(tp.size(), 1u);
    const QString light65(65, kMac);
    // The takings summary has a further column, "Totale", which shows "0,00" even when the two
    // amounts before it are blank. The heading block has 8 lines here, not 9.
    EXPECT_EQ(LayoutText(tp[0].mid(8)), LayoutText((QStringList{QString(97, kMac), QString(80, ' ') + "Totale:      0,00",
                                         QString(80, ' ') + QString(17, kMac), "T O T A L I",
                                         "Aliquota             Imponibile       Imposta        Totale", light65,
                                         QString(45, ' ') + "          0,00", light65})));

    // An empty text means the print may go ahead. A first sheet of 0 is refused only while sheet
    // numbering is on; without numbering the value does not matter.
    RegisterPrintOptions refused = LayoutOptions();
    refused.sheetNumbering = true;
    refused.firstSheet = 0;
    EXPECT_EQ(RegisterPrintRefusal(refused), "Il numero di pagina iniziale non può essere zero");
    refused.firstSheet = 1;
    EXPECT_EQ(RegisterPrintRefusal(refused), "");
    refused.sheetNumbering = false;
    refused.firstSheet = 0;
    EXPECT_EQ(RegisterPrintRefusal(refused), "");
}

// Pages of 60 rows: the entry that passes the count stays on its page, the
// heavy rule closes it, the sheet numbers follow each other, the summary page
// takes the next one.
TEST(RegisterLayout, PageBreaksAndSheetNumbers)
{
    std::vector<PurchaseVatRecord> rows;
    for (int i = 1; i <= 30; ++i) {
        // Zero-padding to five digits gives protocols 00001 to 00030, in the same form as the
        // other rows.
        const std::string p = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')).toStdString();
        rows.push_back(Buy("03", p.c_str(), "00070", 10, "22", "22", 2.2));
    }
    RegisterPrintOptions o = LayoutOptions();
    o.sheetNumbering = true;
    o.firstSheet = 5;
    RegisterPrintResult r = ComposePurchaseRegister(o, LayoutCompany(), rows, LayoutSlots(), LayoutAccount, LayoutNotes());
    std::vector<QStringList> pages = RegisterPrintPages(r);
    // Page one takes entries 1 to 18, page two entries 19 to 30, and the summary has the third
    // page.
    ASSERT_EQ(pages.size(), 3u);
    // 9 heading lines + 17 entries of 3 lines = 60, the 18th brings 63.
    EXPECT_EQ(pages[0].size(), 9 + 18 * 3 + 1);
    EXPECT_EQ(pages[0].last(), QString(98, kMac));
    // The line comes to 90 characters with either form of sheet number: 88 plus " 5" here, 84 plus
    // "2017/5" once the year is added below.
    EXPECT_EQ(pages[0][2], QString("FERRAMENTA BIANCHI SNC").leftJustified(88) + " 5");
    EXPECT_EQ(pages[1][2].mid(88), " 6");
    EXPECT_EQ(pages[2][2].mid(88), " 7");
    EXPECT_TRUE(pages[1][9].startsWith('-'));
    EXPECT_TRUE(pages[1][10].startsWith("00019 "));

    o.sheetWithYear = true;
    o.year = "2017";
    o.topBlankLines = 2;
    r = ComposePurchaseRegister(o, LayoutCompany(), rows, LayoutSlots(), LayoutAccount, LayoutNotes());
    pages = RegisterPrintPages(r);
    // The two blank lines push the whole heading block down, so the company name moves from index
    // 2 to index 4, on the second page as well.
    EXPECT_EQ(pages[0][0], "");
    EXPECT_EQ(pages[0][1], "");
    EXPECT_EQ(pages[0][4], QString("FERRAMENTA BIANCHI SNC").leftJustified(84) + "2017/5");
    EXPECT_EQ(pages[1][4].mid(84), "2017/6");

    // Without company lines: four empty lines, no sheet number.
    o = LayoutOptions();
    o.companyLines = false;
    r = ComposePurchaseRegister(o, LayoutCompany(), {}, LayoutSlots(), LayoutAccount, LayoutNotes());
    pages = RegisterPrintPages(r);
    // The empty lines keep the places of the company data, so the heading block still has 9 lines
    // and the page 12, as in the empty month above.
    EXPECT_EQ(pages[0].mid(2, 4), (QStringList{"", "", "", ""}));
    EXPECT_EQ(pages[0].size(), 12);

    // Takings: 8 heading lines, 53 entries fill a page; the 53rd is the last
    // of the month, so the closing lines stand on the new page; the summary
    // follows them there while the count stays at 50 or less.
    std::vector<TakingsVatRecord> takings;
    for (int i = 0; i < 53; ++i) takings.push_back(Take("03", "01", "Corrispettivi", 100, "22", " 22", 22));
    o = LayoutOptions();
    r = ComposeTakingsRegister(o, LayoutCompany(), takings, LayoutSlots(), LayoutNotes());
    pages = RegisterPrintPages(r);
    ASSERT_EQ(pages.size(), 2u);
    // 8 + 53 = 61 is the first count above 60, so the page breaks after the 53rd entry; the last 1
    // is the rule that closes the page.
    EXPECT_EQ(pages[0].size(), 8 + 53 + 1);
    // Heading block, three closing lines, title and column headings of the summary, one line for
    // the 22 % code, then rule, total and rule.
    EXPECT_EQ(pages[1].size(), 8 + 3 + 2 + 1 + 3);
    EXPECT_EQ(pages[1][8], QString(97, kMac));

    // 43 entries: a count of 51 sends the summary to a new page (heading
    // block without column heading); 42 keep it on the page.
    for (int entries : {42, 43}) {
        takings.assign(size_t(entries), Take("03", "01", "Corrispettivi", 100, "22", " 22", 22));
        o.sheetNumbering = true;
        o.firstSheet = 5;
        r = ComposeTakingsRegister(o, LayoutCompany(), takings, LayoutSlots(), LayoutNotes());
        pages = RegisterPrintPages(r);
        if (entries == 42) {
            ASSERT_EQ(pages.size(), 1u);
            EXPECT_EQ(pages[0][8 + 42 + 3], "T O T A L I");
        } else {
            ASSERT_EQ(pages.size(), 2u);
            // 7 heading lines, title and column headings, one code line, then rule, total and
            // rule.
            EXPECT_EQ(pages[1].size(), 7 + 2 + 1 + 3);
            EXPECT_EQ(pages[1][2].mid(88), " 6");
            EXPECT_EQ(pages[1][7], "T O T A L I");
        }
    }

    // Sales: the summary needs 15 lines below the count; 46 sends it on.
    std::vector<SalesVatRecord> sales;
    // 18 and 19 only tell the two cases apart; the entry counts chosen from them are 12 and 13. As
    // each entry adds 3 lines, the count goes from 45 straight to 48, on either side of the limit
    // of 46.
    for (int n : {18, 19}) {
        sales.clear();
        // 9 heading lines + n entries of 2 lines (+1 separator each).
        const int entries = n == 18 ? 12 : 13;  // 9 + 3*12 = 45, 9 + 3*13 = 48
        for (int i = 1; i <= entries; ++i)
            sales.push_back(
                Sell("03", QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')).toLatin1().constData(), "00060", 10,
                     "22", "22", 2.2));
        r = ComposeSalesRegister(LayoutOptions(), LayoutCompany(), sales, LayoutSlots(), LayoutAccount, LayoutNotes());
        pages = RegisterPrintPages(r);
        EXPECT_EQ(pages.size(), entries == 12 ? 1u : 2u) << entries;
        if (entries == 13) {
            // A sales summary on a new page has a blank line between the heading block and its
            // title; the takings summary above starts directly at index 7.
            EXPECT_EQ(pages[1][7], "");
            EXPECT_EQ(pages[1][8], "T O T A L I");
        }
    }
}

// Shows how the sales rows become both entries and sums. The 22 % code nets 100 - 40 = 60 and 22 -
// 8.80 = 13.20; the "n1" row lands under "Non imponibile" although its entry line has no note. The
// 30,00 outside VAT counts in "Totale" alone, so the summary adds up to 60 + 50 + 20 = 130. A zero
// amount is left blank, as the taxable of the 10 % line shows.
TEST(RegisterLayout, SalesEntriesAndSummary)
{
    const std::vector<SalesVatRecord> rows = {
        Sell("03", "00012", "00060", 100, "22", "22", 22),
        Sell("03", "00012", "00060", 50, "04", "4", 2),
        Sell("03", "00012", "00060", 20, "n1", "0", 0),        // sums ignore case, the code index does not
        Sell("03", "", "", 0, "", "", 0, 30, "RIMBORSO SPESE"),  // outside VAT
        Sell("03", "00015", "00060", -40, "22", "22", -8.8),     // credit note
        Sell("03", "00016", "00060", 0, "10", "10", 5),          // VAT without taxable
    };
    RegisterPrintOptions o = LayoutOptions();
    // The year is added to the printed number, "12/2024", and the column for it grows, which moves
    // the "Data" heading to the right. A row without a number gets no year either.
    o.invoiceWithYear = true;
    const RegisterPrintResult r =
        ComposeSalesRegister(o, LayoutCompany(), rows, LayoutSlots(), LayoutAccount, LayoutNotes());
    const std::vector<QStringList> pages = RegisterPrintPages(r);
    ASSERT_EQ(pages.size(), 1u);
    const QString sep(97, '-');
    EXPECT_EQ(pages[0][1], QString(23, ' ') + "REGISTRO IVA VENDITE    Mese: Marzo  Anno: 2024");
    EXPECT_EQ(pages[0][7], "N.    Data reg.   Fatt.      Data                                                        Importi  ");
    const QStringList expected = {
        sep,
        "00001 10/03/2024     12/2024 10/03/2024",
        "      ROSSI MARIO SRL                   100,00   22     22,00    122,00 Iva 22%                  ",
        "                                         50,00    4      2,00     52,00 Iva 4%                   ",
        "                                         20,00                    20,00                          ",
        sep,
        "00002 10/03/2024        10/03/2024",
        "      RIMBORSO SPESE                                                                        30,00",
        sep,
        "00003 10/03/2024     15/2024 10/03/2024",
        "      ROSSI MARIO SRL                   -40,00   22     -8,80    -48,80 Iva 22%                  ",
        sep,
        "00004 10/03/2024     16/2024 10/03/2024",
        "      ROSSI MARIO SRL                            10      5,00      5,00 Iva 10%                  ",
        QString(97, kMac),
        QString(80, ' ') + "Totale:     30,00",
        QString(80, ' ') + QString(17, kMac),
        "T O T A L I",
        "Aliquota             Imponibile       Imposta",
        "4                         50,00          2,00",
        "10                                       5,00",
        "22                        60,00         13,20",
        "Non imponibile            20,00              ",
        QString(50, kMac),
        "                         130,00         20,20",
        QString(50, kMac),
    };
    EXPECT_EQ(LayoutText(pages[0].mid(9)), LayoutText(expected));
    // Checks the literals above rather than the print: the three amount lines of the first
    // invoice, at indexes 2 to 4, have to fill the full width of 97.
    for (const QString& line : expected.mid(2, 3)) EXPECT_EQ(line.size(), 97);
    EXPECT_EQ(r.lastProgressive, 4);
    // After the outside-VAT row the previous number is empty: no notice for 15.
    EXPECT_EQ(Notices(r), QStringList());

    // Here no row outside VAT breaks the sequence, so the jump from 13 to 15 and the step back to
    // 14 are both reported, with "fattura" where the purchase register says "protocollo".
    const std::vector<SalesVatRecord> gaps = {Sell("03", "00012", "00060", 1, "22", "22", 0.22),
                                              Sell("03", "00013", "00060", 1, "22", "22", 0.22),
                                              Sell("03", "00015", "00060", 1, "22", "22", 0.22),
                                              Sell("03", "00014", "00060", 1, "22", "22", 0.22)};
    const RegisterPrintResult g =
        ComposeSalesRegister(LayoutOptions(), LayoutCompany(), gaps, LayoutSlots(), LayoutAccount, LayoutNotes());
    EXPECT_EQ(Notices(g), (QStringList{"Salto fattura dal numero: 13- 15", "Salto fattura dal numero: 15- 14"}));
    // Without the year the number column is narrower, and heading and entry line change together.
    EXPECT_EQ(RegisterPrintPages(g)[0][7],
              "N.    Data reg.   Fatt. Data                                                             Importi  ");
    EXPECT_EQ(RegisterPrintPages(g)[0][10], "00001 10/03/2024     12 10/03/2024");
}

// Takings have no progressive number and no separators: each row is one line that opens with day
// and month. The April row has to stay out of both the entries and the sums, which come to 1000 +
// 500 + 80 = 1580 taxable and 270 VAT. The 12,50 outside VAT appears only in "Totale".
TEST(RegisterLayout, TakingsEntriesAndSummary)
{
    const std::vector<TakingsVatRecord> rows = {
        Take("03", "01", "Corrispettivi del giorno", 1000, "22", " 22", 220),
        Take("03", "01", "Corrispettivi del giorno", 500, "10", " 10", 50),
        Take("03", "02", "Vendite esenti", 80, "0", "", 0),
        Take("03", "03", "Versamento fuori campo", 0, "", "", 0, 12.5),
        Take("04", "01", "Aprile", 7, "22", " 22", 1.54),
    };
    const RegisterPrintResult r = ComposeTakingsRegister(LayoutOptions(), LayoutCompany(), rows, LayoutSlots(), LayoutNotes());
    const std::vector<QStringList> pages = RegisterPrintPages(r);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0][1], QString(17, ' ') + "REGISTRO IVA CORRISPETTIVI   Mese: Marzo  Anno: 2024");
    const QString light(65, kMac);
    const QStringList expected = {
        "01/03  Corrispettivi del giorno        1000,00  22     220,00   1220,00  Iva 22%                  ",
        "01/03  Corrispettivi del giorno         500,00  10      50,00    550,00  Iva 10%                  ",
        "02/03  Vendite esenti                    80,00                    80,00  Esente art.10            ",
        "03/03  Versamento fuori campo                                                                12,50",
        QString(97, kMac),
        QString(80, ' ') + "Totale:     12,50",
        QString(80, ' ') + QString(17, kMac),
        "T O T A L I",
        "Aliquota             Imponibile       Imposta        Totale",
        "Esente art.10             80,00                       80,00",
        "10                       500,00         50,00        550,00",
        "22                     1.000,00        220,00      1.220,00",
        light,
        "                       1.580,00        270,00      1.850,00",
        light,
    };
    EXPECT_EQ(LayoutText(pages[0].mid(8)), LayoutText(expected));
    // The entry lines are 98 wide although the closing rule below them has 97.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(expected[i].size(), 98);
    EXPECT_EQ(expected[0].indexOf("1000,00") + 7, 46);
    // Tax and total end one column further left than in the purchase register, at 61 and 71
    // instead of 62 and 72; the taxable still ends at 46.
    EXPECT_EQ(expected[0].indexOf("220,00") + 6, 61);
    EXPECT_EQ(expected[0].indexOf("1220,00") + 7, 71);
}

// Amounts wider than their columns keep every digit and the minus sign; a
// long name is cut to its column.
TEST(RegisterLayout, WideAmountsKeepDigitsAndSign)
{
    const std::vector<SalesVatRecord> rows = {
        Sell("03", "00001", "00060", -9000000, "22", "22", -1980000),
    };
    const RegisterPrintResult r =
        ComposeSalesRegister(LayoutOptions(), LayoutCompany(), rows, LayoutSlots(), LayoutAccount, LayoutNotes());
    // Index 11 is the first amount line: 9 heading lines, the separator and the heading line of
    // the entry come before it.
    const QString second = RegisterPrintPages(r)[0][11];
    EXPECT_TRUE(second.contains("-9000000,00")) << second.toStdString();
    EXPECT_TRUE(second.contains("-1980000,00")) << second.toStdString();
    EXPECT_TRUE(second.contains("-10980000,00")) << second.toStdString();

    std::vector<PurchaseVatRecord> buys = {Buy("03", "00001", "", 99999999.99, "22", "22", 21999999.99, 0,
                                               "DESCRIZIONE MOLTO LUNGA OLTRE TRENTA CARATTERI")};
    const RegisterPrintResult p =
        ComposePurchaseRegister(LayoutOptions(), LayoutCompany(), buys, LayoutSlots(), LayoutAccount, LayoutNotes());
    const QString line = RegisterPrintPages(p)[0][11];
    // With no supplier code the description takes the place of the name and is cut before
    // "TRENTA". The taxable has 11 characters and runs to column 48, two past its usual end, so it
    // pushes the line wider instead of losing digits.
    EXPECT_TRUE(line.startsWith("      DESCRIZIONE MOLTO LUNGA OLTRE  99999999,99")) << line.toStdString();
    // 99999999,99 + 21999999,99 = 121999999,98: the cents have to survive at this size too.
    EXPECT_TRUE(line.contains("121999999,98")) << line.toStdString();
}

TEST(RegisterLayout, FinalMarkNeverGoesBackSilently)
{
    // Nothing recorded yet is never a step back, and printing the recorded month again is allowed.
    // The months carry no year, so "01" after "12" counts as going back.
    const struct {
        const char* recorded;
        const char* printing;
        bool back;
    } cases[] = {{"", "01", false}, {"03", "03", false}, {"03", "04", false}, {"03", "02", true}, {"12", "01", true}};
    for (const auto& c : cases)
        EXPECT_EQ(RegisterMarkGoesBack({10, c.recorded}, c.printing), c.back) << c.recorded << " " << c.printing;
    EXPECT_EQ(RegisterLastPrintedMonthName(""), "");
    EXPECT_EQ(RegisterLastPrintedMonthName("03"), "Marzo");
    // Slot 0 gives a single "0", while the other slots are padded to two digits, 7 to "07".
    EXPECT_EQ(VatSlotKey(0), "0");
    EXPECT_EQ(VatSlotKey(7), "07");
    EXPECT_EQ(VatSlotKey(24), "24");
}
