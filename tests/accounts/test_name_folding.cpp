// The folded name that positions the search lists and the name completion
// and the order of the name index agree on every Latin-1 character.
#include "accounts_fixture.h"

#include "accounts/AccountArchive.h"

class NameFoldingTest : public AccountsTest {
protected:
    bool FillChart() const override { return false; }
};

TEST_F(NameFoldingTest, FindOfTheFoldedNameStopsBeforeEveryNameThatFoldsAlike)
{
    // One name per Latin-1 character, each followed by a lower-case letter so
    // that no stored name is already in its folded form.
    for (int c = 1; c <= 0xFF; ++c) {
        AccountRecord r = MakeAccount("", "c", "00001", "");
        r.AccountName = (QString(QChar(char16_t(c))) + QStringLiteral("q")).toStdString();
        ASSERT_EQ(VmxPut(HandlePc, QString::number(10000 + c).toStdString(), r, VmxMode::Insert), VmxStat::Ok) << c;
    }
    for (int c = 1; c <= 0xFF; ++c) {
        const QString name = QString(QChar(char16_t(c))) + QStringLiteral("q");
        const QString folded = FoldedName(name);
        std::string key = folded.toStdString(), key2, primary;
        AccountRecord r;
        EXPECT_EQ(VmxGet(HandlePc, 1, VmxOp::Find, key, key2, primary, r), VmxStat::NotFound) << c;
        // The walk resumes at the first name of that folded form, and reaches
        // this one before any name of another form.
        bool reached = false;
        while (VmxGet(HandlePc, 1, VmxOp::Next, key, key2, primary, r) == VmxStat::Ok) {
            const QString stored = QString::fromStdString(r.AccountName);
            if (FoldedName(stored) != folded) break;
            if (stored == name) {
                reached = true;
                break;
            }
        }
        EXPECT_TRUE(reached) << "U+" << QString::number(c, 16).toStdString();
    }
}
