// The document lists as text over one mixed archive, against a checked-in
// text: the issued documents of every kind (all and a period), the four
// pending lists, the customers of the summary invoicing with each one's
// notes, and the counter summaries (documents, articles, takings, print).
// The archive mixes the kinds in one chain, numbers out of date order and
// repeated, accounts missing or empty, codes in several spellings (case,
// blanks, accents) and documents outside the period, so that a list that
// reads its documents another way still has to come out the same.
#include "summary_invoice_fixture.h"

#include "documents/CounterSummary.h"
#include "documents/DocumentWalk.h"
#include "isam/vmx_record.h"
#include "documents/ELDOCList.h"
#include "documents/PendingDocuments.h"

#include "pdf_text.h"

#include <functional>
#include <memory>
#include <type_traits>

namespace {

class DocumentListsGoldenTest : public SummaryInvoiceTest {
protected:
    void SetUp() override
    {
        SummaryInvoiceTest::SetUp();
        if (HasFatalFailure()) return;
        // Accounts: two sharing a name, two codes differing only in case,
        // one with an accented city.
        const struct {
            const char* code;
            const char* name;
            const char* city;
        } accounts[] = {{"00200", "ALFA SRL", "MILANO"},         {"00201", "BETA SPA", "TORINO"},
                        {"00202", "GAMMA & C.", "FORLÌ"},        {"00203", "ALFA SRL", "ROMA"},
                        {"ab100", "DELTA MINUSCOLO", "COMO"},    {"AB100", "DELTA MAIUSCOLO", "LECCO"},
                        {"00205", "ÉPSILON SNC", "AOSTA"},       {"00206", "ZETA FORNITURE", "BARI"}};
        for (const auto& a : accounts) {
            AccountRecord r;
            r.AccountName = a.name;
            r.City = a.city;
            r.AccountKind = "c";
            ASSERT_EQ(VmxPut(HandlePc, a.code, r, VmxMode::Store), VmxStat::Ok);
        }
        for (int i = 1; i <= kDocuments; ++i) PutNote(EightDigitKey(i).toStdString().c_str(), Document(i));
    }

    static constexpr int kDocuments = 240;

    static std::string Key5(int n) { return FiveDigitKey(n).toStdString(); }

    static std::string DateOf(int i, int shift)
    {
        char b[9];
        std::snprintf(b, sizeof b, "2024%02d%02d", (i * 5 + shift) % 12 + 1, (i * 11 + shift) % 28 + 1);
        return b;
    }

