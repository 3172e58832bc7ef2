// The visual layout editor opened from its menu key on the installation's
// layouts: a box moved and resized with the mouse is saved where it was
// left, and the document printer prints the field there; fields and body
// columns are added from the left column; a layout is deleted only on two
// answers of "SI".
#include "documents/document_entry_fixture.h"

#include "common/WindowSupport.h"
#include "layouts/GraphicLayoutEditing.h"
#include "layouts/LayoutCanvas.h"
#include "layouts/REGVISUAL.h"
#include "print/PrintFonts.h"
#include "print/PrintSettings.h"
#include "shell/InstalledLayouts.h"

#include <QFontDatabase>
#include <QPixmap>
#include <QRegularExpression>

namespace {

struct WordBox {
    double x = -1, y = -1;
};

// The place (points from the sheet's top-left corner) of the first word
// `word` of a PDF, as pdftotext -bbox reads it.
WordBox FindWord(const QString& file, const QString& word)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression re(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(3) == word)
            return {m.captured(1).toDouble(), m.captured(2).toDouble()};
    }
    return {};
}

class RegvisualWindowTest : public DocumentEntryTest {
protected:
    void SetUp() override
    {
        DocumentEntryTest::SetUp();
        if (HasFatalFailure()) return;
        for (const auto& [key, record] : InstalledGraphicLayouts()) Put("modulo2", key, record);
        for (const auto& [key, record] : InstalledGraphicLayoutFields()) Put("modulo2c", key, record);
        for (const auto& [key, record] : InstalledGraphicLayoutColumns()) Put("modulo2r", key, record);
        Put("ssmod", "1", InstalledLayoutChoice(2));
        for (const InstalledLayoutKind& k : InstalledLayoutKinds())
            if (std::string(k.kind) == "fa") invoiceLayout = QString::fromUtf8(k.name);
    }

    REGVISUAL* OpenEditor()
    {
        Dispatcher::ClearRegistrations();
        RegisterVisualLayoutEditor();
        main = new MDIForm1(false);
        main->show();
        EXPECT_TRUE(Dispatcher::Open(QStringLiteral("sva2")));
        auto* w = qobject_cast<REGVISUAL*>(Dispatcher::Instance(QStringLiteral("REGVISUAL")));
        if (w) {
            w->activateWindow();
            QCoreApplication::processEvents();
        }
        return w;
    }

