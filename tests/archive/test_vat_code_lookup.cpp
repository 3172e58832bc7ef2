// A VAT code typed by the operator is found in the VAT table without regard
// to case, and the record gives the code as the table spells it.
#include "archive_fixture.h"

#include "archive/ArchiveReads.h"

namespace {

class VatCodeLookup : public ArchiveFixture {
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec(QStringLiteral("civa")), ArchiveFileName(QStringLiteral("civa"))),
                  VmxStat::Ok);
        ASSERT_EQ(VmxOpen(EngineName(ArchiveFileName(QStringLiteral("civa"))), 0, 3, civa, ArchivePassword),
                  VmxStat::Ok);
        Slot("0", "", 0, "");
        Slot("01", "22", 22, "Iva 22%");
        Slot("02", "E", 0, "Esente art.10");
        Slot("03", "Nd", 22, "Indetraibile");
        Slot("04", "x", 10, "Minuscolo");
        Slot("05", "X", 4, "Maiuscolo");
    }
    void TearDown() override
    {
        VmxClose(civa);
        ArchiveFixture::TearDown();
    }
    void Slot(const char* key, const char* code, double rate, const char* description)
    {
        VatCodeRecord r;
        r.Code = code;
        r.Rate = rate;
        r.Description = description;
        ASSERT_EQ(VmxPut(civa, key, r, VmxMode::Store), VmxStat::Ok);
    }
    VmxHandle civa = 0;
};

}  // namespace

TEST_F(VatCodeLookup, TypedCodesMatchWithoutRegardToCase)
{
    const struct {
        const char* typed;
        const char* code;  // "" = not found
        const char* description;
    } cases[] = {
        {"22", "22", "Iva 22%"},
        {"E", "E", "Esente art.10"},
        {"e", "E", "Esente art.10"},
        {"nd", "Nd", "Indetraibile"},
        {"ND", "Nd", "Indetraibile"},
        // Codes that differ only in case keep their own records.
        {"x", "x", "Minuscolo"},
        {"X", "X", "Maiuscolo"},
        {"", "", ""},
        {"23", "", ""},
        {"è", "", ""},
        {"E ", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<VatCodeRecord> found = VatCodeByCode(civa, QString::fromUtf8(c.typed)).record;
        if (*c.code == 0) {
            EXPECT_FALSE(found.has_value());
            continue;
        }
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->Code, c.code);
        EXPECT_EQ(found->Description, c.description);
    }
    // No handle, nothing found and nothing reported.
    EXPECT_FALSE(VatCodeByCode(0, QStringLiteral("22")).found());
    EXPECT_EQ(messages->Count(), 0);
}
