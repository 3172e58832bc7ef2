// The record engine: layouts, reads and walks, writes, locks, groups, and
// what survives other processes and crashes.
#include "isam/file_door.h"
#include "isam/vmx.h"
#include "isam/vmx_record.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <fcntl.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const char* kPassword = "ZUNDOARCHIVIO2026XY";

// A record with every kind of field: indexed texts, a plain text, numbers and arrays.
struct TestRecord {
    std::string Name;             // x30$  key 1
    std::string Kind;             // x2$   key 2
    std::string City;             // $
    double Amount = 0;            // #
    std::int16_t Flag = 0;        // %
    std::int32_t Count = 0;       // &
    std::array<std::string, 3> Lines;   // A3$
    std::array<double, 2> Totals{};     // A2#

    template <class V>
    void visitFields(V&& v)
    {
        v(Name); v(Kind); v(City); v(Amount); v(Flag); v(Count); v(Lines); v(Totals);
    }
    bool operator==(const TestRecord&) const = default;
};
const char* kLayout = "x30$,x2$,$,#,%,&,A3$,A2#";

TestRecord Rec(const std::string& name, const std::string& kind = "c", double amount = 0)
{
    TestRecord r;
    r.Name = name;
    r.Kind = kind;
    r.Amount = amount;
    return r;
}

struct OtherRecord {
    std::string A;
    double B = 0;
    template <class V> void visitFields(V&& v) { v(A); v(B); }
};

struct Counter {
    std::int32_t Value = 0;
    std::string Text;
    template <class V> void visitFields(V&& v) { v(Value); v(Text); }
};

class Archive : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testsupport::FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        name = dir + "2026ABpc";
        ASSERT_EQ(VmxCreate(name, 5, 0, 0, 0, kLayout), VmxStat::Ok);
        ASSERT_EQ(VmxOpen(name, 0, 3, h, kPassword), VmxStat::Ok);
    }
    void TearDown() override
    {
        if (VmxInGroup()) VmxRollbackGroup();
        VmxClose(h);
    }
    VmxStatus Put(const std::string& pk, const TestRecord& r, int mode = VmxMode::Insert)
    {
        return VmxPut(h, pk, r, mode);
    }
    // Reads with one operation; returns the status and fills pk and rec.
    VmxStatus Get(int key, int op, std::string k = "")
    {
        std::string k2;
        lastKey = k;
        return VmxGet(h, key, op, lastKey, k2, pk, rec);
    }
    std::vector<std::string> WalkNames(int key, int op = VmxOp::Next)
    {
        std::vector<std::string> names;
        while (Get(key, op) == VmxStat::Ok) names.push_back(rec.Name);
        return names;
    }

    std::string dir, name, pk, lastKey;
    TestRecord rec;
    VmxHandle h = 0;
};

TEST(Layout, ParsesTheNotations)
{
    std::vector<VmxField> f;
    ASSERT_TRUE(VmxParseLayout("x30$,$,A31$,A61%,#,&,X16$", f));
    ASSERT_EQ(f.size(), 7u);
    EXPECT_EQ(f[0].indexWidth, 30);
    EXPECT_EQ(f[0].type, '$');
    EXPECT_TRUE(f[2].isArray);
    EXPECT_EQ(f[2].count, 31);
    EXPECT_EQ(f[3].type, '%');
    EXPECT_EQ(f[3].count, 61);
    EXPECT_EQ(f[6].indexWidth, 16);

    ASSERT_TRUE(VmxParseLayout("#############", f));  // thirteen doubles, no commas
    EXPECT_EQ(f.size(), 13u);
    for (const auto& x : f) EXPECT_EQ(x.type, '#');

    for (const char* bad : {"", "x$", "A$", "x3#", "q", "A2x5$", "x30"})
        EXPECT_FALSE(VmxParseLayout(bad, f)) << bad;
}

struct StoredRow {
    std::string Month;
    std::array<std::string, 3> Lines;
    double Taxable = 0;
    std::int16_t Flag = 0;
    std::int32_t Count = 0;
    std::array<double, 2> Totals{};
    std::string Code;
    double Vat = 0;
    template <class V>
    void visitFields(V&& v)
    {
        v(Month); v(Lines); v(Taxable); v(Flag); v(Count); v(Totals); v(Code); v(Vat);
    }
};

// The fields of stored bytes read in place agree with the decoded record,
// past arrays of texts and numbers; bytes cut short are refused.
TEST(Layout, StoredFieldsReadInPlace)
{
    std::vector<VmxField> layout;
    ASSERT_TRUE(VmxParseLayout("x2$,A3$,#,%,&,A2#,$,#", layout));
    StoredRow row{"03", {"a", "righe più lunghe di sedici caratteri", ""}, -12.3456, 7, 40000, {1.5, 2.5}, "22", 99.01};
    std::string bytes;
    ASSERT_TRUE(VmxEncodeRecord(layout, row, bytes));

    VmxStoredFields fields(layout);
    ASSERT_TRUE(fields.Locate(bytes, 8));
    EXPECT_EQ(fields.Text(1), "03");
    EXPECT_EQ(fields.Number(3), -12.3456);
    EXPECT_EQ(fields.Text(7), "22");
    EXPECT_EQ(fields.Number(8), 99.01);
    // Arrays, other types and fields outside the layout read as nothing.
    EXPECT_EQ(fields.Text(2), "");
    EXPECT_EQ(fields.Number(6), 0);
    EXPECT_EQ(fields.Text(3), "");
    EXPECT_EQ(fields.Text(9), "");
    EXPECT_TRUE(fields.LocateWhole(bytes));
    EXPECT_FALSE(fields.LocateWhole(bytes + "x"));
    // The elements of an array of numbers, where they lie: a price changed
    // there in place decodes as the record with that element changed.
    const std::size_t npos = std::string_view::npos;
    EXPECT_EQ(fields.NumberElementOffset(6, 2), npos);
    EXPECT_EQ(fields.NumberElementOffset(6, -1), npos);
    EXPECT_EQ(fields.NumberElementOffset(3, 0), npos);  // a single number
    EXPECT_EQ(fields.NumberElementOffset(2, 0), npos);  // an array of texts
    EXPECT_EQ(fields.NumberElementOffset(9, 0), npos);
    for (int element = 0; element < 2; ++element) {
        std::string changed = bytes;
        const double price = 1000.25 + element;
        ASSERT_NE(fields.NumberElementOffset(6, element), npos);
        std::memcpy(changed.data() + fields.NumberElementOffset(6, element), &price, sizeof price);
        StoredRow expected = row, decoded;
        expected.Totals[std::size_t(element)] = price;
        ASSERT_TRUE(VmxDecodeRecord(layout, changed, decoded));
        EXPECT_EQ(decoded.Totals, expected.Totals);
        EXPECT_EQ(decoded.Vat, expected.Vat);
        EXPECT_EQ(decoded.Count, expected.Count);
    }

    // Located only as far as asked: the later fields are not read.
    ASSERT_TRUE(fields.Locate(bytes, 3));
    EXPECT_EQ(fields.Number(3), -12.3456);
    EXPECT_EQ(fields.Text(7), "");
    // Cut anywhere (inside a text, a number, an array of either): refused,
    // and nothing reads.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        EXPECT_FALSE(fields.Locate(std::string_view(bytes).substr(0, cut), 8)) << cut;
        EXPECT_EQ(fields.Text(1), "");
    }
}

// The same members handed over in another order: a layout that moved its
// fields.
struct MovedRow {
    std::string Month;
    std::array<std::string, 3> Lines;
    double Taxable = 0;
    std::int16_t Flag = 0;
    std::int32_t Count = 0;
    std::array<double, 2> Totals{};
    std::string Code;
    double Vat = 0;
    std::string NotStored;
    template <class V>
    void visitFields(V&& v)
    {
        v(Code); v(Vat); v(Totals); v(Count); v(Flag); v(Taxable); v(Lines); v(Month);
    }
};

// A field named by its member is found where the record's layout puts it,
// and reads in place what the decoding gives that member; a layout of other
// types or another count of fields is not the record's.
TEST(Layout, FieldsNamedByTheirMembers)
{
    EXPECT_EQ(VmxFieldNumber(&StoredRow::Month), 1);
    EXPECT_EQ(VmxFieldNumber(&StoredRow::Totals), 6);
    EXPECT_EQ(VmxFieldNumber(&StoredRow::Code), 7);
    EXPECT_EQ(VmxFieldNumber(&StoredRow::Vat), 8);
    EXPECT_EQ(VmxFieldNumber(&MovedRow::Month), 8);
    EXPECT_EQ(VmxFieldNumber(&MovedRow::Code), 1);
    EXPECT_EQ(VmxFieldNumber(&MovedRow::Vat), 2);
    EXPECT_EQ(VmxFieldNumber(&MovedRow::Totals), 3);
    EXPECT_EQ(VmxFieldNumber(&MovedRow::NotStored), 0);

    std::vector<VmxField> layout;
    ASSERT_TRUE(VmxParseLayout("x4$,#,A2#,&,%,#,A3$,$", layout));
    EXPECT_TRUE(VmxLayoutHolds<MovedRow>(layout));
    EXPECT_FALSE(VmxLayoutHolds<StoredRow>(layout));
    MovedRow row;
    row.Code = "C-7";
    row.Vat = 4.4;
    row.Totals = {1.5, 2.5};
    row.Taxable = 20;
    row.Month = "03";
    std::string bytes;
    ASSERT_TRUE(VmxEncodeRecord(layout, row, bytes));
    VmxStoredFields fields(layout);
    ASSERT_TRUE(fields.LocateWhole(bytes));
    EXPECT_EQ(fields.Text(VmxFieldNumber(&MovedRow::Month)), "03");
    EXPECT_EQ(fields.Text(VmxFieldNumber(&MovedRow::Code)), "C-7");
    EXPECT_EQ(fields.Number(VmxFieldNumber(&MovedRow::Vat)), 4.4);
    EXPECT_EQ(fields.Number(VmxFieldNumber(&MovedRow::Taxable)), 20);
    double second = 0;
    std::memcpy(&second, bytes.data() + fields.NumberElementOffset(VmxFieldNumber(&MovedRow::Totals), 1), sizeof second);
    EXPECT_EQ(second, 2.5);

    // A field of another type, an array of another size, a field more or
    // less: not the record's layout.
    for (const char* other : {"$,#,A2#,&,%,$,A3$,$", "$,#,A3#,&,%,#,A3$,$", "$,#,A2#,&,%,#,A3$", "$,#,A2#,&,%,#,A3$,$,$",
                              "$,#,A2#,%,&,#,A3$,$"}) {
        ASSERT_TRUE(VmxParseLayout(other, layout)) << other;
        EXPECT_FALSE(VmxLayoutHolds<MovedRow>(layout)) << other;
    }
}

TEST_F(Archive, RecordRoundTripsFieldForField)
{
    TestRecord r = Rec("Rossi Mario àèìòù & C.", "c", 1234.5678);
    r.City = "Città";
    r.Flag = -7;
    r.Count = 2000000000;
    r.Lines = {"", "riga 1", "riga 2"};
    r.Totals = {1.25, -0.01};
    ASSERT_EQ(Put("00051", r), VmxStat::Ok);
    ASSERT_EQ(Get(0, VmxOp::Find, "00051"), VmxStat::Ok);
    EXPECT_EQ(rec, r);
    EXPECT_EQ(pk, "00051");
}

TEST_F(Archive, RecordOfAnotherLayoutIsRefused)
{
    OtherRecord other;
    EXPECT_EQ(VmxPut(h, "1", other, VmxMode::Store), VmxStat::LayoutMismatch);
    VmxArchiveInfo info;
    ASSERT_EQ(VmxInfo(h, info), VmxStat::Ok);
    EXPECT_EQ(info.recordCount, 0);
    EXPECT_EQ(info.layout, kLayout);
}

TEST_F(Archive, PutModes)
{
    EXPECT_EQ(Put("1", Rec("A")), VmxStat::Ok);
    EXPECT_EQ(Put("1", Rec("B")), VmxStat::DuplicateKey);   // insert of an existing key stores nothing
    ASSERT_EQ(Get(0, VmxOp::Find, "1"), VmxStat::Ok);
    EXPECT_EQ(rec.Name, "A");
    EXPECT_EQ(Put("2", Rec("C"), VmxMode::Replace), VmxStat::KeyMissing);
    EXPECT_EQ(Get(0, VmxOp::Find, "2"), VmxStat::NotFound);
    EXPECT_EQ(Put("1", Rec("D"), VmxMode::Replace), VmxStat::Ok);
    EXPECT_EQ(Put("3", Rec("E"), VmxMode::Store), VmxStat::Ok);
    EXPECT_EQ(Put("3", Rec("F"), VmxMode::Store), VmxStat::Ok);
    ASSERT_EQ(VmxBOF(h, 0), VmxStat::Ok);
    EXPECT_EQ(WalkNames(0), (std::vector<std::string>{"D", "F"}));
    // The secondary index follows a replaced record.
    EXPECT_EQ(Get(1, VmxOp::Find, "F"), VmxStat::Ok);
    EXPECT_EQ(Get(1, VmxOp::Find, "E"), VmxStat::NotFound);
    EXPECT_EQ(VmxDelete(h, "3"), VmxStat::Ok);
    EXPECT_EQ(VmxDelete(h, "3"), VmxStat::NotFound);
    EXPECT_EQ(Put("9", Rec("X"), 7), VmxStat::BadArgument);
}

// The keys of the archives below: the name, the kind, and the kind followed
// by the name (a compound key sharing a field with each of the others).
constexpr int kKindNameKey = 58;
struct KeyOfRecord {
    int number;
    std::string (*value)(const TestRecord&);
};
const KeyOfRecord kKeysOfRecord[] = {
    {1, [](const TestRecord& r) { return r.Name; }},
    {2, [](const TestRecord& r) { return r.Kind; }},
    {kKindNameKey, [](const TestRecord& r) { return r.Kind + r.Name; }},
};

// Every key's order holds each of the archive's `records` records once,
// under the value its fields give that key, in the engine's order of texts.
void ExpectIndexesFollowRecords(VmxHandle h, std::size_t records)
{
    for (const KeyOfRecord& key : kKeysOfRecord) {
        SCOPED_TRACE("key " + std::to_string(key.number));
        ASSERT_EQ(VmxBOF(h, key.number), VmxStat::Ok);
        std::string k, k2, pk, before;
        TestRecord r;
        std::set<std::string> seen;
        std::size_t entries = 0;
        while (VmxGet(h, key.number, VmxOp::Next, k, k2, pk, r) == VmxStat::Ok) {
            ++entries;
            seen.insert(pk);
            EXPECT_EQ(k, key.value(r)) << "record " << pk;
            EXPECT_LE(before, VmxSortKey(k)) << "record " << pk;
            before = VmxSortKey(k);
        }
        EXPECT_EQ(entries, records);
        EXPECT_EQ(seen.size(), records);
    }
}

