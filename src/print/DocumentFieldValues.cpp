/*
 * Looks up what a field code stands for in the document, account, article, company, printed
 * members and transport values, and leaves the field's width to the caller. SharedFieldValue asks
 * the text lookup first and the number lookup second; a text comes back ready to place, a number
 * as a raw value with the picture to format it. Both lookups build a FieldLine, which reduces the
 * current line to an index and figures that can be read even when no line is being printed.
 * LineDiscountCells stands apart, since its cells have a fixed width and come from DiscountCell.
 */
#include "print/DocumentFieldValues.h"

#include "print/CharacterFieldCodes.h"
#include "print/PrintFormat.h"

#include "common/VbFunctions.h"

// The number in these names is the length of the picture, 14 or 11 characters, and so the room a
// value needs with its separators. The whole pictures show no decimals, while the "0.00" of the
// cents picture keeps a digit before the separator: 0.5 prints as 0,50.
const QString kWhole14Picture = QStringLiteral("##,###,###,###");
const QString kWhole11Picture = QStringLiteral("###,###,###");
const QString kCents14Picture = QStringLiteral("###,###,##0.00");

FieldLine::FieldLine(const DocumentFieldSources& src)
{
    const DocumentRecord& doc = src.Document();
    // Line numbers start at 1, which leaves 0 free to mean no line. The index still names array
    // elements in that case, for example LineCodes[ln.index] in SharedFieldText, so element 0 must
    // exist.
    index = src.HasLine() ? size_t(src.line) : 0;
    hasLine = index != 0;
    // A text line has hasLine set but not article: its figures are read, while the texts that
    // depend on an article stay empty.
    article = src.OnArticleLine();
    quantity = hasLine ? doc.LineQuantities[index] : 0;
    price = hasLine ? doc.LinePrices[index] : 0;
    amount = hasLine ? doc.LineAmounts[index] : 0;
}

