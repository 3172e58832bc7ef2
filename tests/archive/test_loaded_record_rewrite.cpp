// The rewrite of a record a window loaded: only the fields (and array
// elements) the window changed go over the record stored now; a field (or a
// group of fields) changed on both sides is asked about before anything is
// written; a record deleted meanwhile is not created again.
#include "archive_fixture.h"
#include "message_probe.h"

#include "archive/AccountRecord.h"
#include "archive/ElementListMerge.h"
#include "archive/LoadedRecordRewrite.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>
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

// A question that must not be asked.
ChangedElsewhereQuestion NoQuestion()
{
    return [](const ChangedElsewhere& changed) {
        ADD_FAILURE() << "unexpected question about " << changed.record.toStdString();
        return false;
    };
}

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
    LoadedRecordSave<AccountRecord> save(loaded, {}, NoQuestion());
    {
        VmxGroup group{HandlePc};
        ASSERT_EQ(save.rewrite(Place(), mine), LoadedRewrite::Written);
        group.Rollback();
    }
    EXPECT_EQ(Stored(), elsewhere);

    mine = loaded;
    mine.Phone = "0422 111111";
    ASSERT_EQ(save.rewrite(Place(), mine), LoadedRewrite::Written);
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
    LoadedRecordSave<AccountRecord> save(loaded, {}, NoQuestion());
    ASSERT_EQ(save.rewrite(Place(), mine), LoadedRewrite::Gone);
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
    EXPECT_EQ(save.rewrite(quiet, mine), LoadedRewrite::Gone);
    EXPECT_EQ(messages->Count(), 1);
}