    // Document `i`: its kind and chain by i % 8, its account, numbers and
    // dates spread so that they run out of each other's order.
    static DocumentRecord Document(int i)
    {
        static const char* const accountCodes[] = {"00200", "00201", "", "00202", "00999", "ab100",
                                                   "AB100", "00203", "00205", "00206", "00060", "00061"};
        DocumentRecord r;
        r.AccountCode = accountCodes[(i * 7) % 12];
        r.GoodsAmountTotal = (i % 9 == 0) ? 0 : i * 12.345;
        r.VatSummaryTaxable[1] = i * 10.5;
        r.VatSummaryVat[1] = i * 2.31;
        r.VatSummaryRates[1] = 22;
        r.VatSummaryTaxable[3] = i % 4;
        r.VatSummaryRates[3] = 4;
        r.VatSummaryVat[3] = (i % 4) * 0.04;
        if (i % 13 == 0) r.SingleVatFlag = 1;
        if (i % 5 == 0) {
            r.ConversionFlag = 1;
            r.ConversionFactor = 1.5;
        }
        r.ShipStartDate = i % 3 == 0 ? "________" : i % 3 == 1 ? DateOf(i, 1) : "";
        r.ShipCarrierName = i % 4 == 0 ? "VETTORE " + std::to_string(i) : "";
        r.ShipPackageCount = std::int16_t(i % 6);
        r.ShipGrossWeight = (i % 7) * 1.25;
        r.HiddenFromPending = i % 17 == 0 ? 1 : 0;
        const std::string number = Key5((i * 37) % 97 + 1);  // numbers repeat and run out of date order
        const std::string date = DateOf(i, 0);
        switch (i % 8) {
        case 0:  // an offer, followed by a confirmation or a delivery note now and then
            r.NumberSlot1 = number;
            r.DateSlot1 = date;
            if (i % 3 == 0) {
                r.NumberSlot2 = Key5(i);
                r.DateSlot2 = DateOf(i, 2);
            }
            if (i % 5 == 0) {
                r.NumberSlot4 = Key5(i + 500);
                r.DateSlot4 = DateOf(i, 3);
            }
            break;
        case 1:
            r.NumberSlot2 = number;
            r.DateSlot2 = date;
            break;
        case 2:  // delivery notes: open, invoiced, taken into a summary invoice
        case 3:
            r.NumberSlot4 = number;
            r.DateSlot4 = date;
            if (i % 6 == 2) {
                r.NumberSlot6 = Key5(i);
                r.DateSlot6 = DateOf(i, 4);
            } else if (i % 6 == 5) {
                r.NumberSlot6 = "riep.";
                r.DateSlot6 = DateOf(i, 4);
                r.SummaryInvoiceNumber = Key5(i);
            }
            break;
        case 4:  // invoices and credit notes, some numbers not plain
            if (i % 3 == 0) {
                r.NumberSlot9 = number;
                r.DateSlot9 = date;
            } else {
                r.NumberSlot6 = i % 5 == 1 ? "A" + number : number;
                r.DateSlot6 = date;
            }
            break;
        case 5:  // supplier orders, received or not, and goods receipts
            r.NumberSlot10 = number;
            r.DateSlot10 = date;
            if (i % 3 == 0) {
                r.NumberSlot11 = Key5(i);
                r.DateSlot11 = DateOf(i, 5);
            }
            break;
        case 6:
            CounterLines(r, i, number, date);
            break;
        case 7:
            r.NumberSlot7 = number;
            r.DateSlot7 = i % 10 == 7 ? "" : date;
            break;
        }
        return r;
    }

    // A counter document with lines whose codes meet in several spellings.
    static void CounterLines(DocumentRecord& r, int i, const std::string& number, const std::string& date)
    {
        static const char* const codes[] = {"A1",  "a1 ",  " A1", "B&C",     "città", "CITTÀ", "\tb&c",
                                            "*",   "**",    "",    "Z0",      "ß",     "SS",    "x\xc2\xa0",
                                            "X",   "LUNGO-CODICE-ARTICOLO-99", "é",     "É"};
        constexpr int kCodes = int(sizeof codes / sizeof *codes);
        r.NumberSlot12 = number;
        r.DateSlot12 = date;
        r.PaymentMethodText = i % 3 == 0 ? "Contanti" : i % 3 == 1 ? "CONTANTI" : "Bancomat";
        double total = 0;
        for (int e = 1; e <= 6 + i % 5; ++e) {
            const int c = (i * 3 + e * 5) % kCodes;
            const std::size_t at = std::size_t(e == 6 ? 100 + i % 3 : e);  // 101 and 102 are beyond the summary
            r.LineCodes[at] = codes[c];
            r.LineDescriptions[at] = std::string("DESCR ") + codes[c] + " " + std::to_string(i);
            r.LineQuantities[at] = (e + i % 4) * 0.5;
            r.LineAmounts[at] = (e * 1.1 + i % 7) * ((i + e) % 11 == 0 ? -1 : 1);
            total += r.LineAmounts[at];
        }
        r.CounterDocumentTotal = total;
        for (int s = 0; s < DocumentRecord::kVatSlotCount; ++s) r.VatSummaryRates[std::size_t(s)] = s % 3 == 0 ? 22 : s;
    }

    static QString Joined(const IssuedDocumentRow& row)
    {
        QStringList cells;
        for (const QString& c : row) cells << c;
        return cells.join(QLatin1Char('|'));
    }