    void CloseMain(QWidget* w)
    {
        w->close();
        QCoreApplication::processEvents();
        if (main) {
            main->SetProgramEnd([] {});
            delete main;
            main = nullptr;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Types the name and leaves the name box: the layout is loaded.
    void Load(REGVISUAL* w, const QString& name)
    {
        auto* combo = Field<QComboBox>(w, "Combo5");
        Enter(combo);
        combo->setEditText(name);
        Enter(Field(w, "text51"));
    }

    // Registers an accompanying invoice of two lines from the document
    // window, prints it through the chosen layout and saves it as `file`.
    void PrintInvoice(const QString& file)
    {
        messages->Clear();
        EMDOC* w = OpenFromMenu();
        ASSERT_NE(w, nullptr);
        StartDocument(w, 9);
        TypeLine(w, 1, "ART1", "2");
        QTest::mouseClick(Field<QPushButton>(w, "Command1"), Qt::LeftButton);
        ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
        const int before = prints;
        QTest::mouseClick(Field<QPushButton>(w, "command2"), Qt::LeftButton);
        ASSERT_EQ(prints, before + 1) << messages->Texts().join(" | ").toStdString();
        QString error;
        ASSERT_TRUE(ANTEP::Instance()->VSPDF()->Convert(ANTEP::Surface(), file, &error)) << error.toStdString();
        CloseMain(w);
    }

    // The slot of the box that shows `code` (its caption starts with it).
    static int BoxShowing(REGVISUAL* w, const QString& code)
    {
        for (int i = 1; i <= kGraphicFieldBoxes; ++i) {
            LayoutCanvasBox* b = w->Canvas()->fieldBox(i);
            if (!b->isHidden() && b->text().startsWith(code)) return i;
        }
        return 0;
    }

    QString invoiceLayout;
};

}  // namespace

// The customer's name box of the installed accompanying invoice is moved
// 1 cm left and 2 cm down and widened with the mouse, saved, and the
// invoice printed afterwards shows the customer's name that much further
// left and down; the rest of the layout (lines included) is kept.
TEST_F(RegvisualWindowTest, MovedBoxPrintsAtItsNewPlace)
{
    ASSERT_FALSE(invoiceLayout.isEmpty());
    const QString before = DataFolder + QStringLiteral("prima.pdf");
    PrintInvoice(before);
    if (HasFatalFailure()) return;
    const WordBox old = FindWord(before, QStringLiteral("SRL"));
    ASSERT_GE(old.x, 0);
    const auto storedBefore = Rows<GraphicLayoutFieldRecord>("modulo2c");
    const auto columnsBefore = Rows<GraphicLayoutColumnRecord>("modulo2r");

    REGVISUAL* w = OpenEditor();
    ASSERT_NE(w, nullptr);
    Load(w, invoiceLayout);
    const int slot = BoxShowing(w, QStringLiteral("[011]"));
    ASSERT_GT(slot, 0);
    LayoutCanvasBox* box = w->Canvas()->fieldBox(slot);
    const GraphicLayoutFieldRecord original = *w->Model().Elements[size_t(slot)];
    EXPECT_DOUBLE_EQ(box->leftTwips(), original.FieldX * 567);

    // A press on a box not yet selected moves nothing; the click selects it.
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(40, 9));
    QTest::mouseMove(box, QPoint(80, 9));
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(40, 9));
    EXPECT_EQ(w->SelectedField(), slot);
    EXPECT_DOUBLE_EQ(box->leftTwips(), original.FieldX * 567);

    // Dragged by -38 and 76 pixels (-570 and 1140 twips: 1 cm left, 2 cm
    // down; the box reaches the right margin and has no room to the right).
    QTest::mouseMove(box, QPoint(40, 9));
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(40, 9));
    QTest::mouseMove(box, QPoint(2, 85));
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(40, 9));
    const double movedX = TwipsToCm(original.FieldX * 567 - 570);
    const double movedY = TwipsToCm(original.FieldY * 567 + 1140);
    EXPECT_DOUBLE_EQ(w->Model().Elements[size_t(slot)]->FieldX, movedX);
    EXPECT_DOUBLE_EQ(w->Model().Elements[size_t(slot)]->FieldY, movedY);
    EXPECT_EQ(Field<QLineEdit>(w, "Text1")->text(), GraphicCmText(movedX));

    // The right edge taken and drawn 15 pixels (225 twips) to the left.
    const int right = box->width() - 1;
    QTest::mouseMove(box, QPoint(right, 9));
    EXPECT_EQ(box->cursor().shape(), Qt::SizeHorCursor);
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(right, 9));
    QTest::mouseMove(box, QPoint(right - 15, 9));
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(right - 15, 9));
    const double width = w->Model().Elements[size_t(slot)]->FieldWidth;
    EXPECT_NEAR(width, original.FieldWidth - 0.4, 0.11);
    EXPECT_DOUBLE_EQ(w->Model().Elements[size_t(slot)]->FieldX, movedX);

    // The focus passing through the name box again does not load the
    // stored layout over the drawing.
    Enter(Field(w, "Combo5"));
    Enter(Field(w, "text51"));
    EXPECT_DOUBLE_EQ(w->Model().Elements[size_t(slot)]->FieldX, movedX);
    EXPECT_DOUBLE_EQ(box->leftTwips(), original.FieldX * 567 - 570);

    // Saved over the stored layout it loaded, without a question.
    const int shown = messages->Count();
    QTest::mouseClick(Field<QPushButton>(w, "Command12"), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), shown);
    EXPECT_EQ(Field<QComboBox>(w, "Combo5")->currentText(), "");
    EXPECT_TRUE(w->Canvas()->fieldBox(slot)->isHidden());
    const auto storedAfter = Rows<GraphicLayoutFieldRecord>("modulo2c");
    ASSERT_EQ(storedAfter.size(), storedBefore.size());
    const std::string key = invoiceLayout.toStdString() + Format(slot, "000").toStdString();
    EXPECT_DOUBLE_EQ(storedAfter.at(key).FieldX, movedX);
    EXPECT_DOUBLE_EQ(storedAfter.at(key).FieldY, movedY);
    EXPECT_DOUBLE_EQ(storedAfter.at(key).FieldWidth, width);
    // The other elements are kept (a box stored without a height takes the
    // height of its font size).
    for (const auto& [k, e] : storedAfter) {
        if (k == key) continue;
        GraphicLayoutFieldRecord expected = storedBefore.at(k);
        const bool resaved = k.size() == key.size() && k.rfind(invoiceLayout.toStdString(), 0) == 0;
        if (resaved && expected.FieldElementType == 1 && expected.FieldHeight == 0)
            expected.FieldHeight = GraphicBoxHeightForFontSize(QString::fromStdString(expected.FieldFontSize));
        EXPECT_EQ(e, expected) << k;
    }
    EXPECT_EQ(Rows<GraphicLayoutColumnRecord>("modulo2r"), columnsBefore);
    CloseMain(w);

    const QString after = DataFolder + QStringLiteral("dopo.pdf");
    PrintInvoice(after);
    if (HasFatalFailure()) return;
    const WordBox moved = FindWord(after, QStringLiteral("SRL"));
    ASSERT_GE(moved.x, 0);
    const double pointsPerCm = 72 / 2.54;
    EXPECT_NEAR(moved.x - old.x, (movedX - original.FieldX) * pointsPerCm, 1.0);
    EXPECT_NEAR(moved.y - old.y, (movedY - original.FieldY) * pointsPerCm, 1.0);
}

