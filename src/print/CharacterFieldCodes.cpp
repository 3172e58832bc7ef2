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

// Pictures of the number fields.
const QString kWhole14 = QStringLiteral("##,###,###,###");
const QString kWhole11 = QStringLiteral("###,###,###");
const QString kCents14 = QStringLiteral("###,###,##0.00");

}  // namespace

int CharacterFieldWidth(int code)
{
    if (const FieldCodeEntry* e = FindFieldCode(code); e && e->characterWidth > 0)
        return e->characterWidth;
    switch (code) {
    case 24: case 25: case 50: return 30;
    case 164: return 6;
    case 165: return 9;
    default: break;
    }
    if (code >= 77 && code <= 92) {
        static const int widths[] = {8, 10, 11, 13};
        return widths[(code - 77) % 4];
    }
    return 0;
}

int CharacterFieldCode(const QString& three)
{
    if (three.size() != 3)
        return -1;
    int code = 0;
    for (QChar c : three) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        code = code * 10 + (c.unicode() - '0');
    }
    return code;
}

QString DiscountCell(int discount)
{
    if (discount == 0)
        return QStringLiteral("   ");
    QString t = QString::number(discount);
    if (discount > 0 && t.size() < 3)
        t.prepend(QLatin1Char('+'));
    return AmountTextField(t, 3, true);
}

