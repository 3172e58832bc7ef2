#pragma once
// A customer due date (archive "sd" of the company and year), keyed by eight
// digits from counter "scaclird". Dates are eight digits, yyyymmdd.

#include <string>

struct CustomerDueDateRecord {
    static constexpr const char* kSuffix = "sd";
    static constexpr const char* kLayout = "$,$,x5$,#,x8$,$,x13$,$,$,$,$,#,#";
    static constexpr int kMaxKeyLength = 8;
    static constexpr int kFlagWord = 0;
    static constexpr int kArchiveNumber = 17;  // "scad. clienti rd"

    std::string DocumentNumber;       // 1
    std::string DocumentDate;         // 2: yyyymmdd
    std::string AccountCode;          // 3: five-digit customer code (key 3)
    double Amount = 0;                // 4: euro; negative for the due date of a credit note
    std::string DueDate;              // 5: yyyymmdd (key 5)
    std::string PaymentDate;          // 6: yyyymmdd; empty while open
    std::string AccountDueDateKey;    // 7: AccountCode followed by DueDate (key 7)
    std::string PaymentType;          // 8: "rd" or "rb"
    std::string PaymentMovementKey;   // 9: eight-digit key of the paying cash movement; empty while open
    std::string Reserved10;           // 10-13: always empty or 0
    std::string Reserved11;
    double Reserved12 = 0;
    double Reserved13 = 0;

    template <class V>
    void visitFields(V&& v)
    {
        v(DocumentNumber); v(DocumentDate); v(AccountCode); v(Amount); v(DueDate);
        v(PaymentDate); v(AccountDueDateKey); v(PaymentType); v(PaymentMovementKey);
        v(Reserved10); v(Reserved11); v(Reserved12); v(Reserved13);
    }
    bool operator==(const CustomerDueDateRecord&) const = default;
};
