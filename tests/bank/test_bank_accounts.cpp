// The bank accounts' own data: registration under counter "conto", change
// keeping code and balance, deletion only without movements.
#include "bank/BankAccounts.h"
#include "bank/BankMovements.h"
#include "bank_fixture.h"

namespace {

using BankAccountTest = BankTest;

BankAccountData Account(const char* description)
{
    BankAccountData d;
    d.description = QString::fromUtf8(description);
    d.address = "Via Roma 1";
    d.city = "Treviso";
    d.accountNumber = "CC 4711";
    d.abi = "03069";
    d.cab = "12000";
    d.phone = "0422 123456";
    d.fax = "0422 654321";
    d.phone2 = "0422 111111";
    d.notes = "{\\rtf1 nota}";
    return d;
}

// The change of the account the list shows as `listText`, loaded just now.
BankAccountWrite ChangeListed(const char* listText, const BankAccountData& data)
{
    const auto loaded = FindBankAccount(QString::fromUtf8(listText));
    if (!loaded) return BankAccountWrite{false, {}, VmxStat::NotFound};
    return ChangeBankAccount(*loaded, data, AskOverwriteChangedElsewhere);
}

TEST_F(BankAccountTest, ANewAccountTakesTheNextCodeOfTheSharedCounter)
{
    SetCounter("conto", 120);
    const BankAccountWrite w = RegisterBankAccount(Account("  BANCA NUOVA  "));
    ASSERT_TRUE(w.written);
    EXPECT_EQ(w.code, "00121");
    EXPECT_EQ(Counter("conto"), 121);
    BankAccountRecord expected;
    expected.Description = "BANCA NUOVA";
    expected.Address = "Via Roma 1";
    expected.City = "Treviso";
    expected.AccountNumber = "CC 4711";
    expected.Abi = "03069";
    expected.Cab = "12000";
    expected.Phone = "0422 123456";
    expected.Fax = "0422 654321";
    expected.Phone2 = "0422 111111";
    expected.Notes = "{\\rtf1 nota}";
    EXPECT_EQ(Rows<BankAccountRecord>("cc")["00121"], expected);

    // A code found taken is followed by the next one.
    PutAccount("00122", "ALTRA", 0);
    EXPECT_EQ(RegisterBankAccount(Account("TERZA")).code, "00123");
    EXPECT_EQ(Counter("conto"), 123);

    // An empty description writes nothing and takes no number.
    EXPECT_FALSE(RegisterBankAccount(Account("   ")).written);
    EXPECT_EQ(Counter("conto"), 123);
}

TEST_F(BankAccountTest, DescriptionTakenByAnotherAccount)
{
    struct Case {
        const char* typed;
        const char* ownCode;
        bool taken;
    };
    const Case cases[] = {
        {"BANCA VERDE", "", true},               // a new account with an existing name
        {" BANCA VERDE  ", "", true},            // the same, blanks around it
        {"BANCA ROSSA", "", false},
        {"", "", false},
        {"BANCA VERDE", "00051", false},         // its own name
        {" BANCA VERDE ", "00051", false},       // its own, blanks around it
        {" banca verde ", "00051", false},       // other capitals: another name
        {"BANCA VERDE", "00052", true},          // another account's name
        {"Cassa contante", "", true},
        {"Cassa contante", "00051", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BankDescriptionTaken(QString::fromUtf8(c.typed), QString::fromUtf8(c.ownCode)), c.taken)
            << c.typed << " / " << c.ownCode;
}

// The registration and the change refuse a description another account
// holds, whatever window or caller started them, and write nothing; the
// same entry with a free description is registered.
TEST_F(BankAccountTest, RegistrationsRefuseADescriptionAnotherAccountHolds)
{
    SetCounter("conto", 120);
    for (const char* taken : {"BANCA VERDE", " BANCA VERDE ", "Cassa contante", "Cassa contante "}) {
        SCOPED_TRACE(taken);
        const BankAccountWrite w = RegisterBankAccount(Account(taken));
        EXPECT_FALSE(w.written);
        EXPECT_TRUE(w.descriptionTaken);
        EXPECT_EQ(Rows<BankAccountRecord>("cc").size(), 3u);
        EXPECT_EQ(Counter("conto"), 120);  // no number taken

        const BankAccountWrite c = ChangeListed("BANCA AZZURRA", Account(taken));
        EXPECT_FALSE(c.written);
        EXPECT_TRUE(c.descriptionTaken);
        EXPECT_EQ(Rows<BankAccountRecord>("cc").at("00052").Description, "BANCA AZZURRA");
    }
    EXPECT_TRUE(RegisterBankAccount(Account("BANCA NUOVA")).written);
    EXPECT_EQ(Rows<BankAccountRecord>("cc").at("00121").Description, "BANCA NUOVA");
    EXPECT_TRUE(ChangeListed("BANCA AZZURRA", Account("BANCA BLU")).written);
    EXPECT_EQ(Rows<BankAccountRecord>("cc").at("00052").Description, "BANCA BLU");

    // An account keeps its own name, even one another account shares
    // already (written before the registration refused it).
    PutAccount("00060", "BANCA BLU", 0);
    const BankAccountWrite kept = ChangeListed("BANCA BLU", Account(" BANCA BLU"));
    EXPECT_TRUE(kept.written);
    EXPECT_EQ(kept.code, "00052");
    EXPECT_EQ(Rows<BankAccountRecord>("cc").at("00052").City, "Treviso");
}

TEST_F(BankAccountTest, AChangeKeepsCodeAndTheBalanceMovedMeanwhile)
{
    // The window chose the account when its balance was 50; a movement of
    // another window moves it before the change is registered.
    const FoundBankAccount loaded = FindBankAccount("BANCA VERDE").value();
    ASSERT_TRUE(RegisterCashMovement({"00051", "01/03/2024", "Versamento", Currency::FromInt(25), Currency()}).written);
    BankAccountData changed = Account(" BANCA VERDE SPA ");
    const BankAccountWrite w = ChangeBankAccount(loaded, changed, AskOverwriteChangedElsewhere);
    ASSERT_TRUE(w.written);
    EXPECT_EQ(w.code, "00051");
    const auto rows = Rows<BankAccountRecord>("cc");
    EXPECT_EQ(rows.at("00051").Description, "BANCA VERDE SPA");
    EXPECT_EQ(rows.at("00051").City, "Treviso");
    EXPECT_DOUBLE_EQ(rows.at("00051").Balance, 75);
    EXPECT_EQ(rows.size(), 3u);

    // An account deleted since it was loaded is not written again: the
    // operator is told, naming it.
    messages->Clear();
    OpenCc();
    ASSERT_EQ(VmxDelete(HandleCc, "00051"), VmxStat::Ok);
    CloseCc();
    const BankAccountWrite gone = ChangeBankAccount(loaded, Account("RINATA"), AskOverwriteChangedElsewhere);
    EXPECT_FALSE(gone.written);
    EXPECT_TRUE(gone.gone);
    EXPECT_EQ(gone.status, VmxStat::NotFound);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_TRUE(messages->Last().text.contains(QStringLiteral("il conto corrente «BANCA VERDE»")));
    EXPECT_EQ(Rows<BankAccountRecord>("cc").size(), 2u);
    // Nor is the cash account ever changed here.
    EXPECT_FALSE(ChangeListed("Cassa contante", Account("CASSA")).written);
    EXPECT_EQ(Rows<BankAccountRecord>("cc").at("99999").Description, "Cassa contante");
}

TEST_F(BankAccountTest, AnAccountWithMovementsIsNotDeleted)
{
    ASSERT_TRUE(RegisterCashMovement({"00051", "01/03/2024", "Versamento", Currency::FromInt(25), Currency()}).written);
    EXPECT_EQ(DeleteBankAccount("BANCA VERDE"), BankAccountDeletion::HasMovements);
    EXPECT_EQ(Rows<BankAccountRecord>("cc").count("00051"), 1u);
    // Without movements it goes, whatever its balance.
    PutAccount("00053", "BANCA CON SALDO", 1000);
    EXPECT_EQ(DeleteBankAccount("BANCA CON SALDO"), BankAccountDeletion::Deleted);
    EXPECT_EQ(Rows<BankAccountRecord>("cc").count("00053"), 0u);
    EXPECT_EQ(DeleteBankAccount("BANCA CON SALDO"), BankAccountDeletion::NotFound);
    EXPECT_EQ(DeleteBankAccount("Cassa contante"), BankAccountDeletion::NotFound);
    EXPECT_EQ(Rows<BankAccountRecord>("cc").size(), 3u);
}

TEST_F(BankAccountTest, TheBalanceShownAddsTheSecondAmount)
{
    BankAccountRecord r;
    r.Balance = 1234.5;
    EXPECT_EQ(BankBalanceText(r), "1.234,50");
    r.Balance = -0.5;
    r.SecondBalance = 0.25;
    EXPECT_EQ(BankBalanceText(r), "-0,25");
    r.Balance = 999999999.99;
    r.SecondBalance = 0;
    EXPECT_EQ(BankBalanceText(r), "999.999.999,99");
}

}  // namespace
