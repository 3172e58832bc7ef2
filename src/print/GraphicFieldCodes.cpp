#include "print/GraphicFieldCodes.h"

#include "print/CharacterFieldCodes.h"
#include "print/LayoutCatalogue.h"
#include "print/PrintFormat.h"

#include "common/Dates.h"
#include "common/VbFunctions.h"

namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

const QString kWhole14 = QStringLiteral("##,###,###,###");
const QString kWhole11 = QStringLiteral("###,###,###");
const QString kCents14 = QStringLiteral("###,###,##0.00");

// A number by its pattern; empty for zero when asked.
QString Number(double value, const QString& pattern, bool blankWhenZero = true)
{
    if (blankWhenZero && value == 0)
        return QString();
    return Format(value, pattern);
}

}  // namespace

bool IsGraphicFieldCode(int code)
{
    if (const FieldCodeEntry* e = FindFieldCode(code); e && e->graphicWidth > 0)
        return true;
    return code == 24 || code == 25 || code == 50 || (code >= 77 && code <= 92);
}

QString EvaluateGraphicField(const QString& entry, const DocumentFieldSources& sources)
{
    const int code = FieldCodeOf(entry);
    return code < 0 ? QString() : EvaluateGraphicCode(code, sources);
}

QString EvaluateGraphicCode(int code, const DocumentFieldSources& src)
{
    const DocumentRecord& doc = src.Document();
    const AccountRecord& acc = src.Account();
    const ArticleRecord& art = src.Article();
    const CompanyRecord& company = src.Company();
    const DocumentPrintMembers& printed = src.Printed();
    const DocumentTotals& totals = printed.Totals;
    const TransportValues& tr = src.transport;
    const size_t line = src.HasLine() ? size_t(src.line) : 0;
    const bool hasLine = line != 0;
    const bool article = src.OnArticleLine();

    auto articleText = [&](const std::string& s, int length = -1) {
        return article ? Q(s).left(length) : QString();
    };
    auto destination = [&](const std::array<std::string, 31>& list) {
        const int d = doc.DestinationNumber;
        return d >= 0 && d <= 30 ? Q(list[size_t(d)]) : QString();
    };
    const double quantity = hasLine ? doc.LineQuantities[line] : 0;
    const double price = hasLine ? doc.LinePrices[line] : 0;
    const double amount = hasLine ? doc.LineAmounts[line] : 0;
    const QString description = hasLine ? Q(doc.LineDescriptions[line]) : QString();

    switch (code) {
    // Company, document, page.
    case 1: return Q(company.Name);
    case 2: return Q(company.Address);
    case 3: return Q(company.City);
    case 4: return Q(company.VatNumber);
    case 6: return Format(printed.PrintedDocumentNumber, QStringLiteral("#####"));
    case 7: return printed.PrintedDocumentDate;
    case 10: return QString::number(src.page);
    case 221:
        return Format(printed.PrintedDocumentNumber, QStringLiteral("#####")) + QLatin1Char('/') + src.workingYear;
    case 162: return Format(NumberSlotText(doc, 4), QStringLiteral("#####"));
    case 163: {
        const QString date = ConvertKeyToDate(DateSlotText(doc, 4));
        return date == QLatin1String("//") ? QString() : date;
    }
    case 171: return Q(doc.NoteLine);
    case 189: return Q(doc.PaymentMethodText);

    // Customer or supplier.
    case 11: return Q(acc.AccountName);
    case 12: return Q(acc.NameLine2);
    case 13: return Q(acc.Address);
    case 14: return Q(acc.PostCode);
    case 15: return Q(acc.City);
    case 16: return Q(acc.Province);
    case 17: return Q(acc.VatNumber);
    case 19: return Q(acc.TaxCode);
    case 20: return destination(acc.DestinationName);
    case 21: return destination(acc.DestinationAddress);
    case 22: return destination(acc.DestinationCity);
    case 26: return Q(acc.PaymentCondition);
    case 34: return Q(acc.Phone);
    case 35: return Q(acc.Fax);
    case 194: return Q(acc.Email);

    // Line texts.
    case 45: return articleText(doc.LineCodes[line]);
    case 46: return articleText(doc.LineCodes[line], 7);
    case 47: return articleText(doc.LineCodes[line], 10);
    case 48: return description.left(30);
    case 185: return description.left(20);
    case 49: return article ? Q(art.AlternativeDescription) : description;
    case 186: return articleText(art.AlternativeDescription, 10);
    case 187: return articleText(art.AlternativeDescription, 15);
    case 50: return articleText(art.Reserved35);
    case 51: return articleText(art.SupplierCode);
    case 52: return articleText(art.Barcode);
    case 53: return articleText(art.Category);
    case 54: return articleText(art.FreeField1);
    case 55: return articleText(art.FreeField2);
    case 56: return articleText(art.Unit);
    case 76: return articleText(doc.LineVatCodes[line]);

    // Line numbers.
    case 57: return Number(quantity, QStringLiteral("######"));
    case 58: return Number(quantity, QStringLiteral("###,###"));
    case 59: return Number(quantity, QStringLiteral("#####0.00"));
    case 60: return Number(quantity, QStringLiteral("###0.00"));
    case 61: return Number(price, QStringLiteral("#########"));
    case 62: return Number(price, kWhole11);
    case 63: return Number(price, QStringLiteral("#######"));
    case 64: return Number(price, QStringLiteral("#,###,###"));
    case 65: return Number(price, QStringLiteral("########0.00"));
    case 66: return Number(price, QStringLiteral("####0.00"));
    case 67: return Number(price, QStringLiteral("###,##0.00"));
    case 190: return Number(price, QStringLiteral("####0.000"));
    case 191: return Number(price, QStringLiteral("####0.0000"));
    case 192: return Number(price, QStringLiteral("####0.00000"));
    case 70: return Number(amount, QStringLiteral("###########"));
    case 71: return Number(amount, QStringLiteral("#########"));
    case 72: return Number(amount, kWhole11);
    case 73: return Number(amount, QStringLiteral("########0.00"));
    case 74: return Number(amount, QStringLiteral("######0.00"));
    case 75: return Number(amount, QStringLiteral("#,###,##0.00"));
    case 68:
        return hasLine ? DiscountCell(doc.LineDiscounts1[line]) + DiscountCell(doc.LineDiscounts2[line])
                       : QString();
    case 69:
        return hasLine ? DiscountCell(doc.LineDiscounts1[line]) + DiscountCell(doc.LineDiscounts2[line]) +
                             DiscountCell(doc.LineDiscounts3[line])
                       : QString();
    case 164: return QuantityInLettersWhole(quantity);
    case 165: return QuantityInLetters(quantity);

    // Totals.
    case 93: return Number(doc.GoodsAmountTotal, kWhole14);
    case 94: return Number(doc.GoodsAmountTotal, kCents14);
    case 95: return Number(totals.TaxableTotal, kWhole14);
    case 96: return Number(totals.TaxableTotal, kCents14);
    case 97: return Number(totals.VatTotal, kWhole14);
    case 98: return Number(totals.VatTotal, kCents14);
    case 99: return Number(totals.DocumentTotal, kWhole14);
    case 100: return Number(totals.DocumentTotal, kCents14);
    case 101:
        return doc.CashDiscountPercent == 0 ? QString()
                                            : QLatin1Char(' ') + QString::number(doc.CashDiscountPercent);
    case 102: return Number(totals.CashDiscountAmount, kWhole11);
    case 103: return Number(totals.CashDiscountAmount, kCents14);
    case 104: return Number(totals.NetOfCashDiscount, kWhole14);
    case 105: return Number(totals.NetOfCashDiscount, kCents14);
    case 172: return Number(src.quantityTotal, QStringLiteral("######"), false);
    case 193: return Number(src.quantityTotal, QStringLiteral("#####0.00"), false);
    case 219: return Number(doc.WithholdingTaxAmount, kCents14);
    case 220: return doc.WithholdingTaxRate == 0 ? QString() : Str(doc.WithholdingTaxRate).trimmed();
    case 222: return Number(doc.WithholdingTaxAmount + totals.DocumentTotal, kCents14);

    // Transport.
    case 151: return tr.CarriageTerms;
    case 152: return tr.TransportBy;
    case 153: return tr.GoodsAppearance;
    case 154: return tr.PackageCount;
    case 155: return tr.NetWeight;
    case 156: return tr.GrossWeight;
    case 157: return tr.TransportReason;
    // An untouched date mask is no date.
    case 158: return Val(tr.TransportStartDate) == 0 ? QString() : tr.TransportStartDate;
    case 159: return tr.TransportStartTime == QLatin1String("__.__") ? QString() : tr.TransportStartTime;
    case 160: return tr.CarrierName;
    case 161: return tr.CarrierAddress;
    default: break;
    }

    // VAT summary rows 1..5.
    if (code >= 106 && code <= 110)
        return printed.VatRows[size_t(code - 105)].Code;
    if (code >= 111 && code <= 115) {
        const double rate = printed.VatRows[size_t(code - 110)].Rate;
        return rate == 0 ? QString() : Str(rate);
    }
    if (code >= 116 && code <= 120)
        return printed.VatRows[size_t(code - 115)].Description;
    if (code >= 121 && code <= 150) {
        const bool vat = code >= 136;
        const int offset = code - (vat ? 136 : 121);
        const VatSummaryRow& row = printed.VatRows[size_t(offset / 3 + 1)];
        static const QString pictures[] = {kWhole14, kWhole11, kCents14};
        return Number(vat ? row.Vat : row.Taxable, pictures[offset % 3]);
    }
    if (code >= 77 && code <= 92) {
        const double amounts[] = {doc.SpareAmount1, doc.SpareAmount2, doc.SpareAmount3, doc.SpareAmount4};
        static const QString pictures[] = {QStringLiteral("########"), QStringLiteral("##,###,###"),
                                           QStringLiteral("#######0.00"), QStringLiteral("##,###,##0.00")};
        return Number(amounts[(code - 77) / 4], pictures[(code - 77) % 4]);
    }
    return QString();
}
