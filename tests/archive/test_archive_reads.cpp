// The typed reads of the shared archives: each answers the record or
// nothing with its primary key and the engine's status, and leaves the
// shared read and write buffers and ArchiveStatus as they were.
#include "archive_fixture.h"

#include "archive/ArchiveReads.h"

#include <functional>

namespace {

// Checks the typed archive reads against a small, known set of records, one table row per read.
// The fixture stores the records and opens its own handles; AnswerOf then brings results of
// different record types to one common form that the table can compare. Before each row the shared
// buffers and ArchiveStatus get distinct values, and after it they are compared again, so a read
// that went through the shared state would show. The marking has to come before the read and the
// copies between the two.
class ArchiveReads : public ArchiveFixture {
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        // These four archives are made here; pc, pr and ma are used without being created, as they
        // come with the set the base fixture copies in.
        for (const char* suffix : {"civa", "cpag", "param", "cc"})
            ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec(QLatin1String(suffix)), ArchiveFileName(QLatin1String(suffix))),
                      VmxStat::Ok)
                << suffix;

        AccountRecord account;
        account.AccountName = "Verdi Srl";
        account.AccountKind = "c";
        ASSERT_EQ(WriteRecord("pc", "00123", account), VmxStat::Ok);

        VatCodeRecord vat;
        // Slot 0 has the one-character key 0, while slot 2 below has the key 02. The record is
        // left at its defaults, so a read by slot must answer found with an empty code, unlike
        // slot 24, which was not written at all.
        ASSERT_EQ(WriteRecord("civa", "0", vat), VmxStat::Ok);  // an empty slot
        vat.Code = "E";
        vat.Description = "Esente art.10";
        ASSERT_EQ(WriteRecord("civa", "02", vat), VmxStat::Ok);

        ArticleRecord article;
        // Code, supplier code and barcode all differ, so a lookup through the wrong index misses
        // instead of finding the article by chance.
        article.Code = "A1";
        article.SupplierCode = "F-77";
        article.Barcode = "8001234567890";
        article.Description = "Vite M4";
        ASSERT_EQ(WriteRecord("ma", "A1", article), VmxStat::Ok);

        PaymentConditionRecord condition;
        condition.Description = "Bonifico 30 gg";
        ASSERT_EQ(WriteRecord("cpag", "0001", condition), VmxStat::Ok);

        ParameterRecord parameters;
        parameters.RevenueAccountName = "Vendite merci";
        ASSERT_EQ(WriteRecord("param", "1", parameters), VmxStat::Ok);

        BankAccountRecord bank;
        bank.Description = "BANCA VERDE";
        ASSERT_EQ(WriteRecord("cc", "00051", bank), VmxStat::Ok);

        SetCounter("conto", 123);

        // The pairs hold the addresses of the handle members, so each VmxOpen fills the member
        // itself and the handles last until TearDown. The records are stored before this, through
        // WriteRecord and not through these handles.
        for (auto [handle, suffix] : {std::pair{&civa, "civa"}, {&ma, "ma"}, {&cpag, "cpag"}, {&param, "param"}, {&cc, "cc"}})
            ASSERT_EQ(VmxOpen(Name(suffix), 0, 3, *handle, ArchivePassword), VmxStat::Ok) << suffix;
    }

    void TearDown() override
    {
        // The handles opened by this class are closed before the base class takes down what it set
        // up.
        for (VmxHandle h : {civa, ma, cpag, param, cc}) VmxClose(h);
        ArchiveFixture::TearDown();
    }

    VmxHandle civa = 0, ma = 0, cpag = 0, param = 0, cc = 0;
};

// What a read answered, whatever its record type.
struct Answer {
    bool found = false;
    // Empty when nothing was found, as the table expects of each miss.
    std::string key;
    VmxStatus status = VmxStat::Ok;
    std::string text;  // one text field of the record read
};

// The pointer to member picks the text field to compare, so one function serves all the record
// types. The record is looked into only after found() says it is there. The text is copied into
// the answer, which therefore outlives the temporary read passed in.
template <class R>
Answer AnswerOf(const ArchiveRead<R>& read, std::string R::*field)
{
    return Answer{read.found(), read.key, read.status, read.found() ? (*read.record).*field : std::string()};
}

