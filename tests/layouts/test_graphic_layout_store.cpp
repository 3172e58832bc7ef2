// The graphic layouts as their editor reads, writes and deletes them: a
// layout comes back exactly as it was written, elements are renumbered by
// slot, the editor's hidden elements (lines, numbers above its boxes) are
// kept, the name is cut and trimmed once for every record, columns are
// never narrower than a millimetre, and a save killed half-way leaves the
// old layout or the new one, whole.
#include "company_fixture.h"

#include "layouts/GraphicLayoutEditing.h"

#include <cmath>
#include <functional>
#include <limits>
#include <thread>

namespace {

class GraphicLayoutStoreTest : public testsupport::CompanyTest {
protected:
    void SetUp() override { StartInstallation("glstore", "20/06/2024", {"modulo2", "modulo2c", "modulo2r"}); }

    static GraphicLayoutFieldRecord CodeBox(double x, double y, const char* code)
    {
        GraphicLayoutFieldRecord e;
        e.FieldElementType = 1;
        e.FieldPlacement = 1;
        e.FieldX = x;
        e.FieldY = y;
        e.FieldWidth = 4.0;
        e.FieldHeight = 0.5;
        e.FieldFontName = "Arial";
        e.FieldFontSize = "10";
        e.FieldBorders = "Nessuno";
        e.FieldAlignment = "Sinistra";
        e.FieldBackColor = 16777215;
        e.FieldKind = 1;
        e.FieldCode = code;
        return e;
    }

    // A layout with every kind of content: code and text boxes, a picture,
    // colours and styles, a line, an element above the editor's 300 boxes,
    // three columns (and values in a fourth slot that the count leaves out).
    static GraphicLayoutDraft Sample()
    {
        GraphicLayoutDraft d;
        d.Header.BodyRowsPerPage = 20;
        d.Header.BodyColumnCount = 3;
        d.Header.BodyX = 1.0;
        d.Header.BodyY = 10.0;
        d.Header.BodyGridLines = "Righe";
        d.Header.BodyBorderColor = 0x123456;
        d.Elements[2] = CodeBox(1.2, 0.8, "[011]");
        GraphicLayoutFieldRecord text = CodeBox(10.5, 2.3, "");
        text.FieldPlacement = 2;
        text.FieldKind = 2;
        text.FieldText = "Totale documento è";
        text.FieldBold = text.FieldItalic = text.FieldUnderline = 1;
        text.FieldFontColor = 255;
        text.FieldBorderColor = 65280;
        text.FieldBackColor = 12632256;
        text.FieldBorders = "In alto/basso";
        text.FieldAlignment = "Destra";
        text.FieldHasImage = 1;
        text.FieldImageFile = "logo.jpg";
        d.Elements[5] = text;
        GraphicLayoutFieldRecord line;
        line.FieldElementType = 2;
        line.FieldPlacement = 1;
        line.LineX1 = 0.5;
        line.LineX2 = 19.5;
        line.LineY1 = line.LineY2 = 9.5;
        line.LineWidth = 0.3;
        line.LineColor = 8421504;
        d.Elements[9] = line;
        d.Elements[350] = CodeBox(3.0, 27.0, "[100]");
        for (int j = 1; j <= 4; ++j) {
            GraphicLayoutColumnRecord& c = d.Columns[size_t(j)];
            c.ColumnWidth = 1.5 * j;
            c.ColumnFontName = "Courier New";
            c.ColumnFontSize = "9";
            c.ColumnBold = std::int16_t(j == 2);
            c.ColumnFontColor = 255 * j;
            c.ColumnAlignment = j == 3 ? "Destra" : "Sinistra";
            c.ColumnBackColor = 16777215;
            c.ColumnKind = std::int16_t(j == 2 ? 2 : 1);
            if (j == 2)
                c.ColumnText = "Descrizione";
            else
                c.ColumnCode = "[045]";
        }
        return d;
    }