    QString MessagesSince(int& seen) const
    {
        QString out;
        const auto& all = messages->All();
        for (; seen < int(all.size()); ++seen)
            out += QStringLiteral("  message: %1 / %2\n").arg(all[std::size_t(seen)].title, all[std::size_t(seen)].text);
        return out;
    }

    // Every list over the archive, as text.
    QString ListsText()
    {
        QString text;
        int seen = 0;

        for (const IssuedDocumentKind& kind : IssuedDocumentKinds()) {
            for (const auto& [all, from, to] : {std::tuple{true, "", ""}, std::tuple{false, "20240301", "20240331"},
                                                std::tuple{false, "20240615", "20241231"}}) {
                text += QStringLiteral("issued %1 %2 %3-%4\n").arg(QLatin1String(kind.code)).arg(all).arg(from, to);
                for (const IssuedDocumentRow& row : ListIssuedDocumentsOfType(kind, all, from, to))
                    text += QStringLiteral("  ") + Joined(row) + QLatin1Char('\n');
                text += MessagesSince(seen);
            }
        }

        for (const PendingListInfo& info : PendingLists()) {
            const PendingDocuments pending = ListPendingDocuments(info.list);
            text += QStringLiteral("pending %1\n").arg(QLatin1String(info.caption));
            for (const QString& line : pending.lines) text += QStringLiteral("  ") + line + QLatin1Char('\n');
            text += QStringLiteral("  total ") + PendingTotalText(pending.total) + QLatin1Char('\n');
            text += MessagesSince(seen);
        }

        text += QStringLiteral("customers\n");
        for (const QString& name : UninvoicedCustomerNames()) text += QStringLiteral("  ") + name + QLatin1Char('\n');
        text += MessagesSince(seen);
        for (const char* code : {"00200", "00201", "", "00202", "00999", "ab100", "AB100", "AB10", "00060"}) {
            for (const char* upTo : {"20241231", "20240615"}) {
                text += QStringLiteral("notes %1 %2\n").arg(QLatin1String(code), QLatin1String(upTo));
                for (const SummaryInvoiceNote& note : CollectCustomerNotes(QLatin1String(code), QLatin1String(upTo)))
                    text += QStringLiteral("  %1 %2 %3 %4 %5\n")
                                .arg(note.id, QString::fromStdString(note.record.NumberSlot4),
                                     QString::fromStdString(note.record.DateSlot4),
                                     QString::fromStdString(note.record.LineDescriptions[1]))
                                .arg(note.record == Stored(note.id.toStdString()));
            }
        }
        text += MessagesSince(seen);

        for (const auto& [first, last, only, payment] :
             {std::tuple{"20240101", "20241231", false, ""}, std::tuple{"20240301", "20240331", false, ""},
              std::tuple{"20240101", "20241231", true, "contanti"}, std::tuple{"20241201", "20241130", false, ""}}) {
            CounterSummaryFilter filter;
            filter.period = {first, last};
            filter.onlyPayment = only;
            filter.payment = QLatin1String(payment);
            const CounterSummary s = ComputeCounterSummary(filter);
            text += QStringLiteral("counter %1-%2 %3 %4\n").arg(first, last).arg(only).arg(payment);
            for (const QString& line : s.documentLines) text += QStringLiteral("  ") + line + QLatin1Char('\n');
            text += QStringLiteral("  count %1 total %2 average %3 overflowed %4\n")
                        .arg(CounterCountText(s.count()), CounterAmountText(s.total), CounterAverageText(s))
                        .arg(s.overflowed);
            for (const QString& line : CounterArticlePrintLines(s, QStringLiteral("15/03/2024"), QStringLiteral("DITTA"),
                                                                ConvertKeyToDate(first), ConvertKeyToDate(last)))
                text += QStringLiteral("  ") + line + QLatin1Char('\n');
            std::array<std::optional<double>, DocumentRecord::kVatSlotCount> rates;
            for (int slot = 0; slot < 8; ++slot) rates[std::size_t(slot)] = slot % 3 == 0 ? 22 : slot;
            const TakingsSummary takings = ComputeTakingsSummary(TakingsRates(rates), filter.period);
            for (const TakingsRow& row : takings.rows)
                text += QStringLiteral("  takings %1 %2 %3 %4\n").arg(row.rate, row.taxable, row.vat, row.total);
            text += QStringLiteral("  takings total ") + takings.grandTotalText + QLatin1Char('\n');
            text += MessagesSince(seen);
        }
        return text;
    }
};

TEST_F(DocumentListsGoldenTest, EveryListPrintsAsBefore)
{
    ExpectGoldenText(ListsText(), "documents", QStringLiteral("document_lists.txt"));
}

// An archive made before the keys of the dates: the lists of a period walk
// the numbers and come out the same.
TEST_F(DocumentListsGoldenTest, AnArchiveWithoutTheDateKeysListsTheSame)
{
    const std::string name = EngineName(ArchiveFileName(QStringLiteral("xx")));
    ASSERT_EQ(VmxCreate(name, DocumentRecord::kMaxKeyLength, DocumentRecord::kFlagWord, 0, 0, DocumentRecord::kLayout),
              VmxStat::Ok);
    for (int i = 1; i <= kDocuments; ++i) PutNote(EightDigitKey(i).toStdString().c_str(), Document(i));
    VmxHandle xx = 0;
    ASSERT_EQ(VmxOpen(name, 0, 3, xx, ArchivePassword), VmxStat::Ok);
    EXPECT_EQ(VmxBOF(xx, DocumentDateKey(12)), VmxStat::BadKeyNumber);
    VmxClose(xx);
    ExpectGoldenText(ListsText(), "documents", QStringLiteral("document_lists.txt"));
}

// Numbers that the key orders by their folded letters: a period's list,
// read by the date and sorted again, keeps the order of the whole list.
TEST_F(DocumentListsGoldenTest, APeriodKeepsTheOrderOfTheNumberKey)
{
    const std::string name = EngineName(ArchiveFileName(QStringLiteral("xx")));
    ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec(QStringLiteral("xx")), ArchiveFileName(QStringLiteral("xx"))), VmxStat::Ok);
    const char* const numbers[] = {"b1", "B1", "a2", "\xc3\x80" "1", "Z", "z", "\xc3\xa9", "E", "e", "\xc3",
                                   "00012", "0012", "riep.", "12", "\xc3\x86", "AE", "\x01", "b1"};
    int id = 0;
    for (const char* number : numbers) {
        DocumentRecord r;
        r.NumberSlot6 = number;
        ++id;
        r.DateSlot6 = "20240" + std::to_string(id % 3 + 2) + "01";
        r.AccountCode = "00200";
        PutNote(EightDigitKey(id).toStdString().c_str(), r);
    }
    const IssuedDocumentKind& invoices = IssuedDocumentKinds()[4];
    ASSERT_EQ(invoices.slot, 6);
    const std::vector<IssuedDocumentRow> all = ListIssuedDocumentsOfType(invoices, true, "", "");
    ASSERT_EQ(all.size(), std::size(numbers) - 1);
    EXPECT_EQ(ListIssuedDocumentsOfType(invoices, false, "20240101", "20241231"), all);
    // A period of one month: the rows of that month, in the same order.
    std::vector<IssuedDocumentRow> march;
    for (const IssuedDocumentRow& row : all)
        if (row[1] == "01/03/2024") march.push_back(row);
    ASSERT_GE(march.size(), 2u);
    EXPECT_EQ(ListIssuedDocumentsOfType(invoices, false, "20240301", "20240331"), march);
}

