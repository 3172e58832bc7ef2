// The end of the year on the sample company of 2013, with the least of the
// earlier steps standing in: a bank account with its movements, due dates
// open and settled, articles with stock, a VAT credit out of December.
#include "business_year.h"
#include "business_year_kit.h"

#include "archive/AccountRecord.h"
#include "archive/ArchiveReads.h"
#include "archive/ArticleRecord.h"
#include "archive/BankAccountRecord.h"
#include "archive/CustomerDueDateRecord.h"
#include "archive/SupplierDueDateRecord.h"
#include "archive/VatBalanceRecord.h"
#include "company_archives.h"

namespace business_year_yearend {
void RegisterBankMovement(ScriptedMessages& messages, const QString& account, const QString& dateDigits,
                          const QString& description, double amount);
}

namespace business_year_yearend_test {

using namespace business_year;

std::string NextKey(const char* counter, const char* format)
{
    const std::int32_t value = testsupport::CounterValue(counter) + 1;
    testsupport::SetCounterValue(counter, value);
    return QString::asprintf(format, value).toStdString();
}

template <class R>
R DueDate(const std::string& account, const char* number, const char* date, double amount, const char* due,
          const char* paid, const char* type)
{
    R r;
    r.DocumentNumber = number;
    r.DocumentDate = date;
    r.AccountCode = account;
    r.Amount = amount;
    r.DueDate = due;
    r.PaymentDate = paid;
    r.AccountDueDateKey = account + due;
    r.PaymentType = type;
    return r;
}

// Standing in for the earlier steps: records written straight into the
// archives where the step belongs to another part of the year, the bank
// movements typed into their window.
void StandInForTheEarlierSteps(BusinessYear& b)
{
    // Stand-in: the bank account the year opens (master data step).
    const std::string bank = NextKey("conto", "%05d");
    BankAccountRecord account;
    account.Description = b.bankName.toStdString();
    testsupport::PutRecord("cc", bank, account);

    // Stand-in: the bank and cash movements of the year, typed.
    using business_year_yearend::RegisterBankMovement;
    ASSERT_NO_FATAL_FAILURE(RegisterBankMovement(*b.messages, b.bankName, "01102013", "Apertura conto", 10000));
    ASSERT_NO_FATAL_FAILURE(RegisterBankMovement(*b.messages, b.bankName, "04112013", "Pagamento fattura 512", -1220));
    ASSERT_NO_FATAL_FAILURE(RegisterBankMovement(*b.messages, b.bankName, "02122013", "Incasso fattura", 425.17));
    ASSERT_NO_FATAL_FAILURE(
        RegisterBankMovement(*b.messages, QStringLiteral("Cassa contante"), "05112013", "Incasso fattura", 147.62));

    // Stand-in: due dates of the documents and purchases, some settled.
    const std::string builder = AccountCodeOf(b.builder), townHall = AccountCodeOf(b.townHall);
    const std::string wholesaler = AccountCodeOf(b.wholesaler), german = AccountCodeOf(b.germanSupplier);
    testsupport::PutRecord("sd", NextKey("scaclird", "%08d"),
                           DueDate<CustomerDueDateRecord>(builder, "3", "20131031", 425.17, "20131130", "20131202", "rb"));
    testsupport::PutRecord("sd", NextKey("scaclird", "%08d"),
                           DueDate<CustomerDueDateRecord>(townHall, "5", "20131112", -15.62, "20131112", "", "rd"));
    testsupport::PutRecord("sf", NextKey("scafornrd", "%08d"),
                           DueDate<SupplierDueDateRecord>(wholesaler, "512", "20131004", 1220, "20131103", "20131104", "rd"));
    testsupport::PutRecord("sf", NextKey("scafornrd", "%08d"),
                           DueDate<SupplierDueDateRecord>(german, "2013-77", "20131015", 610, "20131015", "", "rd"));

    // Stand-in: the stock of the three articles at the end of the year.
    auto articles = testsupport::ReadRecords<ArticleRecord>("ma");
    struct Stock {
        QString code;
        double initial, value, unloaded;
    };
    for (const Stock& s : {Stock{b.drill, 20, 1200, 3}, Stock{b.spanners, 30, 660, 3}, Stock{b.anchors, 200, 780, 13}}) {
        ASSERT_TRUE(articles.count(s.code.toStdString())) << s.code.toStdString();
        ArticleRecord a = articles.at(s.code.toStdString());
        a.InitialQuantity = s.initial;
        a.InitialValue = s.value;
        a.LoadQuantity = a.LoadValue = 0;
        a.UnloadQuantity = s.unloaded;
        a.CustomerReturnQuantity = a.SupplierReturnQuantity = 0;
        a.StockQuantity = s.initial - s.unloaded;
        a.AvailableQuantity = a.StockQuantity - a.CommittedQuantity + a.OrderedQuantity;
        testsupport::PutRecord("ma", s.code.toStdString(), a);
    }

    // Stand-in: the credit the December settlement carried out.
    auto balances = testsupport::ReadRecords<VatBalanceRecord>("si");
    VatBalanceRecord si = balances.count("1") ? balances.at("1") : VatBalanceRecord{};
    si.PeriodBalance[12] = 75.53;
    testsupport::PutRecord("si", "1", si);
}

}  // namespace business_year_yearend_test

TEST_F(BusinessYearTest, YearEndOnSampleCompany)
{
    ASSERT_NO_FATAL_FAILURE(ChooseSampleCompany(b, "2013"));
    b.companyName = QString::fromStdString(ReadBufferDataz.Name);
    ASSERT_EQ(b.companyName, "Azienda di prova");
    ASSERT_NO_FATAL_FAILURE(business_year_yearend_test::StandInForTheEarlierSteps(b));
    ASSERT_EQ(messages.Count(), 0) << messages.Texts().join(" | ").toStdString();

    ASSERT_NO_FATAL_FAILURE(RegisterAndDepreciateAsset(b));
    ASSERT_NO_FATAL_FAILURE(BackUpAndRestore(b));
    EXPECT_EQ(DataFolder, dataFolder);
    ASSERT_NO_FATAL_FAILURE(OpenNextYear(b));
    EXPECT_EQ(WorkingYear, "2014");
}