// Fields added from the left column take the panel's properties and the
// options' places; the body columns are laid out from the body settings;
// the new layout is saved, listed, and deleted only when both questions are
// answered "SI" (closing a question window deletes nothing).
TEST_F(RegvisualWindowTest, AddsFieldsAndColumnsSavesAndDeletesOnlyOnYes)
{
    REGVISUAL* w = OpenEditor();
    ASSERT_NE(w, nullptr);
    EXPECT_LE(w->frameGeometry().width(), 1024);
    EXPECT_LE(w->frameGeometry().height(), 720);
    EXPECT_EQ(Field<QComboBox>(w, "Combo5")->count(), int(InstalledGraphicLayouts().size()));

    QTest::mouseClick(Field<QPushButton>(w, "Command5"), Qt::LeftButton);
    ASSERT_EQ(w->SelectedField(), 1);
    LayoutCanvasBox* first = w->Canvas()->fieldBox(1);
    EXPECT_EQ(first->leftTwips(), 0);
    EXPECT_EQ(first->widthTwips(), 2265);
    Type(Field(w, "text100"), QStringLiteral("Spett.le"));
    EXPECT_EQ(first->text(), "Spett.le");
    QTest::mouseClick(Field<QCheckBox>(w, "check52"), Qt::LeftButton);  // "A destra"
    EXPECT_FALSE(Field(w, "check53")->isEnabled());
    QTest::mouseClick(Field<QPushButton>(w, "Command5"), Qt::LeftButton);
    ASSERT_EQ(w->SelectedField(), 2);
    EXPECT_EQ(w->Canvas()->fieldBox(2)->leftTwips(), 2265);
    EXPECT_EQ(w->Model().Elements[2]->FieldKind, 2);
    Field<QRadioButton>(w, "Option5")->click();  // "Codice": the new field shows a code
    EXPECT_EQ(w->Model().Elements[2]->FieldKind, 1);
    EXPECT_EQ(w->Model().Elements[2]->FieldCode.size(), 5u);
    EXPECT_EQ(w->Model().Elements[2]->FieldX, 4.0);
    EXPECT_EQ(w->Model().Elements[1]->FieldText, "Spett.le");

    // "Elimina campo" with nothing selected, then the body columns.
    Type(Field(w, "text53"), QStringLiteral("1"));
    Type(Field(w, "text54"), QStringLiteral("10"));
    Type(Field(w, "text52"), QStringLiteral("25"));
    Enter(Field(w, "text51"));
    EXPECT_EQ(Field<QLineEdit>(w, "text52")->text(), "20");
    Type(Field(w, "text52"), QStringLiteral("4"));
    Enter(Field(w, "text51"));
    QTest::mouseClick(Field<QPushButton>(w, "Command7"), Qt::LeftButton);
    EXPECT_TRUE(messages->Last().text.startsWith("Vengono inserite 4 colonne"));
    for (int j = 1; j <= 4; ++j) {
        EXPECT_FALSE(w->Canvas()->columnBox(j)->isHidden()) << j;
        EXPECT_DOUBLE_EQ(w->Model().Columns[size_t(j)].ColumnWidth, 4.9) << j;
        EXPECT_EQ(w->Model().Columns[size_t(j)].ColumnKind, 2) << j;
    }
    EXPECT_TRUE(w->Canvas()->columnBox(5)->isHidden());
    EXPECT_EQ(w->SelectedField(), 0);
    QTest::mouseClick(Field<QPushButton>(w, "command6"), Qt::LeftButton);
    EXPECT_EQ(messages->Last().text, "Non è stato selezionato nessun campo");

    // Column 2 selected and its right border dragged 20 pixels to the right:
    // column 3 gives what column 2 takes.
    LayoutCanvasBox* column2 = w->Canvas()->columnBox(2);
    Field<QScrollArea>(w, "ViewPort1")->ensureWidgetVisible(column2);
    QTest::mouseClick(column2, Qt::LeftButton, {}, QPoint(30, 5));
    EXPECT_EQ(w->SelectedColumn(), 2);
    EXPECT_EQ(column2->text(), "X");
    const int edge = column2->width() - 1;
    QTest::mouseMove(column2, QPoint(edge, 5));
    QTest::mousePress(column2, Qt::LeftButton, {}, QPoint(edge, 5));
    QTest::mouseMove(column2, QPoint(edge + 20, 5));
    QTest::mouseRelease(column2, Qt::LeftButton, {}, QPoint(edge + 20, 5));
    EXPECT_GT(w->Model().Columns[2].ColumnWidth, 4.9);
    EXPECT_LT(w->Model().Columns[3].ColumnWidth, 4.9);
    QTest::mouseClick(Field<QPushButton>(w, "command6"), Qt::LeftButton);
    EXPECT_TRUE(messages->Last().text.startsWith("Non è possibile eliminare le righe centrali"));

    // The preview is drawn when its tab is chosen.
    Field<QTabWidget>(w, "TabPro1")->setCurrentIndex(1);
    EXPECT_FALSE(Field<QLabel>(w, "VS")->pixmap().isNull());
    Field<QTabWidget>(w, "TabPro1")->setCurrentIndex(0);

    // Saved under a new name: listed at the end.
    auto* name = Field<QComboBox>(w, "Combo5");
    Enter(name);
    name->setEditText(QStringLiteral("PROVA EDITOR"));
    QTest::mouseClick(Field<QPushButton>(w, "Command12"), Qt::LeftButton);
    EXPECT_EQ(name->itemText(name->count() - 1), "PROVA EDITOR");
    GraphicLayoutDraft saved;
    ASSERT_TRUE(ReadGraphicLayoutDraft(QStringLiteral("PROVA EDITOR"), saved));
    EXPECT_EQ(saved.Header.BodyColumnCount, 4);
    EXPECT_EQ(saved.Elements[1]->FieldText, "Spett.le");
    EXPECT_EQ(saved.Elements[2]->FieldKind, 1);

    // Deletion: closing either question window deletes nothing.
    for (std::initializer_list<int> answers : {std::initializer_list<int>{MsgClosed},
                                               std::initializer_list<int>{MsgYes, MsgClosed},
                                               std::initializer_list<int>{MsgYes, MsgNo}}) {
        Load(w, QStringLiteral("PROVA EDITOR"));
        messages->Answer(answers);
        QTest::mouseClick(Field<QPushButton>(w, "Command18"), Qt::LeftButton);
        EXPECT_TRUE(GraphicLayoutExists(QStringLiteral("PROVA EDITOR")));
    }
    Load(w, QStringLiteral("PROVA EDITOR"));
    messages->Answer({MsgYes, MsgYes});
    QTest::mouseClick(Field<QPushButton>(w, "Command18"), Qt::LeftButton);
    EXPECT_EQ(messages->Last().text, "Riconferma cancellazione");
    EXPECT_FALSE(GraphicLayoutExists(QStringLiteral("PROVA EDITOR")));
    EXPECT_EQ(name->findText(QStringLiteral("PROVA EDITOR")), -1);
    for (const auto& [key, e] : Rows<GraphicLayoutFieldRecord>("modulo2c"))
        EXPECT_NE(key.rfind("PROVA EDITOR", 0), 0u) << key;
    EXPECT_EQ(archiveBeeps, 0);
}