namespace {

// An absent value is an empty text with true returned. False means that the code is not a text
// code and sends the search on to SharedFieldNumber, so the two must not be confused when a case
// is added.
bool SharedFieldText(int code, const DocumentFieldSources& src, QString& text)
{
    const DocumentRecord& doc = src.Document();
    const AccountRecord& acc = src.Account();
    const ArticleRecord& art = src.Article();
    const CompanyRecord& company = src.Company();
    const DocumentPrintMembers& printed = src.Printed();
    const TransportValues& tr = src.transport;
    const FieldLine ln(src);

    auto set = [&](const QString& s) {
        text = s;
        return true;
    };
    // Texts of the current line's article, empty on text lines.
    auto articleText = [&](const std::string& s, int length = -1) {
        // The default length of -1 keeps the whole text, because QString::left returns the entire
        // string for a negative count.
        return set(ln.article ? RecordText(s).left(length) : QString());
    };
    auto destination = [&](const std::array<std::string, 31>& list) {
        // The lists hold 31 entries, 0 to 30; a number outside them gives an empty text instead of
        // reading past the array.
        const int d = doc.DestinationNumber;
        return set(d >= 0 && d <= 30 ? RecordText(list[size_t(d)]) : QString());
    };

    switch (code) {
    // Company, document.
    case 1: return set(RecordText(company.Name));
    case 2: return set(RecordText(company.Address));
    case 3: return set(RecordText(company.City));
    case 4: return set(RecordText(company.VatNumber));
    case 6: return set(Format(printed.PrintedDocumentNumber, QStringLiteral("#####")));
    case 7: return set(printed.PrintedDocumentDate);
    case 221:
        // Number 37 with "2024" as workingYear gives "37/2024"; a picture made of "#" adds no
        // leading zeros.
        return set(Format(printed.PrintedDocumentNumber, QStringLiteral("#####")) + QLatin1Char('/') + src.workingYear);
    case 171: return set(RecordText(doc.NoteLine));
    case 189: return set(RecordText(doc.PaymentMethodText));

    // Customer or supplier.
    case 11: return set(RecordText(acc.AccountName));
    case 12: return set(RecordText(acc.NameLine2));
    case 13: return set(RecordText(acc.Address));
    case 14: return set(RecordText(acc.PostCode));
    case 15: return set(RecordText(acc.City));
    case 16: return set(RecordText(acc.Province));
    case 17: return set(RecordText(acc.VatNumber));
    case 19: return set(RecordText(acc.TaxCode));
    case 20: return destination(acc.DestinationName);
    case 21: return destination(acc.DestinationAddress);
    case 22: return destination(acc.DestinationCity);
    case 26: return set(RecordText(acc.PaymentCondition));
    case 34: return set(RecordText(acc.Phone));
    case 35: return set(RecordText(acc.Fax));
    case 194: return set(RecordText(acc.Email));

    // Line texts.
    case 45: return articleText(doc.LineCodes[ln.index]);
    // Codes 46 and 47 print the start of the line code that 45 prints whole, cut to 7 and 10
    // characters before the field width applies.
    case 46: return articleText(doc.LineCodes[ln.index], 7);
    case 47: return articleText(doc.LineCodes[ln.index], 10);
    case 186: return articleText(art.AlternativeDescription, 10);
    case 187: return articleText(art.AlternativeDescription, 15);
    case 50: return articleText(art.Reserved35);
    case 51: return articleText(art.SupplierCode);
    case 52: return articleText(art.Barcode);
    case 53: return articleText(art.Category);
    case 54: return articleText(art.FreeField1);
    case 55: return articleText(art.FreeField2);
    case 56: return articleText(art.Unit);
    case 76: return articleText(doc.LineVatCodes[ln.index]);

    // Transport.
    case 151: return set(tr.CarriageTerms);
    case 152: return set(tr.TransportBy);
    case 153: return set(tr.GoodsAppearance);
    case 154: return set(tr.PackageCount);
    case 155: return set(tr.NetWeight);
    case 156: return set(tr.GrossWeight);
    case 157: return set(tr.TransportReason);
    // An untouched date or time mask is no value.
    case 158: return set(Val(tr.TransportStartDate) == 0 ? QString() : tr.TransportStartDate);
    // EvaluateCharacterField treats 158 and 159 before it asks here, because it needs a fixed
    // number of blanks where this lookup gives an empty text.
    case 159: return set(tr.TransportStartTime == QLatin1String("__.__") ? QString() : tr.TransportStartTime);
    case 160: return set(tr.CarrierName);
    case 161: return set(tr.CarrierAddress);
    default: break;
    }

    // VAT summary rows 1..5: code and description.
    if (code >= 106 && code <= 110)
        return set(printed.VatRows[size_t(code - 105)].Code);
    // Rows count from 1: code 118 gives 118 - 115 = 3, the description of row 3, and code 108
    // gives the code of that same row.
    if (code >= 116 && code <= 120)
        return set(printed.VatRows[size_t(code - 115)].Description);
    // Due dates 1..4: date.
    if (code >= kDueDateFirstCode && code < kDueDateFirstCode + 4)
        return set(printed.DueDates[size_t(code - kDueDateFirstCode + 1)].Date);
    return false;
}

// Hands back the value unrounded, so codes for the same amount differ just in their picture. Zero
// is a value like the others here; printing it as blanks is left to the caller.
bool SharedFieldNumber(int code, const DocumentFieldSources& src, double& value, QString& picture)
{
    const DocumentRecord& doc = src.Document();
    const DocumentPrintMembers& printed = src.Printed();
    const PrintedDocumentTotals& totals = printed.Totals;
    const FieldLine ln(src);

    auto set = [&](double v, const QString& p) {
        value = v;
        picture = p;
        return true;
    };

    switch (code) {
    // Line numbers.
    case 57: return set(ln.quantity, QStringLiteral("######"));
    // For a quantity of 1234, code 57 prints 1234, this one 1.234 and code 59 1234,00.
    case 58: return set(ln.quantity, QStringLiteral("###,###"));
    case 59: return set(ln.quantity, QStringLiteral("#####0.00"));
    case 60: return set(ln.quantity, QStringLiteral("###0.00"));
    case 61: return set(ln.price, QStringLiteral("#########"));
    case 62: return set(ln.price, kWhole11Picture);
    case 63: return set(ln.price, QStringLiteral("#######"));
    case 64: return set(ln.price, QStringLiteral("#,###,###"));
    case 65: return set(ln.price, QStringLiteral("########0.00"));
    case 66: return set(ln.price, QStringLiteral("####0.00"));
    case 67: return set(ln.price, QStringLiteral("###,##0.00"));
    case 70: return set(ln.amount, QStringLiteral("###########"));
    case 71: return set(ln.amount, QStringLiteral("#########"));
    case 72: return set(ln.amount, kWhole11Picture);
    case 73: return set(ln.amount, QStringLiteral("########0.00"));
    case 74: return set(ln.amount, QStringLiteral("######0.00"));
    case 75: return set(ln.amount, QStringLiteral("#,###,##0.00"));

    // Totals.
    case 93: return set(doc.GoodsAmountTotal, kWhole14Picture);
    // Codes 93 and 94 read the total stored in the document, while the taxable, VAT, document and
    // cash discount totals below come from printed.Totals, which must be filled before the fields
    // are evaluated.
    case 94: return set(doc.GoodsAmountTotal, kCents14Picture);
    case 95: return set(totals.TaxableTotal, kWhole14Picture);
    case 96: return set(totals.TaxableTotal, kCents14Picture);
    case 97: return set(totals.VatTotal, kWhole14Picture);
    case 98: return set(totals.VatTotal, kCents14Picture);
    case 99: return set(totals.DocumentTotal, kWhole14Picture);
    case 100: return set(totals.DocumentTotal, kCents14Picture);
    case 102: return set(totals.CashDiscountAmount, kWhole11Picture);
    case 103: return set(totals.CashDiscountAmount, kCents14Picture);
    case 104: return set(totals.NetOfCashDiscount, kWhole14Picture);
    case 105: return set(totals.NetOfCashDiscount, kCents14Picture);
    // The two amounts are added as they stand, sign included. EvaluateCharacterField formats the
    // sum with this picture but without a field width.
    case 222: return set(doc.WithholdingTaxAmount + totals.DocumentTotal, kCents14Picture);
    default: break;
    }

    // VAT summary rows 1..5: taxable (121..135) and VAT (136..150), each
    // whole, whole without thousands of millions, and with cents.
    if (code >= 121 && code <= 150) {
        // Three codes per row, taxable block first: code 140 is in the VAT block with offset 4, so
        // row 4 / 3 + 1 = 2 and picture 4 % 3 = 1, the VAT of row 2 in kWhole11Picture.
        const bool vat = code >= 136;
        const int offset = code - (vat ? 136 : 121);
        const VatSummaryRow& row = printed.VatRows[size_t(offset / 3 + 1)];
        static const QString pictures[] = {kWhole14Picture, kWhole11Picture, kCents14Picture};
        return set(vat ? row.Vat : row.Taxable, pictures[offset % 3]);
    }
    // Due dates 1..4: amount.
    if (code >= kDueAmountFirstCode && code < kDueAmountFirstCode + 4)
        return set(printed.DueDates[size_t(code - kDueAmountFirstCode + 1)].Amount, kCents14Picture);
    // The four document amounts that the issuing windows leave at 0.
    if (code >= 77 && code <= 92) {
        const double amounts[] = {doc.SpareAmount1, doc.SpareAmount2, doc.SpareAmount3, doc.SpareAmount4};
        static const QString pictures[] = {QStringLiteral("########"), QStringLiteral("##,###,###"),
                                           QStringLiteral("#######0.00"), QStringLiteral("##,###,##0.00")};
        // The quotient picks the amount and the remainder the picture: code 86 gives 9 / 4 = 2 and
        // 9 % 4 = 1, so SpareAmount3 as "##,###,###". CharacterFieldColumns uses the same
        // remainder for the width.
        return set(amounts[(code - 77) / 4], pictures[(code - 77) % 4]);
    }
    return false;
}

}  // namespace

SharedField SharedFieldValue(int code, const DocumentFieldSources& sources)
{
    SharedField f;
    // No code is answered by both lookups, so the order does not change a result. When both
    // refuse, kind is left as it was created, and callers test it against None.
    if (SharedFieldText(code, sources, f.text))
        f.kind = SharedField::Text;
    else if (SharedFieldNumber(code, sources, f.value, f.picture))
        f.kind = SharedField::Number;
    return f;
}

QString LineDiscountCells(const DocumentFieldSources& sources, int count)
{
    const FieldLine ln(sources);
    // An empty result tells the caller that there is no line; a line whose discounts are 0 gives
    // blank cells instead.
    if (!ln.hasLine)
        return QString();
    const DocumentRecord& doc = sources.Document();
    // Two cells are the minimum, whatever the count. Discounts 10, 5 and 0 with a count of 3 give
    // "+10", " +5" and three blanks, 9 characters in one piece.
    QString cells = DiscountCell(doc.LineDiscounts1[ln.index]) + DiscountCell(doc.LineDiscounts2[ln.index]);
    if (count >= 3)
        cells += DiscountCell(doc.LineDiscounts3[ln.index]);
    return cells;
}
