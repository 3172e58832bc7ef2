// The rewrite of a record a window loaded: only the fields (and array
// elements) the window changed go over the record stored now; a record
// deleted meanwhile is not created again.
#include "archive_fixture.h"

#include "archive/AccountRecord.h"
#include "archive/LoadedRecordRewrite.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace {

struct MergeRecord {
    std::string Text;
    double Number = 0;
    std::int16_t Small = 0;
    std::int32_t Big = 0;
    std::array<std::string, 3> Texts;
    std::array<double, 3> Amounts{};

    template <class V>
    void visitFields(V&& v)
    {
        v(Text); v(Number); v(Small); v(Big); v(Texts); v(Amounts);
    }
    bool operator==(const MergeRecord&) const = default;
};

MergeRecord Base()
{
    MergeRecord r;
    r.Text = "base";
    r.Number = 1.5;
    r.Small = 3;
    r.Big = 70000;
    r.Texts = {"a", "b", "c"};
    r.Amounts = {10, 20, 30};
    return r;
}

using Change = std::function<void(MergeRecord&)>;

TEST(MergeChangedFields, EachFieldAndElementTakesTheWindowsValueOnlyWhereTheWindowChangedIt)
{
    const struct {
        const char* name;
        Change mine;      // what the window changed since the load
        Change stored;    // what another workstation stored meanwhile
        Change expected;  // from the loaded record to the merged one
    } cases[] = {
        {"nothing changed anywhere", [](MergeRecord&) {}, [](MergeRecord&) {}, [](MergeRecord&) {}},
        {"text changed here, number elsewhere", [](MergeRecord& r) { r.Text = "mine"; },
         [](MergeRecord& r) { r.Number = 2.25; },
         [](MergeRecord& r) {
             r.Text = "mine";
             r.Number = 2.25;
         }},
        {"the same text changed on both: the window's wins", [](MergeRecord& r) { r.Text = "mine"; },
         [](MergeRecord& r) { r.Text = "theirs"; }, [](MergeRecord& r) { r.Text = "mine"; }},
        {"a text emptied here", [](MergeRecord& r) { r.Text.clear(); }, [](MergeRecord& r) { r.Small = 9; },
         [](MergeRecord& r) {
             r.Text.clear();
             r.Small = 9;
         }},
        {"numbers of every width", [](MergeRecord& r) { r.Small = -1; r.Number = 0; },
         [](MergeRecord& r) { r.Big = -5; },
         [](MergeRecord& r) {
             r.Small = -1;
             r.Number = 0;
             r.Big = -5;
         }},
        {"a number set back to its loaded value elsewhere is kept", [](MergeRecord& r) { r.Text = "mine"; },
         [](MergeRecord& r) { r.Big = 70000; }, [](MergeRecord& r) { r.Text = "mine"; }},
        {"array elements merge one by one", [](MergeRecord& r) { r.Texts[0] = "x"; r.Amounts[2] = 33; },
         [](MergeRecord& r) { r.Texts[1] = "y"; r.Amounts[0] = 11; },
         [](MergeRecord& r) {
             r.Texts = {"x", "y", "c"};
             r.Amounts = {11, 20, 33};
         }},
        {"one element changed on both: the window's wins, the others stay",
         [](MergeRecord& r) { r.Texts[2] = "mine"; },
         [](MergeRecord& r) { r.Texts[2] = "theirs"; r.Texts[0] = "theirs"; },
         [](MergeRecord& r) { r.Texts = {"theirs", "b", "mine"}; }},
        {"the least change of an amount counts", [](MergeRecord& r) { r.Amounts[1] = 20.000000001; },
         [](MergeRecord& r) { r.Amounts[1] = 21; }, [](MergeRecord& r) { r.Amounts[1] = 20.000000001; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MergeRecord loaded = Base();
        MergeRecord mine = loaded, stored = loaded, expected = loaded;
        c.mine(mine);
        c.stored(stored);
        c.expected(expected);
        EXPECT_EQ(MergeChangedFields(loaded, mine, stored), expected);
    }
}

class LoadedRecordRewriteTest : public ArchiveFixture {
protected:
    static AccountRecord Customer()
    {
        AccountRecord r;
        r.AccountName = "ROSSI SPA";
        r.AccountKind = "c";
        r.LedgerCode = "00001";
        r.Address = "Via Vecchia 1";
        r.Phone = "0422 000000";
        r.DestinationName[3] = "Magazzino";
        return r;
    }
    static LoadedRecordPlace Place()
    {
        return {HandlePc, "00060", AccountRecord::kArchiveNumber, 1152, 0, QStringLiteral("il cliente «ROSSI SPA»")};
    }
    static AccountRecord Stored()
    {
        AccountRecord r;
        std::string k = "00060", k2, pk;
        EXPECT_EQ(VmxGet(HandlePc, 0, VmxOp::Find, k, k2, pk, r), VmxStat::Ok);
        return r;
    }
};

// Another workstation's address survives the window's save of a phone
// number; inside a caller's group the write is the group's, and a rollback
// leaves nothing of it.
TEST_F(LoadedRecordRewriteTest, WritesOnlyTheWindowsChangesOverTheStoredRecord)
{
    const AccountRecord loaded = Customer();
    ASSERT_EQ(VmxPut(HandlePc, "00060", loaded, VmxMode::Insert), VmxStat::Ok);
    AccountRecord elsewhere = loaded;
    elsewhere.Address = "Via Nuova 2";
    elsewhere.DestinationName[4] = "Negozio";
    ASSERT_EQ(VmxPut(HandlePc, "00060", elsewhere, VmxMode::Replace), VmxStat::Ok);

    AccountRecord mine = loaded;
    mine.Phone = "0422 111111";
    {
        VmxGroup group{HandlePc};
        ASSERT_EQ(RewriteLoadedRecord(Place(), loaded, mine), LoadedRewrite::Written);
        group.Rollback();
    }
    EXPECT_EQ(Stored(), elsewhere);

    ASSERT_EQ(RewriteLoadedRecord(Place(), loaded, mine), LoadedRewrite::Written);
    AccountRecord expected = elsewhere;
    expected.Phone = "0422 111111";
    EXPECT_EQ(Stored(), expected);
    EXPECT_EQ(mine, expected);  // the record written
    EXPECT_EQ(ArchiveStatus, 0);
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(LoadedRecordRewriteTest, ARecordDeletedMeanwhileIsNotCreatedAgainAndTheOperatorIsTold)
{
    const AccountRecord loaded = Customer();
    AccountRecord mine = loaded;
    mine.Phone = "0422 111111";
    ASSERT_EQ(RewriteLoadedRecord(Place(), loaded, mine), LoadedRewrite::Gone);
    std::string k = "00060", k2, pk;
    AccountRecord none;
    EXPECT_EQ(VmxGet(HandlePc, 0, VmxOp::Find, k, k2, pk, none), VmxStat::NotFound);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, LoadedRecordGoneMessage(QStringLiteral("il cliente «ROSSI SPA»")));
    EXPECT_TRUE(messages->Last().text.contains(QStringLiteral("il cliente «ROSSI SPA»")));
    EXPECT_EQ(beeps, 0);  // no disk error told
    // The lock is let go: another process's lock is granted at once.
    auto other = testsupport::Workstation::Fork([] {
        VmxHandle h = 0;
        if (VmxOpen(Name("pc"), 0, 3, h, ArchivePassword) != VmxStat::Ok) return 2;
        return VmxLock(h, "00060") == VmxStat::Ok ? 0 : 3;
    });
    EXPECT_EQ(testsupport::ExitCode(other.Wait()), 0);

    LoadedRecordPlace quiet = Place();
    quiet.tellGone = false;
    EXPECT_EQ(RewriteLoadedRecord(quiet, loaded, mine), LoadedRewrite::Gone);
    EXPECT_EQ(messages->Count(), 1);
}

}  // namespace