// What the page cannot show (a line, an element stored above the 300 boxes,
// columns beyond the 20 boxes) is written back by a save from the window.
// "Nome del modulo" refuses the apostrophe with a beep, typed as the
// operator types it: into the box that has the focus.
TEST_F(RegvisualWindowTest, TheLayoutNameRefusesAnApostropheWithABeep)
{
    REGVISUAL* w = OpenEditor();
    ASSERT_NE(w, nullptr);
    int beeps = 0;
    SetBeepSound([&beeps] { ++beeps; });
    auto* name = Field<QComboBox>(w, "Combo5");
    Enter(name);
    name->setEditText(QString());
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus == name || focus == name->lineEdit());
    QTest::keyClicks(focus, QStringLiteral("L'ORO"));
    EXPECT_EQ(name->currentText(), "LORO");
    EXPECT_EQ(beeps, 1);
    // Sent to the line edit itself, the same.
    QTest::keyClicks(name->lineEdit(), QStringLiteral("'"));
    EXPECT_EQ(name->currentText(), "LORO");
    EXPECT_EQ(beeps, 2);
    SetBeepSound({});
    CloseMain(w);
}

TEST_F(RegvisualWindowTest, ElementsThePageDoesNotShowAreKeptBySaving)
{
    GraphicLayoutDraft d;
    d.Header.BodyRowsPerPage = 10;
    d.Header.BodyColumnCount = 25;
    d.Header.BodyGridLines = "Tutti";
    GraphicLayoutFieldRecord box;
    box.FieldElementType = 1;
    box.FieldPlacement = 1;
    box.FieldX = 2;
    box.FieldY = 3;
    box.FieldWidth = 4;
    box.FieldHeight = 0.5;
    box.FieldFontSize = "10";
    box.FieldKind = 2;
    box.FieldText = "Intestazione";
    d.Elements[1] = box;
    GraphicLayoutFieldRecord line;
    line.FieldElementType = 2;
    line.FieldPlacement = 2;
    line.LineX1 = 1;
    line.LineX2 = 19;
    line.LineY1 = line.LineY2 = 25;
    line.LineWidth = 0.5;
    d.Elements[2] = line;
    box.FieldText = "Oltre il foglio";
    d.Elements[400] = box;
    for (int j = 1; j <= 25; ++j) d.Columns[size_t(j)].ColumnWidth = 0.7;
    ASSERT_TRUE(SaveGraphicLayoutDraft(QStringLiteral("COMPLETO"), d).written);  // 001, 002, 003
    auto elements = Rows<GraphicLayoutFieldRecord>("modulo2c");
    const auto columns = Rows<GraphicLayoutColumnRecord>("modulo2r");
    // An element stored with number 400 (written by another program).
    box.FieldText = "Numero 400";
    Put("modulo2c", "COMPLETO400", box);
    box.ElementNumber = 4;
    elements["COMPLETO004"] = box;

    REGVISUAL* w = OpenEditor();
    ASSERT_NE(w, nullptr);
    Load(w, QStringLiteral("COMPLETO"));
    EXPECT_FALSE(w->Canvas()->fieldBox(1)->isHidden());
    EXPECT_TRUE(w->Canvas()->fieldBox(2)->isHidden());
    EXPECT_FALSE(w->Canvas()->fieldBox(3)->isHidden());
    QTest::mouseClick(Field<QPushButton>(w, "Command5"), Qt::LeftButton);
    EXPECT_EQ(w->SelectedField(), 4);  // the line's slot is not free
    QTest::mouseClick(Field<QPushButton>(w, "command6"), Qt::LeftButton);
    Enter(Field(w, "Combo5"));
    Field<QComboBox>(w, "Combo5")->setEditText(QStringLiteral("COMPLETO"));
    messages->Answer(MsgYes);
    QTest::mouseClick(Field<QPushButton>(w, "Command12"), Qt::LeftButton);
    EXPECT_EQ(Rows<GraphicLayoutFieldRecord>("modulo2c"), elements);
    EXPECT_EQ(Rows<GraphicLayoutColumnRecord>("modulo2r"), columns);
}

