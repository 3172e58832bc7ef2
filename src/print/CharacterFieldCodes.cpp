#include "print/CharacterFieldCodes.h"

#include "print/DocumentFieldValues.h"
#include "print/LayoutCatalogue.h"
#include "print/PrintFormat.h"

#include "common/Dates.h"
#include "common/VbFunctions.h"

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

    if (const SharedField f = SharedFieldValue(code, src); f.kind != SharedField::None)
        return f.kind == SharedField::Text ? txt(f.text) : num(f.value, f.picture);

    const DocumentRecord& doc = src.Document();
    const ArticleRecord& art = src.Article();
    const DocumentPrintMembers& printed = src.Printed();
    const FieldLine ln(src);

    switch (code) {
    // Page and the fourth number and date slots.
    case 10: return txt(Str(src.page));
    case 162: return txt(Str(Val(NumberSlotText(doc, 4))).trimmed());
    case 163: {
        const QString key = DateSlotText(doc, 4);
        return txt(key.isEmpty() ? QString() : ConvertKeyToDate(key));
    }

    // Line texts.
    case 48: return txt(ln.hasLine ? RecordText(doc.LineDescriptions[ln.index]) : QString());
    case 185: return txt(ln.hasLine ? RecordText(doc.LineDescriptions[ln.index]).left(20) : QString());
    case 49: return txt(ln.article ? RecordText(art.AlternativeDescription) : QString());

    // Line numbers.
    case 190: return num(ln.price, QStringLiteral("#####0.000"));
    case 191: return num(ln.price, QStringLiteral("#####0.0000"));
    case 192: return num(ln.price, QStringLiteral("#####0.00000"));
    case 68: case 69:
        if (!ln.hasLine)
            return blanks();
        text = LineDiscountCells(src, code == 68 ? 2 : 3);
        return true;
    case 164: text = AmountTextField(QuantityInLettersWhole(ln.quantity), w); return true;
    case 165: text = AmountTextField(QuantityInLetters(ln.quantity), w); return true;

    // Totals.
    case 172: return num(src.quantityTotal, QStringLiteral("######"));
    case 193: return num(src.quantityTotal, QStringLiteral("#####0.00"));
    case 219:
        // Blank without a withholding rate; a rate with no amount prints 0,00.
        if (doc.WithholdingTaxRate == 0)
            return blanks();
        text = AmountTextField(Format(doc.WithholdingTaxAmount, kCents14Picture), w, true);
        return true;
    case 101: return doc.CashDiscountPercent == 0 ? blanks() : txt(Str(doc.CashDiscountPercent));
    case 220:
        if (doc.WithholdingTaxRate == 0)
            return blanks();
        text = AmountTextField(Str(doc.WithholdingTaxRate).trimmed(), w, true);
        return true;

    case 24: case 25: return blanks();
    default: break;
    }

    // VAT summary rows 1..5: rate.
    if (code >= 111 && code <= 115) {
        const double rate = printed.VatRows[size_t(code - 110)].Rate;
        if (rate == 0)
            return blanks();
        text = AmountTextField(Str(rate), w, true);
        return true;
    }
    return false;
}
