#pragma once
// A movement of a bank account or of cash (archive "cx" of the company and
// year), keyed by eight digits from counter "mcc".

#include <string>

struct CashMovementRecord {
    static constexpr const char* kSuffix = "cx";
    static constexpr const char* kLayout = "x5$,x8$,x13$,$,#,#,$,#,#,$,$";
    static constexpr int kMaxKeyLength = 8;
    static constexpr int kFlagWord = 0;
    static constexpr int kArchiveNumber = 36;  // "mov. cassa"

    std::string AccountCode;     // 1: account moved, "99999" for cash (key 1)
    std::string MovementDate;    // 2: yyyymmdd (key 2)
    std::string AccountDateKey;  // 3: AccountCode followed by MovementDate (key 3)
    std::string Description;     // 4
    double Debit = 0;            // 5: "Dare", money into the account
    double Credit = 0;           // 6: "Avere", money out of the account
    std::string Reserved7;       // 7: always empty
    double FromPayment = 0;      // 8: 1 for a movement written by the payments window
    double Reserved9 = 0;        // 9-11: never written
    std::string Reserved10;
    std::string Reserved11;

    template <class V>
    void visitFields(V&& v)
    {
        v(AccountCode); v(MovementDate); v(AccountDateKey); v(Description); v(Debit);
        v(Credit); v(Reserved7); v(FromPayment); v(Reserved9); v(Reserved10); v(Reserved11);
    }
    bool operator==(const CashMovementRecord&) const = default;
};
