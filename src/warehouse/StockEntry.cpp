/*
 * Holds the table of movement types and the small calculations of the entry window, without
 * touching a widget or an archive. A type's place in the table is also the place of its option in
 * the window, so callers pass the option's index. Discounts go both ways: what DiscountBoxText
 * writes, DiscountBoxNumber reads back.
 */
#include "warehouse/StockEntry.h"

#include "archive/Archives.h"
#include "common/RunState.h"

#include <string>

const StockEntryType& StockEntryTypeAt(int index)
{
    static const StockEntryType types[kStockEntryTypeCount] = {
        {"ca", " Carico", "Option1", true},
        {"sc", " Scarico", "Option2", false},
        {"sg", " Scarico generico", "Option5", false},
        {"rc", " Reso cliente", "Option3", false},
        {"rf", " Reso fornitore", "Option4", true},
    };
    // An index outside the table gives the first type, so the reference returned is valid for any
    // index.
    return types[index < 0 || index >= kStockEntryTypeCount ? 0 : index];
}

bool AccountKindAcceptedOnLeaving(const StockEntryType& type, const std::string& kind)
{
    return type.supplier ? (kind == "f" || kind == "ag") : kind == "c";
}

bool AccountKindAcceptedForRegistration(const StockEntryType& type, const std::string& kind)
{
    return type.supplier ? kind == "f" : kind == "c";
}

double DiscountBoxNumber(const QString& text)
{
    int i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' ')) ++i;
    QString number;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) number += text[i++];
    bool separator = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit() && c.unicode() < 128) {
            number += c;
        } else if ((c == QLatin1Char(',') || c == QLatin1Char('.')) && !separator) {
            separator = true;
            number += QLatin1Char('.');
        } else {
            break;
        }
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    // A lone sign or an empty text fails the conversion and gives 0.
    return ok ? value : 0;
}

QString DiscountBoxText(int discount)
{
    return discount > 0 ? QStringLiteral("+") + QString::number(discount) : QString::number(discount);
}

double StockEntryValue(double quantity, double price, double d1, double d2, double d3)
{
    double value = price * quantity;
    // Each discount works on the result of the one before: 2 × 100 with -10 and -5 goes 200, 180,
    // 171, not 170.
    for (double d : {d1, d2, d3}) value = value + value * d / 100;
    return value;
}

std::optional<double> ListPriceOf(const ArticleRecord& article, int list)
{
    // Tested before the cast, which would turn a negative list into a huge index.
    if (list < 0 || list > 50) return std::nullopt;
    return article.ListPrices[std::size_t(list)];
}
