#pragma once
// A bank account or the cash account "99999" (archive "cc" of the company and
// year), keyed by the five-digit account code; key 1 is the description.

#include <string>

// The account code of the cash account, which every `cc` holds.
inline constexpr const char* CashAccountKey = "99999";

struct BankAccountRecord {
    static constexpr const char* kSuffix = "cc";
    static constexpr const char* kLayout = "x30$,$,$,$,$,$,$,$,$,$,#,#,#,#,#,$,$";
    static constexpr int kMaxKeyLength = 5;
    static constexpr int kFlagWord = 0;
    static constexpr int kArchiveNumber = 35;  // "conti correnti"

    std::string Description;    // 1: the account's name (key 1)
    std::string Address;        // 2
    std::string City;           // 3
    std::string AccountNumber;  // 4: bank account number
    std::string Abi;            // 5: ABI bank code
    std::string Cab;            // 6: CAB branch code
    std::string Phone;          // 7
    std::string Phone2;         // 8
    std::string Fax;            // 9
    std::string Notes;          // 10
    double Balance = 0;         // 11: sum of debit minus credit of the year's movements
    double SecondBalance = 0;   // 12: always 0
    double Reserved13 = 0;      // 13-17: never written
    double Reserved14 = 0;
    double Reserved15 = 0;
    std::string Reserved16;
    std::string Reserved17;

    template <class V>
    void visitFields(V&& v)
    {
        v(Description); v(Address); v(City); v(AccountNumber); v(Abi); v(Cab); v(Phone);
        v(Phone2); v(Fax); v(Notes); v(Balance); v(SecondBalance); v(Reserved13);
        v(Reserved14); v(Reserved15); v(Reserved16); v(Reserved17);
    }
    bool operator==(const BankAccountRecord&) const = default;
};