// A record's bytes handed out piece by piece, each piece counted.
class CountedBytes : public VmxRecordBytes {
public:
    explicit CountedBytes(std::string bytes) : m_bytes(std::move(bytes)) {}
    std::size_t Size() const override { return m_bytes.size(); }
    bool Read(std::size_t offset, std::size_t n, char* out) override
    {
        if (offset > m_bytes.size() || n > m_bytes.size() - offset) return false;
        m_read += n;
        std::memcpy(out, m_bytes.data() + offset, n);
        return true;
    }
    std::size_t read() const { return m_read; }

private:
    std::string m_bytes;
    std::size_t m_read = 0;
};

// A document read piece by piece decodes as when read whole, whatever the
// length of its texts (lengths past one byte, texts across the pieces) and
// however its used lines lie among the empty ones (runs of empty texts of
// every length, across the pieces too), and a list that wants its first
// fields reads only the head of it.
TEST(DocumentPieces, DecodeAsTheWholeRecord)
{
    struct Lines {
        const char* what;
        std::vector<int> used;
    };
    std::vector<int> everyThird;
    for (int e = 1; e < DocumentRecord::kLineCount; e += 3) everyThird.push_back(e);
    const std::vector<Lines> cases = {
        {"every third line", everyThird},
        {"a few lines apart", {1, 2, 10, 19, 27, 36, 37, 100, 107, 200, 399}},
        {"the last line alone", {DocumentRecord::kLineCount - 1}},
        {"no line", {}},
    };
    std::vector<VmxField> layout;
    ASSERT_TRUE(VmxParseLayout(DocumentRecord::kLayout, layout));
    for (const Lines& c : cases) {
        SCOPED_TRACE(c.what);
        DocumentRecord r;
        r.NumberSlot4 = "00012";
        r.DateSlot4 = "20240315";
        r.AccountCode = "00200";
        for (int e : c.used) {
            r.LineCodes[std::size_t(e)] = "A" + std::to_string(e);
            r.LineDescriptions[std::size_t(e)] = std::string(std::size_t(e % 7 == 0 ? 300 : e % 130 + 1), char('a' + e % 26));
            r.LineAmounts[std::size_t(e)] = e * 1.5;
            r.LineVatCodes[std::size_t(e)] = e % 2 ? "22" : "";
        }
        r.GoodsAmountTotal = 1234.5;
        r.VatSummaryTaxable[1] = 1000;
        r.ShipCarrierName = std::string(200, 'V');
        r.ShipPackageCount = 3;
        r.HiddenFromPending = 1;
        std::string bytes;
        ASSERT_TRUE(VmxEncodeRecord(layout, r, bytes));
        using D = DocumentRecord;
        const DocumentFieldSet sets[] = {
            DocumentFieldSet{&D::NumberSlot4, &D::NumberSlot6, &D::AccountCode},
            DocumentFieldSet{&D::AccountCode, &D::ConversionFlag, &D::ConversionFactor, &D::GoodsAmountTotal,
                             &D::HiddenFromPending}
                .AddRange(&D::NumberSlot1, &D::DateSlot12),
            DocumentFieldSet{&D::LineDescriptions, &D::ShipCarrierName}, DocumentFieldSet::Whole()};
        for (const DocumentFieldSet& wanted : sets) {
            DocumentRecord whole, pieces;
            ASSERT_TRUE(DecodeDocumentFields(std::string_view(bytes), wanted, whole));
            CountedBytes counted(bytes);
            ASSERT_TRUE(DecodeDocumentFields(counted, wanted, pieces));
            EXPECT_TRUE(whole == pieces);
            if (wanted.Has(VmxFieldNumber(&D::HiddenFromPending))) EXPECT_EQ(pieces.HiddenFromPending, 1);
            if (wanted.Has(VmxFieldNumber(&D::GoodsAmountTotal))) EXPECT_EQ(pieces.GoodsAmountTotal, 1234.5);
            if (wanted.Last() <= VmxFieldNumber(&D::AccountCode)) EXPECT_LE(counted.read(), 256u);
        }
        // Bytes cut short are refused, as when read whole: the whole record
        // wherever the cut, the totals after the lines (their texts passed
        // over) when the cut falls among the lines.
        for (std::size_t kept : {bytes.size() / 4, bytes.size() / 2, bytes.size() - 10}) {
            DocumentRecord cut;
            CountedBytes shortBytes(bytes.substr(0, kept));
            EXPECT_FALSE(DecodeDocumentFields(shortBytes, DocumentFieldSet::Whole(), cut));
            if (kept > bytes.size() / 2) continue;
            CountedBytes shortForTotals(bytes.substr(0, kept));
            EXPECT_FALSE(DecodeDocumentFields(shortForTotals, DocumentFieldSet{&DocumentRecord::GoodsAmountTotal, &DocumentRecord::HiddenFromPending}, cut)) << kept;
        }
    }
}