// The clash of a window's changes with the record stored now: a field
// changed on both sides to different values, or a group of which each side
// changed a field; what the question names and what an overwrite takes.
TEST(ClashOf, TheSameFieldOrAGroupChangedOnBothSidesIsAClash)
{
    LoadedRecordRules<MergeRecord> rules;
    rules.name(&MergeRecord::Text, QStringLiteral("Testo"))
        .name(&MergeRecord::Amounts, QStringLiteral("Importo"))
        .nameWithoutValue(&MergeRecord::Big, QStringLiteral("Note"))
        .group(&MergeRecord::Number, &MergeRecord::Amounts);
    LoadedRecordRules<MergeRecord> tableRules;
    tableRules.name(&MergeRecord::Texts, QStringLiteral("Codice")).rows(&MergeRecord::Texts, &MergeRecord::Amounts);
    const struct {
        const char* name;
        const LoadedRecordRules<MergeRecord>* rules;
        Change mine;
        Change stored;
        QStringList told;    // empty: no clash
        Change overwritten;  // from the stored record to the record an overwrite writes
    } cases[] = {
        {"different fields: no clash", &rules, [](MergeRecord& r) { r.Text = "mine"; },
         [](MergeRecord& r) { r.Small = 9; }, {}, [](MergeRecord& r) { r.Text = "mine"; }},
        {"the same field to the same value: no clash", &rules, [](MergeRecord& r) { r.Text = "same"; },
         [](MergeRecord& r) { r.Text = "same"; }, {}, [](MergeRecord&) {}},
        {"the same field to different values", &rules, [](MergeRecord& r) { r.Text = "mine"; },
         [](MergeRecord& r) { r.Text = "theirs"; r.Big = 1; }, {"Testo: theirs"},
         [](MergeRecord& r) { r.Text = "mine"; }},
        {"a group: the number here, an amount there", &rules, [](MergeRecord& r) { r.Number = 4; },
         [](MergeRecord& r) { r.Amounts[1] = 25; }, {"Importo, riga 2: 25,00"},
         [](MergeRecord& r) {
             r.Number = 4;
             r.Amounts[1] = 20;  // the whole group from the window
         }},
        {"a group changed only there: merged", &rules, [](MergeRecord& r) { r.Text = "mine"; },
         [](MergeRecord& r) { r.Amounts[1] = 25; r.Number = 3; }, {}, [](MergeRecord& r) { r.Text = "mine"; }},
        {"a field told without its value", &rules, [](MergeRecord& r) { r.Big = 1; },
         [](MergeRecord& r) { r.Big = 2; }, {"Note"}, [](MergeRecord& r) { r.Big = 1; }},
        {"a field without a name is told as other data", &rules, [](MergeRecord& r) { r.Small = 1; },
         [](MergeRecord& r) { r.Small = 2; }, {"altri dati"}, [](MergeRecord& r) { r.Small = 1; }},
        {"a row: its code here, its amount there: merged", &tableRules, [](MergeRecord& r) { r.Texts[1] = "X"; },
         [](MergeRecord& r) { r.Amounts[1] = 5; }, {}, [](MergeRecord& r) { r.Texts[1] = "X"; }},
        {"a row's code on both sides: the row from the window", &tableRules,
         [](MergeRecord& r) { r.Texts[1] = "X"; },
         [](MergeRecord& r) { r.Texts[1] = "Y"; r.Amounts[1] = 5; r.Amounts[2] = 7; }, {"Codice, riga 2: Y"},
         [](MergeRecord& r) {
             r.Texts[1] = "X";
             r.Amounts[1] = 20;  // row 3 stays theirs
         }},
        {"two rows: merged", &tableRules, [](MergeRecord& r) { r.Texts[0] = "X"; },
         [](MergeRecord& r) { r.Texts[2] = "Y"; }, {}, [](MergeRecord& r) { r.Texts[0] = "X"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MergeRecord loaded = Base();
        MergeRecord mine = loaded, stored = loaded;
        c.mine(mine);
        c.stored(stored);
        const LoadedRecordClash clash = ClashOf(loaded, mine, stored, *c.rules);
        EXPECT_EQ(clash.fields, c.told);
        EXPECT_EQ(clash.any(), !c.told.isEmpty());
        MergeRecord expected = stored;
        c.overwritten(expected);
        EXPECT_EQ(MergeChangedFields(loaded, mine, stored, clash.any() ? &clash : nullptr), expected);
    }
}

// The same field changed on both sides: the question names the record and
// the other's value before anything is written; "SI" writes the window's
// value, "NO" writes nothing and hands the stored record back to be shown.
TEST_F(LoadedRecordRewriteTest, AFieldChangedOnBothSidesIsAskedAboutBeforeAnyWrite)
{
    const AccountRecord loaded = Customer();
    AccountRecord theirs = loaded;
    theirs.Phone = "0422 222222";
    theirs.Address = "Via Nuova 2";
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "keep");
        ASSERT_EQ(VmxPut(HandlePc, "00060", theirs, VmxMode::Store), VmxStat::Ok);
        LoadedRecordRules<AccountRecord> rules;
        rules.name(&AccountRecord::Phone, QStringLiteral("Tel."));
        std::vector<ChangedElsewhere> asked;
        LoadedRecordSave<AccountRecord> save(loaded, rules, [&](const ChangedElsewhere& changed) {
            asked.push_back(changed);
            EXPECT_EQ(Stored(), theirs);  // nothing written before the answer
            return overwrite;
        });
        AccountRecord mine = loaded;
        mine.Phone = "0422 111111";
        mine.City = "Treviso";
        const LoadedRewrite outcome = save.rewrite(Place(), mine);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].record, "il cliente «ROSSI SPA»");
        EXPECT_EQ(asked[0].fields, QStringList{"Tel.: 0422 222222"});
        AccountRecord expected = theirs;
        if (overwrite) {
            EXPECT_EQ(outcome, LoadedRewrite::Written);
            expected.Phone = "0422 111111";
            expected.City = "Treviso";
        } else {
            EXPECT_EQ(outcome, LoadedRewrite::Kept);
        }
        EXPECT_EQ(Stored(), expected);
        EXPECT_EQ(mine, expected);  // written, or stored to be shown
        EXPECT_EQ(messages->Count(), 0);
    }
    // The question's text names the record and the other's values; "NO" is the default.
    const QString text = ChangedElsewhereText({QStringLiteral("il cliente «ROSSI SPA»"), {QStringLiteral("Tel.: 1")}});
    EXPECT_TRUE(text.contains("il cliente «ROSSI SPA»"));
    EXPECT_TRUE(text.contains("Tel.: 1"));
    messages->Answer(MsgYes);
    EXPECT_TRUE(AskOverwriteChangedElsewhere({QStringLiteral("il cliente «ROSSI SPA»"), {}}));
    EXPECT_EQ(messages->Last().style, MsgWarningDefaultNo);
}

// The record's own checks run on the record as it will be stored, after the
// merge: nothing is written on a refusal.
TEST_F(LoadedRecordRewriteTest, TheChecksRunOnTheMergedRecord)
{
    const AccountRecord loaded = Customer();
    AccountRecord theirs = loaded;
    theirs.City = "Roma";
    ASSERT_EQ(VmxPut(HandlePc, "00060", theirs, VmxMode::Store), VmxStat::Ok);
    LoadedRecordSave<AccountRecord> save(loaded, {}, NoQuestion());
    std::vector<AccountRecord> checked;
    save.check = [&](const AccountRecord& merged) -> std::optional<QString> {
        checked.push_back(merged);
        if (merged.City == "Roma" && merged.Province == "TV") return QStringLiteral("Provincia sbagliata");
        return std::nullopt;
    };
    AccountRecord mine = loaded;
    mine.Province = "TV";
    EXPECT_EQ(save.rewrite(Place(), mine), LoadedRewrite::Refused);
    EXPECT_EQ(save.refusal(), "Provincia sbagliata");
    ASSERT_EQ(checked.size(), 1u);
    EXPECT_EQ(checked[0].City, "Roma");
    EXPECT_EQ(Stored(), theirs);
}