// Distinct values in the shared buffers, so that a read through them shows.
void MarkSharedBuffers()
{
    // Both buffers of a pair are cleared, then the read buffer gets a value that no stored record
    // has. Among the write buffers only that of pc is marked; the others stay at their defaults,
    // and that is what the test compares them with.
    ReadBufferPc = WriteBufferPc = {};
    ReadBufferPc.AccountName = "buffer pc";
    WriteBufferPc.AccountName = "write buffer pc";
    ReadBufferCiva = WriteBufferCiva = {};
    ReadBufferCiva.Code = "B";
    ReadBufferMa = WriteBufferMa = {};
    ReadBufferMa.Code = "buffer ma";
    ReadBufferCpag = WriteBufferCpag = {};
    ReadBufferCpag.Description = "buffer cpag";
    ReadBufferParam = WriteBufferParam = {};
    ReadBufferParam.RevenueAccountName = "buffer param";
    ReadBufferPr = WriteBufferPr = {};
    ReadBufferPr.Value = -5;
    ReadBufferCc = WriteBufferCc = {};
    ReadBufferCc.Description = "buffer cc";
    // A value that no row expects as its status, so a status written here by a read would be
    // noticed.
    ArchiveStatus = 77;
}

}  // namespace

TEST_F(ArchiveReads, AnswerTheRecordOrNothingAndLeaveTheSharedStateAlone)
{
    // The rows also fix how strict each lookup is. Account names must match in case, so VERDI SRL
    // misses Verdi Srl, while VAT code e finds the stored E under key 02. A payment condition
    // needs its whole description: Bonifico alone does not find Bonifico 30 gg.
    const struct {
        const char* what;
        // Held as a function so that the read runs inside the loop, after the buffers are marked,
        // and not while the table is built.
        std::function<Answer()> read;
        bool found;
        const char* key;
        VmxStatus status;
        const char* text;
    } cases[] = {
        {"account by name", [] { return AnswerOf(AccountByName(HandlePc, "Verdi Srl"), &AccountRecord::AccountKind); },
         true, "00123", VmxStat::Ok, "c"},
        // Names are found as written: the index orders by case, it does not match without it.
        {"account, other case", [] { return AnswerOf(AccountByName(HandlePc, "VERDI SRL"), &AccountRecord::AccountKind); },
         false, "", VmxStat::NotFound, ""},
        {"account, empty name", [] { return AnswerOf(AccountByName(HandlePc, ""), &AccountRecord::AccountKind); },
         false, "", VmxStat::NotFound, ""},
        {"account, no handle", [] { return AnswerOf(AccountByName(0, "Verdi Srl"), &AccountRecord::AccountKind); },
         false, "", VmxStat::BadHandle, ""},
        {"account by code", [] { return AnswerOf(AccountByCode(HandlePc, "00123"), &AccountRecord::AccountName); },
         true, "00123", VmxStat::Ok, "Verdi Srl"},
        {"account, unknown code", [] { return AnswerOf(AccountByCode(HandlePc, "00999"), &AccountRecord::AccountName); },
         false, "", VmxStat::NotFound, ""},
        {"VAT code as stored", [this] { return AnswerOf(VatCodeByCode(civa, "E"), &VatCodeRecord::Description); },
         true, "02", VmxStat::Ok, "Esente art.10"},
        {"VAT code in lower case", [this] { return AnswerOf(VatCodeByCode(civa, "e"), &VatCodeRecord::Code); },
         true, "02", VmxStat::Ok, "E"},
        {"VAT code not in the table", [this] { return AnswerOf(VatCodeByCode(civa, "23"), &VatCodeRecord::Code); },
         false, "", VmxStat::NotFound, ""},
        {"VAT slot", [this] { return AnswerOf(VatCodeBySlot(civa, 2), &VatCodeRecord::Code); },
         true, "02", VmxStat::Ok, "E"},
        {"empty VAT slot", [this] { return AnswerOf(VatCodeBySlot(civa, 0), &VatCodeRecord::Code); },
         true, "0", VmxStat::Ok, ""},
        {"VAT slot not written", [this] { return AnswerOf(VatCodeBySlot(civa, 24), &VatCodeRecord::Code); },
         false, "", VmxStat::NotFound, ""},
        {"article by code", [this] { return AnswerOf(ArticleByKey(ma, ArticleKey::Code, "A1"), &ArticleRecord::Description); },
         true, "A1", VmxStat::Ok, "Vite M4"},
        {"article by barcode",
         [this] { return AnswerOf(ArticleByKey(ma, ArticleKey::Barcode, "8001234567890"), &ArticleRecord::Code); },
         true, "A1", VmxStat::Ok, "A1"},
        {"article by supplier code",
         [this] { return AnswerOf(ArticleByKey(ma, ArticleKey::SupplierCode, "F-77"), &ArticleRecord::Code); },
         true, "A1", VmxStat::Ok, "A1"},
        {"barcode looked up as a code",
         [this] { return AnswerOf(ArticleByKey(ma, ArticleKey::Code, "8001234567890"), &ArticleRecord::Code); },
         false, "", VmxStat::NotFound, ""},
        {"payment condition",
         [this] { return AnswerOf(PaymentConditionByDescription(cpag, "Bonifico 30 gg"), &PaymentConditionRecord::Description); },
         true, "0001", VmxStat::Ok, "Bonifico 30 gg"},
        {"payment condition, part of the description",
         [this] { return AnswerOf(PaymentConditionByDescription(cpag, "Bonifico"), &PaymentConditionRecord::Description); },
         false, "", VmxStat::NotFound, ""},
        {"parameters", [this] { return AnswerOf(ParametersRecord(param), &ParameterRecord::RevenueAccountName); },
         true, "1", VmxStat::Ok, "Vendite merci"},
        {"counter", [] { return AnswerOf(CounterByName(HandlePr, "conto"), &CounterRecord::Text); },
         true, "conto", VmxStat::Ok, ""},
        {"bank account by code",
         [this] { return AnswerOf(BankAccountByCode(cc, "00051"), &BankAccountRecord::Description); },
         true, "00051", VmxStat::Ok, "BANCA VERDE"},
        {"bank account, unknown code",
         [this] { return AnswerOf(BankAccountByCode(cc, "00052"), &BankAccountRecord::Description); },
         false, "", VmxStat::NotFound, ""},
        {"counter not there", [] { return AnswerOf(CounterByName(HandlePr, "nessuno"), &CounterRecord::Text); },
         false, "", VmxStat::NotFound, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MarkSharedBuffers();
        // Copies, not references: a reference would follow any change to the buffer and the
        // comparison below would always hold.
        const AccountRecord readPc = ReadBufferPc, writePc = WriteBufferPc;
        const VatCodeRecord readCiva = ReadBufferCiva;
        const ArticleRecord readMa = ReadBufferMa;
        const PaymentConditionRecord readCpag = ReadBufferCpag;
        const ParameterRecord readParam = ReadBufferParam;
        const CounterRecord readPr = ReadBufferPr;
        const std::string readCc = ReadBufferCc.Description;

        const Answer a = c.read();
        EXPECT_EQ(a.found, c.found);
        EXPECT_EQ(a.key, c.key);
        EXPECT_EQ(a.status, c.status);
        EXPECT_EQ(a.text, c.text);

        // The status travels in the answer alone. Even for the rows that end in NotFound or
        // BadHandle the shared one must still be 77.
        EXPECT_EQ(ArchiveStatus, 77);
        EXPECT_TRUE(ReadBufferPc == readPc && WriteBufferPc == writePc);
        EXPECT_TRUE(ReadBufferCiva == readCiva && WriteBufferCiva == VatCodeRecord{});
        EXPECT_TRUE(ReadBufferMa == readMa && WriteBufferMa == ArticleRecord{});
        EXPECT_TRUE(ReadBufferCpag == readCpag && WriteBufferCpag == PaymentConditionRecord{});
        EXPECT_TRUE(ReadBufferParam == readParam && WriteBufferParam == ParameterRecord{});
        EXPECT_TRUE(ReadBufferPr == readPr && WriteBufferPr == CounterRecord{});
        // For cc the comparison covers the Description and not the whole record.
        EXPECT_TRUE(ReadBufferCc.Description == readCc && WriteBufferCc.Description.empty());
    }
    // The counter row compares the Text field, which is empty, so the number stored by SetUp is
    // checked here.
    EXPECT_EQ(CounterByName(HandlePr, "conto").record->Value, 123);
    // ArchiveStatus is shared and outlives this test, so the 77 must not be left for whatever runs
    // next.
    ArchiveStatus = 0;
    // Nothing is reported: a miss is the caller's to judge.
    EXPECT_EQ(messages->Count(), 0);
    // The base fixture counts the reporter's beeps, so this also covers an error that beeps
    // without showing a message.
    EXPECT_EQ(beeps, 0);
}
