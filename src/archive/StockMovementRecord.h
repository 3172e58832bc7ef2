#pragma once
// A stock movement (archive "mm" of the company and year), keyed by eight
// digits from counter "mm". Movement types: "ca" load, "sc" unload (sale),
// "sg" other unload, "rc" return from a customer, "rf" return to a supplier.

#include <string>

struct StockMovementRecord {
    static constexpr const char* kSuffix = "mm";
    static constexpr const char* kLayout = "x2$,x8$,$,x13$,#,#,x5$,$,$,$,X10$,$,$,$,$,$";
    static constexpr int kMaxKeyLength = 8;
    static constexpr int kFlagWord = 5120;
    static constexpr int kArchiveNumber = 15;  // "movim. magazzino"

    std::string MovementType;     // 1 (key 1)
    std::string MovementDate;     // 2: yyyymmdd (key 2)
    std::string DocumentNumber;   // 3
    std::string ArticleCode;      // 4: without leading or trailing blanks (key 4)
    double Quantity = 0;          // 5
    double Value = 0;             // 6: amount
    std::string AccountCode;      // 7: customer or supplier code; may be empty (key 7)
    std::string Reserved8;        // 8: never filled
    std::string Province;         // 9: the account's province
    std::string Reserved10;       // 10: never filled
    std::string Reserved11;       // 11: never filled (key 11)
    std::string Reserved12;       // 12: always empty
    std::string ArticleCategory;  // 13: the article's category
    std::string Reserved14;       // 14-16: never filled
    std::string Reserved15;
    std::string Reserved16;

    template <class V>
    void visitFields(V&& v)
    {
        v(MovementType); v(MovementDate); v(DocumentNumber); v(ArticleCode); v(Quantity);
        v(Value); v(AccountCode); v(Reserved8); v(Province); v(Reserved10); v(Reserved11);
        v(Reserved12); v(ArticleCategory); v(Reserved14); v(Reserved15); v(Reserved16);
    }
    bool operator==(const StockMovementRecord&) const = default;
};