    static std::vector<GraphicLayoutFieldRecord> Filled(const GraphicLayoutDraft& d)
    {
        std::vector<GraphicLayoutFieldRecord> out;
        for (const auto& e : d.Elements)
            if (e)
                out.push_back(*e);
        return out;
    }

    static std::vector<std::string> KeysOf(const char* suffix)
    {
        std::vector<std::string> keys;
        if (std::string(suffix) == "modulo2") {
            for (const auto& [k, r] : Rows<GraphicLayoutRecord>(suffix)) keys.push_back(k);
        } else if (std::string(suffix) == "modulo2c") {
            for (const auto& [k, r] : Rows<GraphicLayoutFieldRecord>(suffix)) keys.push_back(k);
        } else {
            for (const auto& [k, r] : Rows<GraphicLayoutColumnRecord>(suffix)) keys.push_back(k);
        }
        return keys;
    }
};

}  // namespace

// Saved and read again, a layout comes back exactly: elements renumbered
// 1..4 in slot order (the line and the element of slot 350 included),
// columns 01..03 only, every value and colour as written.
TEST_F(GraphicLayoutStoreTest, SaveAndReloadRoundTripExactly)
{
    const GraphicLayoutDraft d = Sample();
    const GraphicLayoutWriteResult saved = SaveGraphicLayoutDraft(QStringLiteral("FATTURA"), d);
    ASSERT_TRUE(saved.written) << saved.refusal.toStdString() << saved.status;
    EXPECT_EQ(KeysOf("modulo2"), (std::vector<std::string>{"FATTURA"}));
    EXPECT_EQ(KeysOf("modulo2c"),
              (std::vector<std::string>{"FATTURA001", "FATTURA002", "FATTURA003", "FATTURA004"}));
    EXPECT_EQ(KeysOf("modulo2r"), (std::vector<std::string>{"FATTURA01", "FATTURA02", "FATTURA03"}));

    GraphicLayoutDraft back;
    ASSERT_TRUE(ReadGraphicLayoutDraft(QStringLiteral("FATTURA"), back));
    EXPECT_EQ(back.Header, d.Header);
    const std::vector<GraphicLayoutFieldRecord> written = Filled(d);
    for (int n = 1; n <= 4; ++n) {
        ASSERT_TRUE(back.Elements[size_t(n)].has_value()) << n;
        GraphicLayoutFieldRecord expected = written[size_t(n - 1)];
        expected.ElementNumber = std::int16_t(n);
        EXPECT_EQ(*back.Elements[size_t(n)], expected) << n;
    }
    for (int j = 1; j <= 3; ++j)
        EXPECT_EQ(back.Columns[size_t(j)], d.Columns[size_t(j)]) << j;
    EXPECT_EQ(back.Columns[4], GraphicLayoutColumnRecord{});

    // Written again from what was read, nothing changes.
    const auto before = Rows<GraphicLayoutFieldRecord>("modulo2c");
    ASSERT_TRUE(SaveGraphicLayoutDraft(QStringLiteral("FATTURA"), back).written);
    EXPECT_EQ(Rows<GraphicLayoutFieldRecord>("modulo2c"), before);
    EXPECT_EQ(archiveBeeps, 0);
}