// Element k deleted on another workstation (a process of its own) and the
// last deleted in this window, and the other way round: both are gone, with
// no question (merged by slot, the element deleted here was stored again in
// the other's renumbered slots and printed on every document).
TEST_F(RegvisualWindowTest, AnElementDeletedHereAndAnotherThereAreBothGone)
{
    struct Case {
        int theirs, mine;  // the box deleted there and here
        QStringList stored;
    };
    const Case cases[] = {{1, 3, {"Secondo"}}, {3, 1, {"Secondo"}}, {2, 2, {"Primo", "Terzo"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theirs * 10 + c.mine);
        GraphicLayoutDraft d;
        d.Header.BodyRowsPerPage = 10;
        d.Header.BodyColumnCount = 1;
        d.Columns[1].ColumnWidth = 5;
        const char* texts[] = {"Primo", "Secondo", "Terzo"};
        for (int n = 1; n <= 3; ++n) {
            GraphicLayoutFieldRecord box;
            box.FieldElementType = 1;
            box.FieldPlacement = 1;
            box.FieldX = 2;
            box.FieldY = 1.0 * n;
            box.FieldWidth = 4;
            box.FieldHeight = 0.5;
            box.FieldFontSize = "10";
            box.FieldKind = 2;
            box.FieldText = texts[n - 1];
            d.Elements[size_t(n)] = box;
        }
        ASSERT_TRUE(SaveGraphicLayoutDraft(QStringLiteral("TRE"), d).written);

        REGVISUAL* w = OpenEditor();
        ASSERT_NE(w, nullptr);
        Load(w, QStringLiteral("TRE"));
        ASSERT_FALSE(w->Canvas()->fieldBox(3)->isHidden());

        const int theirs = c.theirs;
        auto other = testsupport::Workstation::Fork([theirs] {
            GraphicLayoutDraft loaded;
            if (!ReadGraphicLayoutDraft(QStringLiteral("TRE"), loaded)) return 2;
            GraphicLayoutDraft changed = loaded;
            changed.Elements[size_t(theirs)].reset();
            return SaveLoadedGraphicLayout(QStringLiteral("TRE"), loaded, changed,
                                           [](const ChangedElsewhere&) { return false; })
                           .outcome == GraphicLayoutSaveOutcome::Saved
                       ? 0
                       : 3;
        });
        ASSERT_EQ(testsupport::ExitCode(other.Wait()), 0);

        messages->Clear();
        QTest::mouseClick(w->Canvas()->fieldBox(c.mine), Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_EQ(w->SelectedField(), c.mine);
        QTest::mouseClick(Field<QPushButton>(w, "command6"), Qt::LeftButton);
        QTest::mouseClick(Field<QPushButton>(w, "Command12"), Qt::LeftButton);
        EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
        GraphicLayoutDraft now;
        ASSERT_TRUE(ReadGraphicLayoutDraft(QStringLiteral("TRE"), now));
        QStringList stored;
        for (const auto& e : now.Elements)
            if (e) stored << QString::fromStdString(e->FieldText);
        EXPECT_EQ(stored, c.stored);
        CloseMain(w);
    }
}

namespace {

// The font families a PDF file embeds (pdffonts, without the subset tag).
QStringList PdfFontFamilies(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdffonts"), {file});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {QStringLiteral("<pdffonts failed>")};
    QStringList families;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (qsizetype i = 2; i < lines.size(); ++i) {
        QString name = lines[i].section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        name = name.mid(name.indexOf(QLatin1Char('+')) + 1);
        if (!name.isEmpty() && !families.contains(name.section(QLatin1Char('-'), 0, 0)))
            families << name.section(QLatin1Char('-'), 0, 0);
    }
    families.sort();
    return families;
}

// Chooses an entry of a list as the operator does.
void Choose(QComboBox* list, const QString& text)
{
    const int i = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    ASSERT_GE(i, 0) << text.toStdString();
    list->setCurrentIndex(i);
    emit list->activated(i);
}

}  // namespace

// The font list offers the Windows names of the installed layouts beside the
// fonts of the installation. Underlining, sizing or slanting a field of the
// installed invoice keeps its font ("Arial", "Courier New" chosen from the
// list, or a font the list lacks), the saved layout stores it, and the
// invoice prints those names through the Liberation fonts.
TEST_F(RegvisualWindowTest, AFieldKeepsItsFontThroughAChangeOfStyle)
{
    ASSERT_FALSE(invoiceLayout.isEmpty());
    // The customer's address is stored in a font this machine lacks.
    auto stored = Rows<GraphicLayoutFieldRecord>("modulo2c");
    std::string addressKey;
    for (auto& [key, e] : stored)
        if (key.rfind(invoiceLayout.toStdString(), 0) == 0 && key.size() == invoiceLayout.size() + 3 &&
            e.FieldCode.rfind("[012]", 0) == 0) {
            addressKey = key;
            e.FieldFontName = "Verdana Zundo";
            Put("modulo2c", key, e);
        }
    ASSERT_FALSE(addressKey.empty());

    REGVISUAL* w = OpenEditor();
    ASSERT_NE(w, nullptr);
    auto* fonts = Field<QComboBox>(w, "Combo1");
    QStringList listed;
    for (int i = 0; i < fonts->count(); ++i) listed << fonts->itemText(i);
    for (const char* name : {"Arial", "Courier New", "MS Sans Serif"})
        EXPECT_EQ(listed.count(QLatin1String(name)), 1) << name;
    for (const QString& family : QFontDatabase::families())
        EXPECT_TRUE(listed.contains(family)) << family.toStdString();
    QStringList sorted = listed;
    sorted.sort(Qt::CaseInsensitive);
    EXPECT_EQ(listed, sorted);
    EXPECT_EQ(fonts->currentText(), EffectivePrintFontName());

    Load(w, invoiceLayout);
    const int customer = BoxShowing(w, QStringLiteral("[011]"));
    const int number = BoxShowing(w, QStringLiteral("[006]"));
    const int address = BoxShowing(w, QStringLiteral("[012]"));
    ASSERT_GT(customer, 0);
    ASSERT_GT(number, 0);
    ASSERT_GT(address, 0);
    auto model = [w](int slot) { return *w->Model().Elements[size_t(slot)]; };
    const GraphicLayoutFieldRecord customerBefore = model(customer);
    ASSERT_EQ(customerBefore.FieldFontName, "Arial");
    ASSERT_EQ(model(number).FieldFontName, "Arial");

    // The customer underlined, then made larger: still Arial.
    QTest::mouseClick(w->Canvas()->fieldBox(customer), Qt::LeftButton, {}, QPoint(40, 9));
    ASSERT_EQ(w->SelectedField(), customer);
    EXPECT_EQ(fonts->currentText(), "Arial");
    QTest::mouseClick(Field<QCheckBox>(w, "Check2"), Qt::LeftButton);
    EXPECT_EQ(model(customer).FieldUnderline, 1);
    EXPECT_EQ(model(customer).FieldFontName, "Arial");
    Choose(Field<QComboBox>(w, "Combo2"), QStringLiteral("12"));
    EXPECT_EQ(model(customer).FieldFontName, "Arial");
    EXPECT_EQ(model(customer).FieldFontSize, "12");
    EXPECT_EQ(model(customer).FieldBold, customerBefore.FieldBold);
    EXPECT_EQ(w->Canvas()->fieldBox(customer)->font().family(), ResolveFontFamily("Arial"));

    // The number put in Courier New, then slanted: still Courier New.
    QTest::mouseClick(w->Canvas()->fieldBox(number), Qt::LeftButton, {}, QPoint(20, 9));
    ASSERT_EQ(w->SelectedField(), number);
    Choose(fonts, QStringLiteral("Courier New"));
    QTest::mouseClick(Field<QCheckBox>(w, "Check3"), Qt::LeftButton);
    EXPECT_EQ(model(number).FieldItalic, 1);
    EXPECT_EQ(model(number).FieldFontName, "Courier New");
    EXPECT_EQ(w->Canvas()->fieldBox(number)->font().family(), ResolveFontFamily("Courier New"));

    // The address keeps the font the list did not have, shown in the list.
    QTest::mouseClick(w->Canvas()->fieldBox(address), Qt::LeftButton, {}, QPoint(40, 9));
    ASSERT_EQ(w->SelectedField(), address);
    EXPECT_EQ(fonts->currentText(), "Verdana Zundo");
    QTest::mouseClick(Field<QCheckBox>(w, "Check1"), Qt::LeftButton);
    EXPECT_EQ(model(address).FieldBold, 1);
    EXPECT_EQ(model(address).FieldFontName, "Verdana Zundo");
    // Back on the customer, whose font the list shows again.
    QTest::mouseClick(w->Canvas()->fieldBox(customer), Qt::LeftButton, {}, QPoint(40, 9));
    EXPECT_EQ(fonts->currentText(), "Arial");
    // A body column underlined keeps its font too.
    ASSERT_EQ(w->Model().Columns[2].ColumnFontName, "Arial");
    QTest::mouseClick(w->Canvas()->columnBox(2), Qt::LeftButton, {}, QPoint(10, 5));
    QTest::mouseClick(Field<QCheckBox>(w, "Check2"), Qt::LeftButton);
    EXPECT_EQ(w->Model().Columns[2].ColumnUnderline, 1);
    EXPECT_EQ(w->Model().Columns[2].ColumnFontName, "Arial");

    const int shown = messages->Count();
    QTest::mouseClick(Field<QPushButton>(w, "Command12"), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), shown);
    CloseMain(w);
    const auto saved = Rows<GraphicLayoutFieldRecord>("modulo2c");
    const std::string prefix = invoiceLayout.toStdString();
    auto key = [&prefix](int slot) { return prefix + Format(slot, "000").toStdString(); };
    EXPECT_EQ(saved.at(key(customer)).FieldFontName, "Arial");
    EXPECT_EQ(saved.at(key(customer)).FieldUnderline, 1);
    EXPECT_EQ(saved.at(key(number)).FieldFontName, "Courier New");
    EXPECT_EQ(saved.at(key(address)).FieldFontName, "Verdana Zundo");
    EXPECT_EQ(Rows<GraphicLayoutColumnRecord>("modulo2r").at(prefix + "02").ColumnFontName, "Arial");
    // No other element changed its font.
    for (const auto& [k, e] : saved) {
        if (k == key(customer) || k == key(number) || k == key(address) || !stored.count(k)) continue;
        EXPECT_EQ(e.FieldFontName, stored.at(k).FieldFontName) << k;
    }

    // Printed through Liberation Sans and Liberation Mono, and nothing else.
    const QString after = DataFolder + QStringLiteral("dopo.pdf");
    PrintInvoice(after);
    if (HasFatalFailure()) return;
    const QStringList fontsAfter = PdfFontFamilies(after);
    EXPECT_TRUE(fontsAfter.contains(QStringLiteral("LiberationSans"))) << fontsAfter.join(' ').toStdString();
    if (!IsFontInstalled(QStringLiteral("Courier New")))
        EXPECT_TRUE(fontsAfter.contains(QStringLiteral("LiberationMono"))) << fontsAfter.join(' ').toStdString();
    for (const QString& f : fontsAfter)
        EXPECT_TRUE(f.startsWith("Liberation") || (IsFontInstalled("Arial") && f.startsWith("Arial")) ||
                    (IsFontInstalled("Courier New") && f.startsWith("CourierNew")))
            << f.toStdString();
}