// A record stored again over itself, whichever of its keys change: each
// index follows the record (a changed key found under its new value only,
// an unchanged one still found), through a replace or a store, alone or in
// a group.
TEST_F(Archive, ARecordStoredAgainKeepsEveryIndexWithItsRecord)
{
    ASSERT_EQ(VmxDefineKey(name, kKindNameKey, {2, 1}), VmxStat::Ok);
    const TestRecord stored = Rec("Rossi", "c", 1);
    struct Case {
        const char* what;
        TestRecord changed;
        int mode;
        bool inGroup;
    };
    TestRecord amount = stored, renamed = stored, rekinded = stored, recased = stored, both = stored;
    amount.Amount = 2;
    amount.Lines = {"a", "b", "c"};
    renamed.Name = "Bianchi";
    rekinded.Kind = "f";
    recased.Name = "ROSSI";  // the same folded text, other bytes
    both.Name = "Verdi";
    both.Kind = "f";
    const Case cases[] = {
        {"no key changed", amount, VmxMode::Replace, false},
        {"no key changed, stored", amount, VmxMode::Store, false},
        {"no key changed, in a group", amount, VmxMode::Replace, true},
        {"the name changed", renamed, VmxMode::Replace, false},
        {"the name changed, stored in a group", renamed, VmxMode::Store, true},
        {"the kind changed (a field of the compound key)", rekinded, VmxMode::Replace, false},
        {"the kind changed, in a group", rekinded, VmxMode::Replace, true},
        {"the name's capitals changed", recased, VmxMode::Replace, false},
        {"every key changed", both, VmxMode::Store, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The record between neighbours that sort before and after it on every key.
        ASSERT_EQ(Put("1", Rec("Abate", "a"), VmxMode::Store), VmxStat::Ok);
        ASSERT_EQ(Put("7", stored, VmxMode::Store), VmxStat::Ok);
        ASSERT_EQ(Put("9", Rec("Zeta", "z"), VmxMode::Store), VmxStat::Ok);
        {
            std::optional<VmxGroup> group;
            if (c.inGroup) group.emplace(std::vector<VmxHandle>{h});
            ASSERT_EQ(Put("7", c.changed, c.mode), VmxStat::Ok);
            if (group) ASSERT_EQ(group->Commit(), VmxStat::Ok);
        }
        ASSERT_EQ(Get(0, VmxOp::Find, "7"), VmxStat::Ok);
        EXPECT_EQ(rec, c.changed);
        for (const KeyOfRecord& key : kKeysOfRecord) {
            SCOPED_TRACE("key " + std::to_string(key.number));
            EXPECT_EQ(Get(key.number, VmxOp::Find, key.value(c.changed)), VmxStat::Ok);
            EXPECT_EQ(pk, "7");
            if (key.value(stored) != key.value(c.changed))
                EXPECT_EQ(Get(key.number, VmxOp::Find, key.value(stored)), VmxStat::NotFound);
        }
        ExpectIndexesFollowRecords(h, 3);
        // And back, for the next case.
        ASSERT_EQ(Put("7", stored, VmxMode::Replace), VmxStat::Ok);
        ExpectIndexesFollowRecords(h, 3);
    }
}

// Where a walk over every record finds `wanted`: its row, or 0.
VmxRow WalkedRow(VmxHandle h, const std::string& wanted)
{
    VmxWalkFrom at;
    VmxRow row = 0;
    EXPECT_EQ(VmxWalkRecords(h, 0, at, [&](const std::string& pk, VmxRecordBytes&) {
        if (pk == wanted) row = at.row;
        return true;
    }, VmxWalkRead::Whole), VmxStat::Ok);
    return row;
}

std::string Encoded(VmxHandle h, const TestRecord& r)
{
    std::string encoded;
    EXPECT_TRUE(VmxEncodeRecord(*VmxLayoutOf(h), r, encoded));
    return encoded;
}

// A record written again where a walk found it: whichever of its keys
// change and wherever the row given now points (its own, another record's,
// none), the record of that primary key is the one written, its indexes
// follow it, and no other record changes.
TEST_F(Archive, ARecordReplacedWhereAWalkFoundItKeepsEveryIndexWithItsRecord)
{
    ASSERT_EQ(VmxDefineKey(name, kKindNameKey, {2, 1}), VmxStat::Ok);
    const TestRecord stored = Rec("Rossi", "c", 1);
    const TestRecord before = Rec("Abate", "a"), after = Rec("Zeta", "z"), twin = Rec("Rossi", "c", 5);
    TestRecord amount = stored, renamed = stored, rekinded = stored, recased = stored;
    amount.Amount = 2;
    amount.Lines = {"a", "b", "c"};
    renamed.Name = "Bianchi";
    rekinded.Kind = "f";  // a field of the compound key alone
    recased.Name = "ROSSI";
    // Own: the record's row; Other, Twin: the row of another record, with
    // other key values or with the same; Gone: a row no record holds.
    enum class At { Own, Other, Twin, Gone };
    struct Case {
        const char* what;
        TestRecord changed;
        At at;
        bool inGroup;
    };
    const Case cases[] = {
        {"no key changed", amount, At::Own, false},
        {"no key changed, in a group", amount, At::Own, true},
        {"its own key changed", renamed, At::Own, false},
        {"its own key changed, in a group", renamed, At::Own, true},
        {"another key's field changed", rekinded, At::Own, false},
        {"another key's field changed, in a group", rekinded, At::Own, true},
        {"the name's capitals changed", recased, At::Own, false},
        {"the row another record's", amount, At::Other, false},
        {"the row another record's, a key changed, in a group", renamed, At::Other, true},
        {"the row another record's with the same keys", amount, At::Twin, false},
        {"the row another record's with the same keys, in a group", amount, At::Twin, true},
        {"the row no record's", amount, At::Gone, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Put("1", before, VmxMode::Store), VmxStat::Ok);
        ASSERT_EQ(Put("7", stored, VmxMode::Store), VmxStat::Ok);
        const TestRecord& last = c.at == At::Twin ? twin : after;
        ASSERT_EQ(Put("9", last, VmxMode::Store), VmxStat::Ok);
        VmxRow row = WalkedRow(h, c.at == At::Other || c.at == At::Twin ? "9" : "7");
        ASSERT_NE(row, 0);
        if (c.at == At::Gone) {
            ASSERT_EQ(Put("8", stored, VmxMode::Insert), VmxStat::Ok);
            row = WalkedRow(h, "8");
            ASSERT_EQ(VmxDelete(h, "8"), VmxStat::Ok);
        }
        {
            std::optional<VmxGroup> group;
            if (c.inGroup) group.emplace(std::vector<VmxHandle>{h});
            ASSERT_EQ(VmxReplaceAt(h, row, "7", Encoded(h, c.changed)), VmxStat::Ok);
            if (group) ASSERT_EQ(group->Commit(), VmxStat::Ok);
        }
        ASSERT_EQ(Get(0, VmxOp::Find, "7"), VmxStat::Ok);
        EXPECT_EQ(rec, c.changed);
        ASSERT_EQ(Get(0, VmxOp::Find, "1"), VmxStat::Ok);
        EXPECT_EQ(rec, before);
        ASSERT_EQ(Get(0, VmxOp::Find, "9"), VmxStat::Ok);
        EXPECT_EQ(rec, last);
        for (const KeyOfRecord& key : kKeysOfRecord) {
            SCOPED_TRACE("key " + std::to_string(key.number));
            EXPECT_EQ(Get(key.number, VmxOp::Find, key.value(c.changed)), VmxStat::Ok);
            EXPECT_EQ(pk, "7");
            if (c.at != At::Twin && VmxSortKey(key.value(stored)) != VmxSortKey(key.value(c.changed)))
                EXPECT_EQ(Get(key.number, VmxOp::Find, key.value(stored)), VmxStat::NotFound);
        }
        ExpectIndexesFollowRecords(h, 3);
        ASSERT_EQ(Put("7", stored, VmxMode::Replace), VmxStat::Ok);
    }
    // A record gone since the walk is not written back.
    const VmxRow row = WalkedRow(h, "7");
    ASSERT_EQ(VmxDelete(h, "7"), VmxStat::Ok);
    EXPECT_EQ(VmxReplaceAt(h, row, "7", Encoded(h, amount)), VmxStat::KeyMissing);
    EXPECT_EQ(Get(0, VmxOp::Find, "7"), VmxStat::NotFound);
    ExpectIndexesFollowRecords(h, 2);
}

// The record of `pk` as a child writing in a loop stores it at its `n`th
// write: the name changes every second write, the kind every third, the
// amount at each, so that one write changes no key and another some; the
// child stores, replaces, or writes where its walk found the record.
TEST_F(Archive, ARecordStoredAgainAndKilledIsItsOldOrItsNewSelf)
{
    ASSERT_EQ(VmxDefineKey(name, kKindNameKey, {2, 1}), VmxStat::Ok);
    const auto version = [](int record, int n) {
        TestRecord r = Rec("R" + std::to_string(record) + "-" + std::to_string(n / 2), n / 3 % 2 ? "a" : "b", n);
        r.Lines = {std::to_string(n), std::string(std::size_t(200 + n % 7), 'x'), ""};
        r.Count = n;
        return r;
    };
    const int records = 40;
    for (int i = 0; i < records; ++i) ASSERT_EQ(Put(std::to_string(i), version(i, 0)), VmxStat::Ok);
    VmxClose(h);
    const std::string archive = name;
    for (int round = 0; round < 4; ++round) {
        auto child = testsupport::Workstation::Fork([&archive, &version] {
            VmxHandle ch;
            if (VmxOpen(archive, 0, 3, ch, kPassword) != VmxStat::Ok) return 1;
            std::string k, k2, pk, encoded;
            TestRecord r;
            // Every third record written where a walk found it.
            std::vector<VmxRow> rows(records);
            VmxWalkFrom at;
            if (VmxWalkRecords(ch, 0, at, [&](const std::string& key, VmxRecordBytes&) {
                    rows[std::size_t(std::stoi(key))] = at.row;
                    return true;
                }) != VmxStat::Ok)
                return 4;
            for (int n = 1;; ++n) {
                for (int i = 0; i < records; ++i) {
                    if (VmxGet(ch, 0, VmxOp::Find, k = std::to_string(i), k2, pk, r) != VmxStat::Ok) return 2;
                    const TestRecord next = version(i, int(r.Amount) + 1);
                    if (i % 3 == 2) {
                        if (!VmxEncodeRecord(*VmxLayoutOf(ch), next, encoded)) return 5;
                        if (VmxReplaceAt(ch, rows[std::size_t(i)], pk, encoded)) return 3;
                    } else if (VmxPut(ch, pk, next, i % 2 ? VmxMode::Replace : VmxMode::Store)) {
                        return 3;
                    }
                }
                testsupport::TellParent('w');
            }
        });
        ASSERT_TRUE(child.WaitForMark('w')) << "the child stored nothing";
        // Time itself: the kill lands at an arbitrary point of the writes.
        const int status = child.KillAfter(std::chrono::milliseconds(30 + 40 * round));
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << WEXITSTATUS(status);
    }
    ASSERT_EQ(VmxOpen(name, 0, 3, h, kPassword), VmxStat::Ok);
    for (int i = 0; i < records; ++i) {
        ASSERT_EQ(Get(0, VmxOp::Find, std::to_string(i)), VmxStat::Ok);
        EXPECT_GT(rec.Amount, 0) << "record " << i;
        EXPECT_EQ(rec, version(i, int(rec.Amount))) << "record " << i;
    }
    ExpectIndexesFollowRecords(h, records);
    VmxClose(h);
    EXPECT_EQ(VmxVerify(name), VmxStat::Ok);
    ASSERT_EQ(VmxOpen(name, 0, 3, h, kPassword), VmxStat::Ok);
}

// In a child: SQLite's own writes, with the process killed at the `killAt`th
// write into a data file (an archive's .ISD, not its journal) once `armed`.
std::atomic<bool> g_killArmed{false};
int g_killAt = 0;
int g_dataWrites = 0;
using PwriteCall = ssize_t (*)(int, const void*, size_t, off_t);
PwriteCall g_pwrite = nullptr;

ssize_t KillingPwrite(int fd, const void* data, size_t size, off_t offset)
{
    if (g_killArmed) {
        char link[64], target[4096];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = ::readlink(link, target, sizeof target - 1);
        if (n > 4 && std::string_view(target, std::size_t(n)).ends_with(".ISD") && ++g_dataWrites == g_killAt)
            ::kill(::getpid(), SIGKILL);
    }
    return g_pwrite(fd, data, size, offset);
}

// A group whose commit is killed while it writes the data file, its
// journal already whole: the next opening rolls the group back from the
// journal, every record as it was before the group, the archive sound.
// Each page's old content reaches the journal as SQLite wrote it, whichever
// pieces the engine's file layer joined.
TEST_F(Archive, AGroupKilledWhileItsCommitWritesTheDataFileIsRolledBackWhole)
{
    const int records = 300;
    const auto version = [](int i, int n) {
        TestRecord r = Rec("R" + std::to_string(i), n % 2 ? "a" : "b", n);
        r.Lines = {std::to_string(n), std::string(std::size_t(1500 + i % 9), char('a' + n)), ""};
        return r;
    };
    for (int i = 0; i < records; ++i) ASSERT_EQ(Put(std::to_string(1000 + i), version(i, 0)), VmxStat::Ok);
    VmxClose(h);
    const std::string archive = name;
    for (const int killAt : {1, 7, 40}) {
        SCOPED_TRACE("killed at data write " + std::to_string(killAt));
        auto child = testsupport::Workstation::Fork([&archive, &version, killAt] {
            sqlite3_vfs* unix = sqlite3_vfs_find("unix");
            if (!unix || unix->iVersion < 3) return 2;
            for (const char* call : {"pwrite", "pwrite64"}) {
                const auto current = reinterpret_cast<PwriteCall>(unix->xGetSystemCall(unix, call));
                if (!current) continue;
                g_pwrite = current;
                if (unix->xSetSystemCall(unix, call, reinterpret_cast<sqlite3_syscall_ptr>(KillingPwrite)) != SQLITE_OK)
                    return 3;
            }
            if (!g_pwrite) return 4;
            g_killAt = killAt;
            VmxHandle ch;
            if (VmxOpen(archive, 0, 3, ch, kPassword) != VmxStat::Ok) return 5;
            VmxGroup group({ch});
            if (group.Status() != VmxStat::Ok) return 6;
            for (int i = 0; i < records; ++i)
                if (VmxPut(ch, std::to_string(1000 + i), version(i, 1), VmxMode::Replace) != VmxStat::Ok) return 7;
            g_killArmed = true;
            group.Commit();
            return 8;  // the commit wrote fewer pages than asked
        });
        const int status = child.Wait();
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << WEXITSTATUS(status);
        ASSERT_TRUE(std::filesystem::exists(name + ".ISD-journal")) << "no journal left to roll back";
        ASSERT_EQ(VmxOpen(name, 0, 3, h, kPassword), VmxStat::Ok);
        for (int i = 0; i < records; ++i) {
            ASSERT_EQ(Get(0, VmxOp::Find, std::to_string(1000 + i)), VmxStat::Ok);
            ASSERT_EQ(rec, version(i, 0)) << "record " << i;
        }
        VmxClose(h);
        EXPECT_EQ(VmxVerify(name), VmxStat::Ok);
    }
    ASSERT_EQ(VmxOpen(name, 0, 3, h, kPassword), VmxStat::Ok);
}

TEST_F(Archive, WalksInKeyOrderBothWaysAndFromTheStart)
{
    for (auto [k, n] : std::vector<std::pair<std::string, std::string>>{
             {"00003", "Carlo"}, {"00001", "anna"}, {"00004", "Bruno"}, {"00002", "Àlba"}})
        ASSERT_EQ(Put(k, Rec(n)), VmxStat::Ok);
    // Primary key order after open.
    std::vector<std::string> pks;
    while (Get(0, VmxOp::Next) == VmxStat::Ok) pks.push_back(pk);
    EXPECT_EQ(pks, (std::vector<std::string>{"00001", "00002", "00003", "00004"}));
    // Name order: folded letters, so case and accents do not scatter names.
    ASSERT_EQ(VmxBOF(h, 1), VmxStat::Ok);
    EXPECT_EQ(WalkNames(1), (std::vector<std::string>{"Àlba", "anna", "Bruno", "Carlo"}));
    // Backwards from a found record.
    ASSERT_EQ(Get(1, VmxOp::Find, "Carlo"), VmxStat::Ok);
    EXPECT_EQ(WalkNames(1, VmxOp::Previous), (std::vector<std::string>{"Bruno", "anna", "Àlba"}));
    // The key value and the primary key come back with every read.
    ASSERT_EQ(VmxBOF(h, 1), VmxStat::Ok);
    ASSERT_EQ(Get(1, VmxOp::Next), VmxStat::Ok);
    EXPECT_EQ(lastKey, "Àlba");
    EXPECT_EQ(pk, "00002");
    // A key number that is not indexed.
    EXPECT_EQ(Get(3, VmxOp::Next), VmxStat::BadKeyNumber);
}

// A record whose struct holds a member that is not stored.
struct PartlyStored {
    std::string Name, Kind, City;
    double Amount = 0;
    std::int16_t Flag = 0;
    std::int32_t Count = 0;
    std::array<std::string, 3> Lines;
    std::array<double, 2> Totals{};
    int NotStored = 5;
    template <class V>
    void visitFields(V&& v)
    {
        v(Name); v(Kind); v(City); v(Amount); v(Flag); v(Count); v(Lines); v(Totals);
    }
};

TEST_F(Archive, ReadsReuseTheirMemoryAndLeaveNothingOfTheRecordBefore)
{
    // Long and empty texts in turn, over several read-ahead batches.
    const int n = 700;
    auto make = [](int i) {
        TestRecord r = Rec("nome " + std::to_string(1000 + i), i % 2 ? "c" : "");
        if (i % 2 == 0) {
            r.City = std::string(100 + i % 50, 'x');
            r.Lines = {"", std::string(40, char('a' + i % 26)), "riga"};
            r.Totals = {i * 0.5, -i * 1.0};
            r.Flag = std::int16_t(i);
            r.Count = i * 1000;
        }
        return r;
    };
    {
        VmxGroup g{h};
        for (int i = 0; i < n; ++i) {
            char k[8];
            std::snprintf(k, sizeof k, "%05d", i);
            ASSERT_EQ(Put(k, make(i)), VmxStat::Ok);
        }
        ASSERT_EQ(g.Commit(), VmxStat::Ok);
    }
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(VmxBOF(h, 1), VmxStat::Ok);
        int i = 0;
        while (Get(1, VmxOp::Next) == VmxStat::Ok) {
            ASSERT_LT(i, n);
            ASSERT_EQ(rec, make(i)) << i;
            EXPECT_EQ(lastKey, rec.Name);
            ++i;
        }
        EXPECT_EQ(i, n);
        // Backwards from a find in the middle, and a find between walks.
        ASSERT_EQ(Get(0, VmxOp::Find, "00400"), VmxStat::Ok);
        ASSERT_EQ(rec, make(400));
        for (i = 399; Get(0, VmxOp::Previous) == VmxStat::Ok; --i) ASSERT_EQ(rec, make(i)) << i;
        EXPECT_EQ(i, -1);
    }

    // A member the layout does not store comes back as in a fresh record,
    // whatever the buffer held; a record that does not decode leaves the
    // buffer as it was.
    PartlyStored p;
    p.NotStored = 99;
    std::string k = "00002", k2, pk2;
    ASSERT_EQ(VmxGet(h, 0, VmxOp::Find, k, k2, pk2, p), VmxStat::Ok);
    EXPECT_EQ(p.NotStored, 5);
    EXPECT_EQ(p.City, make(2).City);
    OtherRecord other;
    other.A = "prima";
    k = "00002";
    EXPECT_EQ(VmxGet(h, 0, VmxOp::Find, k, k2, pk2, other), VmxStat::LayoutMismatch);
    EXPECT_EQ(other.A, "prima");
}

