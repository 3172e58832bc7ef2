#pragma once
// The company of the registration tests (registration_fixture.h: articles
// "A1", VAT "22", 10 in stock, and "A2", VAT "0", 5 in stock) with the VAT
// table of the counter windows and helpers that build counter documents and
// check what their registrations left.
#include "registration_fixture.h"

#include "documents/CounterDocument.h"
#include "warehouse/StockRebuild.h"

#include <set>

class CounterDocumentTest : public RegistrationTest {
public:
    // Slots 0 "0", 4 "04", 10 "10", 22 "22" with their rates.
    static DocumentVatTable CounterVat()
    {
        DocumentVatTable t;
        t.CodeOfSlot[0] = "0";
        t.CodeOfSlot[4] = "04";
        t.RateOfSlot[4] = Currency::FromInt(4);
        t.CodeOfSlot[10] = "10";
        t.RateOfSlot[10] = Currency::FromInt(10);
        t.CodeOfSlot[22] = "22";
        t.RateOfSlot[22] = Currency::FromInt(22);
        return t;
    }

    static ArticleRecord Counted(const char* code, const char* vat = "22")
    {
        ArticleRecord a;
        a.Code = code;
        a.Description = std::string("ARTICOLO ") + code;
        a.VatCode = vat;
        return a;
    }

    // A counter document numbered `number` on `date` of lines (code,
    // quantity, price, discount) of the fixture's articles.
    struct LineSpec {
        const char* code;
        double quantity;
        double price;
        double discount = 0;
    };
    static CounterDocument Sale(int number, std::initializer_list<LineSpec> lines,
                                   const char* date = "12/03/2024")
    {
        CounterDocument d;
        d.number = number;
        d.dateText = QString::fromLatin1(date);
        d.payment = QStringLiteral("Contanti");
        for (const LineSpec& l : lines) {
            const ArticleRecord a = Article(l.code);
            d.lines.push_back(*MakeCounterLine(a.Code.empty() ? Counted(l.code) : a, l.quantity, l.price, l.discount).line);
        }
        d.total = CounterLinesTotal(d.lines);
        return d;
    }

    static VmxStatus DeleteRecord(const char* suffix, const std::string& key)
    {
        VmxHandle h = 0;
        VmxStatus s = VmxOpen(testsupport::ArchiveName(suffix), 0, 3, h, ArchivePassword);
        if (s != VmxStat::Ok) return s;
        s = VmxDelete(h, key);
        VmxClose(h);
        return s;
    }

    // Every counter document whole: each line's movement there, of its
    // code, quantity and number; no movement without its line; each number
    // once; the article totals what a rebuild from the movements gives.
    void ExpectCounterDocumentsWhole()
    {
        const auto docs = Documents();
        const auto mm = Movements();
        std::set<std::string> referenced, numbers;
        for (const auto& [key, x] : docs) {
            SCOPED_TRACE(key);
            EXPECT_TRUE(numbers.insert(x.NumberSlot12).second) << "number twice: " << x.NumberSlot12;
            for (int e = 1; e <= kCounterMaxLines; ++e) {
                if (x.LineCodes[e].empty()) continue;
                const auto it = mm.find(x.LineMovementKeys[e]);
                ASSERT_NE(it, mm.end()) << "a line without its movement";
                EXPECT_EQ(it->second.ArticleCode, x.LineCodes[e]);
                EXPECT_EQ(it->second.Quantity, x.LineQuantities[e]);
                EXPECT_EQ(it->second.DocumentNumber, std::to_string(std::stoi(x.NumberSlot12)));
                referenced.insert(x.LineMovementKeys[e]);
            }
        }
        for (const auto& [key, m] : mm) EXPECT_TRUE(referenced.count(key)) << "a movement without its document: " << key;
        const ArticleRecord a1 = Article("A1"), a2 = Article("A2");
        ASSERT_TRUE(RebuildArticleTotals().written);
        for (const ArticleRecord& before : {a1, a2}) {
            const ArticleRecord after = Article(before.Code.c_str());
            EXPECT_EQ(before.UnloadQuantity, after.UnloadQuantity) << before.Code;
            EXPECT_EQ(before.UnloadValue, after.UnloadValue) << before.Code;
            EXPECT_EQ(before.StockQuantity, after.StockQuantity) << before.Code;
        }
    }
};
