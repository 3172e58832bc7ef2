/*
 * Turns one article record into the finished texts of the card and finds the code of the article
 * before or after a given one. The view works on a record already read and needs no archive: the
 * caller passes the price decimals, and the two mask functions turn them into formats. The
 * neighbour search opens the archive, positions on a code, moves one step and leaves the outcome
 * of that move in ArchiveStatus.
 */
#include "warehouse/ArticleCard.h"

#include "archive/Archives.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"

int CardPriceDecimals()
{
    const int d = ReadBufferParam.UnitPriceDecimals;
    if (d < 2) return 2;
    return d > 5 ? 5 : d;
}

QString CardPriceMask(int decimals)
{
    if (decimals <= 2) return QStringLiteral("###,##0.00");
    // The limit of 5 is applied here too, since the count may come from any caller: 4 gives
    // "###,##0.0000", 7 gives five zeros.
    return QStringLiteral("###,##0.") + QString(decimals > 5 ? 5 : decimals, QLatin1Char('0'));
}

QString CardListPriceMask(int decimals)
{
    if (decimals <= 2) return QStringLiteral("###,###,##0.00");
    return QStringLiteral("###,###,##0.") + QString(decimals > 5 ? 5 : decimals, QLatin1Char('0'));
}

QString CardDateText(const std::string& key)
{
    const QString text = ConvertKeyToDate(QString::fromStdString(key));
    // Val reads the number at the start of the text, here the day: "25/03/2024" gives 25 and is
    // kept, while "00/00/0000" gives 0 and is shown as empty.
    return Val(text) == 0 ? QString() : text;
}

ArticleCardTexts ArticleCardView(const ArticleRecord& a, int priceDecimals)
{
    auto text = [](const std::string& s) { return QString::fromStdString(s); };
    ArticleCardTexts t;
    t.code = text(a.Code);
    t.barcode = text(a.Barcode);
    t.supplierCode = text(a.SupplierCode);
    t.description = text(a.Description);
    t.alternativeDescription = text(a.AlternativeDescription);
    t.category = text(a.Category);
    t.freeField1 = text(a.FreeField1);
    t.freeField2 = text(a.FreeField2);
    t.unit = text(a.Unit);
    t.vatCode = text(a.VatCode);

    const QString quantityMask = QStringLiteral("###,###,##0.00");
    const QString valueMask = QStringLiteral("##,###,##0.00");
    // The order is that of the captions in the accounting tab, which the window matches by index
    // alone; a quantity moved here must move there too.
    const double quantities[10] = {a.InitialQuantity,        a.LoadQuantity,   a.CustomerReturnQuantity,
                                   a.UnloadQuantity,         a.SupplierReturnQuantity, a.StockQuantity,
                                   a.CommittedQuantity,      a.OrderedQuantity, a.AvailableQuantity,
                                   a.MinimumStock};
    for (size_t i = 0; i < 10; ++i) t.quantities[i] = Format(quantities[i], quantityMask);
    const double values[4] = {a.LoadValue, a.CustomerReturnValue, a.UnloadValue, a.SupplierReturnValue};
    for (size_t i = 0; i < 4; ++i) t.values[i] = Format(values[i], valueMask);

    const QString priceMask = CardPriceMask(priceDecimals);
    // A negative last price is shown as zero.
    t.lastPurchasePrice = Format(a.LastPurchasePrice < 0 ? 0.0 : a.LastPurchasePrice, priceMask);
    // The average is value over quantity, 250 over 100 giving 2.5; with no quantity loaded it is
    // zero instead of a division by zero.
    t.averagePurchasePrice = Format(a.LoadQuantity == 0 ? 0.0 : a.LoadValue / a.LoadQuantity, priceMask);
    t.averageSalePrice = Format(a.UnloadQuantity == 0 ? 0.0 : a.UnloadValue / a.UnloadQuantity, priceMask);
    t.lastPurchaseDate = CardDateText(a.LastPurchaseDate);
    t.lastSaleDate = CardDateText(a.LastSaleDate);

    const QString listMask = CardListPriceMask(priceDecimals);
    for (size_t i = 1; i <= 50; ++i) t.listPrices[i] = Format(a.ListPrices[i], listMask);
    return t;
}

std::optional<QString> NeighbourArticleCode(const QString& code, bool next)
{
    OpenMa();
    const bool opened = ArchiveStatus == 0;  // a failed open is reported once, not closed
    std::string key = code.toStdString(), key2, primaryKey;
    ArticleRecord r;
    ArchiveStatus = VmxGet(HandleMa, 0, VmxOp::Find, key, key2, primaryKey, r);
    ArchiveStatus = VmxGet(HandleMa, 0, next ? VmxOp::Next : VmxOp::Previous, key, key2, primaryKey, r);
    // The status of the move is kept across the close and put back, so that the result and the
    // caller both see the move's outcome.
    const int status = ArchiveStatus;
    if (opened) CloseMa();
    ArchiveStatus = status;
    if (status != 0) return std::nullopt;
    return QString::fromStdString(primaryKey);
}