// A layout saved with fewer elements keeps none of the old numbers; a layout
// stored with gaps (001, 002, 005) is read into its slots and saved as
// 001..003.
TEST_F(GraphicLayoutStoreTest, ElementsAreRenumberedAndOldOnesRemoved)
{
    GraphicLayoutDraft d = Sample();
    for (int n = 10; n < 20; ++n)
        d.Elements[size_t(n)] = CodeBox(0, n * 0.5, "[006]");
    ASSERT_TRUE(SaveGraphicLayoutDraft(QStringLiteral("BOLLA"), d).written);
    EXPECT_EQ(KeysOf("modulo2c").size(), 14u);

    GraphicLayoutDraft small;
    small.Header = d.Header;
    small.Elements[7] = CodeBox(1, 1, "[007]");
    ASSERT_TRUE(SaveGraphicLayoutDraft(QStringLiteral("BOLLA"), small).written);
    EXPECT_EQ(KeysOf("modulo2c"), (std::vector<std::string>{"BOLLA001"}));

    Put("modulo2c", "BOLLA002", CodeBox(2, 2, "[011]"));
    Put("modulo2c", "BOLLA005", CodeBox(5, 5, "[012]"));
    GraphicLayoutDraft gaps;
    ASSERT_TRUE(ReadGraphicLayoutDraft(QStringLiteral("BOLLA"), gaps));
    EXPECT_TRUE(gaps.Elements[1] && gaps.Elements[2] && gaps.Elements[5]);
    EXPECT_FALSE(gaps.Elements[3] || gaps.Elements[4]);
    ASSERT_TRUE(SaveGraphicLayoutDraft(QStringLiteral("BOLLA"), gaps).written);
    const auto stored = Rows<GraphicLayoutFieldRecord>("modulo2c");
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored.at("BOLLA003").FieldCode, "[012]");
    EXPECT_EQ(stored.at("BOLLA003").ElementNumber, 3);
}

// The name is cut to 40 characters and trimmed once: the header and every
// element and column carry the same name, so no header is left without its
// elements.
TEST_F(GraphicLayoutStoreTest, NameIsNormalisedOnceForEveryRecord)
{
    const QString typed = QStringLiteral("  ") + QString(36, QLatin1Char('A')) + QStringLiteral(" BCDEFG");
    const QString key = GraphicLayoutKeyName(typed);
    EXPECT_EQ(key, QString(36, QLatin1Char('A')) + QStringLiteral(" B"));
    ASSERT_TRUE(SaveGraphicLayoutDraft(typed, Sample()).written);
    const std::string k = key.toStdString();
    EXPECT_EQ(KeysOf("modulo2"), (std::vector<std::string>{k}));
    EXPECT_EQ(KeysOf("modulo2c").front(), k + "001");
    EXPECT_EQ(KeysOf("modulo2r").front(), k + "01");
    EXPECT_TRUE(GraphicLayoutExists(typed));
    EXPECT_EQ(GraphicLayoutNames(), (std::vector<QString>{key}));

    ASSERT_TRUE(SaveGraphicLayoutDraft(QStringLiteral("  FATTURA  "), Sample()).written);
    EXPECT_TRUE(GraphicLayoutExists(QStringLiteral("FATTURA")));
    ASSERT_TRUE(DeleteGraphicLayout(typed).written);
    EXPECT_EQ(KeysOf("modulo2"), (std::vector<std::string>{"FATTURA"}));
    for (const std::string& key2 : KeysOf("modulo2c"))
        EXPECT_EQ(key2.rfind("FATTURA", 0), 0u) << key2;
}

// Deleting a layout removes its header, elements and columns; a layout whose
// name begins with the same letters keeps all of its records.
TEST_F(GraphicLayoutStoreTest, DeletionRemovesOnlyTheNamedLayout)
{
    ASSERT_TRUE(SaveGraphicLayoutDraft(QStringLiteral("FATT"), Sample()).written);
    ASSERT_TRUE(SaveGraphicLayoutDraft(QStringLiteral("FATTURA"), Sample()).written);
    const auto fattura = Rows<GraphicLayoutFieldRecord>("modulo2c");

    ASSERT_TRUE(DeleteGraphicLayout(QStringLiteral("FATT")).written);
    EXPECT_EQ(KeysOf("modulo2"), (std::vector<std::string>{"FATTURA"}));
    EXPECT_EQ(KeysOf("modulo2r"), (std::vector<std::string>{"FATTURA01", "FATTURA02", "FATTURA03"}));
    auto expected = fattura;
    for (auto it = expected.begin(); it != expected.end();)
        it = it->first.rfind("FATTURA", 0) == 0 ? std::next(it) : expected.erase(it);
    EXPECT_EQ(Rows<GraphicLayoutFieldRecord>("modulo2c"), expected);
    GraphicLayoutDraft gone;
    EXPECT_FALSE(ReadGraphicLayoutDraft(QStringLiteral("FATT"), gone));
    EXPECT_TRUE(DeleteGraphicLayout(QStringLiteral("NESSUNO")).written);  // nothing there: nothing to do
}

