#pragma once
// The print layout chosen for each document kind: the single record (key "1")
// of the company-wide archive "ssmod". Each field holds "tipo 1 - " or
// "tipo 2 - " followed by a layout name, or "" when no layout is chosen.

#include <string>

struct LayoutChoiceRecord {
    static constexpr const char* kSuffix = "ssmod";
    static constexpr const char* kLayout =
        "$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$";
    static constexpr int kMaxKeyLength = 1;
    static constexpr int kFlagWord = 0;
    static constexpr int kArchiveNumber = 24;  // "scelta modulo"

    std::string OfferLayout;               // 1: "of"
    std::string OrderConfirmationLayout;   // 2: "co"
    std::string BpLayout;                  // 3: "bp", never offered, always empty
    std::string DeliveryNoteLayout;        // 4: "bv"
    std::string BbLayout;                  // 5: "bb", never offered, always empty
    std::string ReturnNoteLayout;          // 6: "br"
    std::string InternalUnloadLayout;      // 7: "fp" ("Scarico interno:"); stored, used by no print
    std::string SalesInvoiceLayout;        // 8: "fv"
    std::string AccompanyingInvoiceLayout; // 9: "fa"
    std::string CreditNoteLayout;          // 10: "nc"
    std::string SupplierOrderLayout;       // 11: "or"
    std::string GoodsReceiptLayout;        // 12: "bc"
    std::string CounterReceiptLayout;      // 13: "rr"
    std::string Reserved14;                // 14-26: always empty
    std::string Reserved15;
    std::string Reserved16;
    std::string Reserved17;
    std::string Reserved18;
    std::string Reserved19;
    std::string Reserved20;
    std::string Reserved21;
    std::string Reserved22;
    std::string Reserved23;
    std::string Reserved24;
    std::string Reserved25;
    std::string Reserved26;

    template <class V>
    void visitFields(V&& v)
    {
        v(OfferLayout); v(OrderConfirmationLayout); v(BpLayout); v(DeliveryNoteLayout);
        v(BbLayout); v(ReturnNoteLayout); v(InternalUnloadLayout); v(SalesInvoiceLayout);
        v(AccompanyingInvoiceLayout); v(CreditNoteLayout); v(SupplierOrderLayout);
        v(GoodsReceiptLayout); v(CounterReceiptLayout); v(Reserved14); v(Reserved15);
        v(Reserved16); v(Reserved17); v(Reserved18); v(Reserved19); v(Reserved20);
        v(Reserved21); v(Reserved22); v(Reserved23); v(Reserved24); v(Reserved25);
        v(Reserved26);
    }
    bool operator==(const LayoutChoiceRecord&) const = default;
};
