#pragma once
// The small company of the first-note tests with, besides, the VAT codes "01"
// 4 %, "02" 10 %, "03" 22 %, "04" 22 % non-deductible (and "0" exempt), the
// cost account ROSSI SPESE 00113, the revenue account CONTO SENZA MOVIMENTI
// 00190 and the supplier MUELLER GMBH 00073 (Ricevuta bancaria 30 gg), the
// VAT table open as after the start-up, and readers of the registers, the
// typed rows and the due dates.
#include "entries_fixture.h"

#include "common/Currency.h"
#include "common/VbFunctions.h"

#include <map>
#include <string>
#include <vector>

class TakingsTest : public EntriesTest {
protected:
    void SetUp() override
    {
        EntriesTest::SetUp();
        if (HasFatalFailure()) return;
        AddVat("01", 4, 0, "Iva 4%");
        AddVat("02", 10, 0, "Iva 10%");
        AddVat("03", 22, 0, "Iva 22%");
        AddVat("04", 22, 100, "Iva 22% indetr.");
        AddAccount("00113", "ROSSI SPESE", "cc", "00110", "c", "");
        AddAccount("00190", "CONTO SENZA MOVIMENTI", "cc", "00120", "r", "");
        AddAccount("00073", "MUELLER GMBH", "f", "00002", "", "Ricevuta bancaria 30 gg");
        OpenArchive(HandleCiva, "civa", 1);
        ASSERT_EQ(ArchiveStatus, VmxStat::Ok);
    }

    template <class T>
    static T* Child(QWidget* window, const char* name)
    {
        T* w = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Every row of an archive of the company and year, by primary key.
    template <class R>
    static std::map<std::string, R> Rows()
    {
        return testsupport::ReadRecords<R>(R::kSuffix);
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
