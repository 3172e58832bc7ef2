// The record types of the archives: every layout string is understood by the
// engine, every struct lists exactly the layout's fields, and every field
// (every list element) survives a write and a read back.
#include "archive/Records.h"
#include "isam/vmx.h"
#include "isam/vmx_record.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace {

const char* kPassword = "ZUNDOARCHIVIO2026XY";

template <class T>
struct IsArray : std::false_type {};
template <class T, std::size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};

// Counts the fields a record hands to its visitor.
struct FieldCounter {
    int count = 0;
    template <class T>
    void operator()(T&) { ++count; }
};

// Gives every field, and every element of a list, its own value: texts,
// numbers of both signs, 32-bit values beyond the 16-bit range.
struct DistinctFiller {
    int next = 1;

    void Fill(std::string& s)
    {
        s = std::to_string(next++);
        s.append(" àé");
    }
    void Fill(double& d) { d = (next % 2 ? -1.0 : 1.0) * (next + 0.125); ++next; }
    void Fill(std::int16_t& i) { i = static_cast<std::int16_t>(next % 2 ? -next : next); ++next; }
    void Fill(std::int32_t& i) { i = (next % 2 ? -70000 : 70000) * next; ++next; }

    template <class T>
    void operator()(T& field)
    {
        if constexpr (IsArray<T>::value) {
            for (auto& e : field) Fill(e);
        } else {
            Fill(field);
        }
    }
};

// Counts the fields (or list elements) that are not 0 or empty.
struct EmptyChecker {
    int nonEmpty = 0;
    void Check(const std::string& s) { nonEmpty += !s.empty(); }
    template <class N>
    void Check(N n) { nonEmpty += (n != 0); }

    template <class T>
    void operator()(T& field)
    {
        if constexpr (IsArray<T>::value) {
            for (const auto& e : field) Check(e);
        } else {
            Check(field);
        }
    }
};

// One text per field, lists joined element by element, so that a mismatch
// names the field's position.
struct FieldImages {
    std::vector<std::string> images;

    static std::string Image(const std::string& s) { return s; }
    template <class N>
    static std::string Image(N n) { return std::to_string(n); }

    template <class T>
    void operator()(T& field)
    {
        std::string image;
        if constexpr (IsArray<T>::value) {
            for (const auto& e : field) image += Image(e) + "|";
        } else {
            image = Image(field);
        }
        images.push_back(std::to_string(images.size() + 1) + ": " + image);
    }
};

template <class R>
std::vector<std::string> ImagesOf(R record)
{
    FieldImages v;
    record.visitFields(v);
    return v.images;
}

template <class R>
int KeyLengthOf()
{
    if constexpr (requires { R::kMaxKeyLength; }) return R::kMaxKeyLength;
    else return 1;  // archives whose only record is "1"
}

// Field counts of the layouts as the archives are defined.
int ExpectedFieldCount(const std::string& suffix)
{
    static const std::vector<std::pair<std::string, int>> counts = {
        {"pr", 2},       {"ct", 6},        {"dataz", 7},    {"param", 79},    {"pc", 34},
        {"civa", 4},     {"cpag", 7},      {"sd", 13},      {"sf", 10},       {"iv", 18},
        {"ia", 19},      {"ic", 14},       {"tt", 5},       {"nx", 6},        {"si", 13},
        {"cc", 17},      {"cx", 11},       {"ma", 42},      {"mm", 16},       {"xx", 84},
        {"fx", 8},       {"ssmod", 26},    {"modulo", 8},   {"modulo2", 6},   {"modulo2c", 28},
        {"modulo2r", 13}, {"ba", 33},      {"gg", 2},       {"nn", 6},        {"parnot", 15},
    };
    for (const auto& [s, n] : counts)
        if (s == suffix) return n;
    return -1;
}

template <class R>
class RecordTypes : public ::testing::Test {};

