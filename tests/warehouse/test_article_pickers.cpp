// The article pickers ricercam (description order, F5) and ricercam2 (code
// order, F6): what they list from a typed text, the line layouts, and the
// protocol of an article-code field.
#include "article_search_fixture.h"

#include "accounts/SearchLists.h"
#include "warehouse/ArticlePickers.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

const char* const kLongDescription = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";  // 30 characters
const char* const kLongCode = "X234567890123";                      // 13 characters

// Press `key` in the picker's list after choosing `row` (-1: as built),
// recording the lines shown.
ScriptedModals::Driver PressInPicker(Qt::Key key, QStringList* shown = nullptr, int row = -1)
{
    return [=](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>("List1");
        ASSERT_NE(list, nullptr);
        if (shown) {
            shown->clear();
            for (int i = 0; i < list->count(); ++i) *shown << list->item(i)->text();
        }
        if (row >= 0) list->setCurrentRow(row);
        QTest::keyClick(list, key);
    };
}

QStringList PickerCodesOf(ArticlePickerOrder order, const QStringList& lines)
{
    QStringList codes;
    for (const QString& line : lines) codes << ArticleCodeOfPickerLine(order, line);
    return codes;
}

}  // namespace

class ArticlePickers : public ArticleSearchTest {
protected:
    void SetUp() override
    {
        ArticleSearchTest::SetUp();
        Put("A001", "VITE M6");
        Put("A002", "BULLONE");
        Put("A&B", "DADO & RONDELLA");
        Put("B100", "VITE M6");
        Put("C200", "ZAPPA");
        Put(kLongCode, kLongDescription);
    }
};

TEST_F(ArticlePickers, LinesFromTheTypedText)
{
    using O = ArticlePickerOrder;
    struct Case {
        O order;
        const char* typed;
        int rows;
        QStringList codes;
    };
    const Case cases[] = {
        // Description order: from the start, from an exact description (the
        // first of two equal ones, then the other), from a beginning, typed
        // in small letters, past the last description.
        {O::ByDescription, "", 50, {kLongCode, "A002", "A&B", "A001", "B100", "C200"}},
        {O::ByDescription, "VITE M6", 50, {"A001", "B100", "C200"}},
        {O::ByDescription, "VI", 50, {"A001", "B100", "C200"}},
        {O::ByDescription, "vite m6", 50, {"A001", "B100", "C200"}},
        {O::ByDescription, "ZZ", 50, {}},
        // N bounds the reads after the find: the exact key plus N more.
        {O::ByDescription, "", 2, {kLongCode, "A002"}},
        {O::ByDescription, "BULLONE", 1, {"A002", "A&B"}},
        {O::ByDescription, "BULLONE", 0, {"A002"}},
        {O::ByDescription, "BU", 0, {}},
        // Code order.
        {O::ByCode, "", 50, {"A&B", "A001", "A002", "B100", "C200", kLongCode}},
        {O::ByCode, "A002", 1, {"A002", "B100"}},
        {O::ByCode, "B", 50, {"B100", "C200", kLongCode}},
        {O::ByCode, "A&B", 0, {"A&B"}},
        {O::ByCode, "Y", 50, {}},
    };
    for (const Case& c : cases) {
        const QStringList lines = ReadArticlePickerLines(c.order, c.typed, c.rows);
        EXPECT_EQ(PickerCodesOf(c.order, lines), c.codes)
            << (c.order == O::ByDescription ? "ricercam" : "ricercam2") << " '" << c.typed << "' N=" << c.rows;
    }
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_EQ(archiveBeeps, 0);
}

TEST_F(ArticlePickers, LineLayoutsAndCodesTakenBack)
{
    using O = ArticlePickerOrder;
    // A 30-character description is followed by exactly one blank; the code
    // starts at character 32. A 13-character code is followed by one blank.
    const QString byDescription = ArticlePickerLine(O::ByDescription, kLongCode, kLongDescription);
    EXPECT_EQ(byDescription, QString(kLongDescription) + " " + kLongCode);
    EXPECT_EQ(ArticleCodeOfPickerLine(O::ByDescription, byDescription), kLongCode);
    const QString byCode = ArticlePickerLine(O::ByCode, kLongCode, kLongDescription);
    EXPECT_EQ(byCode, QString(kLongCode) + " " + kLongDescription);
    EXPECT_EQ(ArticleCodeOfPickerLine(O::ByCode, byCode), kLongCode);

    // Short texts are padded; an ampersand stays single both ways.
    const QString ampersand = ArticlePickerLine(O::ByDescription, "A&B", "DADO & RONDELLA");
    EXPECT_EQ(ampersand, QString("DADO & RONDELLA").leftJustified(31) + "A&B");
    EXPECT_EQ(ArticleCodeOfPickerLine(O::ByDescription, ampersand), "A&B");
    EXPECT_EQ(ArticlePickerLine(O::ByCode, "A&B", "DADO & RONDELLA"), "A&B           DADO & RONDELLA");
    EXPECT_EQ(ArticleCodeOfPickerLine(O::ByCode, ""), "");

    EXPECT_EQ(ArticlePickerHeading(O::ByDescription), "Descrizione                    Codice                ");
    EXPECT_EQ(ArticlePickerHeading(O::ByCode), "Codice        Descrizione                ");
}