TEST_F(Archive, FailedFindLeavesTheWalkWhereTheKeyWouldStand)
{
    for (auto [k, n] : std::vector<std::pair<std::string, std::string>>{
             {"1", "Bianchi"}, {"2", "Rossi"}, {"3", "Rossini"}, {"4", "Verdi"}})
        ASSERT_EQ(Put(k, Rec(n)), VmxStat::Ok);
    struct Case {
        std::string search;
        std::string next;      // "" = end of the order
        std::string previous;  // "" = before the first
    };
    for (const Case& c : std::vector<Case>{{"Ros", "Rossi", "Bianchi"},
                                           {"ros", "Rossi", "Bianchi"},
                                           {"Rossia", "Rossini", "Rossi"},
                                           {"", "Bianchi", ""},
                                           {"A", "Bianchi", ""},
                                           {"Zeta", "", "Verdi"}}) {
        EXPECT_EQ(Get(1, VmxOp::Find, c.search), VmxStat::NotFound) << c.search;
        VmxStatus s = Get(1, VmxOp::Next);
        EXPECT_EQ(s == VmxStat::Ok ? rec.Name : "", c.next) << c.search;
        EXPECT_EQ(Get(1, VmxOp::Find, c.search), VmxStat::NotFound);
        s = Get(1, VmxOp::Previous);
        EXPECT_EQ(s == VmxStat::Ok ? rec.Name : "", c.previous) << c.search;
    }
    // A hit: the next read gives the following record.
    ASSERT_EQ(Get(1, VmxOp::Find, "Rossi"), VmxStat::Ok);
    ASSERT_EQ(Get(1, VmxOp::Next), VmxStat::Ok);
    EXPECT_EQ(rec.Name, "Rossini");
    // A find matches the exact text only.
    EXPECT_EQ(Get(1, VmxOp::Find, "ROSSI"), VmxStat::NotFound);
    EXPECT_EQ(Get(1, VmxOp::Find0, "Verdi"), VmxStat::Ok);
    // Missed find on the primary key.
    EXPECT_EQ(Get(0, VmxOp::Find, "25"), VmxStat::NotFound);
    ASSERT_EQ(Get(0, VmxOp::Next), VmxStat::Ok);
    EXPECT_EQ(pk, "3");
}

TEST_F(Archive, DuplicatesOnASecondaryKeyAreWalkedOneByOne)
{
    for (int i = 1; i <= 5; ++i) ASSERT_EQ(Put(std::to_string(i), Rec("N" + std::to_string(i), i % 2 ? "c" : "f")), VmxStat::Ok);
    ASSERT_EQ(Get(2, VmxOp::Find, "c"), VmxStat::Ok);
    std::vector<std::string> pks{pk};
    while (Get(2, VmxOp::Next) == VmxStat::Ok && rec.Kind == "c") pks.push_back(pk);
    EXPECT_EQ(pks, (std::vector<std::string>{"1", "3", "5"}));
}

TEST_F(Archive, WalkThatDeletesTheRecordJustReadGoesOn)
{
    for (int i = 0; i < 50; ++i) {
        char k[8];
        std::snprintf(k, sizeof k, "%05d", i);
        ASSERT_EQ(Put(k, Rec("N" + std::string(k), i % 3 ? "c" : "f")), VmxStat::Ok);
    }
    int seen = 0;
    ASSERT_EQ(VmxBOF(h, 1), VmxStat::Ok);
    while (Get(1, VmxOp::Next) == VmxStat::Ok) {
        ++seen;
        if (rec.Kind == "f") ASSERT_EQ(VmxDelete(h, pk), VmxStat::Ok);
        else {
            rec.City = "visto";
            ASSERT_EQ(Put(pk, rec, VmxMode::Replace), VmxStat::Ok);
        }
    }
    EXPECT_EQ(seen, 50);
    VmxArchiveInfo info;
    ASSERT_EQ(VmxInfo(h, info), VmxStat::Ok);
    EXPECT_EQ(info.recordCount, 33);
}

TEST_F(Archive, WalkSeesRecordsWrittenThroughAnotherHandle)
{
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(Put(std::to_string(i), Rec("N" + std::to_string(i))), VmxStat::Ok);
    VmxHandle other;
    ASSERT_EQ(VmxOpen(name, 0, 3, other, kPassword), VmxStat::Ok);
    ASSERT_EQ(Get(0, VmxOp::Next), VmxStat::Ok);  // reads ahead
    ASSERT_EQ(VmxPut(other, "2", Rec("cambiato"), VmxMode::Replace), VmxStat::Ok);
    ASSERT_EQ(VmxDelete(other, "3"), VmxStat::Ok);
    ASSERT_EQ(Get(0, VmxOp::Next), VmxStat::Ok);
    EXPECT_EQ(rec.Name, "cambiato");
    EXPECT_EQ(Get(0, VmxOp::Next), VmxStat::NotFound);
    VmxClose(other);
}

TEST_F(Archive, ScanHandsEveryRecordAndLeavesTheWalkAlone)
{
    for (int i = 1; i <= 5; ++i) ASSERT_EQ(Put(std::to_string(i), Rec("N" + std::to_string(i))), VmxStat::Ok);
    ASSERT_EQ(Get(0, VmxOp::Next), VmxStat::Ok);  // the walk stands on "1"
    const std::vector<VmxField>* layout = VmxLayoutOf(h);
    ASSERT_NE(layout, nullptr);
    std::set<std::string> names;
    ASSERT_EQ(VmxScan(h, [&](std::string_view d) {
                  TestRecord r;
                  EXPECT_TRUE(VmxDecodeRecord(*layout, std::string(d), r));
                  names.insert(r.Name);
                  return true;
              }),
              VmxStat::Ok);
    EXPECT_EQ(names, (std::set<std::string>{"N1", "N2", "N3", "N4", "N5"}));
    int seen = 0;
    EXPECT_EQ(VmxScan(h, [&](std::string_view) { return ++seen < 2; }), VmxStat::Ok);
    EXPECT_EQ(seen, 2);
    ASSERT_EQ(Get(0, VmxOp::Next), VmxStat::Ok);
    EXPECT_EQ(pk, "2");
    EXPECT_EQ(VmxScan(987654, [](std::string_view) { return true; }), VmxStat::BadHandle);
    // Inside a group the scan sees the group's own writes.
    {
        VmxGroup group({h});
        ASSERT_EQ(Put("6", Rec("N6")), VmxStat::Ok);
        int count = 0;
        EXPECT_EQ(VmxScan(h, [&](std::string_view) { return ++count > 0; }), VmxStat::Ok);
        EXPECT_EQ(count, 6);
    }
}

// A scan inside a group over more than the scan's own page cache holds,
// of records the group wrote itself: each record seen once, the group's
// writes and finds after the scan as before it, and the group still undone
// or kept whole.
TEST_F(Archive, ScanInsideAGroupOverMoreThanItsCache)
{
    for (int i = 1; i <= 5; ++i) ASSERT_EQ(Put("A" + std::to_string(i), Rec("N" + std::to_string(i), "c", i)), VmxStat::Ok);
    const std::string text(1500, 'x');
    const int written = 3000;  // about 5 MB
    auto scan = [&](int& count, double& sum) {
        count = 0;
        sum = 0;
        const std::vector<VmxField>* layout = VmxLayoutOf(h);
        return VmxScan(h, [&](std::string_view d) {
            TestRecord r;
            if (!VmxDecodeRecord(*layout, std::string(d), r)) return false;
            ++count;
            sum += r.Amount;
            return true;
        });
    };
    int count = 0;
    double sum = 0;
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        {
            VmxGroup group({h});
            ASSERT_EQ(group.Status(), VmxStat::Ok);
            for (int i = 1; i <= written; ++i) {
                TestRecord r = Rec("G" + std::to_string(i), "g", i);
                r.Lines[1] = text;
                ASSERT_EQ(Put("B" + std::to_string(i), r), VmxStat::Ok);
            }
            ASSERT_EQ(scan(count, sum), VmxStat::Ok);
            EXPECT_EQ(count, 5 + written);
            EXPECT_EQ(sum, 15 + written * (written + 1) / 2);
            ASSERT_EQ(Put("B1", Rec("G1", "h", 0.5), VmxMode::Replace), VmxStat::Ok);
            ASSERT_EQ(Get(1, VmxOp::Find, "G2999"), VmxStat::Ok);
            EXPECT_EQ(rec.Lines[1], text);
            ASSERT_EQ(scan(count, sum), VmxStat::Ok);
            EXPECT_EQ(sum, 15 + written * (written + 1) / 2 - 1 + 0.5);
            if (commit) ASSERT_EQ(group.Commit(), VmxStat::Ok);
        }
        VmxHandle other = 0;
        ASSERT_EQ(VmxOpen(name, 0, 3, other, kPassword), VmxStat::Ok);
        std::swap(h, other);
        const VmxStatus seen = scan(count, sum);
        std::swap(h, other);
        VmxClose(other);
        ASSERT_EQ(seen, VmxStat::Ok);
        EXPECT_EQ(count, commit ? 5 + written : 5);
        EXPECT_EQ(sum, commit ? 15 + written * (written + 1) / 2 - 1 + 0.5 : 15);
    }
}

// What a walk of records hands: pk, key order and the bytes, read piece by
// piece or whole, the same as a find answers.
TEST_F(Archive, WalkOfRecordsFollowsTheKeyAndResumesWhereItStopped)
{
    // A long text puts most of a record past its first page.
    const std::string longText(9000, 'x');
    const std::vector<std::pair<std::string, std::string>> stored{
        {"5", "bosco"}, {"1", "Abete"}, {"3", "cane"}, {"2", "àbaco"}, {"4", ""}};
    for (const auto& [key, name] : stored) {
        TestRecord r = Rec(name);
        r.Lines[1] = key == "3" ? longText : "riga " + key;
        r.Totals[1] = std::stod(key);
        ASSERT_EQ(Put(key, r), VmxStat::Ok);
    }
    const std::vector<VmxField>* layout = VmxLayoutOf(h);
    ASSERT_NE(layout, nullptr);
    struct Seen {
        std::string pk;
        TestRecord record;
    };
    // Every record, piece by piece at odd places, against its find.
    auto walk = [&](int key, VmxWalkFrom& at, int stopAfter, VmxWalkRead read) {
        std::vector<Seen> seen;
        EXPECT_EQ(VmxWalkRecords(
                      h, key, at,
                      [&](const std::string& primaryKey, VmxRecordBytes& bytes) {
                          std::string whole(bytes.Size(), '\0');
                          for (std::size_t at = 0; at < whole.size(); at += 777)
                              EXPECT_TRUE(bytes.Read(at, std::min<std::size_t>(777, whole.size() - at), whole.data() + at));
                          EXPECT_FALSE(bytes.Read(whole.size(), 1, whole.data()));
                          Seen s{primaryKey, {}};
                          EXPECT_TRUE(VmxDecodeRecord(*layout, whole, s.record));
                          seen.push_back(s);
                          return int(seen.size()) < stopAfter;
                      },
                      read),
                  VmxStat::Ok);
        return seen;
    };
    for (VmxWalkRead read : {VmxWalkRead::AsAsked, VmxWalkRead::Whole}) {
        VmxWalkFrom from;
        std::vector<Seen> byName = walk(1, from, 100, read);
        std::vector<std::string> pks;
        for (const Seen& s : byName) {
            pks.push_back(s.pk);
            std::string k = s.pk, k2, p;
            TestRecord found;
            ASSERT_EQ(VmxGet(h, 0, VmxOp::Find, k, k2, p, found), VmxStat::Ok);
            EXPECT_EQ(s.record, found);
        }
        // The key's order: the empty name first, then folded ("àbaco" with "Abete").
        EXPECT_EQ(pks, (std::vector<std::string>{"4", "2", "1", "5", "3"}));
        // From a key value on, stopped and resumed.
        VmxWalkFrom at;
        at.from = "B";
        std::vector<Seen> first = walk(1, at, 1, read);
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0].pk, "5");
        EXPECT_TRUE(at.resume);
        std::vector<Seen> rest = walk(1, at, 100, read);
        ASSERT_EQ(rest.size(), 1u);
        EXPECT_EQ(rest[0].pk, "3");
        EXPECT_EQ(rest[0].record.Lines[1], longText);
        EXPECT_TRUE(walk(1, at, 100, read).empty());
        // By the primary key.
        VmxWalkFrom byKey;
        byKey.from = "3";
        std::vector<Seen> tail = walk(0, byKey, 100, read);
        ASSERT_EQ(tail.size(), 3u);
        EXPECT_EQ(tail[0].pk, "3");
        EXPECT_EQ(tail[2].pk, "5");
    }
    VmxWalkFrom none;
    EXPECT_EQ(VmxWalkRecords(h, 7, none, [](const std::string&, VmxRecordBytes&) { return true; }), VmxStat::BadKeyNumber);
    EXPECT_EQ(VmxWalkRecords(987654, 0, none, [](const std::string&, VmxRecordBytes&) { return true; }), VmxStat::BadHandle);
    // Inside a group the walk sees the group's own writes.
    {
        VmxGroup group({h});
        ASSERT_EQ(Put("6", Rec("Zeta")), VmxStat::Ok);
        VmxWalkFrom at;
        at.from = "Z";
        std::vector<Seen> seen = walk(1, at, 100, VmxWalkRead::AsAsked);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].record.Name, "Zeta");
    }
}

TEST_F(Archive, CompoundKeyOfKindAndName)
{
    ASSERT_EQ(Put("1", Rec("Abete", "cc")), VmxStat::Ok);
    ASSERT_EQ(Put("2", Rec("Bosco", "c")), VmxStat::Ok);
    ASSERT_EQ(Put("3", Rec("cane", "c")), VmxStat::Ok);
    ASSERT_EQ(VmxDefineKey(name, 58, {2, 1}), VmxStat::Ok);
    ASSERT_EQ(VmxDefineKey(name, 58, {2, 1}), VmxStat::Ok);        // idempotent
    EXPECT_EQ(VmxDefineKey(name, 58, {1}), VmxStat::BadKeyNumber);  // another definition
    ASSERT_EQ(Put("4", Rec("Casa", "c")), VmxStat::Ok);
    EXPECT_EQ(Get(58, VmxOp::Find, "cBosco"), VmxStat::Ok);
    EXPECT_EQ(pk, "2");
    EXPECT_EQ(Get(58, VmxOp::Find, "cCa"), VmxStat::NotFound);
    // "ccAbete" (an account: "cc" followed by "Abete") stands among the
    // customers' names; callers test the kind.
    ASSERT_EQ(Get(58, VmxOp::Next), VmxStat::Ok);
    EXPECT_EQ(rec.Kind, "cc");
    EXPECT_EQ(lastKey, "ccAbete");
    ASSERT_EQ(Get(58, VmxOp::Next), VmxStat::Ok);
    EXPECT_EQ(rec.Name, "cane");
    EXPECT_EQ(lastKey, "ccane");
    ASSERT_EQ(Get(58, VmxOp::Next), VmxStat::Ok);
    EXPECT_EQ(rec.Name, "Casa");
    // The key survives closing and reopening.
    VmxClose(h);
    ASSERT_EQ(VmxOpen(name, 0, 3, h, kPassword), VmxStat::Ok);
    EXPECT_EQ(Get(58, VmxOp::Find, "cCasa"), VmxStat::Ok);
}

// A record of ten indexed texts: an archive of ten keys.
struct TenKeys {
    std::array<std::string, 10> k;
    template <class V>
    void visitFields(V&& v)
    {
        for (std::string& field : k) v(field);
    }
    bool operator==(const TenKeys&) const = default;
};