// Column widths: laid out from the body's place, to a tenth, never below
// 0,1 cm; a width stored below that (or not a number) is written as 0,1.
TEST_F(GraphicLayoutStoreTest, ColumnWidthsAreNeverBelowAMillimetre)
{
    struct Case {
        double x, y;
        int columns;
        double width;
    };
    const Case cases[] = {
        {1.0, 10.0, 4, 4.9},   // 4.95 - 0.1 = 4.85
        {0, 0, 1, 20.8},       // Y 0: no 1 / Y term
        {2.8, 0, 20, 0.9},
        {20.8, 0, 1, 0.1},     // nothing left
        {18, 0.5, 20, 0.1},    // 0.14 - 2: negative
        {25, 3, 2, 0.1},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(GraphicBodyColumnWidth(c.x, c.y, c.columns), c.width) << c.x << " " << c.y << " " << c.columns;

    GraphicLayoutDraft d = Sample();
    d.Columns[1].ColumnWidth = -3;
    d.Columns[2].ColumnWidth = 0;
    d.Columns[3].ColumnWidth = 0.05;
    ASSERT_TRUE(SaveGraphicLayoutDraft(QStringLiteral("STRETTO"), d).written);
    for (const auto& [key, column] : Rows<GraphicLayoutColumnRecord>("modulo2r"))
        EXPECT_DOUBLE_EQ(column.ColumnWidth, 0.1) << key;
}

// A measurement or colour that is not a number is refused before anything is
// written; so are rows and columns out of range.
TEST_F(GraphicLayoutStoreTest, ValuesThatAreNotNumbersAreRefusedBeforeWriting)
{
    ASSERT_TRUE(SaveGraphicLayoutDraft(QStringLiteral("FATTURA"), Sample()).written);
    const auto before = Rows<GraphicLayoutFieldRecord>("modulo2c");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<GraphicLayoutDraft> bad(5, Sample());
    bad[0].Elements[2]->FieldX = nan;
    bad[1].Elements[5]->FieldBackColor = inf;
    bad[2].Header.BodyY = inf;
    bad[3].Header.BodyRowsPerPage = 0;
    bad[4].Columns[2].ColumnWidth = nan;
    bad[4].Columns[2].ColumnWidth = inf;
    for (const GraphicLayoutDraft& d : bad) {
        const GraphicLayoutWriteResult r = SaveGraphicLayoutDraft(QStringLiteral("FATTURA"), d);
        EXPECT_FALSE(r.written);
        EXPECT_FALSE(r.refusal.isEmpty());
    }
    EXPECT_EQ(Rows<GraphicLayoutFieldRecord>("modulo2c"), before);
    EXPECT_FALSE(SaveGraphicLayoutDraft(QStringLiteral("   "), Sample()).written);
}

// The page's measurements and the code list's lines.
TEST(GraphicLayoutMeasures, TwipsHeightsAndCatalogueLines)
{
    const std::pair<double, double> twips[] = {{2265, 4.0}, {285, 0.5}, {283, 0.5}, {2835, 5.0},
                                               {2863, 5.0}, {2864, 5.1}, {0, 0}};
    for (const auto& [t, cm] : twips)
        EXPECT_DOUBLE_EQ(TwipsToCm(t), cm) << t;
    const std::pair<const char*, double> heights[] = {{"8", 0.4}, {"9", 0.4}, {"10", 0.5}, {"12", 0.5},
                                                      {"14", 0.6}, {"15", 0.6}, {"16", 0.8}, {"72", 0.8}};
    for (const auto& [size, cm] : heights)
        EXPECT_DOUBLE_EQ(GraphicBoxHeightForFontSize(QLatin1String(size)), cm) << size;
    const QString line = GraphicCatalogueLine(6, QStringLiteral("  Numero documento "), 5);
    EXPECT_EQ(line, QStringLiteral("Numero documento").leftJustified(48) + QStringLiteral("(05)   [006]"));
    EXPECT_EQ(line.right(5), QStringLiteral("[006]"));
    EXPECT_EQ(GraphicNumberOf(QStringLiteral("4,5")), 4.5);
    EXPECT_EQ(GraphicNumberOf(QStringLiteral("inf")), 0);
    EXPECT_EQ(GraphicCmText(12.34), QStringLiteral("12,3"));
}

// A box stored without a height is read with the height of its font size.
TEST_F(GraphicLayoutStoreTest, OldBoxesWithoutHeightGetOneFromTheirFontSize)
{
    ASSERT_TRUE(SaveGraphicLayoutDraft(QStringLiteral("VECCHIO"), Sample()).written);
    GraphicLayoutFieldRecord old = CodeBox(1, 1, "[006]");
    old.FieldHeight = 0;
    old.FieldFontSize = "14";
    Put("modulo2c", "VECCHIO001", old);
    GraphicLayoutDraft d;
    ASSERT_TRUE(ReadGraphicLayoutDraft(QStringLiteral("VECCHIO"), d));
    EXPECT_DOUBLE_EQ(d.Elements[1]->FieldHeight, 0.6);
}

// A workstation killed while it saves, again and again, a layout of 40
// elements and one of 5: afterwards the layout is one of the two, whole
// (header, elements and columns of the same version).
TEST_F(GraphicLayoutStoreTest, KilledSaveLeavesTheOldOrTheNewLayoutWhole)
{
    GraphicLayoutDraft big = Sample();
    for (int n = 20; n < 56; ++n)
        big.Elements[size_t(n)] = CodeBox(0, n * 0.2, "[048]");
    big.Header.BodyRowsPerPage = 40;
    GraphicLayoutDraft small;
    small.Header = Sample().Header;
    small.Header.BodyRowsPerPage = 5;
    small.Header.BodyColumnCount = 2;
    for (int n = 1; n <= 5; ++n)
        small.Elements[size_t(n)] = CodeBox(n, n, "[006]");
    small.Columns[1].ColumnWidth = 3;
    small.Columns[2].ColumnWidth = 4;
    ASSERT_TRUE(SaveGraphicLayoutDraft(QStringLiteral("FATTURA"), small).written);

    auto versionOf = [&]() -> int {
        const auto headers = Rows<GraphicLayoutRecord>("modulo2");
        const auto elements = Rows<GraphicLayoutFieldRecord>("modulo2c");
        const auto columns = Rows<GraphicLayoutColumnRecord>("modulo2r");
        if (headers.size() != 1)
            return -1;
        const int rows = headers.begin()->second.BodyRowsPerPage;
        if (rows == 40 && elements.size() == 40 && columns.size() == 3)
            return 40;
        if (rows == 5 && elements.size() == 5 && columns.size() == 2)
            return 5;
        return -2;
    };
    CloseHandles();
    int kills = 0;
    for (int round = 0; round < 8; ++round) {
        testsupport::Workstation station = testsupport::Workstation::Fork([&] {
            testsupport::TellParent();
            for (int i = 0;; ++i)
                SaveGraphicLayoutDraft(QStringLiteral("FATTURA"), i % 2 ? small : big);
            return 0;
        });
        ASSERT_TRUE(station.WaitForMark());
        const int status = station.KillAfter(std::chrono::milliseconds(5 + 11 * round));
        if (WIFSIGNALED(status))
            ++kills;
        const int version = versionOf();
        EXPECT_TRUE(version == 40 || version == 5) << "round " << round << ": " << version;
    }
    EXPECT_GT(kills, 0);
}

// Two workstations change a stored layout, each from the layout as it
// loaded it: the settings the other changed stay when this one changes the
// elements (the later save replaced the other's layout whole, without a
// word). Each element is merged on its own: both changing the same element
// asks, naming the layout and the element: "NO" writes nothing and answers
// the layout as stored; "SI" writes this editor's element and keeps the
// other's settings. A new layout saved under a name
// stored meanwhile is refused, the stored one kept.
TEST_F(GraphicLayoutStoreTest, ALayoutChangedOnTwoWorkstationsKeepsTheOthersChanges)
{
    ASSERT_TRUE(SaveGraphicLayoutDraft(QStringLiteral("FATTURA"), Sample()).written);
    auto otherSaves = [&](const std::function<void(GraphicLayoutDraft&)>& change) {
        CloseHandles();
        testsupport::Workstation other = testsupport::Workstation::Fork([&] {
            GraphicLayoutDraft loaded;
            if (!ReadGraphicLayoutDraft(QStringLiteral("FATTURA"), loaded)) return 2;
            GraphicLayoutDraft mine = loaded;
            change(mine);
            const GraphicLayoutSaveResult r = SaveLoadedGraphicLayout(QStringLiteral("FATTURA"), loaded, mine,
                                                                      [](const ChangedElsewhere&) { return false; });
            return r.outcome == GraphicLayoutSaveOutcome::Saved ? 0 : 3;
        });
        ASSERT_EQ(testsupport::ExitCode(other.Wait()), 0);
    };
    auto stored = [] {
        GraphicLayoutDraft d;
        EXPECT_TRUE(ReadGraphicLayoutDraft(QStringLiteral("FATTURA"), d));
        return d;
    };

    GraphicLayoutDraft loaded = stored();
    otherSaves([](GraphicLayoutDraft& d) { d.Header.BodyRowsPerPage = 30; });
    GraphicLayoutDraft mine = loaded;
    mine.Elements[1]->FieldX = 7.5;  // element 1: the box of [011]
    std::vector<ChangedElsewhere> asked;
    auto ask = [&](bool answer) {
        return [&asked, answer](const ChangedElsewhere& c) {
            asked.push_back(c);
            return answer;
        };
    };
    ASSERT_EQ(SaveLoadedGraphicLayout(QStringLiteral("FATTURA"), loaded, mine, ask(false)).outcome,
              GraphicLayoutSaveOutcome::Saved);
    EXPECT_TRUE(asked.empty());
    GraphicLayoutDraft both = stored();
    EXPECT_EQ(both.Header.BodyRowsPerPage, 30);
    EXPECT_DOUBLE_EQ(both.Elements[1]->FieldX, 7.5);

    // Element by element: another element changed there is kept beside
    // this one's; the same element changed on both asks, naming it and the
    // other's element (deletions: ElementsDeletedAndChangedOnTwoWorkstations).
    struct Case {
        const char* what;
        std::function<void(GraphicLayoutDraft&)> theirs;
        int mine;        // the element moved here
        int answer;      // -1: no question; 0 "NO"; 1 "SI"
        const char* named;
    };
    const Case cases[] = {
        {"another element there", [](GraphicLayoutDraft& d) { d.Elements[2]->FieldY += 1; d.Header.BodyGridLines = "Tutti"; },
         1, -1, nullptr},
        {"the same element there, kept", [](GraphicLayoutDraft& d) { d.Elements[1]->FieldY = 1.8; }, 1, 0,
         "Elemento n. 1: campo [011] (x 1,20, y 1,80)"},
        {"the same element there, overwritten",
         [](GraphicLayoutDraft& d) { d.Elements[1]->FieldY = 1.9; d.Header.BodyGridLines = "Colonne"; }, 1, 1,
         "Elemento n. 1: campo [011] (x 1,20, y 1,90)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        asked.clear();
        ASSERT_TRUE(SaveGraphicLayoutDraft(QStringLiteral("FATTURA"), Sample()).written);
        loaded = stored();
        otherSaves(c.theirs);
        const GraphicLayoutDraft theirs = stored();
        mine = loaded;
        mine.Elements[size_t(c.mine)]->FieldX += 1;
        const GraphicLayoutSaveResult r =
            SaveLoadedGraphicLayout(QStringLiteral("FATTURA"), loaded, mine, ask(c.answer == 1));
        GraphicLayoutDraft now = stored();
        if (c.answer < 0) {
            EXPECT_TRUE(asked.empty());
            EXPECT_EQ(r.outcome, GraphicLayoutSaveOutcome::Saved);
            GraphicLayoutDraft expected = theirs;
            expected.Elements[size_t(c.mine)] = mine.Elements[size_t(c.mine)];
            EXPECT_EQ(Filled(now), Filled(expected));
            EXPECT_EQ(now.Header, theirs.Header);
            continue;
        }
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].record, "il modulo «FATTURA»");
        EXPECT_EQ(asked[0].fields, QStringList{QString::fromUtf8(c.named)});
        if (c.answer == 0) {
            EXPECT_EQ(r.outcome, GraphicLayoutSaveOutcome::Kept);
            EXPECT_EQ(Filled(now), Filled(theirs));
            EXPECT_EQ(Filled(r.stored), Filled(theirs));
            EXPECT_EQ(now.Header, theirs.Header);
        } else {
            EXPECT_EQ(r.outcome, GraphicLayoutSaveOutcome::Saved);
            EXPECT_EQ(Filled(now), Filled(mine));
            EXPECT_EQ(now.Header.BodyGridLines, "Colonne");  // their setting stays
        }
    }

    // A new layout under a name stored meanwhile: refused, nothing written.
    const auto before = Rows<GraphicLayoutFieldRecord>("modulo2c");
    EXPECT_EQ(InsertGraphicLayout(QStringLiteral("FATTURA"), Sample()).outcome,
              GraphicLayoutSaveOutcome::CreatedMeanwhile);
    EXPECT_EQ(Rows<GraphicLayoutFieldRecord>("modulo2c"), before);
    EXPECT_EQ(InsertGraphicLayout(QStringLiteral("BOLLA"), Sample()).outcome, GraphicLayoutSaveOutcome::Saved);
    EXPECT_TRUE(GraphicLayoutExists(QStringLiteral("BOLLA")));
}

