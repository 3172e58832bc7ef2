/*
 * Turns a three-digit field code into printed text in two stages that must agree: how many columns
 * and characters the code takes, then the text itself. Widths come from the exception table, then
 * the layout catalogue, then fixed rules for codes the catalogue leaves without a width.
 * Evaluation asks for the width first, handles the codes printed as they are, tries
 * SharedFieldValue and ends with the codes of its own switch. A new code therefore needs both a
 * width and a value; lacking either, EvaluateCharacterField returns false.
 */
#include "print/CharacterFieldCodes.h"

#include "print/DocumentFieldValues.h"
#include "print/DocumentPrint.h"
#include "print/LayoutCatalogue.h"
#include "print/PrintFormat.h"

#include "common/Dates.h"
#include "common/VbFunctions.h"

namespace {

// The codes whose printed width differs from the columns they take;
// width -1: the value as it is.
struct OwnWidth {
    int code;
    int columns;
    int width;
};
constexpr OwnWidth kOwnWidths[] = {
    {7, 8, 10},     // the date overruns its slot by two columns
    {158, 10, -1},  // the transport date as typed
    {159, 5, -1},   // the transport time as typed
    {189, 50, 20},  // the payment kind takes a whole 50-column slot
    {194, 24, 41},  // the e-mail address overruns its slot
    {220, 5, -1},   // the withholding rate as a number
    {222, 14, -1},  // the total with the withholding amount
};

const OwnWidth* FindOwnWidth(int code)
{
    for (const OwnWidth& w : kOwnWidths)
        if (w.code == code)
            return &w;
    return nullptr;
}

}  // namespace

int CharacterFieldColumns(int code)
{
    // The exceptions go first: code 7 answers 8 columns here even if the catalogue gives it
    // another width.
    if (const OwnWidth* own = FindOwnWidth(code))
        return own->columns;
    // A catalogue entry without a character width falls through to the rules below instead of
    // ending the search.
    if (const FieldCodeEntry* e = FindFieldCode(code); e && e->characterWidth > 0)
        return e->characterWidth;
    switch (code) {
    case 24: case 25: case 50: return 30;
    case 164: return 6;
    case 165: return 9;
    default: break;
    }
    if (code >= kDueDateFirstCode && code < kDueDateFirstCode + 4)
        return 10;
    if (code >= kDueAmountFirstCode && code < kDueAmountFirstCode + 4)
        return 14;
    // Sixteen codes cover four amounts in four pictures, and the widths are the lengths of the
    // pictures in SharedFieldNumber: code 82 gives (82 - 77) % 4 = 1, so 10 columns for
    // "##,###,###". Change the two lists together.
    if (code >= 77 && code <= 92) {
        static const int widths[] = {8, 10, 11, 13};
        return widths[(code - 77) % 4];
    }
    return 0;
}

int CharacterFieldWidth(int code)
{
    if (const OwnWidth* own = FindOwnWidth(code))
        return own->width;
    return CharacterFieldColumns(code);
}

int CharacterFieldCode(const QString& three)
{
    // A "[" in the last three columns of a template is followed by fewer than three characters,
    // which is no code.
    if (three.size() != 3)
        return -1;
    int code = 0;
    for (QChar c : three) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        // "042" builds up as 0, 4, 42, so leading zeros vanish.
        code = code * 10 + (c.unicode() - '0');
    }
    return code;
}

QString DiscountCell(int discount)
{
    if (discount == 0)
        return QStringLiteral("   ");
    QString t = QString::number(discount);
    // The sign is added while a column is free for it: 5 becomes "+5" and 15 "+15". A negative
    // number already carries its minus from QString::number.
    if (discount > 0 && t.size() < 3)
        t.prepend(QLatin1Char('+'));
    return AmountTextField(t, 3, true);
}

bool EvaluateCharacterField(int code, const DocumentFieldSources& src, QString& text)
{
    const int w = CharacterFieldWidth(code);
    // Width 0 marks an unknown code; the -1 of the codes printed as they are passes this test.
    if (w == 0)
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
    auto asItIs = [&](const QString& s) {
        text = s;
        return true;
    };

    // The codes that print their value as it is.
    const DocumentRecord& doc = src.Document();
    const TransportValues& transport = src.transport;
    // These codes must return before the shared lookup, which knows 158, 159 and 222 as well:
    // their w is -1, which is no length to fill or cut a text to.
    switch (code) {
    case 158:
        // An empty date or the untouched date mask: 8 blanks.
        return asItIs(Val(transport.TransportStartDate) == 0 ? QString(8, QLatin1Char(' '))
                                                             : transport.TransportStartDate);
    case 159:
        return asItIs(transport.TransportStartTime.isEmpty() || transport.TransportStartTime == QLatin1String("__.__")
                          ? QString(5, QLatin1Char(' '))
                          : transport.TransportStartTime);
    case 220:
        return asItIs(doc.WithholdingTaxRate == 0 ? QString(5, QLatin1Char(' ')) : Str(doc.WithholdingTaxRate).trimmed());
    case 222: {
        const SharedField f = SharedFieldValue(code, src);
        // Zero gives an empty text, so the field adds no characters while the template still moves
        // on by its 14 columns.
        return asItIs(f.value == 0 ? QString() : Format(f.value, f.picture));
    }
    default: break;
    }

    if (const SharedField f = SharedFieldValue(code, src); f.kind != SharedField::None)
        return f.kind == SharedField::Text ? txt(f.text) : num(f.value, f.picture);

    const ArticleRecord& art = src.Article();
    const DocumentPrintMembers& printed = src.Printed();
    const FieldLine ln(src);

    switch (code) {
    // Page and the fourth number and date slots.
    case 10: return txt(Str(src.page));
    // Val followed by Str reduces the slot text to the number it starts with, and trimmed drops
    // the blank that Str leaves for a sign.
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
        // LineDiscountCells returns an empty text without a line, which would pull the rest of the
        // printed line to the left, so the full width is filled here.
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

    case 24: case 25: return blanks();
    default: break;
    }

    // VAT summary rows 1..5: rate.
    if (code >= 111 && code <= 115) {
        // Row numbers start at 1, so code 113 reads VatRows[3].
        const double rate = printed.VatRows[size_t(code - 110)].Rate;
        if (rate == 0)
            return blanks();
        text = AmountTextField(Str(rate), w, true);
        return true;
    }
    return false;
}