bool EvaluateCharacterField(int code, const DocumentFieldSources& src, QString& text)
{
    const int w = CharacterFieldWidth(code);
    if (w <= 0)
        return false;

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

    auto txt = [&](const QString& s) {
        text = TextField(s, w);
        return true;
    };
    auto num = [&](double v, const QString& picture) {
        text = NumberField(v, picture, w);
        return true;
    };
    auto blanks = [&] {
        text = QString(w, QLatin1Char(' '));
        return true;
    };
    // Texts of the current line's article, blank on text lines.
    auto articleText = [&](const std::string& s, int length = -1) {
        return txt(article ? Q(s).left(length) : QString());
    };
    auto destination = [&](const std::array<std::string, 31>& list) {
        const int d = doc.DestinationNumber;
        return txt(d >= 0 && d <= 30 ? Q(list[size_t(d)]) : QString());
    };
    const double quantity = hasLine ? doc.LineQuantities[line] : 0;
    const double price = hasLine ? doc.LinePrices[line] : 0;
    const double amount = hasLine ? doc.LineAmounts[line] : 0;

    switch (code) {
    // Company, document, page.
    case 1: return txt(Q(company.Name));
    case 2: return txt(Q(company.Address));
    case 3: return txt(Q(company.City));
    case 4: return txt(Q(company.VatNumber));
    case 6: return txt(Format(printed.PrintedDocumentNumber, QStringLiteral("#####")));
    case 7: return txt(printed.PrintedDocumentDate);
    case 10: return txt(Str(src.page));
    case 221:
        return txt(Format(printed.PrintedDocumentNumber, QStringLiteral("#####")) + QLatin1Char('/') + src.workingYear);
    case 162: return txt(Str(Val(NumberSlotText(doc, 4))).trimmed());
    case 163: {
        const QString key = DateSlotText(doc, 4);
        return txt(key.isEmpty() ? QString() : ConvertKeyToDate(key));
    }
    case 171: return txt(Q(doc.NoteLine));
    case 189: return txt(Q(doc.PaymentMethodText));

    // Customer or supplier.
    case 11: return txt(Q(acc.AccountName));
    case 12: return txt(Q(acc.NameLine2));
    case 13: return txt(Q(acc.Address));
    case 14: return txt(Q(acc.PostCode));
    case 15: return txt(Q(acc.City));
    case 16: return txt(Q(acc.Province));
    case 17: return txt(Q(acc.VatNumber));
    case 19: return txt(Q(acc.TaxCode));
    case 20: return destination(acc.DestinationName);
    case 21: return destination(acc.DestinationAddress);
    case 22: return destination(acc.DestinationCity);
    case 26: return txt(Q(acc.PaymentCondition));
    case 34: return txt(Q(acc.Phone));
    case 35: return txt(Q(acc.Fax));
    case 194: return txt(Q(acc.Email));

    // Line texts.
    case 45: return articleText(doc.LineCodes[line]);
    case 46: return articleText(doc.LineCodes[line], 7);
    case 47: return articleText(doc.LineCodes[line], 10);
    case 48: return txt(hasLine ? Q(doc.LineDescriptions[line]) : QString());
    case 185: return txt(hasLine ? Q(doc.LineDescriptions[line]).left(20) : QString());
    case 49: return articleText(art.AlternativeDescription);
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
    case 57: return num(quantity, QStringLiteral("######"));
    case 58: return num(quantity, QStringLiteral("###,###"));
    case 59: return num(quantity, QStringLiteral("#####0.00"));
    case 60: return num(quantity, QStringLiteral("###0.00"));
    case 61: return num(price, QStringLiteral("#########"));
    case 62: return num(price, kWhole11);
    case 63: return num(price, QStringLiteral("#######"));
    case 64: return num(price, QStringLiteral("#,###,###"));
    case 65: return num(price, QStringLiteral("########0.00"));
    case 66: return num(price, QStringLiteral("####0.00"));
    case 67: return num(price, QStringLiteral("###,##0.00"));
    case 190: return num(price, QStringLiteral("#####0.000"));
    case 191: return num(price, QStringLiteral("#####0.0000"));
    case 192: return num(price, QStringLiteral("#####0.00000"));
    case 70: return num(amount, QStringLiteral("###########"));
    case 71: return num(amount, QStringLiteral("#########"));
    case 72: return num(amount, kWhole11);
    case 73: return num(amount, QStringLiteral("########0.00"));
    case 74: return num(amount, QStringLiteral("######0.00"));
    case 75: return num(amount, QStringLiteral("#,###,##0.00"));
    case 68:
        text = hasLine ? DiscountCell(doc.LineDiscounts1[line]) + DiscountCell(doc.LineDiscounts2[line])
                       : QString(w, QLatin1Char(' '));
        return true;
    case 69:
        text = hasLine ? DiscountCell(doc.LineDiscounts1[line]) + DiscountCell(doc.LineDiscounts2[line]) +
                             DiscountCell(doc.LineDiscounts3[line])
                       : QString(w, QLatin1Char(' '));
        return true;
    case 164: text = AmountTextField(QuantityInLettersWhole(quantity), w); return true;
    case 165: text = AmountTextField(QuantityInLetters(quantity), w); return true;

    // Totals.
    case 93: return num(doc.GoodsAmountTotal, kWhole14);
    case 94: return num(doc.GoodsAmountTotal, kCents14);
    case 95: return num(totals.TaxableTotal, kWhole14);
    case 96: return num(totals.TaxableTotal, kCents14);
    case 97: return num(totals.VatTotal, kWhole14);
    case 98: return num(totals.VatTotal, kCents14);
    case 99: return num(totals.DocumentTotal, kWhole14);
    case 100: return num(totals.DocumentTotal, kCents14);
    case 102: return num(totals.CashDiscountAmount, kWhole11);
    case 103: return num(totals.CashDiscountAmount, kCents14);
    case 104: return num(totals.NetOfCashDiscount, kWhole14);
    case 105: return num(totals.NetOfCashDiscount, kCents14);
    case 172: return num(src.quantityTotal, QStringLiteral("######"));
    case 193: return num(src.quantityTotal, QStringLiteral("#####0.00"));
    case 219:
        // Blank without a withholding rate; a rate with no amount prints 0,00.
        if (doc.WithholdingTaxRate == 0)
            return blanks();
        text = AmountTextField(Format(doc.WithholdingTaxAmount, kCents14), w, true);
        return true;
    case 101: return doc.CashDiscountPercent == 0 ? blanks() : txt(Str(doc.CashDiscountPercent));
    case 220:
        if (doc.WithholdingTaxRate == 0)
            return blanks();
        text = AmountTextField(Str(doc.WithholdingTaxRate).trimmed(), w, true);
        return true;
    case 222: return num(doc.WithholdingTaxAmount + totals.DocumentTotal, kCents14);

    // Transport.
    case 151: return txt(tr.CarriageTerms);
    case 152: return txt(tr.TransportBy);
    case 153: return txt(tr.GoodsAppearance);
    case 154: return txt(tr.PackageCount);
    case 155: return txt(tr.NetWeight);
    case 156: return txt(tr.GrossWeight);
    case 157: return txt(tr.TransportReason);
    case 158: return txt(Val(tr.TransportStartDate) == 0 ? QString() : tr.TransportStartDate);
    case 159:
        return txt(tr.TransportStartTime == QLatin1String("__.__") ? QString() : tr.TransportStartTime);
    case 160: return txt(tr.CarrierName);
    case 161: return txt(tr.CarrierAddress);

    case 24: case 25: return blanks();
    default: break;
    }

    // VAT summary rows 1..5.
    if (code >= 106 && code <= 110)
        return txt(printed.VatRows[size_t(code - 105)].Code);
    if (code >= 111 && code <= 115) {
        const double rate = printed.VatRows[size_t(code - 110)].Rate;
        if (rate == 0)
            return blanks();
        text = AmountTextField(Str(rate), w, true);
        return true;
    }
    if (code >= 116 && code <= 120)
        return txt(printed.VatRows[size_t(code - 115)].Description);
    if (code >= 121 && code <= 150) {
        const bool vat = code >= 136;
        const int offset = code - (vat ? 136 : 121);
        const VatSummaryRow& row = printed.VatRows[size_t(offset / 3 + 1)];
        static const QString pictures[] = {kWhole14, kWhole11, kCents14};
        return num(vat ? row.Vat : row.Taxable, pictures[offset % 3]);
    }
    // The four document amounts that the issuing windows leave at 0.
    if (code >= 77 && code <= 92) {
        const double amounts[] = {doc.SpareAmount1, doc.SpareAmount2, doc.SpareAmount3, doc.SpareAmount4};
        static const QString pictures[] = {QStringLiteral("########"), QStringLiteral("##,###,###"),
                                           QStringLiteral("#######0.00"), QStringLiteral("##,###,##0.00")};
        return num(amounts[(code - 77) / 4], pictures[(code - 77) % 4]);
    }
    return false;
}
