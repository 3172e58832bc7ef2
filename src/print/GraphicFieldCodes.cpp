/*
 * Turns a field code of a graphic layout into the text to print. An entry is reduced to its code
 * number, which is offered first to the shared field values and, when they give nothing, to the
 * cases kept here. All values come from the sources handed in, so the same code can give another
 * text for another line or page. A code that nothing answers gives empty text.
 */
#include "print/GraphicFieldCodes.h"

#include "print/DocumentFieldValues.h"
#include "print/LayoutCatalogue.h"
#include "print/PrintFormat.h"

#include "common/Dates.h"
#include "common/VbFunctions.h"

namespace {

// A number by its pattern; empty for zero when asked.
QString Number(double value, const QString& pattern, bool blankWhenZero = true)
{
    if (blankWhenZero && value == 0)
        return QString();
    return Format(value, pattern);
}

}  // namespace

// Worked out apart from EvaluateGraphicCode, which does not consult it: a code answered there is
// not thereby known here.
bool IsGraphicFieldCode(int code)
{
    if (const FieldCodeEntry* e = FindFieldCode(code); e && e->graphicWidth > 0)
        return true;
    // The last range runs from the first due date code through the fourth due amount code; its
    // upper bound is itself excluded.
    return code == 24 || code == 25 || code == 50 || (code >= 77 && code <= 92) ||
           (code >= kDueDateFirstCode && code < kDueAmountFirstCode + 4);
}

QString EvaluateGraphicField(const QString& entry, const DocumentFieldSources& sources)
{
    const int code = FieldCodeOf(entry);
    return code < 0 ? QString() : EvaluateGraphicCode(code, sources);
}

QString EvaluateGraphicCode(int code, const DocumentFieldSources& src)
{
    // A shared answer ends the evaluation, so a case below with the same number is not reached.
    if (const SharedField f = SharedFieldValue(code, src); f.kind != SharedField::None)
        return f.kind == SharedField::Text ? f.text : Number(f.value, f.picture);

    const DocumentRecord& doc = src.Document();
    const ArticleRecord& art = src.Article();
    const DocumentPrintMembers& printed = src.Printed();
    const FieldLine ln(src);
    const QString description = ln.hasLine ? RecordText(doc.LineDescriptions[ln.index]) : QString();

    switch (code) {
    // Page and the fourth number and date slots.
    case 10: return QString::number(src.page);
    case 162: return Format(NumberSlotText(doc, 4), QStringLiteral("#####"));
    case 163: {
        // A date slot that converts to bare separators, "//", holds no date and prints empty.
        const QString date = ConvertKeyToDate(DateSlotText(doc, 4));
        return date == QLatin1String("//") ? QString() : date;
    }

    // Line texts.
    case 48: return description.left(30);
    case 185: return description.left(20);
    case 49: return ln.article ? RecordText(art.AlternativeDescription) : description;

    // Line numbers.
    case 190: return Number(ln.price, QStringLiteral("####0.000"));
    case 191: return Number(ln.price, QStringLiteral("####0.0000"));
    case 192: return Number(ln.price, QStringLiteral("####0.00000"));
    case 68: return LineDiscountCells(src, 2);
    case 69: return LineDiscountCells(src, 3);
    case 164: return QuantityInLettersWhole(ln.quantity);
    case 165: return QuantityInLetters(ln.quantity);

    // Totals.
    case 101:
        // The space is part of the text: a discount of 5 gives " 5", and zero gives nothing, not a
        // lone space.
        return doc.CashDiscountPercent == 0 ? QString()
                                            : QLatin1Char(' ') + QString::number(doc.CashDiscountPercent);
    // Zero is not blanked here: the quantity totals pass false, so a total of 0 still goes through
    // its picture.
    case 172: return Number(src.quantityTotal, QStringLiteral("######"), false);
    case 193: return Number(src.quantityTotal, QStringLiteral("#####0.00"), false);
    case 219: return Number(doc.WithholdingTaxAmount, kCents14Picture);
    case 220: return doc.WithholdingTaxRate == 0 ? QString() : Str(doc.WithholdingTaxRate).trimmed();
    default: break;
    }

    // VAT summary rows 1..5: rate.
    if (code >= 111 && code <= 115) {
        // The rows are used from index 1: code 111 reads row 1 and code 115 reads row 5.
        const double rate = printed.VatRows[size_t(code - 110)].Rate;
        return rate == 0 ? QString() : Str(rate);
    }
    return QString();
}
