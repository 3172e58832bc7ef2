#pragma once
// One business chain of sales or purchase documents (archive "xx" of the
// company and year), keyed by the eight-digit document id from counter "xx".
// Each document kind owns one number slot and one date slot:
//   1 "of", 2 "co", 3 "bp", 4 "bv", 5 "fp", 6 "fa"/"fv", 7 "br", 8 "bb",
//   9 "nc", 10 "or", 11 "bc", 12 "rr".
// Line i is element i (1..400) of the line lists; element 0 is never used.
// VAT summary slot n (0..24) belongs to VAT table slot n.

#include <array>
#include <cstdint>
#include <string>

struct DocumentRecord {
    static constexpr const char* kSuffix = "xx";
    static constexpr const char* kLayout =
        "x6$,x6$,x6$,x6$,x6$,x7$,x6$,x6$,x7$,x6$,x6$,x6$,$,$,$,$,$,$,$,$,$,$,$,$,%,x5$,x5$,x6$,"
        "#,#,#,#,%,$,%,%,#,$,$,$,$,$,$,A401$,A401$,A401#,A401#,A401%,A401%,A401%,A401#,A401$,"
        "A401$,#,%,A25$,A25#,A25#,A25#,#,#,$,$,%,%,$,$,$,%,#,#,$,$,$,$,$,#,#,%,%,$,$,#,#";
    static constexpr int kMaxKeyLength = 8;
    static constexpr int kFlagWord = 32768;
    static constexpr int kArchiveNumber = 12;  // "documenti"

    static constexpr int kLineCount = 401;   // elements 0..400 of the line lists
    static constexpr int kVatSlotCount = 25; // slots 0..24 of the VAT summary

    // 1-12: number ("00000") of the document of each slot's kind; "" = none
    // (keys 1 to 12). A delivery note taken into a summary invoice holds
    // "riep." in NumberSlot6.
    std::string NumberSlot1;
    std::string NumberSlot2;
    std::string NumberSlot3;
    std::string NumberSlot4;
    std::string NumberSlot5;
    std::string NumberSlot6;
    std::string NumberSlot7;
    std::string NumberSlot8;
    std::string NumberSlot9;
    std::string NumberSlot10;
    std::string NumberSlot11;
    std::string NumberSlot12;
    // 13-24: date (yyyymmdd) of the document of number slot n; "" = none.
    std::string DateSlot1;
    std::string DateSlot2;
    std::string DateSlot3;
    std::string DateSlot4;
    std::string DateSlot5;
    std::string DateSlot6;
    std::string DateSlot7;
    std::string DateSlot8;
    std::string DateSlot9;
    std::string DateSlot10;
    std::string DateSlot11;
    std::string DateSlot12;
    std::int16_t InvoiceKind = 0;          // 25: 0 none or deferred, 1 accompanying, 2 summary
    std::string AccountCode;               // 26: customer or supplier code (key 26)
    std::string SpareCode;                 // 27: always "" (key 27)
    std::string SpareMark;                 // 28: never read (key 28)
    double SpareAmount1 = 0;               // 29-32: always 0
    double SpareAmount2 = 0;
    double SpareAmount3 = 0;
    double SpareAmount4 = 0;
    std::int16_t SingleVatFlag = 0;        // 33: always 0
    std::string SingleVatCode;             // 34: always ""
    std::int16_t CashDiscountPercent = 0;  // 35: 0 to 20
    std::int16_t ConversionFlag = 0;       // 36: always 0
    double ConversionFactor = 0;           // 37: always 0
    std::string SpareText1;                // 38: always ""
    std::string ArticleKeyPrefix;          // 39: always ""
    std::string SalesRegistrationId;       // 40: registration id of the chain's sales VAT rows
    std::string SpareText2;                // 41-43: always ""
    std::string SpareText3;
    std::string SpareText4;
    std::array<std::string, kLineCount> LineCodes;         // 44: article code; "*"/"**" description only
    std::array<std::string, kLineCount> LineDescriptions;  // 45
    std::array<double, kLineCount> LineQuantities{};       // 46
    std::array<double, kLineCount> LinePrices{};           // 47: unit price
    std::array<std::int16_t, kLineCount> LineDiscounts1{}; // 48-50: signed percentages
    std::array<std::int16_t, kLineCount> LineDiscounts2{};
    std::array<std::int16_t, kLineCount> LineDiscounts3{};
    std::array<double, kLineCount> LineAmounts{};          // 51
    std::array<std::string, kLineCount> LineVatCodes;      // 52
    std::array<std::string, kLineCount> LineMovementKeys;  // 53: key of the line's stock movement
    double GoodsAmountTotal = 0;           // 54: sum of the line amounts, before the cash discount
    std::int16_t DestinationNumber = 0;    // 55: goods destination 1 to 30; 0 none
    std::array<std::string, kVatSlotCount> VatSummaryCodes;  // 56
    std::array<double, kVatSlotCount> VatSummaryRates{};     // 57
    std::array<double, kVatSlotCount> VatSummaryTaxable{};   // 58: after the cash discount
    std::array<double, kVatSlotCount> VatSummaryVat{};       // 59
    double SpareAmount5 = 0;               // 60-61: always 0
    double SpareAmount6 = 0;
    std::string NoteLine;                  // 62
    std::string SummaryInvoiceNumber;      // 63: on a delivery note in a summary invoice
    std::int16_t ShipCarriageTerms = 0;    // 64: 1 "Porto franco", 2 "Porto assegnato"
    std::int16_t ShipTransportBy = 0;      // 65: 1 "Mittente", 2 "Vettore", 3 "Destinatario"
    std::string ShipCarrierName;           // 66
    std::string ShipCarrierAddress;        // 67
    std::string ShipGoodsAppearance;       // 68
    std::int16_t ShipPackageCount = 0;     // 69
    double ShipNetWeight = 0;              // 70
    double ShipGrossWeight = 0;            // 71
    std::string ShipReason;                // 72
    std::string ShipStartDate;             // 73: yyyymmdd, or eight underscores
    std::string ShipStartTime;             // 74: as typed, "__.__" when not given
    std::string SpareText5;                // 75: always ""
    std::string PaymentMethodText;         // 76: counter documents
    double CounterDocumentTotal = 0;       // 77: kind "rr" only
    double WithholdingFlag = 0;            // 78: 1.0 = withholding tax
    std::int16_t SpareFlag = 0;            // 79: always 0
    std::int16_t HiddenFromPending = 0;    // 80: 1 = hidden from the pending documents
    std::string SpareText6;                // 81-82: always ""
    std::string SpareText7;
    double WithholdingTaxAmount = 0;       // 83
    double WithholdingTaxRate = 0;         // 84: percent