// A set of fields named by the document's members decodes those members and
// no other: every field of the stored document holds a value of its own, and
// the fields beside each one named stay as they were.
TEST(DocumentPieces, ASetDecodesTheMembersItNames)
{
    std::vector<VmxField> layout;
    ASSERT_TRUE(VmxParseLayout(DocumentRecord::kLayout, layout));
    auto stored = std::make_unique<DocumentRecord>();
    int n = 0;
    stored->visitFields([&n](auto& field) {
        ++n;
        using T = std::remove_reference_t<decltype(field)>;
        if constexpr (std::is_same_v<T, std::string>) field = "f" + std::to_string(n);
        else if constexpr (std::is_same_v<T, double>) field = n + 0.25;
        else if constexpr (std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::int32_t>) field = T(n);
    });
    stored->LineCodes[3] = "A3";
    stored->VatSummaryTaxable[1] = 1000;
    std::string bytes;
    ASSERT_TRUE(VmxEncodeRecord(layout, *stored, bytes));

    using D = DocumentRecord;
    struct Case {
        const char* what;
        DocumentFieldSet set;
        std::function<void(const D& from, D& to)> take;  // what the set should decode
    };
    const Case cases[] = {
        {"single fields", DocumentFieldSet{&D::NumberSlot4, &D::AccountCode, &D::HiddenFromPending},
         [](const D& f, D& t) {
             t.NumberSlot4 = f.NumberSlot4;
             t.AccountCode = f.AccountCode;
             t.HiddenFromPending = f.HiddenFromPending;
         }},
        {"arrays", DocumentFieldSet{&D::LineCodes, &D::VatSummaryTaxable},
         [](const D& f, D& t) {
             t.LineCodes = f.LineCodes;
             t.VatSummaryTaxable = f.VatSummaryTaxable;
         }},
        {"the numbers and the dates", DocumentFieldSet{}.AddRange(&D::NumberSlot1, &D::DateSlot12),
         [](const D& f, D& t) {
             t.NumberSlot1 = f.NumberSlot1;
             t.NumberSlot12 = f.NumberSlot12;
             t.DateSlot1 = f.DateSlot1;
             t.DateSlot12 = f.DateSlot12;
             t.NumberSlot2 = f.NumberSlot2, t.NumberSlot3 = f.NumberSlot3, t.NumberSlot4 = f.NumberSlot4;
             t.NumberSlot5 = f.NumberSlot5, t.NumberSlot6 = f.NumberSlot6, t.NumberSlot7 = f.NumberSlot7;
             t.NumberSlot8 = f.NumberSlot8, t.NumberSlot9 = f.NumberSlot9, t.NumberSlot10 = f.NumberSlot10;
             t.NumberSlot11 = f.NumberSlot11;
             t.DateSlot2 = f.DateSlot2, t.DateSlot3 = f.DateSlot3, t.DateSlot4 = f.DateSlot4;
             t.DateSlot5 = f.DateSlot5, t.DateSlot6 = f.DateSlot6, t.DateSlot7 = f.DateSlot7;
             t.DateSlot8 = f.DateSlot8, t.DateSlot9 = f.DateSlot9, t.DateSlot10 = f.DateSlot10;
             t.DateSlot11 = f.DateSlot11;
         }},
        {"the whole document", DocumentFieldSet::Whole(), [](const D& f, D& t) { t = f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto expected = std::make_unique<D>();
        c.take(*stored, *expected);
        auto decoded = std::make_unique<D>();
        ASSERT_TRUE(DecodeDocumentFields(std::string_view(bytes), c.set, *decoded));
        EXPECT_TRUE(*decoded == *expected);
    }
}

}  // namespace