// A question whose "SI" the record's checks would refuse is not asked: the
// refusal is told, nothing written.
TEST_F(LoadedRecordRewriteTest, NoQuestionWhoseOverwriteTheChecksRefuse)
{
    const AccountRecord loaded = Customer();
    AccountRecord theirs = loaded;
    theirs.Phone = "0422 222222";
    ASSERT_EQ(VmxPut(HandlePc, "00060", theirs, VmxMode::Store), VmxStat::Ok);
    LoadedRecordSave<AccountRecord> save(loaded, {}, NoQuestion());
    save.check = [](const AccountRecord& merged) -> std::optional<QString> {
        if (merged.Phone == "0422 111111") return QStringLiteral("Numero non ammesso");
        return std::nullopt;
    };
    AccountRecord mine = loaded;
    mine.Phone = "0422 111111";
    EXPECT_EQ(save.rewrite(Place(), mine), LoadedRewrite::Refused);
    EXPECT_EQ(save.refusal(), "Numero non ammesso");
    EXPECT_EQ(Stored(), theirs);
    EXPECT_EQ(messages->Count(), 0);
}

// A save with nothing loaded is an insert: the record goes in whole when its
// key is free; one another workstation (a process of its own) stored
// meanwhile is never overwritten: nothing written, the operator told, the
// record stored handed back to be shown.
TEST_F(LoadedRecordRewriteTest, AFirstSaveInsertsAndNeverOverwritesARecordStoredMeanwhile)
{
    AccountRecord mine = Customer();
    LoadedRecordSave<AccountRecord> first(AccountRecord{}, {}, NoQuestion());
    ASSERT_EQ(first.insert(Place(), mine), LoadedRewrite::Written);
    EXPECT_EQ(Stored(), Customer());
    EXPECT_EQ(messages->Count(), 0);

    ASSERT_EQ(VmxDelete(HandlePc, "00060"), VmxStat::Ok);
    AccountRecord theirs = Customer();
    theirs.Phone = "0422 999999";
    auto other = testsupport::Workstation::Fork([theirs] {
        VmxHandle h = 0;
        if (VmxOpen(Name("pc"), 0, 3, h, ArchivePassword) != VmxStat::Ok) return 2;
        return VmxPut(h, "00060", theirs, VmxMode::Insert) == VmxStat::Ok ? 0 : 3;
    });
    ASSERT_EQ(testsupport::ExitCode(other.Wait()), 0);

    mine = Customer();
    mine.City = "Treviso";
    LoadedRecordSave<AccountRecord> second(AccountRecord{}, {}, NoQuestion());
    EXPECT_EQ(second.insert(Place(), mine), LoadedRewrite::AddedMeanwhile);
    EXPECT_EQ(Stored(), theirs);
    EXPECT_EQ(mine, theirs);  // to be shown
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, LoadedRecordAddedMessage(QStringLiteral("il cliente «ROSSI SPA»")));
}

// The message of a record deleted meanwhile, when the save runs inside the
// caller's lock and group (as the account and bank account saves do): it
// comes once the group is rolled back and the locks let go, so another
// workstation's write to the same archive goes through while it is open.
TEST_F(LoadedRecordRewriteTest, WhileTheMessageOfADeletedRecordIsOpenAnotherWorkstationWrites)
{
    const AccountRecord loaded = Customer();  // deleted meanwhile: not in the archive
    AccountRecord mine = loaded;
    mine.Phone = "0422 111111";
    LoadedRecordSave<AccountRecord> save(loaded, {}, NoQuestion());
    std::optional<bool> inGroup;
    std::optional<int> otherWrote;
    {
        testsupport::MessageProbe probe([&](const QString&, int) {
            inGroup = VmxInGroup();
            auto other = testsupport::Workstation::Fork([] {
                VmxHandle h = 0;
                if (VmxOpen(Name("pc"), 0, 3, h, ArchivePassword) != VmxStat::Ok) return 2;
                if (VmxLockWait(h, "00061") != VmxStat::Ok) return 3;
                AccountRecord r;
                r.AccountName = "BIANCHI SRL";
                r.AccountKind = "c";
                return VmxPut(h, "00061", r, VmxMode::Insert) == VmxStat::Ok ? 0 : 4;
            });
            // The other's write waits for no operator: within a few seconds.
            otherWrote = testsupport::ExitCode(other.Wait(std::chrono::seconds(8)));
        });
        const LoadedRewrite outcome = save.run([&] {
            LockSet account;
            account.add(HandlePc, LockRank::Account, "00060");
            if (account.take() != VmxStat::Ok) return LoadedRewrite::Failed;
            VmxGroup group{HandlePc};
            if (group.Status() != VmxStat::Ok) return LoadedRewrite::Failed;
            const LoadedRewrite rewritten = save.rewrite(Place(), mine);
            if (rewritten == LoadedRewrite::Written) group.Commit();
            return rewritten;
        });
        EXPECT_EQ(outcome, LoadedRewrite::Gone);
    }
    ASSERT_TRUE(inGroup.has_value()) << "no message shown";
    EXPECT_FALSE(*inGroup);
    EXPECT_EQ(otherWrote, 0);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, LoadedRecordGoneMessage(QStringLiteral("il cliente «ROSSI SPA»")));
    std::string k = "00061", k2, pk;
    AccountRecord theirs;
    EXPECT_EQ(VmxGet(HandlePc, 0, VmxOp::Find, k, k2, pk, theirs), VmxStat::Ok);
}

}  // namespace