    template <class V>
    void visitFields(V&& v)
    {
        v(NumberSlot1); v(NumberSlot2); v(NumberSlot3); v(NumberSlot4); v(NumberSlot5);
        v(NumberSlot6); v(NumberSlot7); v(NumberSlot8); v(NumberSlot9); v(NumberSlot10);
        v(NumberSlot11); v(NumberSlot12);
        v(DateSlot1); v(DateSlot2); v(DateSlot3); v(DateSlot4); v(DateSlot5); v(DateSlot6);
        v(DateSlot7); v(DateSlot8); v(DateSlot9); v(DateSlot10); v(DateSlot11); v(DateSlot12);
        v(InvoiceKind); v(AccountCode); v(SpareCode); v(SpareMark); v(SpareAmount1);
        v(SpareAmount2); v(SpareAmount3); v(SpareAmount4); v(SingleVatFlag); v(SingleVatCode);
        v(CashDiscountPercent); v(ConversionFlag); v(ConversionFactor); v(SpareText1);
        v(ArticleKeyPrefix); v(SalesRegistrationId); v(SpareText2); v(SpareText3); v(SpareText4);
        v(LineCodes); v(LineDescriptions); v(LineQuantities); v(LinePrices); v(LineDiscounts1);
        v(LineDiscounts2); v(LineDiscounts3); v(LineAmounts); v(LineVatCodes);
        v(LineMovementKeys); v(GoodsAmountTotal); v(DestinationNumber); v(VatSummaryCodes);
        v(VatSummaryRates); v(VatSummaryTaxable); v(VatSummaryVat); v(SpareAmount5);
        v(SpareAmount6); v(NoteLine); v(SummaryInvoiceNumber); v(ShipCarriageTerms);
        v(ShipTransportBy); v(ShipCarrierName); v(ShipCarrierAddress); v(ShipGoodsAppearance);
        v(ShipPackageCount); v(ShipNetWeight); v(ShipGrossWeight); v(ShipReason);
        v(ShipStartDate); v(ShipStartTime); v(SpareText5); v(PaymentMethodText);
        v(CounterDocumentTotal); v(WithholdingFlag); v(SpareFlag); v(HiddenFromPending);
        v(SpareText6); v(SpareText7); v(WithholdingTaxAmount); v(WithholdingTaxRate);
    }
    bool operator==(const DocumentRecord&) const = default;
};