// Stores that change another set of an archive's ten keys each time (a
// statement of their own each): the engine keeps a bounded number of
// statements prepared however many sets come, and each record and key
// stays right; a walk whose visitor writes through many such sets goes on
// to its end, its own statement never taken from under it.
TEST(Statements, StoresOfEverySetOfChangedKeysKeepTheStatementsBounded)
{
    const std::string name = testsupport::FreshFolder("statements-bounded") + "2026ABtk";
    ASSERT_EQ(VmxCreate(name, 8, 0, 0, 0, "x8$,x8$,x8$,x8$,x8$,x8$,x8$,x8$,x8$,x8$"), VmxStat::Ok);
    VmxHandle h = 0;
    ASSERT_EQ(VmxOpen(name, 0, 3, h, kPassword), VmxStat::Ok);
    constexpr int kRecords = 16;
    std::vector<TenKeys> expected(kRecords);
    auto pkOf = [](int i) { return "r" + std::to_string(100 + i); };
    for (int i = 0; i < kRecords; ++i) {
        for (int j = 0; j < 10; ++j) expected[i].k[j] = "a" + std::to_string(i);
        ASSERT_EQ(VmxPut(h, pkOf(i), expected[i], VmxMode::Insert), VmxStat::Ok);
    }
    // Store n changes the keys of the bits of n (modulo the 1,023 sets).
    auto storeChanging = [&](int n) {
        const int i = n % kRecords, set = 1 + n % 1023;
        for (int j = 0; j < 10; ++j)
            if (set & (1 << j)) expected[i].k[j] = "n" + std::to_string(n);
        return VmxPut(h, pkOf(i), expected[i], VmxMode::Store);
    };
    std::size_t most = 0;
    for (int n = 0; n < 3000; ++n) {
        ASSERT_EQ(storeChanging(n), VmxStat::Ok) << n;
        most = std::max(most, VmxKeptStatements(h));
    }
    EXPECT_GT(most, 10u);
    EXPECT_LE(most, 64u);

    // A walk over every record, each visit storing through 40 new sets.
    int visited = 0, n = 3000;
    VmxWalkFrom at;
    ASSERT_EQ(VmxWalkRecords(h, 0, at, [&](const std::string& pk, VmxRecordBytes&) {
        EXPECT_EQ(pk, pkOf(visited));
        ++visited;
        for (int k = 0; k < 40; ++k, ++n) EXPECT_EQ(storeChanging(n), VmxStat::Ok) << n;
        most = std::max(most, VmxKeptStatements(h));
        return true;
    }, VmxWalkRead::Whole), VmxStat::Ok);
    EXPECT_EQ(visited, kRecords);
    EXPECT_LE(most, 64u);

    for (int i = 0; i < kRecords; ++i) {
        SCOPED_TRACE(i);
        std::string k = pkOf(i), k2, pk;
        TenKeys found;
        ASSERT_EQ(VmxGet(h, 0, VmxOp::Find, k, k2, pk, found), VmxStat::Ok);
        EXPECT_EQ(found, expected[i]);
        for (int j = 0; j < 10; ++j) {
            k = expected[i].k[j];
            ASSERT_EQ(VmxGet(h, j + 1, VmxOp::Find, k, k2, pk, found), VmxStat::Ok) << "key " << j + 1;
            EXPECT_EQ(found, expected[i]);
        }
    }
    VmxClose(h);
}