TEST_F(ArticlePickers, MissingArchiveIsReportedAndListsNothing)
{
    ASSERT_EQ(VmxKill(MaName()), VmxStat::Ok);
    EXPECT_TRUE(ReadArticlePickerLines(ArticlePickerOrder::ByDescription, "", 50).isEmpty());
    EXPECT_EQ(archiveBeeps, 1);  // the open only
    EXPECT_TRUE(ReadArticlePickerLines(ArticlePickerOrder::ByCode, "", 50).isEmpty());
    EXPECT_EQ(archiveBeeps, 2);
}

TEST_F(ArticlePickers, CodeFieldKeysOpenThePickersAndTakeTheCode)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* code = new QLineEdit(&window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(code);
    layout->addWidget(other);
    int lookups = 0;
    QString seenAtLookup;
    InstallArticleCodeKeys(code, ArticleCodeKeys::F5F6F7, [&] {
        ++lookups;
        seenAtLookup = code->text();
    });
    InstallArticleCodeKeys(other, ArticleCodeKeys::F5F6);
    window.show();

    struct Case {
        Qt::Key key;
        const char* typed;
        Qt::Key inPicker;
        int row;
        const char* window;
        const char* result;
        const char* firstLine;
    };
    const Case cases[] = {
        // F5 from a description: the matching article first; Enter takes it.
        {Qt::Key_F5, "VITE M6", Qt::Key_Enter, -1, "ricercam", "A001", "VITE M6                        A001"},
        // Another line chosen; the code with its ampersand comes back whole.
        {Qt::Key_F5, "DADO", Qt::Key_Return, 0, "ricercam", "A&B", "DADO & RONDELLA                A&B"},
        // F6 from a code.
        {Qt::Key_F6, "B1", Qt::Key_Enter, 1, "ricercam2", "C200", "B100          VITE M6"},
        // Escape leaves the field empty, although it held the typed text.
        {Qt::Key_F6, "A", Qt::Key_Escape, -1, "ricercam2", "", "A&B           DADO & RONDELLA"},
        // Past the last key: an empty list; Enter hands back nothing.
        {Qt::Key_F5, "ZZZ", Qt::Key_Enter, -1, "ricercam", "", nullptr},
    };
    for (const Case& c : cases) {
        QStringList shown;
        ScriptedModals modals(PressInPicker(c.inPicker, &shown, c.row));
        code->setText(c.typed);
        code->setFocus();
        const int before = lookups;
        QTest::keyClick(code, c.key);
        EXPECT_EQ(modals.Shown(), QStringList{c.window}) << c.typed;
        EXPECT_EQ(SearchText, c.typed);
        EXPECT_EQ(code->text(), c.result) << c.typed;
        EXPECT_EQ(lookups, before + 1);
        EXPECT_EQ(seenAtLookup, c.result);
        if (c.firstLine) {
            ASSERT_FALSE(shown.isEmpty()) << c.typed;
            EXPECT_EQ(shown.first(), c.firstLine);
        } else {
            EXPECT_TRUE(shown.isEmpty());
        }
    }

    // The field without F7 ignores it; F5 still works there.
    {
        ScriptedModals modals(PressInPicker(Qt::Key_Enter));
        other->setText("BU");
        other->setFocus();
        QTest::keyClick(other, Qt::Key_F7);
        EXPECT_TRUE(modals.Shown().isEmpty());
        EXPECT_EQ(other->text(), "BU");
        QTest::keyClick(other, Qt::Key_F5);
        EXPECT_EQ(modals.Shown(), QStringList{"ricercam"});
        EXPECT_EQ(other->text(), "A002");
    }
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(ArticlePickers, PickerWindowDoubleClickAndClose)
{
    SearchText = "VITE M6";
    ricercam picker;
    EXPECT_TRUE(picker.choice().isEmpty());  // nothing chosen at load
    EXPECT_TRUE(picker.windowTitle().isEmpty());
    EXPECT_EQ(picker.findChild<QLabel*>("Label1")->text(), ArticlePickerHeading(ArticlePickerOrder::ByDescription));
    QListWidget* list = picker.list();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentRow(), 0);
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    const QRect second = list->visualItemRect(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(picker.choice(), "B100");
    EXPECT_FALSE(picker.isVisible());

    // Closed any other way: nothing comes back.
    SearchText = "";
    ricercam2 other;
    other.show();
    other.close();
    EXPECT_TRUE(other.choice().isEmpty());
}

TEST_F(ArticlePickers, HelpLineOfTheCodeFields)
{
    std::unique_ptr<MDIForm1> main(new MDIForm1(false));
    main->show();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* withSearch = new QLineEdit(&window);
    auto* withoutSearch = new QLineEdit(&window);
    layout->addWidget(withSearch);
    layout->addWidget(withoutSearch);
    InstallArticleCodeKeys(withSearch);
    InstallArticleCodeKeys(withoutSearch, ArticleCodeKeys::F5F6);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    withSearch->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(main->HelpLine(), "F5 F6 F7 ricerca facilitata");
    withoutSearch->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(main->HelpLine(), "F5 ricerca facilitata");
    main->SetProgramEnd([] {});
}