namespace {

// An element as the tests compare it: where it is and what it shows,
// whatever number the last save gave it.
std::vector<std::string> Shown(const GraphicLayoutDraft& d)
{
    std::vector<std::string> out;
    for (const auto& e : d.Elements) {
        if (!e)
            continue;
        const std::string what = e->FieldElementType == 2 ? std::string("linea") : e->FieldCode + e->FieldText;
        out.push_back(what + " " + QString::number(e->FieldX).toStdString() + "/" +
                      QString::number(e->FieldY).toStdString());
    }
    return out;
}

}  // namespace

// Each save renumbers the elements, so the merge knows them by what they
// are: element k deleted on one workstation and the last deleted on the
// other are both gone (merged by slot, the last was stored again in the
// other's renumbered slots), and so with changes, in both orders; an
// element deleted on both is gone; one deleted on one side and changed on
// the other is asked about, naming it. The other workstation is a process
// of its own. Sample(): 1 the box of [011], 2 the text, 3 the line, 4 the
// box of [100].
TEST_F(GraphicLayoutStoreTest, ElementsDeletedAndChangedOnTwoWorkstations)
{
    using Change = std::function<void(GraphicLayoutDraft&)>;
    const auto del = [](int n) -> Change { return [n](GraphicLayoutDraft& d) { d.Elements[size_t(n)].reset(); }; };
    const auto move = [](int n) -> Change { return [n](GraphicLayoutDraft& d) { d.Elements[size_t(n)]->FieldY += 1; }; };
    struct Case {
        const char* what;
        Change theirs, mine;
        int answer;  // -1: no question; 0 "NO"; 1 "SI"
        const char* named;
        std::vector<std::string> stored;
    };
    const std::string box1 = "[011] 1.2/0.8", text = "Totale documento è 10.5/2.3", line = "linea 0/0",
                      box4 = "[100] 3/27";
    const Case cases[] = {
        {"k deleted there, the last here", del(2), del(4), -1, nullptr, {box1, line}},
        {"the last deleted there, k here", del(4), del(2), -1, nullptr, {box1, line}},
        {"k deleted on both", del(2), del(2), -1, nullptr, {box1, line, box4}},
        {"k changed there, the last deleted here", move(2), del(4), -1, nullptr,
         {box1, "Totale documento è 10.5/3.3", line}},
        {"the last deleted there, k changed here", del(4), move(2), -1, nullptr,
         {box1, "Totale documento è 10.5/3.3", line}},
        {"k deleted there, the last changed here", del(2), move(4), -1, nullptr, {box1, line, "[100] 3/28"}},
        {"the last changed there, k deleted here", move(4), del(2), -1, nullptr, {box1, line, "[100] 3/28"}},
        {"k changed there, the last changed here", move(2), move(4), -1, nullptr,
         {box1, "Totale documento è 10.5/3.3", line, "[100] 3/28"}},
        {"k changed there, deleted here, kept", move(2), del(2), 0,
         "Elemento n. 2: testo «Totale documento è» (x 10,50, y 3,30) (cancellato in questa finestra)",
         {box1, "Totale documento è 10.5/3.3", line, box4}},
        {"k changed there, deleted here, overwritten", move(2), del(2), 1,
         "Elemento n. 2: testo «Totale documento è» (x 10,50, y 3,30) (cancellato in questa finestra)",
         {box1, line, box4}},
        {"k deleted there, changed here, kept", del(2), move(2), 0,
         "Elemento n. 2: cancellato, era testo «Totale documento è» (x 10,50, y 2,30)", {box1, line, box4}},
        {"k deleted there, changed here, overwritten", del(2), move(2), 1,
         "Elemento n. 2: cancellato, era testo «Totale documento è» (x 10,50, y 2,30)",
         {box1, "Totale documento è 10.5/3.3", line, box4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(SaveGraphicLayoutDraft(QStringLiteral("FATTURA"), Sample()).written);
        GraphicLayoutDraft loaded;
        ASSERT_TRUE(ReadGraphicLayoutDraft(QStringLiteral("FATTURA"), loaded));
        CloseHandles();
        testsupport::Workstation other = testsupport::Workstation::Fork([&] {
            GraphicLayoutDraft theirs = loaded;
            c.theirs(theirs);
            const GraphicLayoutSaveResult r = SaveLoadedGraphicLayout(QStringLiteral("FATTURA"), loaded, theirs,
                                                                      [](const ChangedElsewhere&) { return false; });
            return r.outcome == GraphicLayoutSaveOutcome::Saved ? 0 : 3;
        });
        ASSERT_EQ(testsupport::ExitCode(other.Wait()), 0);
        GraphicLayoutDraft mine = loaded;
        c.mine(mine);
        std::vector<ChangedElsewhere> asked;
        const GraphicLayoutSaveResult r =
            SaveLoadedGraphicLayout(QStringLiteral("FATTURA"), loaded, mine, [&](const ChangedElsewhere& changed) {
                asked.push_back(changed);
                return c.answer == 1;
            });
        GraphicLayoutDraft now;
        ASSERT_TRUE(ReadGraphicLayoutDraft(QStringLiteral("FATTURA"), now));
        EXPECT_EQ(Shown(now), c.stored);
        if (c.answer < 0) {
            EXPECT_TRUE(asked.empty());
            EXPECT_EQ(r.outcome, GraphicLayoutSaveOutcome::Saved);
            continue;
        }
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].fields, QStringList{QString::fromUtf8(c.named)});
        EXPECT_EQ(r.outcome, c.answer == 1 ? GraphicLayoutSaveOutcome::Saved : GraphicLayoutSaveOutcome::Kept);
    }
}
