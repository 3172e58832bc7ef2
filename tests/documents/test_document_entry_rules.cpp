// The rules of the document entry window that need no window: row moves,
// discount fields, lines, the second description line, the transport values
// of the print and the previewed document.
#include "documents/DocumentEntryRules.h"
#include "documents/DocumentKinds.h"

#include <gtest/gtest.h>

#include "qt_printers.h"

namespace {

struct MoveCase {
    int row, added, firstLine;
    bool moved;
    int newFirstLine, newRow;
};

TEST(DocumentEntryRules, CursorAfterAFilledRowNeverScrollsPastTheLastLine)
{
    const MoveCase cases[] = {
        {5, 1, 1, true, 1, 6},      // next row, no scroll
        {13, 2, 1, true, 1, 15},    // two rows down
        {15, 1, 10, true, 11, 15},  // row 15: scroll by one, the cursor stays in row 15
        {14, 2, 10, true, 12, 14},  // second line in row 14: scroll by two
        {15, 1, 86, false, 86, 0},  // already at the last first line: nothing moves
        {14, 2, 85, true, 86, 15},  // a scroll by two from 85 stops at 86 (line 100 in row 15)
        {15, 2, 85, true, 86, 15},  // never beyond line 100
    };
    for (const MoveCase& c : cases) {
        const CursorMove m = MoveAfterFilledRow(c.row, c.added, c.firstLine);
        SCOPED_TRACE(testing::Message() << "row " << c.row << " added " << c.added << " first " << c.firstLine);
        EXPECT_EQ(m.moved, c.moved);
        if (!c.moved) continue;
        EXPECT_EQ(m.firstLine, c.newFirstLine);
        EXPECT_EQ(m.row, c.newRow);
        EXPECT_GE(m.firstLine, 1);
        EXPECT_LE(m.firstLine, 86);
    }
}

TEST(DocumentEntryRules, DescriptionContinuationAndTextLines)
{
    // F8 in row 5 showing line 12: row 6.
    CursorMove m = ContinueDescription(5, 8);
    EXPECT_TRUE(m.moved);
    EXPECT_FALSE(m.scrolled);
    EXPECT_EQ(m.row, 6);
    // Row 15 showing line 85: one line down.
    m = ContinueDescription(15, 71);
    EXPECT_TRUE(m.moved);
    EXPECT_EQ(m.firstLine, 72);
    EXPECT_EQ(m.row, 15);
    // Row 15 showing line 86 or later: nothing more.
    EXPECT_FALSE(ContinueDescription(15, 72).moved);
    EXPECT_FALSE(ContinueDescription(15, 86).moved);

    // The changed description of a text line.
    m = AfterTextLineDescription(3, 1);
    EXPECT_EQ(m.row, 4);
    m = AfterTextLineDescription(15, 10);
    EXPECT_TRUE(m.scrolled);
    EXPECT_EQ(m.firstLine, 11);
    EXPECT_EQ(m.row, 15);
    EXPECT_FALSE(AfterTextLineDescription(15, 86).moved);

}

TEST(DocumentEntryRules, DiscountFields)
{
    const std::pair<const char*, int> values[] = {{"+10", 10}, {"-7", -7}, {"", 0}, {"-", 0}, {"+", 0},
                                                  {"5", 5},    {"-0", 0}, {"_5_", 5}};
    for (const auto& [text, value] : values) EXPECT_EQ(DiscountFieldValue(QString::fromUtf8(text)), value) << text;
}

TEST(DocumentEntryRules, AmountFieldWarnings)
{
    EXPECT_EQ(AmountEntryWarning("", 0, 0, 0, 0, 0), "Non è stato inserito il codice");
    EXPECT_EQ(AmountEntryWarning("*", 0, 0, 0, 0, 0), "Non è possibile inserire l'importo");
    EXPECT_EQ(AmountEntryWarning("**", 0, 0, 0, 0, 0), "Non è possibile inserire l'importo");
    const QString notAllowed = QString::fromUtf8(kAmountNotAllowedMessage);
    EXPECT_EQ(AmountEntryWarning("A1", 2, 0, 0, 0, 0), notAllowed);
    EXPECT_EQ(AmountEntryWarning("A1", 0, 3.5, 0, 0, 0), notAllowed);
    EXPECT_EQ(AmountEntryWarning("A1", 0, 0, 0, 0, -5), notAllowed);
    EXPECT_EQ(AmountEntryWarning("A1", 0, 0, 0, 0, 0), "");
}

DocumentLine EntryRuleLine(const char* code, const char* description, double amount = 0)
{
    DocumentLine l;
    l.Code = code;
    l.Description = description;
    l.Quantity = amount != 0 ? 1 : 0;
    l.Price = amount;
    l.Amount = amount;
    l.VatCode = "01";
    return l;
}

TEST(DocumentEntryRules, TextLinesAndClearedLines)
{
    DocumentLine l = EntryRuleLine("A1", "VITE", 12.5);
    l.Discount1 = -5;
    MakeTextLine(l, "*");
    EXPECT_EQ(l.Code, "*");
    EXPECT_EQ(l.Description, "VITE");
    EXPECT_EQ(l.Quantity, 0);
    EXPECT_EQ(l.Price, 0);
    EXPECT_EQ(l.Discount1, 0);
    EXPECT_EQ(l.Amount, 0);
    EXPECT_EQ(l.VatCode, "");
    EmptyDocumentLine(l);
    EXPECT_EQ(l, DocumentLine{});
}

TEST(DocumentEntryRules, TransportValuesOfThePrint)
{
    TransportValues previous;
    previous.TransportBy = "Mittente";
    previous.CarriageTerms = "Porto assegnato";

    TransportFields f;
    f.transportBy = 3;  // "Destinatario"
    f.carriage = 1;
    f.carrierName = "TRASPORTI ROSSI";
    f.carrierAddress = "VIA ROMA 1";
    f.appearance = "SCATOLE";
    f.packages = "  3";
    f.netWeight = " 12,5";
    f.grossWeight = "13,0";
    f.reason = "Vendita";
    f.startDate = "03/05/2024";
    f.startTime = "__.__";
    TransportValues t = TransportPrintValues(f, true, previous);
    EXPECT_EQ(t.TransportBy, "Destinatario");
    EXPECT_EQ(t.CarriageTerms, "Porto franco");
    EXPECT_EQ(t.CarrierName, "");  // only for "Vettore"
    EXPECT_EQ(t.CarrierAddress, "");
    EXPECT_EQ(t.PackageCount, "3");
    EXPECT_EQ(t.NetWeight, "12,5");
    EXPECT_EQ(t.GrossWeight, "13,0");
    EXPECT_EQ(t.TransportStartDate, "03/05/2024");
    EXPECT_EQ(t.TransportStartTime, "__.__");

    f.transportBy = 2;
    t = TransportPrintValues(f, true, previous);
    EXPECT_EQ(t.CarrierName, "TRASPORTI ROSSI");
    EXPECT_EQ(t.CarrierAddress, "VIA ROMA 1");

    // No option of a group selected: the previous value stays.
    f.transportBy = 0;
    f.carriage = 0;
    t = TransportPrintValues(f, true, previous);
    EXPECT_EQ(t.TransportBy, "Mittente");
    EXPECT_EQ(t.CarriageTerms, "Porto assegnato");
    EXPECT_EQ(t.CarrierName, "");

    // "Dati spedizione" switched off (credit note, goods receipt, internal
    // unload): nothing is printed.
    EXPECT_EQ(TransportPrintValues(f, false, previous), TransportValues{});
}

TEST(DocumentEntryRules, PreviewedDocument)
{
    DocumentDraft d;
    d.Kind = DocumentKind::ReturnNote;
    d.Number = 12;
    d.Date = "03/05/2024";
    d.Lines[1] = EntryRuleLine("A1", "UNO", 10);
    d.Lines[2] = EntryRuleLine("*", "NOTA");
    d.Lines[2].Amount = 0;
    d.Lines[2].VatCode.clear();
    d.Lines[5] = EntryRuleLine("B2", "DUE", 20);
    d.CashDiscountPercent = 3;
    d.DestinationNumber = 2;
    d.NoteLine = "CONSEGNA AL MATTINO";
    d.PackageCount = 3;
    d.NetWeight = 12.5;
    d.VatTable.CodeOfSlot[1] = "01";
    d.VatTable.RateOfSlot[1] = Currency::FromInt(22);
    d.Totals.GoodsTotal = 30;
    d.Totals.SlotTaxable[1] = Currency::FromDouble(29.1);
    d.Totals.SlotVat[1] = Currency::FromDouble(6.4);

    TransportFields f;
    f.transportBy = 1;
    f.carriage = 2;
    f.carrierName = "VETTORE";
    f.reason = "Reso";
    const DocumentRecord r = PreviewDocument(d, "00042", f, 20);
    EXPECT_EQ(r.NumberSlot7, "00012");
    EXPECT_EQ(r.DateSlot7, "20240503");
    EXPECT_EQ(r.NumberSlot6, "");
    EXPECT_EQ(r.DateSlot6, "");
    EXPECT_EQ(r.InvoiceKind, 0);
    EXPECT_EQ(r.AccountCode, "00042");
    EXPECT_EQ(r.CashDiscountPercent, 3);
    EXPECT_EQ(r.DestinationNumber, 2);
    EXPECT_EQ(r.NoteLine, "CONSEGNA AL MATTINO");
    EXPECT_EQ(r.GoodsAmountTotal, 30);
    EXPECT_EQ(r.WithholdingTaxRate, 20);
    // Lines 1, 2 and 5 become elements 1 to 3.
    EXPECT_EQ(r.LineCodes[1], "A1");
    EXPECT_EQ(r.LineCodes[2], "*");
    EXPECT_EQ(r.LineCodes[3], "B2");
    EXPECT_EQ(r.LineAmounts[3], 20);
    EXPECT_EQ(r.LineCodes[4], "");
    EXPECT_EQ(r.VatSummaryCodes[1], "01");
    EXPECT_EQ(r.VatSummaryRates[1], 22);
    EXPECT_DOUBLE_EQ(r.VatSummaryTaxable[1], 29.1);
    EXPECT_DOUBLE_EQ(r.VatSummaryVat[1], 6.4);
    EXPECT_EQ(r.ShipTransportBy, 1);
    EXPECT_EQ(r.ShipCarriageTerms, 2);
    EXPECT_EQ(r.ShipCarrierName, "");  // not "Vettore"
    EXPECT_EQ(r.ShipReason, "Reso");
    EXPECT_EQ(r.ShipPackageCount, 3);
    EXPECT_EQ(r.ShipNetWeight, 12.5);
    EXPECT_EQ(r.ShipStartDate, "________");  // no transport date

    // An accompanying invoice: slot 6 and InvoiceKind 1.
    d.Kind = DocumentKind::AccompanyingInvoice;
    const DocumentRecord inv = PreviewDocument(d, "", f, 0);
    EXPECT_EQ(inv.NumberSlot6, "00012");
    EXPECT_EQ(inv.InvoiceKind, 1);
    EXPECT_EQ(inv.NumberSlot7, "");
}

}  // namespace
