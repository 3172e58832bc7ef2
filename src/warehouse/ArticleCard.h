#pragma once
// What the article card shows of one article: every text of its labels,
// computed from the record and the unit-price decimals of the parameters, and
// the reads the card makes of the article archive (one article by code, its
// neighbour in code order).
#include "archive/ArticleRecord.h"

#include <QString>
#include <array>
#include <optional>

// The unit-price decimals of the parameters, 2 to 5 (below 2 counts as 2).
int CardPriceDecimals();
// The masks of the card's prices ("###,##0.00" ... "###,##0.00000") and of
// its list prices ("###,###,##0.00" ... "###,###,##0.00000").
QString CardPriceMask(int decimals);
QString CardListPriceMask(int decimals);

// A stored "yyyymmdd" as "dd/mm/yyyy"; empty for an empty or zero date.
QString CardDateText(const std::string& key);

struct ArticleCardTexts {
    // Tab "Parametri", as stored.
    QString code, barcode, supplierCode, description, alternativeDescription, category, freeField1,
        freeField2, unit, vatCode;
    // Tab "Contabile": the ten quantities from "Esist. iniziale:" to "Scorta:"
    // and the values of "Carico:", "Reso clienti:", "Scarico:", "Reso fornit.:".
    std::array<QString, 10> quantities;
    std::array<QString, 4> values;
    QString lastPurchasePrice, averagePurchasePrice, averageSalePrice, lastPurchaseDate, lastSaleDate;
    // Tab "Listini": elements 1 to 50 (element 0 stays empty).
    std::array<QString, 51> listPrices;
};

ArticleCardTexts ArticleCardView(const ArticleRecord& article, int priceDecimals);

// (The article of exactly that code is FindArticle, warehouse/Articles.h.)

// The code of the article after (next) or before `code` in code order; none
// at either end of the archive.
std::optional<QString> NeighbourArticleCode(const QString& code, bool next);
