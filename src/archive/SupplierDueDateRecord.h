#pragma once
// A supplier (or agent) due date (archive "sf" of the company and year), keyed
// by eight digits from counter "scafornrd". Fields 1 to 9 as for customers.

#include <string>

struct SupplierDueDateRecord {
    static constexpr const char* kSuffix = "sf";
    static constexpr const char* kLayout = "$,$,x5$,#,x8$,$,x13$,$,$,$";
    static constexpr int kMaxKeyLength = 8;
    static constexpr int kFlagWord = 0;
    static constexpr int kArchiveNumber = 19;  // "scad. fornitori"

    std::string DocumentNumber;       // 1: the supplier's document number as typed
    std::string DocumentDate;         // 2: yyyymmdd
    std::string AccountCode;          // 3: five-digit supplier or agent code (key 3)
    double Amount = 0;                // 4: euro; negative for the due date of a credit note
    std::string DueDate;              // 5: yyyymmdd (key 5)
    std::string PaymentDate;          // 6: yyyymmdd; empty while open
    std::string AccountDueDateKey;    // 7: AccountCode followed by DueDate (key 7)
    std::string PaymentType;          // 8: "rd" or "rb"
    std::string PaymentMovementKey;   // 9: eight-digit key of the paying cash movement; empty while open
    std::string Reserved10;           // 10: always empty

    template <class V>
    void visitFields(V&& v)
    {
        v(DocumentNumber); v(DocumentDate); v(AccountCode); v(Amount); v(DueDate);
        v(PaymentDate); v(AccountDueDateKey); v(PaymentType); v(PaymentMovementKey);
        v(Reserved10);
    }
    bool operator==(const SupplierDueDateRecord&) const = default;
};