using AllRecords = ::testing::Types<
    CounterRecord, YearStatusRecord, CompanyRecord, ParameterRecord, AccountRecord,
    VatCodeRecord, PaymentConditionRecord, CustomerDueDateRecord, SupplierDueDateRecord,
    SalesVatRecord, PurchaseVatRecord, TakingsVatRecord, EntryRowRecord, LastUsedRecord,
    VatBalanceRecord, BankAccountRecord, CashMovementRecord, ArticleRecord, StockMovementRecord,
    DocumentRecord, SalesOfferRecord, LayoutChoiceRecord, CharacterLayoutRecord,
    GraphicLayoutRecord, GraphicLayoutFieldRecord, GraphicLayoutColumnRecord, FixedAssetRecord,
    AgendaPageRecord, NotePageRecord, NotesSettingsRecord>;

class RecordName {
public:
    template <class T>
    static std::string GetName(int) { return T::kSuffix; }
};
TYPED_TEST_SUITE(RecordTypes, AllRecords, RecordName);

TYPED_TEST(RecordTypes, LayoutIsUnderstoodAndMatchesTheStruct)
{
    using R = TypeParam;
    std::vector<VmxField> layout;
    ASSERT_TRUE(VmxParseLayout(R::kLayout, layout)) << R::kLayout;

    R record{};
    FieldCounter counter;
    record.visitFields(counter);
    EXPECT_EQ(counter.count, static_cast<int>(layout.size()));
    EXPECT_EQ(static_cast<int>(layout.size()), ExpectedFieldCount(R::kSuffix));

    // A record declared without an initialiser starts with every number 0 and
    // every text empty, whatever the memory held before.
    auto storage = std::make_unique<unsigned char[]>(sizeof(R));
    std::memset(storage.get(), 0xA5, sizeof(R));
    R* fresh = new (storage.get()) R;
    EXPECT_EQ(ImagesOf(*fresh), ImagesOf(R{}));
    EmptyChecker empty;
    fresh->visitFields(empty);
    EXPECT_EQ(empty.nonEmpty, 0);
    fresh->~R();

    std::string encoded;
    ASSERT_TRUE(VmxEncodeRecord(layout, record, encoded));
    R decoded{};
    DistinctFiller filler;
    decoded.visitFields(filler);  // a decode overwrites every field
    ASSERT_TRUE(VmxDecodeRecord(layout, encoded, decoded));
    EXPECT_EQ(ImagesOf(decoded), ImagesOf(R{}));
}

TYPED_TEST(RecordTypes, EveryFieldSurvivesWriteAndRead)
{
    using R = TypeParam;
    const std::string name = testsupport::FreshFolder(std::string("records_") + R::kSuffix) + R::kSuffix;
    ASSERT_EQ(VmxCreate(name, KeyLengthOf<R>(), R::kFlagWord, 0, 0, R::kLayout), VmxStat::Ok);
    VmxHandle h = 0;
    ASSERT_EQ(VmxOpen(name, 0, 3, h, kPassword), VmxStat::Ok);

    R written{};
    DistinctFiller filler;
    written.visitFields(filler);
    ASSERT_FALSE(written == R{});

    const std::string primaryKey(static_cast<std::size_t>(KeyLengthOf<R>()), '7');
    ASSERT_EQ(VmxPut(h, primaryKey, written, VmxMode::Insert), VmxStat::Ok);

    R read{};
    std::string key = primaryKey, key2, readKey;
    ASSERT_EQ(VmxGet(h, 0, VmxOp::Find, key, key2, readKey, read), VmxStat::Ok);
    EXPECT_EQ(readKey, primaryKey);
    EXPECT_EQ(ImagesOf(read), ImagesOf(written));
    EXPECT_TRUE(read == written);

    VmxArchiveInfo info;
    ASSERT_EQ(VmxInfo(h, info), VmxStat::Ok);
    EXPECT_EQ(info.layout, R::kLayout);
    EXPECT_EQ(info.flagWord, R::kFlagWord);
    EXPECT_EQ(VmxClose(h), VmxStat::Ok);
}

TEST(RecordCatalogue, SuffixesAreDistinct)
{
    std::set<std::string> seen;
    auto add = [&](const char* s) { EXPECT_TRUE(seen.insert(s).second) << s; };
    [&]<class... R>(::testing::Types<R...>*) { (add(R::kSuffix), ...); }(
        static_cast<AllRecords*>(nullptr));
    EXPECT_EQ(seen.size(), 30u);
}

}  // namespace