// The merge of a list saved on two workstations, each element known by what
// it is: deletions, changes and additions on either side, met or not.
namespace {

using MergedList = std::vector<std::string>;

std::string ClashesText(const ElementListMerge<std::string>& merge)
{
    std::string out;
    for (const auto& c : merge.clashes)
        out += c.loaded + ":" + (c.mine ? *c.mine : "-") + "/" + (c.theirs ? *c.theirs : "-") + ";";
    return out;
}

TEST(ElementListMerge, EachSideKeepsItsChangesAndMetOnesAreNamed)
{
    struct Case {
        const char* what;
        MergedList mine, theirs, merged;
        const char* clashes;
    };
    const MergedList loaded{"a", "b", "c", "d"};
    const Case cases[] = {
        {"nothing changed", loaded, loaded, loaded, ""},
        {"b deleted there, the last here", {"a", "b", "c"}, {"a", "c", "d"}, {"a", "c"}, ""},
        {"the last deleted there, b here", {"a", "c", "d"}, {"a", "b", "c"}, {"a", "c"}, ""},
        {"b deleted on both", {"a", "c", "d"}, {"a", "c", "d"}, {"a", "c", "d"}, ""},
        {"b changed there, the last deleted here", {"a", "b", "c"}, {"a", "B", "c", "d"}, {"a", "B", "c"}, ""},
        {"b deleted there, the last changed here", {"a", "b", "c", "D"}, {"a", "c", "d"}, {"a", "c", "D"}, ""},
        {"b and c changed apart", {"a", "b", "C", "d"}, {"a", "B", "c", "d"}, {"a", "B", "C", "d"}, ""},
        {"an addition on each", {"a", "b", "c", "d", "x"}, {"a", "b", "c", "d", "y"}, {"a", "b", "c", "d", "x", "y"},
         ""},
        {"the same addition on both", {"a", "b", "x", "c", "d"}, {"a", "b", "x", "c", "d"}, {"a", "b", "x", "c", "d"},
         ""},
        {"an addition here after b, the first deleted there", {"a", "b", "x", "c", "d"}, {"b", "c", "d"},
         {"b", "x", "c", "d"}, ""},
        {"b changed on both", {"a", "b1", "c", "d"}, {"a", "b2", "c", "d"}, {"a", "b1", "c", "d"}, "b:b1/b2;"},
        {"b changed on both alike", {"a", "b1", "c", "d"}, {"a", "b1", "c", "d"}, {"a", "b1", "c", "d"}, ""},
        {"b deleted here, changed there", {"a", "c", "d"}, {"a", "B", "c", "d"}, {"a", "c", "d"}, "b:-/B;"},
        {"b changed here, deleted there", {"a", "B", "c", "d"}, {"a", "c", "d"}, {"a", "B", "c", "d"}, "b:B/-;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ElementListMerge<std::string> merge =
            MergeElementLists(loaded, c.mine, c.theirs, std::equal_to<std::string>());
        EXPECT_EQ(merge.merged, c.merged);
        EXPECT_EQ(ClashesText(merge), c.clashes);
    }
}

// Elements alike repeat (blank lines, two equal boxes): the match keeps
// their order, so deleting one of two alike deletes one.
TEST(ElementListMerge, AlikeElementsAreMatchedInOrder)
{
    const MergedList loaded{"x", "a", "x", "b"};
    const auto merge =
        MergeElementLists(loaded, MergedList{"x", "a", "b"}, MergedList{"x", "a", "x", "b", "c"}, std::equal_to<std::string>());
    EXPECT_EQ(merge.merged, (MergedList{"x", "a", "b", "c"}));
    EXPECT_TRUE(merge.clashes.empty());
}

}  // namespace
