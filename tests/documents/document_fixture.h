#pragma once
// Plain-value helpers shared by the document tests: a VAT table and lines.
#include "documents/DocumentDraft.h"

#include <string>

// Slot 1 "22" at 22 %, slot 2 "10" at 10 %, slot 4 "04" at 4 %, slot 8 "E"
// exempt (rate 0); the other slots hold no code.
inline DocumentVatTable SampleVatTable()
{
    DocumentVatTable table;
    table.CodeOfSlot[1] = "22";
    table.RateOfSlot[1] = Currency::FromInt(22);
    table.CodeOfSlot[2] = "10";
    table.RateOfSlot[2] = Currency::FromInt(10);
    table.CodeOfSlot[4] = "04";
    table.RateOfSlot[4] = Currency::FromInt(4);
    table.CodeOfSlot[8] = "E";
    table.RateOfSlot[8] = Currency();
    return table;
}

inline DocumentLine ArticleLine(const std::string& code, double quantity, double price,
                                const std::string& vatCode, std::int16_t d1 = 0, std::int16_t d2 = 0,
                                std::int16_t d3 = 0)
{
    DocumentLine line;
    line.Code = code;
    line.Description = "Articolo " + code;
    line.Quantity = quantity;
    line.Price = price;
    line.Discount1 = d1;
    line.Discount2 = d2;
    line.Discount3 = d3;
    line.VatCode = vatCode;
    return line;
}

inline DocumentLine TextLine(const std::string& code, const std::string& description)
{
    DocumentLine line;
    line.Code = code;
    line.Description = description;
    return line;
}
