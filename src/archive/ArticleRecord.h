#pragma once
// A warehouse article (archive "ma" of the company and year), keyed by the
// article code. Quantities are in the article's unit, values and prices in
// euro. Stored invariants:
//   StockQuantity = InitialQuantity + LoadQuantity + CustomerReturnQuantity
//                   - UnloadQuantity - SupplierReturnQuantity
//   AvailableQuantity = StockQuantity - CommittedQuantity + OrderedQuantity

#include <array>
#include <string>

struct ArticleRecord {
    static constexpr const char* kSuffix = "ma";
    static constexpr const char* kLayout =
        "x13$,x13$,x13$,x30$,x10$,$,$,#,$,#,#,#,#,#,#,#,#,#,#,#,#,#,#,#,$,$,#,#,#,$,$,#,#,$,$,$,$,"
        "A51#,$,$,#,#";
    static constexpr int kMaxKeyLength = 15;
    static constexpr int kFlagWord = 5120;
    static constexpr int kArchiveNumber = 14;  // "magazzino"

    std::string Code;               // 1: equal to the primary key (key 1)
    std::string SupplierCode;       // 2: the supplier's code of the article (key 2)
    std::string Barcode;            // 3 (key 3)
    std::string Description;        // 4 (key 4)
    std::string Category;           // 5 (key 5)
    std::string VatCode;            // 6
    std::string Unit;               // 7: unit of measure
    double Reserved8 = 0;           // 8: always 0
    std::string Reserved9;          // 9: always empty
    double InitialQuantity = 0;     // 10: initial stock of the year
    double LoadQuantity = 0;        // 11
    double LoadValue = 0;           // 12
    double UnloadQuantity = 0;      // 13
    double UnloadValue = 0;         // 14
    double StockQuantity = 0;       // 15: derived
    double CommittedQuantity = 0;   // 16: committed by open order confirmations
    double OrderedQuantity = 0;     // 17: ordered by open supplier orders
    double AvailableQuantity = 0;   // 18: derived
    double CustomerReturnQuantity = 0;  // 19
    double CustomerReturnValue = 0;     // 20
    double SupplierReturnQuantity = 0;  // 21
    double SupplierReturnValue = 0;     // 22
    double MinimumStock = 0;        // 23
    double LastPurchasePrice = 0;   // 24
    std::string LastPurchaseDate;   // 25: yyyymmdd of the latest load
    std::string LastSaleDate;       // 26: yyyymmdd of the latest unload
    double UnitWeight = 0;          // 27
    double SoldQuantityWork = 0;    // 28: work total of the sales prints
    double SoldValueWork = 0;       // 29
    std::string ImageFile;          // 30: picture file in the folder "ImmaginiArticoli"
    std::string Reserved31;         // 31: always empty
    double OfferDiscount = 0;       // 32: discount percent of the current sales offer
    double SecondLineFlag = 0;      // 33: 1 = documents add a line with AlternativeDescription
    std::string AlternativeDescription;  // 34
    std::string Reserved35;         // 35: always empty
    std::string FreeField1;         // 36
    std::string FreeField2;         // 37
    std::array<double, 51> ListPrices{};  // 38: price of list n (1..50); element 0 unused
    std::string Reserved39;         // 39-40: always empty
    std::string Reserved40;
    double InitialValue = 0;        // 41: value of the initial stock
    double Reserved42 = 0;          // 42: always 0

    template <class V>
    void visitFields(V&& v)
    {
        v(Code); v(SupplierCode); v(Barcode); v(Description); v(Category); v(VatCode); v(Unit);
        v(Reserved8); v(Reserved9); v(InitialQuantity); v(LoadQuantity); v(LoadValue);
        v(UnloadQuantity); v(UnloadValue); v(StockQuantity); v(CommittedQuantity);
        v(OrderedQuantity); v(AvailableQuantity); v(CustomerReturnQuantity);
        v(CustomerReturnValue); v(SupplierReturnQuantity); v(SupplierReturnValue);
        v(MinimumStock); v(LastPurchasePrice); v(LastPurchaseDate); v(LastSaleDate);
        v(UnitWeight); v(SoldQuantityWork); v(SoldValueWork); v(ImageFile); v(Reserved31);
        v(OfferDiscount); v(SecondLineFlag); v(AlternativeDescription); v(Reserved35);
        v(FreeField1); v(FreeField2); v(ListPrices); v(Reserved39); v(Reserved40);
        v(InitialValue); v(Reserved42);
    }
    bool operator==(const ArticleRecord&) const = default;
};