TEST(ArchiveFiles, OpenOfAMissingArchiveAnswers13AndCreatesNothing)
{
    std::string dir = testsupport::FreshFolder("missing");
    VmxHandle h;
    EXPECT_EQ(VmxOpen(dir + "2026ABiv", 0, 3, h, kPassword), VmxStat::FileMissing);
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    EXPECT_EQ(VmxKill(dir + "2026ABiv"), VmxStat::FileMissing);
    EXPECT_EQ(VmxCreate(dir + "x", 5, 0, 0, 0, "x30$,q"), VmxStat::BadLayout);
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST(ArchiveFiles, ThreeFilesThatCanBeCopiedKilledAndRecreated)
{
    std::string dir = testsupport::FreshFolder("files");
    std::string a = dir + "dataz", b = dir + "copia";
    ASSERT_EQ(VmxCreate(a, 2, 0, 0, 0, kLayout), VmxStat::Ok);
    for (const char* ext : {".ISM", ".ISD", ".ISF"}) EXPECT_TRUE(std::filesystem::exists(a + ext)) << ext;
    VmxHandle h;
    ASSERT_EQ(VmxOpen(a, 0, 3, h, kPassword), VmxStat::Ok);
    ASSERT_EQ(VmxPut(h, "AB", Rec("Ditta"), VmxMode::Insert), VmxStat::Ok);
    EXPECT_EQ(VmxKill(a), VmxStat::FileBusy);  // still open here
    ASSERT_EQ(VmxClose(h), VmxStat::Ok);
    EXPECT_EQ(VmxClose(h), VmxStat::BadHandle);
    // Copy by files.
    for (const char* ext : {".ISM", ".ISD", ".ISF"}) std::filesystem::copy_file(a + ext, b + ext);
    ASSERT_EQ(VmxOpen(b, 0, 3, h, kPassword), VmxStat::Ok);
    std::string k = "AB", k2, p;
    TestRecord r;
    ASSERT_EQ(VmxGet(h, 0, 1, k, k2, p, r), VmxStat::Ok);
    EXPECT_EQ(r.Name, "Ditta");
    VmxClose(h);
    // Killing removes the files; creating again gives an empty archive.
    ASSERT_EQ(VmxKill(a), VmxStat::Ok);
    for (const char* ext : {".ISM", ".ISD", ".ISF"}) EXPECT_FALSE(std::filesystem::exists(a + ext)) << ext;
    ASSERT_EQ(VmxCreate(b, 2, 0, 0, 0, kLayout), VmxStat::Ok);
    ASSERT_EQ(VmxOpen(b, 0, 3, h, kPassword), VmxStat::Ok);
    EXPECT_EQ(VmxGet(h, 0, 2, k, k2, p, r), VmxStat::NotFound);
    VmxClose(h);
}

TEST(ArchiveFiles, NeitherReplacedNorRemovedWhileAnotherProcessHasItOpen)
{
    std::string dir = testsupport::FreshFolder("open-elsewhere");
    std::string a = dir + "2026ABpc";
    ASSERT_EQ(VmxCreate(a, 5, 5120, 0, 0, kLayout), VmxStat::Ok);
    auto other = testsupport::Workstation::Fork([a] {
        VmxHandle h;
        if (VmxOpen(a, 0, 3, h, kPassword) != VmxStat::Ok) return 3;
        testsupport::TellParent('o');
        for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(50));  // until killed
    });
    ASSERT_TRUE(other.WaitForMark('o'));
    struct stat before {};
    ASSERT_EQ(::stat((a + ".ISD").c_str(), &before), 0);
    EXPECT_EQ(VmxCompactCopy(a, a), VmxStat::FileBusy);
    EXPECT_EQ(VmxKill(a), VmxStat::FileBusy);
    EXPECT_EQ(VmxCreate(a, 5, 5120, 0, 0, kLayout), VmxStat::FileBusy);
    const std::string copy = dir + "2026ABtemppc";
    ASSERT_EQ(VmxCreate(copy, 5, 5120, 0, 0, kLayout), VmxStat::Ok);
    EXPECT_EQ(VmxReplaceArchive(copy, a), VmxStat::FileBusy);
    EXPECT_EQ(VmxPutArchiveInPlace(copy, a, 0), VmxStat::FileBusy);
    EXPECT_EQ(VmxPutArchiveInPlace(a, copy, 0), VmxStat::FileBusy);
    EXPECT_TRUE(std::filesystem::exists(copy + ".ISD"));
    struct stat after {};
    ASSERT_EQ(::stat((a + ".ISD").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    // A rebuild works inside the file: beside the other, as before.
    EXPECT_EQ(VmxRebuild(a), VmxStat::Ok);
    // Gone, it holds nothing.
    other.KillAfter(std::chrono::milliseconds(0));
    EXPECT_EQ(VmxCompactCopy(a, a), VmxStat::Ok);
    EXPECT_EQ(VmxKill(a), VmxStat::Ok);
}

TEST(ArchiveFiles, LongCallsCountTheirWorkWhileTheyRun)
{
    // An archive large enough for its rebuild, its snapshot and its check
    // to be hundreds of steps of their count: the count moves through the
    // call in small steps (each move seen by the work hook, on the call's
    // own thread, whatever the machine's speed), never back and never past
    // the total, and reaches the total at the end.
    std::string dir = testsupport::FreshFolder("work-done");
    std::string a = dir + "2026ABxx";
    ASSERT_EQ(VmxCreate(a, 5, 5120, 0, 0, kLayout), VmxStat::Ok);
    ASSERT_EQ(VmxDefineKey(a, 58, {2, 1}), VmxStat::Ok);
    VmxHandle h;
    ASSERT_EQ(VmxOpen(a, 0, 3, h, kPassword), VmxStat::Ok);
    {
        VmxGroup g{h};
        for (int i = 0; i < 20000; ++i)
            ASSERT_EQ(VmxPut(h, std::to_string(i), Rec("N" + std::to_string(i) + std::string(400, 'x')), 1),
                      VmxStat::Ok);
        ASSERT_EQ(g.Commit(), VmxStat::Ok);
    }
    VmxClose(h);
    const std::string snapshots = testsupport::FreshFolder("work-done-copy");
    // Copies made beforehand, for the check of copies alone.
    const std::string unchecked = testsupport::FreshFolder("work-done-unchecked");
    ASSERT_EQ(VmxSnapshotUnchecked({a}, unchecked), VmxStat::Ok);
    // `checkOnly`: the call is an integrity check all through (or begins
    // with one), which moves through the records it checks, in its second
    // part too, where SQLite checks each record's index entries inside a
    // single step; a snapshot's copy moves by a thousand pages.
    struct Call {
        const char* what;
        std::function<VmxStatus()> call;
        bool checkOnly;
    };
    const std::vector<Call> calls = {
        {"VmxRebuild", [&] { return VmxRebuild(a); }, true},
        {"VmxSnapshot", [&] { return VmxSnapshot({a}, snapshots); }, false},
        {"VmxVerify", [&] { return VmxVerify(a); }, true},
        {"VmxCheckCopies", [&] { return VmxCheckCopies({a}, unchecked); }, true},
    };
    for (const auto& [what, call, checkOnly] : calls) {
        SCOPED_TRACE(what);
        // The counts the call told with its total; those told before it had
        // counted its work (total 0) are not yet its own.
        std::vector<long long> counts;
        long long total = 0;
        bool backwards = false, past = false, totalChanged = false;
        VmxSetWorkHook([&](long long done, long long t) {
            if (t <= 0) return;
            if (total != 0 && t != total) totalChanged = true;
            if (!counts.empty() && done < counts.back()) backwards = true;
            if (done > t) past = true;
            total = t;
            counts.push_back(done);
        });
        // Another thread reads the count meanwhile, as a bar does: never
        // back, never past the total it read first.
        std::atomic<bool> ended{false};
        bool readBackwards = false, readPast = false;
        std::thread reader([&] {
            long long readTotal = 0, last = -1;
            while (!ended) {
                const long long t = VmxWorkTotal();
                const long long done = VmxWorkDone();
                if (t > 0) {
                    if (readTotal == t && done < last) readBackwards = true;
                    if (done > t) readPast = true;
                    readTotal = t;
                    last = done;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));  // a bar's look, often
            }
        });
        const VmxStatus status = call();
        ended = true;
        reader.join();
        VmxSetWorkHook(nullptr);
        EXPECT_FALSE(readBackwards);
        EXPECT_FALSE(readPast);
        EXPECT_EQ(status, VmxStat::Ok);
        ASSERT_GT(total, 0);
        long long largest = counts.empty() ? total : counts.front();
        for (std::size_t i = 1; i < counts.size(); ++i) largest = std::max(largest, counts[i] - counts[i - 1]);
        EXPECT_GE(counts.size(), 5u) << "the count moved " << counts.size() << " times";
        if (checkOnly)
            EXPECT_LE(largest, total / 50) << "the check's count moved by " << largest << " of " << total << " at once";
        EXPECT_FALSE(backwards);
        EXPECT_FALSE(past);
        EXPECT_FALSE(totalChanged);
        ASSERT_FALSE(counts.empty());
        EXPECT_EQ(counts.back(), total);
        EXPECT_EQ(VmxWorkDone(), total);
        EXPECT_EQ(VmxWorkTotal(), 0);  // no call runs any longer
    }
}

TEST(ArchiveFiles, ASnapshotWithADamagedPageIsRefusedCheckedNowOrAfterwards)
{
    // Two archives copied side by side; the second's last page overwritten
    // (its schema still read): the copies are made, and their check fails,
    // whether the snapshot runs it or VmxCheckCopies does afterwards.
    std::string dir = testsupport::FreshFolder("snapshot-damaged");
    std::vector<std::string> archives = {dir + "2026ABma", dir + "2026ABxx"};
    for (const std::string& a : archives) {
        ASSERT_EQ(VmxCreate(a, 5, 5120, 0, 0, kLayout), VmxStat::Ok);
        ASSERT_EQ(VmxDefineKey(a, 58, {2, 1}), VmxStat::Ok);
        VmxHandle h;
        ASSERT_EQ(VmxOpen(a, 0, 3, h, kPassword), VmxStat::Ok);
        VmxGroup g{h};
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(VmxPut(h, std::to_string(i), Rec("N" + std::to_string(i) + std::string(200, 'x')), 1), VmxStat::Ok);
        ASSERT_EQ(g.Commit(), VmxStat::Ok);
        VmxClose(h);
    }
    const std::string copies = testsupport::FreshFolder("snapshot-damaged-copy");
    EXPECT_EQ(VmxSnapshot(archives, copies), VmxStat::Ok);
    EXPECT_EQ(VmxSnapshotUnchecked(archives, copies), VmxStat::Ok);
    EXPECT_EQ(VmxCheckCopies(archives, copies), VmxStat::Ok);
    {
        const auto size = std::filesystem::file_size(archives[1] + ".ISD");
        std::FILE* f = std::fopen((archives[1] + ".ISD").c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        std::fseek(f, long(size) - 4096, SEEK_SET);
        const std::string garbage(4096, '\x5a');
        std::fwrite(garbage.data(), 1, garbage.size(), f);
        std::fclose(f);
    }
    EXPECT_EQ(VmxSnapshot(archives, copies), VmxStat::DiskError);
    ASSERT_EQ(VmxSnapshotUnchecked(archives, copies), VmxStat::Ok);
    EXPECT_EQ(VmxCheckCopies({archives[0]}, copies), VmxStat::Ok);
    EXPECT_EQ(VmxCheckCopies(archives, copies), VmxStat::DiskError);
}

// Runs `sql` on the database file `file` on a connection of its own, the
// schema writable; false when it fails.
bool ChangeRaw(const std::string& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, ("PRAGMA writable_schema = ON; " + sql).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

std::string RawText(const std::string& file, const std::string& query)
{
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    std::string text;
    if (sqlite3_open(file.c_str(), &db) == SQLITE_OK && sqlite3_prepare_v2(db, query.c_str(), -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0))
        text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return text;
}

TEST(ArchiveFiles, ACopyWhoseIndexDisagreesWithItsRecordsFailsItsCheck)
{
    // Every page and record of the copy is sound, but its key index no longer
    // holds what its records say: the check of the copies reads each record
    // against its indexes, so the backup tells such an archive at once and
    // never zips one that the restore would refuse.
    struct Case {
        const char* what;
        std::function<void(const std::string& copy)> damage;
    };
    const Case cases[] = {
        // The index's definition turned to another column: its entries stay
        // in order and well formed, and no longer match the records.
        {"the index defined on another column",
         [](const std::string& copy) {
             ASSERT_TRUE(ChangeRaw(copy, "UPDATE sqlite_master SET sql = 'CREATE INDEX ' || name || ' ON r(pk, pk)' "
                                         "WHERE type = 'index' AND sql IS NOT NULL"));
         }},
        // One record's key changed while the index was out of the schema,
        // then the index put back on its pages: it still holds the old key.
        {"a record's key changed behind its index",
         [](const std::string& copy) {
             const std::string root = RawText(copy, "SELECT rootpage FROM sqlite_master WHERE name = 'i58'");
             const std::string sql = RawText(copy, "SELECT sql FROM sqlite_master WHERE name = 'i58'");
             const std::string column = RawText(copy, "SELECT name FROM pragma_index_info('i58') LIMIT 1");
             ASSERT_FALSE(root.empty() || sql.empty() || column.empty());
             ASSERT_TRUE(ChangeRaw(copy, "DELETE FROM sqlite_master WHERE name = 'i58'"));
             ASSERT_TRUE(ChangeRaw(copy, "UPDATE r SET " + column + " = x'00' WHERE rowid = 250"));
             ASSERT_TRUE(ChangeRaw(copy, "INSERT INTO sqlite_master VALUES('index', 'i58', 'r', " + root + ", '" + sql +
                                             "')"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = testsupport::FreshFolder("snapshot-index");
        const std::string a = dir + "2026ABma";
        ASSERT_EQ(VmxCreate(a, 5, 5120, 0, 0, kLayout), VmxStat::Ok);
        ASSERT_EQ(VmxDefineKey(a, 58, {2, 1}), VmxStat::Ok);
        VmxHandle h;
        ASSERT_EQ(VmxOpen(a, 0, 3, h, kPassword), VmxStat::Ok);
        {
            VmxGroup g{h};
            for (int i = 0; i < 500; ++i)
                ASSERT_EQ(VmxPut(h, std::to_string(i), Rec("N" + std::to_string(1000 - i)), 1), VmxStat::Ok);
            ASSERT_EQ(g.Commit(), VmxStat::Ok);
        }
        VmxClose(h);
        const std::string copies = testsupport::FreshFolder("snapshot-index-copy");
        ASSERT_EQ(VmxSnapshotUnchecked({a}, copies), VmxStat::Ok);
        ASSERT_EQ(VmxCheckCopies({a}, copies), VmxStat::Ok);
        const std::string copy = (std::filesystem::path(copies) / "2026ABma.ISD").string();
        c.damage(copy);
        // Its pages and records are sound: only the indexes tell.
        EXPECT_EQ(RawText(copy, "PRAGMA quick_check"), "ok");
        EXPECT_EQ(VmxCheckCopies({a}, copies), VmxStat::DiskError);
    }
}

TEST(ArchiveFiles, RebuildAndCompactKeepEveryRecord)
{
    std::string dir = testsupport::FreshFolder("compact");
    std::string a = dir + "2026ABma";
    ASSERT_EQ(VmxCreate(a, 5, 5120, 0, 0, kLayout), VmxStat::Ok);
    ASSERT_EQ(VmxDefineKey(a, 58, {2, 1}), VmxStat::Ok);
    VmxHandle h;
    ASSERT_EQ(VmxOpen(a, 0, 3, h, kPassword), VmxStat::Ok);
    {
        VmxGroup g{h};
        for (int i = 0; i < 300; ++i) ASSERT_EQ(VmxPut(h, std::to_string(i), Rec("N" + std::to_string(i)), 1), VmxStat::Ok);
        for (int i = 0; i < 300; i += 2) ASSERT_EQ(VmxDelete(h, std::to_string(i)), VmxStat::Ok);
        ASSERT_EQ(g.Commit(), VmxStat::Ok);
    }
    EXPECT_EQ(VmxRebuild(a), VmxStat::FileBusy);
    EXPECT_EQ(VmxCompactCopy(a, a), VmxStat::FileBusy);
    VmxClose(h);
    ASSERT_EQ(VmxRebuild(a), VmxStat::Ok);
    // Its work counted in records: the check, the walk, then each index
    // (the primary key's and key 58's at least); no call runs any longer.
    EXPECT_GE(VmxWorkDone(), 4 * 150);
    EXPECT_EQ(VmxWorkDone() % 150, 0);
    EXPECT_EQ(VmxWorkTotal(), 0);
    ASSERT_EQ(VmxCompactCopy(a, a), VmxStat::Ok);
    EXPECT_FALSE(std::filesystem::exists(a + ".compact.ISD"));
    ASSERT_EQ(VmxOpen(a, 0, 3, h, kPassword), VmxStat::Ok);
    VmxArchiveInfo info;
    ASSERT_EQ(VmxInfo(h, info), VmxStat::Ok);
    EXPECT_EQ(info.recordCount, 150);
    EXPECT_EQ(info.flagWord, 5120);
    std::string k = "cN151", k2, p;
    TestRecord r;
    EXPECT_EQ(VmxGet(h, 58, 1, k, k2, p, r), VmxStat::Ok);
    EXPECT_EQ(p, "151");
    VmxClose(h);
    // A damaged archive is not compacted and stays as it was.
    std::string bad = dir + "2026ABmm";
    {
        std::FILE* f = std::fopen((bad + ".ISD").c_str(), "wb");
        std::fputs("questo non e' un archivio", f);
        std::fclose(f);
    }
    EXPECT_NE(VmxCompactCopy(bad, bad), VmxStat::Ok);
    EXPECT_EQ(std::filesystem::file_size(bad + ".ISD"), 25u);
    EXPECT_NE(VmxRebuild(bad), VmxStat::Ok);

    // An archive replaced by a copy of another, file for file: the same
    // records and keys, the source left as it was; never by a damaged one,
    // never while the source is open here, never by itself.
    std::string target = dir + "2026ABxx";
    ASSERT_EQ(VmxCreate(target, 5, 5120, 0, 0, kLayout), VmxStat::Ok);
    EXPECT_EQ(VmxReplaceArchive(bad, target), VmxStat::DiskError);
    EXPECT_FALSE(std::filesystem::exists(target + ".compact.ISD"));
    EXPECT_EQ(VmxReplaceArchive(a, a), VmxStat::BadArgument);
    ASSERT_EQ(VmxOpen(a, 0, 3, h, kPassword), VmxStat::Ok);
    EXPECT_EQ(VmxReplaceArchive(a, target), VmxStat::FileBusy);
    VmxClose(h);
    ASSERT_EQ(VmxReplaceArchive(a, target), VmxStat::Ok);
    EXPECT_EQ(VmxWorkDone(), 150);
    EXPECT_FALSE(std::filesystem::exists(target + ".compact.ISD"));
    EXPECT_TRUE(std::filesystem::exists(a + ".ISD"));
    ASSERT_EQ(VmxOpen(target, 0, 3, h, kPassword), VmxStat::Ok);
    ASSERT_EQ(VmxInfo(h, info), VmxStat::Ok);
    EXPECT_EQ(info.recordCount, 150);
    k = "cN151";
    EXPECT_EQ(VmxGet(h, 58, 1, k, k2, p, r), VmxStat::Ok);
    EXPECT_EQ(p, "151");
    VmxClose(h);
}

TEST(ArchiveFiles, ArchivePutInPlaceByRenameOnlyWhenWhole)
{
    std::string dir = testsupport::FreshFolder("put-in-place");
    std::string copy = dir + "2026ABtempma";
    std::string target = dir + "2026ABma";
    ASSERT_EQ(VmxCreate(target, 5, 5120, 0, 0, kLayout), VmxStat::Ok);
    // Made and written as the compaction makes and writes its copy: its
    // making and its commits not forced to the disk one by one.
    ASSERT_EQ(VmxCreate(copy, 5, 5120, 0, 0, kLayout, true), VmxStat::Ok);
    ASSERT_EQ(VmxDefineKey(copy, 58, {2, 1}, true), VmxStat::Ok);
    VmxHandle h;
    ASSERT_EQ(VmxOpen(copy, 0, 3, h, kPassword), VmxStat::Ok);
    ASSERT_EQ(VmxDeferSync(h), VmxStat::Ok);
    EXPECT_EQ(VmxDeferSync(h + 1000), VmxStat::BadHandle);
    for (int from : {0, 150}) {
        VmxGroup g{h};
        for (int i = from; i < from + 150; ++i)
            ASSERT_EQ(VmxPut(h, std::to_string(i), Rec("N" + std::to_string(i)), 1), VmxStat::Ok);
        ASSERT_EQ(g.Commit(), VmxStat::Ok);
    }
    long long writes = -1, writesAfter = -1;
    ASSERT_EQ(VmxCommittedWrites(copy, writes), VmxStat::Ok);
    // Open here, or asked for fewer or more records than it holds, or over
    // itself: nothing moves.
    EXPECT_EQ(VmxPutArchiveInPlace(copy, target, 300), VmxStat::FileBusy);
    VmxClose(h);
    ASSERT_EQ(VmxOpen(target, 0, 3, h, kPassword), VmxStat::Ok);
    EXPECT_EQ(VmxPutArchiveInPlace(copy, target, 300), VmxStat::FileBusy);
    VmxClose(h);
    EXPECT_EQ(VmxPutArchiveInPlace(copy, target, 299), VmxStat::DiskError);
    EXPECT_EQ(VmxPutArchiveInPlace(copy, target, 301), VmxStat::DiskError);
    EXPECT_EQ(VmxPutArchiveInPlace(copy, copy, 300), VmxStat::BadArgument);
    ASSERT_EQ(VmxCommittedWrites(copy, writesAfter), VmxStat::Ok);
    EXPECT_EQ(writesAfter, writes);  // checking it wrote nothing
    struct stat before {};
    ASSERT_EQ(::stat((copy + ".ISD").c_str(), &before), 0);

    std::vector<std::string> steps;
    VmxSetPutInPlaceStepHook([&](const char* step) { steps.emplace_back(step); });
    ASSERT_EQ(VmxPutArchiveInPlace(copy, target, 300), VmxStat::Ok);
    VmxSetPutInPlaceStepHook({});
    EXPECT_EQ(steps, (std::vector<std::string>{"checked", "moved", "data in place", "descriptor in place", "done"}));
    EXPECT_EQ(VmxWorkDone(), 300);
    EXPECT_EQ(VmxWorkTotal(), 0);
    // The very file, renamed: nothing of it written again; the copy's names
    // are free.
    struct stat after {};
    ASSERT_EQ(::stat((target + ".ISD").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    for (const char* ext : {".ISD", ".ISM", ".ISF", ".ISD-journal"}) EXPECT_FALSE(std::filesystem::exists(copy + ext)) << ext;
    EXPECT_TRUE(std::filesystem::exists(target + ".ISF"));
    ASSERT_EQ(VmxOpen(target, 0, 3, h, kPassword), VmxStat::Ok);
    VmxArchiveInfo info;
    ASSERT_EQ(VmxInfo(h, info), VmxStat::Ok);
    EXPECT_EQ(info.recordCount, 300);
    std::string k = "cN151", k2, p;
    TestRecord r;
    EXPECT_EQ(VmxGet(h, 58, 1, k, k2, p, r), VmxStat::Ok);
    EXPECT_EQ(p, "151");
    // Every commit counts as a write.
    ASSERT_EQ(VmxCommittedWrites(target, writes), VmxStat::Ok);
    ASSERT_EQ(VmxPut(h, "x", Rec("X"), 1), VmxStat::Ok);
    ASSERT_EQ(VmxCommittedWrites(target, writesAfter), VmxStat::Ok);
    EXPECT_EQ(writesAfter, writes + 1);
    VmxClose(h);
    EXPECT_EQ(VmxPutArchiveInPlace(copy, target, 0), VmxStat::FileMissing);
    EXPECT_EQ(VmxCommittedWrites(copy, writes), VmxStat::FileMissing);
}

namespace {

// Whether a lock of SQLite's stands in this process on the data file
// `isd`: looked at through a descriptor of the test's own, whose open file
// description sees the process's own record locks as another's. The
// descriptor stays open to the end of the process: closing it would let
// go of those very locks.
bool SqliteLockStands(const std::string& isd)
{
    static std::mutex mutex;
    static std::vector<int> kept;
    const int fd = ::open(isd.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    {
        const std::lock_guard lock(mutex);
        kept.push_back(fd);
    }
    // SQLite's lock bytes: the pending byte, the reserved byte, the shared
    // range (512 bytes from 1 GiB).
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0x40000000;
    fl.l_len = 512;
    return ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK && fl.l_pid == ::getpid();
}

}  // namespace

// The engine's own steps on a file SQLite holds locked never let go of
// SQLite's locks (closing any descriptor of a file lets go of every lock
// of the process on it): the forcing to the disk of the copy put in place,
// its move with the group and mode it takes (the compaction's, the
// duplicate's and the putting in place's), the count of the commits read
// inside a group, and the copy of each archive of a snapshot while the
// others are copied.
TEST(ArchiveFiles, SQLitesLocksStandThroughTheEnginesStepsOnItsFiles)
{
    const std::string dir = testsupport::FreshFolder("sqlite-locks-stand");
    const std::string target = dir + "2026ABma";
    const std::string source = dir + "2026ABpc";
    const std::string copy = dir + "2026ABtempma";
    const auto fill = [](const std::string& name, int records, bool deferred) {
        ASSERT_EQ(VmxCreate(name, 5, 5120, 0, 0, kLayout, deferred), VmxStat::Ok);
        VmxHandle h = 0;
        ASSERT_EQ(VmxOpen(name, 0, 3, h, kPassword), VmxStat::Ok);
        if (deferred) ASSERT_EQ(VmxDeferSync(h), VmxStat::Ok);
        {
            VmxGroup g{h};
            for (int i = 0; i < records; ++i)
                ASSERT_EQ(VmxPut(h, std::to_string(i), Rec("N" + std::to_string(i)), 1), VmxStat::Ok);
            ASSERT_EQ(g.Commit(), VmxStat::Ok);
        }
        VmxClose(h);
    };
    fill(target, 1, false);
    fill(source, 3000, false);
    // The target taken from a group's file, as a folder a group of users
    // shares: the copy put in its place takes its mode through SQLite's
    // descriptor.
    ASSERT_EQ(::chmod((target + ".ISD").c_str(), 0660), 0);

    std::vector<std::string> seen;
    VmxSetPutInPlaceStepHook([&](const char* step) {
        // The steps at which the connection still holds the copy's write
        // lock.
        const std::string name(step);
        const std::string at = name == "checked" ? copy : target;
        const bool locked = name == "checked" || name == "moved" || name == "copy in place";
        seen.push_back(name + (locked && !SqliteLockStands(at + ".ISD") ? " (lock lost)" : ""));
    });
    EXPECT_EQ(VmxCompactCopy(source, target), VmxStat::Ok);
    EXPECT_EQ(VmxReplaceArchive(source, target), VmxStat::Ok);
    fill(copy, 30, true);
    EXPECT_EQ(VmxPutArchiveInPlace(copy, target, 30), VmxStat::Ok);
    VmxSetPutInPlaceStepHook({});
    EXPECT_EQ(seen, (std::vector<std::string>{"copy in place", "copy in place", "checked", "moved", "data in place",
                                              "descriptor in place", "done"}));
    struct stat put {};
    ASSERT_EQ(::stat((target + ".ISD").c_str(), &put), 0);
    EXPECT_EQ(put.st_mode & 0777, 0660u);

    // The count of the commits, read inside a group that writes the archive.
    VmxHandle h = 0;
    ASSERT_EQ(VmxOpen(target, 0, 3, h, kPassword), VmxStat::Ok);
    {
        VmxGroup g{h};
        ASSERT_EQ(VmxPut(h, "nuovo", Rec("Nuovo"), 1), VmxStat::Ok);
        ASSERT_TRUE(SqliteLockStands(target + ".ISD"));
        long long writes = -1;
        EXPECT_EQ(VmxCommittedWrites(target, writes), VmxStat::Ok);
        EXPECT_GT(writes, 0);
        EXPECT_TRUE(SqliteLockStands(target + ".ISD")) << "the group's lock was let go";
        EXPECT_EQ(g.Commit(), VmxStat::Ok);
    }
    VmxClose(h);

    // A snapshot copied on one processor: the larger archive (the source, of
    // 3000 records) first, its read transaction still standing while the
    // smaller one is copied.
    const std::string copies = testsupport::FreshFolder("sqlite-locks-stand-copies");
    testsupport::Workstation snapshot = testsupport::Workstation::Fork([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu() >= 0 ? sched_getcpu() : 0, &one);
        if (::sched_setaffinity(0, sizeof one, &one) != 0) return 5;
        std::atomic<bool> lost{false}, looked{false};
        VmxSetWorkHook([&](long long, long long) {
            // The smaller archive's copy begun: the larger one's is done.
            if (std::filesystem::exists(copies + "2026ABma.ISD")) {
                looked = true;
                if (!SqliteLockStands(source + ".ISD")) lost = true;
            }
        });
        const VmxStatus s = VmxSnapshotUnchecked({source, target}, copies);
        VmxSetWorkHook({});
        if (s != VmxStat::Ok) return 1;
        if (!looked) return 2;
        return lost ? 3 : 0;
    });
    EXPECT_EQ(testsupport::ExitCode(snapshot.Wait()), 0) << "3: the first archive's read lock was let go";
}

// The checked copy swapped for a link (to a file elsewhere) or for another
// file just before it takes the archive's name, in the compaction's and the
// duplicate's copy and in the putting in place of a copy: refused, the
// archive whole, nothing outside touched.
TEST(ArchiveFiles, ACheckedCopySwappedBeforeItsMoveLeavesTheArchiveWhole)
{
    const std::string dir = testsupport::FreshFolder("swapped-copy");
    const std::string outside = testsupport::FreshFolder("swapped-copy-outside") + "fuori";
    { std::FILE* f = std::fopen(outside.c_str(), "wb"); std::fputs("fuori", f); std::fclose(f); }
    const std::string target = dir + "2026ABma";
    const std::string source = dir + "2026ABpc";
    ASSERT_EQ(VmxCreate(target, 5, 5120, 0, 0, kLayout), VmxStat::Ok);
    ASSERT_EQ(VmxCreate(source, 5, 5120, 0, 0, kLayout), VmxStat::Ok);
    VmxHandle h;
    ASSERT_EQ(VmxOpen(target, 0, 3, h, kPassword), VmxStat::Ok);
    ASSERT_EQ(VmxPut(h, "t", Rec("T"), 1), VmxStat::Ok);
    VmxClose(h);
    ASSERT_EQ(VmxOpen(source, 0, 3, h, kPassword), VmxStat::Ok);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(VmxPut(h, std::to_string(i), Rec("N" + std::to_string(i)), 1), VmxStat::Ok);
    VmxClose(h);
    struct stat before {};
    ASSERT_EQ(::stat((target + ".ISD").c_str(), &before), 0);
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> swaps = {
        {"link", [&](const std::string& at) { ASSERT_EQ(::symlink(outside.c_str(), at.c_str()), 0); }},
        {"other file", [&](const std::string& at) { std::filesystem::copy_file(outside, at); }},
    };
    const std::vector<std::pair<const char*, std::function<VmxStatus()>>> moves = {
        {"compaction copy", [&] { return VmxCompactCopy(source, target); }},
        {"replace", [&] { return VmxReplaceArchive(source, target); }},
    };
    for (const auto& [move, run] : moves) {
        for (const auto& [what, plant] : swaps) {
            SCOPED_TRACE(std::string(move) + ", " + what);
            DoorSetStepHook([&, plant = plant](const char* step, const std::string& name) {
                if (std::string_view(step) != "rename" || name.find(".compact.ISD") == std::string::npos) return;
                std::filesystem::rename(dir + name, dir + "spostato");
                plant(dir + name);
            });
            EXPECT_EQ(run(), VmxStat::NotAnArchive);
            DoorSetStepHook({});
            struct stat after {};
            ASSERT_EQ(::lstat((target + ".ISD").c_str(), &after), 0);
            EXPECT_TRUE(S_ISREG(after.st_mode));
            EXPECT_EQ(after.st_ino, before.st_ino);
            ASSERT_EQ(VmxOpen(target, 0, 3, h, kPassword), VmxStat::Ok);
            VmxArchiveInfo info;
            ASSERT_EQ(VmxInfo(h, info), VmxStat::Ok);
            EXPECT_EQ(info.recordCount, 1);
            VmxClose(h);
            std::filesystem::remove(dir + "spostato");
            for (const char* ext : {".ISD", ".ISM", ".ISD-journal"}) std::filesystem::remove(target + ".compact" + ext);
        }
    }
    std::FILE* f = std::fopen(outside.c_str(), "rb");
    char text[16] = {};
    ASSERT_TRUE(f && std::fread(text, 1, sizeof text - 1, f) == 5);
    std::fclose(f);
    EXPECT_STREQ(text, "fuori");
    // Unswapped, the copy takes the name.
    EXPECT_EQ(VmxCompactCopy(source, target), VmxStat::Ok);
}

// On a file system that refuses renameat2's flags (NFS), the copy of a
// compaction or a duplicate and the putting in place of a copy take the
// door's moves in two steps. Killed at each of them (while a file stands
// under a second name): the archive then opens, its records those of one
// of its versions, and no second name is left.
TEST(ArchiveFiles, AMoveOfACopyKilledBetweenItsStepsLeavesAnArchiveThatOpens)
{
    const auto count = [](const std::string& base) -> long long {
        VmxHandle h;
        if (VmxOpen(base, 0, 3, h, kPassword) != VmxStat::Ok) return -1;
        VmxArchiveInfo info;
        const long long n = VmxInfo(h, info) == VmxStat::Ok ? info.recordCount : -2;
        VmxClose(h);
        return n;
    };
    struct Move {
        const char* what;
        bool targetStands;
        std::function<VmxStatus(const std::string& source, const std::string& target)> run;
    };
    const std::vector<Move> moves = {
        {"a compaction's copy", true, [](auto& s, auto& t) { return VmxCompactCopy(s, t); }},
        {"a duplicate's copy", false, [](auto& s, auto& t) { return VmxCompactCopy(s, t); }},
        {"a copy put in place", true, [](auto& s, auto& t) { return VmxReplaceArchive(s, t); }},
    };
    int kills = 0;
    for (const Move& move : moves) {
        for (int at = 1;; ++at) {
            SCOPED_TRACE(std::string(move.what) + ", killed at second name " + std::to_string(at));
            const std::string dir = testsupport::FreshFolder("copy-killed-in-two-steps");
            const std::string target = dir + "2026ABma";
            const std::string source = dir + "2026ABpc";
            VmxHandle h;
            if (move.targetStands) {
                ASSERT_EQ(VmxCreate(target, 5, 5120, 0, 0, kLayout), VmxStat::Ok);
                ASSERT_EQ(VmxOpen(target, 0, 3, h, kPassword), VmxStat::Ok);
                ASSERT_EQ(VmxPut(h, "t", Rec("T"), 1), VmxStat::Ok);
                VmxClose(h);
            }
            ASSERT_EQ(VmxCreate(source, 5, 5120, 0, 0, kLayout), VmxStat::Ok);
            ASSERT_EQ(VmxOpen(source, 0, 3, h, kPassword), VmxStat::Ok);
            for (int i = 0; i < 20; ++i) ASSERT_EQ(VmxPut(h, std::to_string(i), Rec("N" + std::to_string(i)), 1), VmxStat::Ok);
            VmxClose(h);
            testsupport::Workstation child = testsupport::Workstation::Fork([&] {
                DoorRefuseRenameFlags(true);
                int seen = 0;
                DoorSetStepHook([&](const char* step, const std::string&) {
                    if (std::string_view(step) == "link" && ++seen == at) ::kill(::getpid(), SIGKILL);
                });
                return move.run(source, target) == VmxStat::Ok ? 0 : 1;
            });
            const int status = child.Wait();
            if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
                EXPECT_EQ(count(target), 20);
                break;
            }
            ++kills;
            const long long n = count(target);
            EXPECT_TRUE(n == 20 || (move.targetStands ? n == 1 : n == -1)) << n << " " << VmxLastRefusal().reason;
            DoorSettleFolder(DoorOpenFolder(dir, "", nullptr));
            for (const auto& entry : std::filesystem::directory_iterator(dir))
                EXPECT_NE(entry.path().filename().string().rfind(std::string(kDoorSecondName), 0), 0u)
                    << entry.path().filename();
            ASSERT_LT(at, 12) << "the move never ends";
        }
    }
    EXPECT_GT(kills, 0);
}

// On a folder a group of users shares: every file of an archive is made
// with the mode the umask allows, the journal of a write too, and a file
// made in the place of another (a compacted copy, an archive made anew, a
// copy put in place) takes the mode of the one it replaces.
TEST(ArchiveFiles, FilesAreMadeWithTheUmasksModeAndReplacementsKeepTheEarlierMode)
{
    const auto modeOf = [](const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? mode_t(st.st_mode & 07777) : mode_t(01000);
    };
    const mode_t before = ::umask(022);
    for (const mode_t mask : {mode_t(002), mode_t(022), mode_t(077)}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        ::umask(mask);
        const mode_t made = 0666 & ~mask;
        const std::string dir = testsupport::FreshFolder("umask-" + std::to_string(mask));
        const std::string a = dir + "2026ABpc", b = dir + "2026ABma", c = dir + "2026ABxx";
        ASSERT_EQ(VmxCreate(a, 5, 0, 0, 0, kLayout), VmxStat::Ok);
        for (const char* ext : {".ISD", ".ISM", ".ISF"}) EXPECT_EQ(modeOf(a + ext), made) << ext;
        // The journal of a write, seen while the write's group is open.
        VmxHandle h;
        ASSERT_EQ(VmxOpen(a, 0, 3, h, kPassword), VmxStat::Ok);
        mode_t journal = 01000;
        VmxSetWriteFaultHook([&](const std::string&, const std::string&) {
            journal = modeOf(a + ".ISD-journal");
            return VmxStat::Ok;
        });
        ASSERT_EQ(VmxBeginGroup({h}), VmxStat::Ok);
        ASSERT_EQ(VmxPut(h, "1", Rec("Uno"), 1), VmxStat::Ok);
        ASSERT_EQ(VmxPut(h, "2", Rec("Due"), 1), VmxStat::Ok);
        ASSERT_EQ(VmxCommitGroup(), VmxStat::Ok);
        VmxSetWriteFaultHook({});
        VmxClose(h);
        EXPECT_EQ(journal, made);
        // A copy made where nothing stood.
        ASSERT_EQ(VmxCompactCopy(a, b), VmxStat::Ok);
        for (const char* ext : {".ISD", ".ISM", ".ISF"}) EXPECT_EQ(modeOf(b + ext), made) << ext;
        // Made again in the place of files of other modes: theirs kept.
        for (const char* ext : {".ISD", ".ISM"}) ASSERT_EQ(::chmod((b + ext).c_str(), 0640), 0);
        ASSERT_EQ(VmxCompactCopy(a, b), VmxStat::Ok);
        for (const char* ext : {".ISD", ".ISM"}) EXPECT_EQ(modeOf(b + ext), 0640u) << ext;
        ASSERT_EQ(::chmod((a + ".ISD").c_str(), 0604), 0);
        ASSERT_EQ(VmxReplaceArchive(b, a), VmxStat::Ok);
        EXPECT_EQ(modeOf(a + ".ISD"), 0604u);
        ASSERT_EQ(VmxCreate(c, 5, 0, 0, 0, kLayout), VmxStat::Ok);
        ASSERT_EQ(::chmod((c + ".ISD").c_str(), 0660), 0);
        ASSERT_EQ(VmxCreate(c, 5, 0, 0, 0, kLayout), VmxStat::Ok);
        EXPECT_EQ(modeOf(c + ".ISD"), 0660u);
    }
    ::umask(before);
    EXPECT_TRUE(DoorTakeUnkept().empty());
}

TEST(ArchiveFiles, DeferredArchiveGroupsLargerThanTheirCacheStayAtomic)
{
    // An archive written whole aside in groups of big records, each group
    // larger than the archive's cache, so that a group's first pages reach
    // the file before its commit: a group rolled back after that (records
    // added, changed and removed) leaves the archive as the groups committed
    // before it made it, every key answering, and the archive is then put in
    // place whole.
    std::string dir = testsupport::FreshFolder("deferred-large-groups");
    std::string copy = dir + "2026ABtempma";
    std::string target = dir + "2026ABma";
    ASSERT_EQ(VmxCreate(target, 5, 5120, 0, 0, kLayout), VmxStat::Ok);
    ASSERT_EQ(VmxCreate(copy, 5, 5120, 0, 0, kLayout, true), VmxStat::Ok);
    VmxHandle h;
    ASSERT_EQ(VmxOpen(copy, 0, 3, h, kPassword), VmxStat::Ok);
    ASSERT_EQ(VmxDeferSync(h), VmxStat::Ok);
    constexpr int kRecords = 1000;
    auto key = [](int i) {
        char b[8];
        std::snprintf(b, sizeof b, "%05d", i);
        return std::string(b);
    };
    // About 40 kB each, their names in another order than their keys.
    auto record = [](int i, char version) {
        TestRecord r = Rec("N" + std::to_string(i * 7919 % (3 * kRecords)) + version, std::string(1, version), i);
        r.Lines[1] = std::string(40000, version) + std::to_string(i);
        return r;
    };
    auto fileSize = [&] { return std::filesystem::file_size(copy + ".ISD"); };
    {
        VmxGroup g{h};
        for (int i = 0; i < kRecords; ++i) ASSERT_EQ(VmxPut(h, key(i), record(i, 'a'), VmxMode::Insert), VmxStat::Ok);
        ASSERT_EQ(g.Commit(), VmxStat::Ok);
    }
    const auto committed = fileSize();
    {
        VmxGroup g{h};
        for (int i = 0; i < kRecords / 2; ++i) ASSERT_EQ(VmxPut(h, key(i), record(i, 'b'), VmxMode::Replace), VmxStat::Ok);
        for (int i = kRecords / 2; i < kRecords * 3 / 5; ++i) ASSERT_EQ(VmxDelete(h, key(i)), VmxStat::Ok);
        for (int i = kRecords; i < 2 * kRecords; ++i)
            ASSERT_EQ(VmxPut(h, key(i), record(i, 'b'), VmxMode::Insert), VmxStat::Ok);
        // The premise: the group no longer fits in the cache.
        ASSERT_GT(fileSize(), committed);
        g.Rollback();
    }
    VmxArchiveInfo info;
    ASSERT_EQ(VmxInfo(h, info), VmxStat::Ok);
    EXPECT_EQ(info.recordCount, kRecords);
    // Walked on one handle, found by the other keys on another.
    VmxHandle finds;
    ASSERT_EQ(VmxOpen(copy, 0, 3, finds, kPassword), VmxStat::Ok);
    ASSERT_EQ(VmxBOF(h, 0), VmxStat::Ok);
    std::string k, k2, p;
    TestRecord r;
    for (int i = 0; i < kRecords; ++i) {
        ASSERT_EQ(VmxGet(h, 0, VmxOp::Next, k, k2, p, r), VmxStat::Ok) << i;
        EXPECT_EQ(p, key(i));
        EXPECT_TRUE(r == record(i, 'a')) << i;
        for (int keyNumber : {1, 2}) {
            std::string found = keyNumber == 1 ? record(i, 'a').Name : "a", k2b, pb;
            TestRecord rb;
            EXPECT_EQ(VmxGet(finds, keyNumber, VmxOp::Find, found, k2b, pb, rb), VmxStat::Ok) << i;
            if (keyNumber == 1) EXPECT_EQ(pb, key(i));
        }
    }
    EXPECT_EQ(VmxGet(h, 0, VmxOp::Next, k, k2, p, r), VmxStat::NotFound);
    std::string b = "b", bk2, bp;
    EXPECT_EQ(VmxGet(finds, 2, VmxOp::Find, b, bk2, bp, r), VmxStat::NotFound);
    VmxClose(finds);
    // The next group goes on from there.
    {
        VmxGroup g{h};
        for (int i = kRecords; i < kRecords + 100; ++i)
            ASSERT_EQ(VmxPut(h, key(i), record(i, 'a'), VmxMode::Insert), VmxStat::Ok);
        ASSERT_EQ(g.Commit(), VmxStat::Ok);
    }
    VmxClose(h);
    ASSERT_EQ(VmxPutArchiveInPlace(copy, target, kRecords + 100), VmxStat::Ok);
    ASSERT_EQ(VmxOpen(target, 0, 3, h, kPassword), VmxStat::Ok);
    std::string last = record(kRecords + 99, 'a').Name;
    EXPECT_EQ(VmxGet(h, 1, VmxOp::Find, last, k2, p, r), VmxStat::Ok);
    EXPECT_EQ(p, key(kRecords + 99));
    VmxClose(h);
}

// What another process answers when it asks for the lock of `key` of the
// archive `name` (an empty key: the lock on every key).
int LockStatusInAChild(const std::string& name, const std::string& key)
{
    pid_t pid = fork();
    if (pid == 0) {
        VmxHandle c;
        if (VmxOpen(name, 0, 3, c, kPassword) != 0) _exit(90);
        _exit(key.empty() ? VmxLockArchive(c) : VmxLock(c, key));
    }
    const int status = testsupport::WaitForChild(pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Locks, ReentrantInProcessAndHeldAgainstOtherProcesses)
{
    std::string dir = testsupport::FreshFolder("locks");
    std::string a = dir + "2026ABpr";
    ASSERT_EQ(VmxCreate(a, 10, 0, 0, 0, "&,$"), VmxStat::Ok);
    VmxHandle h1, h2;
    ASSERT_EQ(VmxOpen(a, 0, 3, h1, kPassword), VmxStat::Ok);
    ASSERT_EQ(VmxOpen(a, 0, 3, h2, kPassword), VmxStat::Ok);
    ASSERT_EQ(VmxLock(h1, "xx"), VmxStat::Ok);
    EXPECT_EQ(VmxLock(h1, "xx"), VmxStat::Ok);  // re-entrant
    EXPECT_EQ(VmxLock(h2, "xx"), VmxStat::Ok);  // same process
    EXPECT_EQ(VmxUnlock(h1, "mai"), VmxStat::Ok);

    auto childTries = [&](const std::string& key) { return LockStatusInAChild(a, key); };
    EXPECT_EQ(childTries("xx"), VmxStat::RecordLocked);
    EXPECT_EQ(childTries("iv"), VmxStat::Ok);
    // Let go through one handle, the key stays locked while the other holds
    // it (a revision's hold under the registration's own lock).
    ASSERT_EQ(VmxUnlock(h1, "xx"), VmxStat::Ok);
    EXPECT_EQ(childTries("xx"), VmxStat::RecordLocked);
    ASSERT_EQ(VmxUnlock(h2, "xx"), VmxStat::Ok);
    EXPECT_EQ(childTries("xx"), VmxStat::Ok);

    // A lock dies with its process. The holder tells once it holds the lock.
    testsupport::Workstation holder = testsupport::Workstation::Fork([&] {
        VmxHandle c;
        if (VmxOpen(a, 0, 3, c, kPassword) != VmxStat::Ok || VmxLock(c, "conto") != VmxStat::Ok) return 91;
        testsupport::TellParent('l');
        alarm(60);  // never outlives the test
        pause();
        return 0;
    });
    ASSERT_TRUE(holder.WaitForMark('l', std::chrono::seconds(60))) << "the other process never held the lock";
    const VmxStatus s = VmxLock(h1, "conto");
    ASSERT_EQ(s, VmxStat::RecordLocked);
    EXPECT_EQ(VmxLockWait(h1, "conto", 50), VmxStat::RecordLocked);

    // The wait hook gives a wait without limit up: the wait answers so at
    // once, without the lock, and the hook hears that the wait ended.
    std::vector<VmxWaitTick> ticks;
    VmxSetWaitHook([&](const VmxWaitTick& t) {
        ticks.push_back(t);
        return t.elapsedMs < 100;
    });
    EXPECT_EQ(VmxLockWait(h1, "conto"), VmxStat::WaitCancelled);
    ASSERT_GE(ticks.size(), 3u);
    EXPECT_TRUE(ticks.back().ended);
    EXPECT_GE(ticks[ticks.size() - 2].elapsedMs, 100);
    for (std::size_t i = 0; i + 1 < ticks.size(); ++i) EXPECT_FALSE(ticks[i].ended);
    EXPECT_EQ(LockStatusInAChild(a, "conto"), VmxStat::RecordLocked);  // still the holder's
    ticks.clear();
    EXPECT_EQ(VmxLockArchiveWait(h1), VmxStat::WaitCancelled);
    ASSERT_FALSE(ticks.empty());
    EXPECT_TRUE(ticks.back().ended);

    // A lock let go while the hook is called: granted, and the hook hears
    // the end.
    ticks.clear();
    bool killed = false;
    VmxSetWaitHook([&](const VmxWaitTick& t) {
        ticks.push_back(t);
        if (!killed && t.elapsedMs >= 50) {
            holder.KillAfter(std::chrono::milliseconds(0));
            killed = true;
        }
        return t.elapsedMs < 10000;
    });
    EXPECT_EQ(VmxLockWait(h1, "conto"), VmxStat::Ok);
    EXPECT_TRUE(killed);
    ASSERT_FALSE(ticks.empty());
    EXPECT_TRUE(ticks.back().ended);
    // A lock granted at the first try never calls the hook.
    ticks.clear();
    EXPECT_EQ(VmxLockWait(h2, "conto"), VmxStat::Ok);
    EXPECT_TRUE(ticks.empty());
    VmxSetWaitHook(nullptr);
    VmxClose(h1);
    VmxClose(h2);
}

// Another connection in the middle of its commit (its write lock on the
// data file held): a read here waits, and that wait goes through the wait
// hook, naming the archive, outside SQLite: inside the hook every engine
// call of this thread is refused (InWait) and changes nothing; given up by
// the hook the read answers WaitCancelled, let go meanwhile it answers the
// record; the hook hears the end once the call is over.
TEST_F(Archive, TheEnginesWaitForACommitGoesThroughTheWaitHook)
{
    TestRecord r;
    r.Name = "ROSSI";
    ASSERT_EQ(Put("00001", r), VmxStat::Ok);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2((name + ".ISD").c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    auto holdCommit = [&] {
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    };
    auto letGo = [&] { sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr); };

    std::vector<VmxWaitTick> ticks;
    std::vector<VmxStatus> inside;
    VmxSetWaitHook([&](const VmxWaitTick& t) {
        ticks.push_back(t);
        if (!t.ended && inside.empty()) {
            // What a timer run by the hook would call.
            std::string k1 = "00001", k2, p;
            TestRecord seen;
            inside.push_back(VmxGet(h, 0, VmxOp::Find, k1, k2, p, seen));
            TestRecord more;
            more.Name = "BIANCHI";
            inside.push_back(VmxPut(h, "00002", more, VmxMode::Insert));
            VmxHandle again = 0;
            inside.push_back(VmxOpen(name, 0, 3, again, kPassword));
            inside.push_back(VmxBeginGroup({h}));
            inside.push_back(VmxClose(h));
        }
        return t.elapsedMs < 300;
    });
    holdCommit();
    EXPECT_EQ(Get(0, VmxOp::Find, "00001"), VmxStat::WaitCancelled);
    EXPECT_EQ(inside, std::vector<VmxStatus>(5, VmxStat::InWait));
    EXPECT_FALSE(VmxInGroup());
    ASSERT_GE(ticks.size(), 2u);
    for (std::size_t i = 0; i + 1 < ticks.size(); ++i) {
        EXPECT_FALSE(ticks[i].ended);
        EXPECT_TRUE(ticks[i].engineBusy);
        EXPECT_EQ(ticks[i].busyArchive, "2026ABpc");
        EXPECT_GE(ticks[i].elapsedMs, 50);
    }
    EXPECT_TRUE(ticks.back().ended);

    // Let go from inside the wait: the record, and the end heard.
    ticks.clear();
    bool released = false;
    VmxSetWaitHook([&](const VmxWaitTick& t) {
        ticks.push_back(t);
        if (!t.ended && t.elapsedMs >= 100 && !released) {
            letGo();
            released = true;
        }
        return true;
    });
    EXPECT_EQ(Get(0, VmxOp::Find, "00001"), VmxStat::Ok);
    EXPECT_EQ(rec.Name, "ROSSI");
    EXPECT_TRUE(released);
    ASSERT_FALSE(ticks.empty());
    EXPECT_TRUE(ticks.back().ended);
    // Nothing held: no wait, no call; and the handle closed by nothing.
    ticks.clear();
    EXPECT_EQ(Get(0, VmxOp::Find, "00002"), VmxStat::NotFound);
    EXPECT_TRUE(ticks.empty());

    // The program's own waits refuse the engine the same way.
    {
        const VmxInsideWait waiting;
        EXPECT_EQ(Get(0, VmxOp::Find, "00001"), VmxStat::InWait);
    }
    EXPECT_EQ(Get(0, VmxOp::Find, "00001"), VmxStat::Ok);

    VmxSetWaitHook(nullptr);
    sqlite3_close(other);
}

// A group's commit waits for another connection's read (its shared lock):
// the wait goes through the hook outside SQLite, with the group whole.
// Given up at any tick, nothing of the group is written, whatever the hook
// tried meanwhile; waited for, the group is written once.
TEST_F(Archive, AGroupsCommitWaitedForIsWrittenOnceOrNotAtAll)
{
    TestRecord r;
    r.Name = "ROSSI";
    ASSERT_EQ(Put("00001", r), VmxStat::Ok);
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2((name + ".ISD").c_str(), &reader, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    auto holdRead = [&] {
        ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr),
                  SQLITE_OK);
    };
    auto letGo = [&] { sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr); };
    auto count = [&] {
        long long n = -1;
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(reader, "SELECT count(*) FROM r", -1, &s, nullptr);
        if (sqlite3_step(s) == SQLITE_ROW) n = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        return n;
    };
    const long long before = count();
    ASSERT_GE(before, 1);

    for (int givenUpAt : {1, 2, 5}) {
        SCOPED_TRACE(givenUpAt);
        holdRead();
        int tick = 0;
        VmxStatus readInside = VmxStat::Ok;
        VmxSetWaitHook([&](const VmxWaitTick& t) {
            if (t.ended) return true;
            std::string k1 = "00002", k2, p;
            TestRecord seen;
            readInside = VmxGet(h, 0, VmxOp::Find, k1, k2, p, seen);
            return ++tick < givenUpAt;
        });
        ASSERT_EQ(VmxBeginGroup({h}), VmxStat::Ok);
        TestRecord added;
        added.Name = "VERDI";
        ASSERT_EQ(Put("00002", added), VmxStat::Ok);
        EXPECT_EQ(VmxCommitGroup(), VmxStat::WaitCancelled);
        EXPECT_EQ(tick, givenUpAt);
        EXPECT_EQ(readInside, VmxStat::InWait);
        EXPECT_FALSE(VmxInGroup());
        letGo();
        EXPECT_EQ(count(), before);
        EXPECT_EQ(Get(0, VmxOp::Find, "00002"), VmxStat::NotFound);
    }

    // Waited for: the other lets go from inside the wait, written once.
    holdRead();
    bool released = false;
    VmxSetWaitHook([&](const VmxWaitTick& t) {
        if (!t.ended && !released && t.elapsedMs >= 100) {
            letGo();
            released = true;
        }
        return true;
    });
    ASSERT_EQ(VmxBeginGroup({h}), VmxStat::Ok);
    TestRecord added;
    added.Name = "VERDI";
    ASSERT_EQ(Put("00002", added), VmxStat::Ok);
    EXPECT_EQ(VmxCommitGroup(), VmxStat::Ok);
    EXPECT_TRUE(released);
    EXPECT_EQ(count(), before + 1);
    VmxSetWaitHook(nullptr);
    sqlite3_close(reader);
}

// The order of the locks: a wait asked for a lock that sorts before one this
// process holds (by rank, then key; the lock on every key before the keys)
// is recorded, naming both; one that follows the order, or a lock already
// held, is not. A wait made while holding a waited lock ends after its
// bound without the lock (HeldElsewhere: the holder waits for nothing of
// this process); holding nothing, it waits on.
TEST(Locks, AWaitAgainstTheOrderIsRecordedAndAWaitWhileHoldingIsBounded)
{
    const std::string dir = testsupport::FreshFolder("lock_order");
    static std::string pr, ma;
    pr = dir + "2026ABpr";
    ma = dir + "2026ABma";
    for (const std::string& a : {pr, ma}) ASSERT_EQ(VmxCreate(a, 10, 0, 0, 0, "&,$"), VmxStat::Ok);
    VmxHandle hp = 0, hm = 0;
    ASSERT_EQ(VmxOpen(pr, 0, 3, hp, kPassword), VmxStat::Ok);
    ASSERT_EQ(VmxOpen(ma, 0, 3, hm, kPassword), VmxStat::Ok);
    VmxSetLockRanks([](const std::string& name) { return name == pr ? 1 : name == ma ? 3 : -1; });
    struct Restore {
        ~Restore()
        {
            VmxSetLockRanks(nullptr);
            VmxSetHeldLockWaitBound(3000);
            VmxTakeLockOrderFaults();
        }
    } restore;
    VmxTakeLockOrderFaults();

    struct Case {
        const char* name;
        std::vector<std::pair<VmxHandle*, const char*>> taken;  // in this order; "" every key
        std::size_t faults;
    };
    const std::vector<Case> cases = {
        {"ranks in order", {{&hp, "xx"}, {&hm, "A1"}}, 0},
        {"a counter after an article", {{&hm, "A1"}, {&hp, "xx"}}, 1},
        {"keys in order", {{&hp, "iv"}, {&hp, "mm"}, {&hp, "xx"}}, 0},
        {"a key before one held", {{&hp, "xx"}, {&hp, "mm"}}, 1},
        {"a key held asked again", {{&hp, "iv"}, {&hp, "xx"}, {&hp, "iv"}}, 0},
        {"every key before the keys", {{&hm, ""}, {&hm, "A1"}}, 0},
        {"every key after a key", {{&hm, "A1"}, {&hm, ""}}, 1},
        {"two after a higher rank", {{&hm, "B2"}, {&hp, "iv"}, {&hm, "A1"}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [h, key] : c.taken)
            ASSERT_EQ(*key ? VmxLockWait(*h, key) : VmxLockArchiveWait(*h), VmxStat::Ok);
        const std::vector<std::string> faults = VmxTakeLockOrderFaults();
        EXPECT_EQ(faults.size(), c.faults);
        for (const auto& [h, key] : c.taken) *key ? VmxUnlock(*h, key) : VmxUnlockArchive(*h);
    }
    // A fault names the lock asked and the one held.
    ASSERT_EQ(VmxLockWait(hm, "A1"), VmxStat::Ok);
    ASSERT_EQ(VmxLockWait(hp, "xx"), VmxStat::Ok);
    const std::vector<std::string> named = VmxTakeLockOrderFaults();
    ASSERT_EQ(named.size(), 1u);
    EXPECT_NE(named[0].find("\"xx\" of " + pr), std::string::npos) << named[0];
    EXPECT_NE(named[0].find("\"A1\" of " + ma), std::string::npos) << named[0];
    VmxUnlock(hp, "xx");
    VmxUnlock(hm, "A1");

    // Another process holds B1 of the articles.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        ::close(ready[0]);
        VmxHandle c = 0;
        if (VmxOpen(ma, 0, 3, c, kPassword) != 0 || VmxLock(c, "B1") != 0) _exit(90);
        (void)!::write(ready[1], "h", 1);
        alarm(30);  // never outlives the test
        pause();
        _exit(0);
    }
    ::close(ready[1]);
    struct KillOnExit {
        pid_t pid;
        ~KillOnExit() { if (pid > 0) { kill(pid, SIGKILL); waitpid(pid, nullptr, 0); } }
    } guard{holder};
    char mark = 0;
    ASSERT_EQ(::read(ready[0], &mark, 1), 1);
    ::close(ready[0]);

    VmxSetHeldLockWaitBound(200);
    // Holding nothing: the wait runs to the caller's own limit.
    EXPECT_EQ(VmxLockWait(hm, "B1", 600), VmxStat::RecordLocked);
    // Holding a counter: the bound ends it, the counter stays held.
    ASSERT_EQ(VmxLockWait(hp, "xx"), VmxStat::Ok);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(VmxLockWait(hm, "B1"), VmxStat::HeldElsewhere);
    EXPECT_EQ(VmxLockArchiveWait(hm), VmxStat::HeldElsewhere);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(400));
    EXPECT_LT(took, std::chrono::seconds(3));
    // A shorter limit of the caller is its own: RecordLocked.
    EXPECT_EQ(VmxLockWait(hm, "B1", 50), VmxStat::RecordLocked);
    EXPECT_EQ(LockStatusInAChild(pr, "xx"), VmxStat::RecordLocked);
    // Let go, the next wait is without bound again (given up by the hook).
    VmxUnlock(hp, "xx");
    VmxSetWaitHook([](const VmxWaitTick& t) { return t.elapsedMs < 500; });
    EXPECT_EQ(VmxLockWait(hm, "B1"), VmxStat::WaitCancelled);
    VmxSetWaitHook(nullptr);
    VmxClose(hp);
    VmxClose(hm);
}

// A wait made while holding a lock is answered as a cycle at its bound only
// when the holder of the lock asked waits in turn for a lock this process
// holds (the key itself, or every key of its archive; or the holder holds
// every key of the archive asked); a holder that waits for something else,
// or for nothing, is answered HeldElsewhere.
TEST(Locks, AWaitIsACycleOnlyWhenTheHolderWaitsForThisProcess)
{
    const std::string dir = testsupport::FreshFolder("lock_cycle_marks");
    const std::string pr = dir + "2026ABpr", ma = dir + "2026ABma";
    for (const std::string& a : {pr, ma}) ASSERT_EQ(VmxCreate(a, 10, 0, 0, 0, "&,$"), VmxStat::Ok);
    VmxHandle hp = 0, hm = 0;
    ASSERT_EQ(VmxOpen(pr, 0, 3, hp, kPassword), VmxStat::Ok);
    ASSERT_EQ(VmxOpen(ma, 0, 3, hm, kPassword), VmxStat::Ok);
    struct Restore {
        ~Restore() { VmxSetHeldLockWaitBound(3000); }
    } restore;

    struct Case {
        const char* name;
        bool holderWhole;     // the other holds every key of "ma" (else B1)
        const char* waitsFor; // what the other then waits for in "pr": "" every key, "-" nothing
        bool mineWhole;       // this process asks for every key of "ma" (else B1)
        VmxStatus answered;
    };
    const Case cases[] = {
        {"each waits for the other's key", false, "xx", false, VmxStat::LockCycle},
        {"the other waits for every key", false, "", false, VmxStat::LockCycle},
        {"the other holds every key", true, "xx", false, VmxStat::LockCycle},
        {"both every key", true, "", true, VmxStat::LockCycle},
        {"the other waits for another key", false, "yy", false, VmxStat::HeldElsewhere},
        {"the other waits for nothing", false, "-", false, VmxStat::HeldElsewhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VmxSetHeldLockWaitBound(3000);
        ASSERT_EQ(VmxLockWait(hp, "xx"), VmxStat::Ok);
        // "yy" is held by a third process, so that the other's wait for it lasts.
        int third[2], ready[2];
        ASSERT_EQ(::pipe(third), 0);
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t yy = fork();
        if (yy == 0) {
            VmxHandle c3 = 0;
            if (VmxOpen(pr, 0, 3, c3, kPassword) != 0 || VmxLock(c3, "yy") != 0) _exit(90);
            (void)!::write(third[1], "h", 1);
            alarm(30);  // never outlives the test
            pause();
            _exit(0);
        }
        char mark = 0;
        ASSERT_EQ(::read(third[0], &mark, 1), 1);
        const pid_t other = fork();
        if (other == 0) {
            alarm(30);  // never outlives the test
            VmxHandle cp = 0, cm = 0;
            if (VmxOpen(pr, 0, 3, cp, kPassword) != 0 || VmxOpen(ma, 0, 3, cm, kPassword) != 0) _exit(90);
            if ((c.holderWhole ? VmxLockArchiveWait(cm) : VmxLockWait(cm, "B1")) != 0) _exit(91);
            // Its own wait lasts: only this process's bound is looked at.
            VmxSetHeldLockWaitBound(60000);
            const std::string waits = c.waitsFor;
            if (waits == "-") {
                (void)!::write(ready[1], "w", 1);
                pause();
            }
            // Told from inside the wait, its marks made.
            static int tell = ready[1];
            VmxSetWaitHook([](const VmxWaitTick& tick) {
                if (!tick.ended && tell >= 0) {
                    (void)!::write(tell, "w", 1);
                    tell = -1;
                }
                return true;
            });
            _exit(waits.empty() ? VmxLockArchiveWait(cp) : VmxLockWait(cp, waits));
        }
        ASSERT_EQ(::read(ready[0], &mark, 1), 1);
        VmxSetHeldLockWaitBound(300);
        EXPECT_EQ(c.mineWhole ? VmxLockArchiveWait(hm) : VmxLockWait(hm, "B1"), c.answered);
        VmxUnlock(hp, "xx");
        kill(other, SIGKILL);
        kill(yy, SIGKILL);
        testsupport::WaitForChild(other, std::chrono::seconds(10));
        testsupport::WaitForChild(yy, std::chrono::seconds(10));
        for (int fd : {third[0], third[1], ready[0], ready[1]}) ::close(fd);
    }
    VmxClose(hp);
    VmxClose(hm);
}

// The lock on every key: refused while another process holds one key,
// holding every key against other processes, never letting go of the keys
// this process still holds one by one.
TEST(Locks, TheLockOnEveryKeyHoldsThemAllAndKeepsTheSingleOnes)
{
    std::string dir = testsupport::FreshFolder("locks_all");
    std::string a = dir + "2026ABma";
    ASSERT_EQ(VmxCreate(a, 10, 0, 0, 0, "&,$"), VmxStat::Ok);
    VmxHandle h1, h2;
    ASSERT_EQ(VmxOpen(a, 0, 3, h1, kPassword), VmxStat::Ok);
    ASSERT_EQ(VmxOpen(a, 0, 3, h2, kPassword), VmxStat::Ok);
    auto childTries = [&](const std::string& key) { return LockStatusInAChild(a, key); };

    ASSERT_EQ(VmxLock(h2, "A1"), VmxStat::Ok);
    ASSERT_EQ(VmxLockArchive(h1), VmxStat::Ok);
    EXPECT_EQ(VmxLockArchive(h1), VmxStat::Ok);  // re-entrant
    EXPECT_EQ(VmxLock(h2, "B2"), VmxStat::Ok);    // this process's handles go on
    for (const char* key : {"A1", "B2", "C3", "ZZZZZZZZZZ", ""})
        EXPECT_EQ(childTries(key), VmxStat::RecordLocked) << key;
    // A single key let go under the lock on every key stays locked with them.
    ASSERT_EQ(VmxUnlock(h2, "B2"), VmxStat::Ok);
    EXPECT_EQ(childTries("B2"), VmxStat::RecordLocked);

    ASSERT_EQ(VmxUnlockArchive(h1), VmxStat::Ok);
    EXPECT_EQ(childTries("A1"), VmxStat::RecordLocked);  // still held one by one
    for (const char* key : {"B2", "C3", "ZZZZZZZZZZ"}) EXPECT_EQ(childTries(key), VmxStat::Ok) << key;
    EXPECT_EQ(childTries(""), VmxStat::RecordLocked);  // A1 is held
    EXPECT_EQ(VmxLockArchiveWait(h1, 30), VmxStat::Ok);
    VmxClose(h1);  // closing the handle lets go of its lock on every key
    EXPECT_EQ(childTries("C3"), VmxStat::Ok);
    EXPECT_EQ(childTries("A1"), VmxStat::RecordLocked);
    ASSERT_EQ(VmxUnlock(h2, "A1"), VmxStat::Ok);
    EXPECT_EQ(childTries(""), VmxStat::Ok);
    VmxClose(h2);
}

// Two processes each add 200 records under numbers taken from a counter under
// its lock: no number is given twice and none is lost.
TEST(Locks, TwoProcessesNumberingNeverCollide)
{
    std::string dir = testsupport::FreshFolder("numbering");
    std::string counters = dir + "2026ABpr", docs = dir + "2026ABxx";
    ASSERT_EQ(VmxCreate(counters, 10, 0, 0, 0, "&,$"), VmxStat::Ok);
    ASSERT_EQ(VmxCreate(docs, 8, 32768, 0, 0, kLayout), VmxStat::Ok);
    {
        VmxHandle h;
        ASSERT_EQ(VmxOpen(counters, 0, 3, h, kPassword), VmxStat::Ok);
        ASSERT_EQ(VmxPut(h, "xx", Counter{}, VmxMode::Insert), VmxStat::Ok);
        VmxClose(h);
    }
    auto worker = [&](const std::string& who) {
        VmxHandle pr, xx;
        if (VmxOpen(counters, 0, 3, pr, kPassword) || VmxOpen(docs, 0, 3, xx, kPassword)) _exit(91);
        for (int i = 0; i < 200; ++i) {
            if (VmxLockWait(pr, "xx") != 0) _exit(92);
            std::string k = "xx", k2, p;
            Counter c;
            if (VmxGet(pr, 0, 1, k, k2, p, c) != 0) _exit(93);
            ++c.Value;
            if (VmxPut(pr, "xx", c, VmxMode::Store) != 0) _exit(94);
            char num[16];
            std::snprintf(num, sizeof num, "%08d", c.Value);
            if (VmxPut(xx, num, Rec(who + num), VmxMode::Insert) != 0) _exit(95);
            VmxUnlock(pr, "xx");
        }
        _exit(0);
    };
    pid_t p1 = fork();
    if (p1 == 0) worker("uno");
    pid_t p2 = fork();
    if (p2 == 0) worker("due");
    for (pid_t p : {p1, p2}) {
        const int status = testsupport::WaitForChild(p);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    VmxHandle xx;
    ASSERT_EQ(VmxOpen(docs, 0, 3, xx, kPassword), VmxStat::Ok);
    std::set<std::string> numbers;
    std::string k, k2, p;
    TestRecord r;
    while (VmxGet(xx, 0, 2, k, k2, p, r) == 0) numbers.insert(p);
    EXPECT_EQ(numbers.size(), 400u);
    EXPECT_EQ(*numbers.begin(), "00000001");
    EXPECT_EQ(*numbers.rbegin(), "00000400");
    VmxClose(xx);
}

TEST(Groups, CommitAndRollbackAcrossArchives)
{
    std::string dir = testsupport::FreshFolder("groups");
    std::vector<std::string> names{dir + "2026ABxx", dir + "2026ABiv", dir + "2026ABsd"};
    std::vector<VmxHandle> hs;
    for (const auto& n : names) {
        ASSERT_EQ(VmxCreate(n, 8, 0, 0, 0, kLayout), VmxStat::Ok);
        VmxHandle h;
        ASSERT_EQ(VmxOpen(n, 0, 3, h, kPassword), VmxStat::Ok);
        hs.push_back(h);
    }
    auto count = [&](VmxHandle h) {
        VmxArchiveInfo info;
        VmxInfo(h, info);
        return info.recordCount;
    };
    {
        VmxGroup g(hs);
        ASSERT_EQ(g.Status(), VmxStat::Ok);
        EXPECT_EQ(VmxBeginGroup(hs), VmxStat::GroupError);  // one group at a time
        for (VmxHandle h : hs) ASSERT_EQ(VmxPut(h, "1", Rec("uno"), 1), VmxStat::Ok);
        // Reads inside the group see its writes.
        std::string k = "uno", k2, p;
        TestRecord r;
        EXPECT_EQ(VmxGet(hs[1], 1, 1, k, k2, p, r), VmxStat::Ok);
        // left without Commit: rolled back
    }
    for (VmxHandle h : hs) EXPECT_EQ(count(h), 0);
    {
        VmxGroup g(hs);
        for (VmxHandle h : hs) ASSERT_EQ(VmxPut(h, "1", Rec("uno"), 1), VmxStat::Ok);
        EXPECT_EQ(VmxPut(hs[0], "1", Rec("due"), 1), VmxStat::DuplicateKey);
        ASSERT_EQ(g.Commit(), VmxStat::Ok);
    }
    for (VmxHandle h : hs) EXPECT_EQ(count(h), 1);
    // Another handle opened on a grouped archive writes through the group.
    {
        VmxGroup g{hs[0]};
        VmxHandle again;
        ASSERT_EQ(VmxOpen(names[0], 0, 3, again, kPassword), VmxStat::Ok);
        ASSERT_EQ(VmxPut(again, "2", Rec("due"), 1), VmxStat::Ok);
        VmxClose(again);
        g.Rollback();
    }
    EXPECT_EQ(count(hs[0]), 1);
    EXPECT_EQ(VmxCommitGroup(), VmxStat::GroupError);
    for (VmxHandle h : hs) VmxClose(h);
}

// A group that rewrites in passing every record of an archive larger than
// its cache writes pages to the file before its commit (another reader
// waits from then on), and still ends whole: rolled back, by its call or by
// a kill, every record as it was; committed, every record rewritten.
TEST(Groups, RewritesInPassingEndWhole)
{
    const std::string dir = testsupport::FreshFolder("passing");
    const std::string name = dir + "2026ABma";
    const std::string other = dir + "2026ABmm";
    for (const std::string& n : {name, other}) ASSERT_EQ(VmxCreate(n, 8, 0, 0, 0, kLayout), VmxStat::Ok);
    VmxHandle h = 0, o = 0;
    ASSERT_EQ(VmxOpen(name, 0, 3, h, kPassword), VmxStat::Ok);
    ASSERT_EQ(VmxOpen(other, 0, 3, o, kPassword), VmxStat::Ok);
    // 3,000 records of about a kilobyte: three times the cache.
    constexpr int kRecords = 3000;
    const auto key = [](int i) { return std::to_string(10000 + i); };
    const auto record = [&](int i, double amount) {
        TestRecord r = Rec(key(i), "c", amount);
        r.City = std::string(900, char('a' + i % 26));
        return r;
    };
    const auto rewrite = [&](double amount) {
        for (int i = 0; i < kRecords; ++i)
            if (VmxPut(h, key(i), record(i, amount), VmxMode::Replace) != VmxStat::Ok) return false;
        return true;
    };
    const auto amounts = [&] {
        std::map<double, int> seen;
        std::string k, k2, p;
        TestRecord r;
        VmxBOF(h, 0);
        while (VmxGet(h, 0, VmxOp::Next, k, k2, p, r) == VmxStat::Ok) {
            if (r != record(std::stoi(p) - 10000, r.Amount)) return std::map<double, int>{{-1, 1}};
            ++seen[r.Amount];
        }
        return seen;
    };
    {
        VmxGroup g{h};
        for (int i = 0; i < kRecords; ++i) ASSERT_EQ(VmxPut(h, key(i), record(i, 1), VmxMode::Insert), VmxStat::Ok);
        ASSERT_EQ(g.Commit(), VmxStat::Ok);
    }
    EXPECT_EQ(VmxGroupRewritesInPassing(h), VmxStat::GroupError);
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2((name + ".ISD").c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const auto readerStatus = [&] {
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(reader, "SELECT count(*) FROM r", -1, &s, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(s);
        sqlite3_finalize(s);
        return rc;
    };

    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit);
        VmxGroup g{h};
        ASSERT_EQ(g.Status(), VmxStat::Ok);
        EXPECT_EQ(VmxGroupRewritesInPassing(o), VmxStat::GroupError);  // not in the group
        ASSERT_EQ(VmxGroupRewritesInPassing(h), VmxStat::Ok);
        ASSERT_TRUE(rewrite(2));
        EXPECT_EQ(readerStatus(), SQLITE_BUSY) << "no page written before the commit";
        if (commit) ASSERT_EQ(g.Commit(), VmxStat::Ok);
        else g.Rollback();
        EXPECT_EQ(readerStatus(), SQLITE_ROW);
        EXPECT_EQ(amounts(), (std::map<double, int>{{commit ? 2.0 : 1.0, kRecords}}));
    }
    // A group in passing never committed, killed: its journal rolls it back
    // at the next opening.
    VmxClose(h);
    auto child = testsupport::Workstation::Fork([&] {
        VmxHandle mine = 0;
        if (VmxOpen(name, 0, 3, mine, kPassword) != VmxStat::Ok) return 1;
        if (VmxBeginGroup({mine}) != VmxStat::Ok || VmxGroupRewritesInPassing(mine) != VmxStat::Ok) return 2;
        for (int i = 0; i < kRecords; ++i)
            if (VmxPut(mine, key(i), record(i, 3), VmxMode::Replace) != VmxStat::Ok) return 3;
        testsupport::TellParent('w');
        testsupport::WaitForFile(dir + "never");
        return 4;
    });
    ASSERT_TRUE(child.WaitForMark('w'));
    EXPECT_EQ(readerStatus(), SQLITE_BUSY);
    const int status = child.KillAfter(std::chrono::milliseconds(0));
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    sqlite3_close(reader);
    ASSERT_EQ(VmxOpen(name, 0, 3, h, kPassword), VmxStat::Ok);
    EXPECT_EQ(amounts(), (std::map<double, int>{{2.0, kRecords}}));
    VmxClose(h);
    VmxClose(o);
    EXPECT_EQ(VmxRebuild(name), VmxStat::Ok);
}

// A child registers groups over three archives in a loop and is killed with
// SIGKILL; afterwards every group is whole or absent and every archive opens.
TEST(Groups, CrashLeavesEveryGroupWholeOrAbsent)
{
    std::string dir = testsupport::FreshFolder("crash");
    std::vector<std::string> names{dir + "2026ABxx", dir + "2026ABmm", dir + "2026ABiv"};
    for (const auto& n : names) ASSERT_EQ(VmxCreate(n, 8, 0, 0, 0, kLayout), VmxStat::Ok);
    for (int round = 0; round < 4; ++round) {
        auto child = testsupport::Workstation::Fork([&names, round] {
            std::vector<VmxHandle> hs(3);
            for (int i = 0; i < 3; ++i)
                if (VmxOpen(names[static_cast<std::size_t>(i)], 0, 3, hs[static_cast<std::size_t>(i)], kPassword)) return 1;
            for (int n = 0;; ++n) {
                std::string id = std::to_string(round) + "-" + std::to_string(n);
                if (VmxBeginGroup(hs)) return 2;
                for (int i = 0; i < 3; ++i)
                    for (int line = 0; line < 3; ++line)
                        VmxPut(hs[static_cast<std::size_t>(i)], id + "/" + std::to_string(line), Rec(id), VmxMode::Insert);
                if (VmxCommitGroup()) return 3;
                testsupport::TellParent('w');
            }
        });
        ASSERT_TRUE(child.WaitForMark('w')) << "the child committed no group";
        // Time itself: the kill lands at an arbitrary point of the writes.
        const int status = child.KillAfter(std::chrono::milliseconds(150 + 70 * round));
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << WEXITSTATUS(status);
    }
    std::vector<std::map<std::string, int>> perArchive(3);
    for (int i = 0; i < 3; ++i) {
        VmxHandle h;
        ASSERT_EQ(VmxOpen(names[static_cast<std::size_t>(i)], 0, 3, h, kPassword), VmxStat::Ok);
        std::string k, k2, p;
        TestRecord r;
        while (VmxGet(h, 0, 2, k, k2, p, r) == 0) ++perArchive[static_cast<std::size_t>(i)][r.Name];
        VmxClose(h);
    }
    EXPECT_FALSE(perArchive[0].empty());
    EXPECT_EQ(perArchive[0], perArchive[1]);
    EXPECT_EQ(perArchive[0], perArchive[2]);
    for (const auto& [id, n] : perArchive[0]) EXPECT_EQ(n, 3) << id;
    for (const auto& n : names) EXPECT_EQ(VmxRebuild(n), VmxStat::Ok);
}

}  // namespace
