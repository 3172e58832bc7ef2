#pragma once
// The small company of the accounts tests with a VAT table (codes "0" exempt,
// "01" 4 %, "02" 10 %, "03" 22 %, "04" 22 % non-deductible) open as after the
// start-up, a supplier with a payment condition, and readers of the
// registers, the typed rows and the due dates.
#include "accounts/AccountsFixture.h"
#include "archive/Archives.h"
#include "common/Currency.h"
#include "common/VbFunctions.h"

#include <map>
#include <string>
#include <vector>

class TakingsTest : public AccountsTest {
protected:
    void SetUp() override
    {
        AccountsTest::SetUp();
        if (HasFatalFailure()) return;
        DateMask = QStringLiteral("__/__/2024");
        ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec(QStringLiteral("civa")), ArchiveFileName(QStringLiteral("civa"))),
                  VmxStat::Ok);
        struct VatSlot { const char* code; double rate; std::int16_t nonDeductible; const char* description; };
        for (const VatSlot& s : {VatSlot{"0", 0, 0, "Esente art.10"}, VatSlot{"01", 4, 0, "Iva 4%"},
                                 VatSlot{"02", 10, 0, "Iva 10%"}, VatSlot{"03", 22, 0, "Iva 22%"},
                                 VatSlot{"04", 22, 100, "Iva 22% indetr."}}) {
            VatCodeRecord v;
            v.Code = s.code;
            v.Rate = s.rate;
            v.NonDeductible = s.nonDeductible;
            v.Description = s.description;
            ASSERT_EQ(WriteRecord("civa", s.code, v), VmxStat::Ok);
        }
        PaymentConditionRecord rb;
        rb.Description = "Ricevuta bancaria 30 gg";
        rb.PaymentType = "rb";
        rb.Instalments = 1;
        rb.FirstDelayMonths = 1;
        rb.DayRule = 30;
        ASSERT_EQ(WriteRecord("cpag", "0002", rb), VmxStat::Ok);
        AccountRecord supplier = MakeAccount("MUELLER GMBH", "f", "00002", "");
        supplier.LedgerAndCode = "0000200073";
        supplier.PaymentCondition = "Ricevuta bancaria 30 gg";
        ASSERT_EQ(VmxPut(HandlePc, "00073", supplier, VmxMode::Insert), VmxStat::Ok);
        OpenArchive(HandleCiva, "civa", 1);
        ASSERT_EQ(ArchiveStatus, VmxStat::Ok);
    }

    void TearDown() override
    {
        for (VmxHandle* h : {&HandleCiva, &HandleTt, &HandleSf}) {
            VmxClose(*h);
            *h = 0;
        }
        AccountsTest::TearDown();
    }

    // Every row of an archive of the company and year, by primary key.
    template <class R>
    static std::map<std::string, R> Rows()
    {
        std::map<std::string, R> rows;
        VmxHandle h = 0;
        if (VmxOpen(Name(R::kSuffix), 0, 3, h, ArchivePassword) != VmxStat::Ok) return rows;
        VmxBOF(h, 0);
        std::string k, k2, pk;
        R r;
        while (VmxGet(h, 0, VmxOp::Next, k, k2, pk, r) == VmxStat::Ok) rows[pk] = r;
        VmxClose(h);
        return rows;
    }

    template <class R>
    static void Put(const std::string& key, const R& record)
    {
        ASSERT_EQ(WriteRecord(R::kSuffix, key, record), VmxStat::Ok) << key;
    }

    static Currency Euro(const char* text)
    {
        Currency c;
        EXPECT_TRUE(ParseItalianAmount(QString::fromUtf8(text), c)) << text;
        return c;
    }

    // The counters the registrations move, in one value for comparisons.
    static std::vector<std::int32_t> MovedCounters()
    {
        return {Counter("iv"), Counter("dati"), Counter("prot1"), Counter("scafornrd")};
    }

    // A snapshot of every archive a first-note registration may write.
    struct Snapshot {
        std::map<std::string, PurchaseVatRecord> ia;
        std::map<std::string, SalesVatRecord> iv;
        std::map<std::string, TakingsVatRecord> ic;
        std::map<std::string, EntryRowRecord> tt;
        std::map<std::string, SupplierDueDateRecord> sf;
        std::vector<std::int32_t> counters;
        bool operator==(const Snapshot&) const = default;
    };
    static Snapshot Take()
    {
        return Snapshot{Rows<PurchaseVatRecord>(), Rows<SalesVatRecord>(), Rows<TakingsVatRecord>(),
                        Rows<EntryRowRecord>(), Rows<SupplierDueDateRecord>(), MovedCounters()};
    }
};
