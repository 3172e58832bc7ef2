// The sheet widget: selection, editing, clipboard, printing and files.
#include <gtest/gtest.h>

#include "platform/SheetControl.h"
#include "test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QtTest/QTest>

namespace {

TEST(SheetControl, SelectionActiveCellAndReference)
{
    SheetControl sheet;
    // The corners arrive bottom first and are stored ordered, top row before bottom. Arguments run
    // row, column, row, column, so this is column A from row 1 to row 5, while 1, 1, 1, 5 below is
    // row 1 from A to E.
    sheet.SetSelection(5, 1, 1, 1);
    EXPECT_EQ(sheet.Selection(), (SheetRange{1, 1, 5, 1}));
    EXPECT_EQ(sheet.SelectionReference(), "A1:A5");
    sheet.SetSelection(1, 1, 1, 5);
    EXPECT_EQ(sheet.SelectionReference(), "A1:E1");
    sheet.SetActiveCell(3, 2);
    EXPECT_EQ(sheet.ActiveRow(), 3);
    EXPECT_EQ(sheet.ActiveCol(), 2);
    // Clearing leaves a one-cell range rather than an empty one.
    sheet.clearSelection();
    EXPECT_EQ(sheet.Selection(), (SheetRange{3, 2, 3, 2}));   // the active cell
}

TEST(SheetControl, OperatorEditsAreParsedAndNotified)
{
    SheetControl sheet;
    sheet.resize(600, 400);
    sheet.show();
    QSignalSpy edited(&sheet, &SheetControl::cellEditedByOperator);
    sheet.SetCellText(1, 1, "da programma");      // not an operator edit
    EXPECT_EQ(edited.count(), 0);
    // The model counts from 0 and the sheet from 1, so index (1, 0) is the cell the signal reports
    // as row 2, column 1. The dot groups thousands and the comma marks decimals: "1.234,5" is
    // stored as a number and shown without grouping as "1234,5".
    EXPECT_TRUE(sheet.model()->setData(sheet.model()->index(1, 0), "1.234,5", Qt::EditRole));
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited[0][0].toInt(), 2);
    EXPECT_EQ(edited[0][1].toInt(), 1);
    EXPECT_EQ(sheet.Data().KindAt(2, 1), SheetCell::Number);
    EXPECT_EQ(sheet.model()->data(sheet.model()->index(1, 0), Qt::DisplayRole).toString(), "1234,5");
    // Sections 0 to 25 are A to Z and 26 is AA, so 27 is AB.
    EXPECT_EQ(sheet.model()->headerData(27, Qt::Horizontal, Qt::DisplayRole).toString(), "AB");

    // Typing into the active cell.
    sheet.activateWindow();
    // Without an active window no widget has the focus, and the keys below would have no target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    sheet.SetActiveCell(3, 1);
    sheet.setFocus();
    QTest::keyClick(&sheet, 'R');   // typing opens the cell editor
    // The editor must have taken the focus, since the remaining keys go to whichever widget holds
    // it.
    ASSERT_NE(QApplication::focusWidget(), &sheet);
    // The "R" that opened the editor is already its first letter.
    QTest::keyClicks(QApplication::focusWidget(), "ossi");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();   // the editor commits on the next turn
    EXPECT_EQ(sheet.CellText(3, 1), "Rossi");
    // One notice from setData and one for the whole typed entry, not one per key.
    EXPECT_EQ(edited.count(), 2);
}

TEST(SheetControl, CopyCutAndPasteThroughTheClipboard)
{
    SheetControl sheet;
    sheet.SetCellText(1, 1, "a");
    sheet.SetCellNumber(1, 2, 1.5);
    sheet.SetCellText(2, 1, "b");
    sheet.SetSelection(1, 1, 2, 2);
    sheet.CopySelection();
    // Cells are parted by tabs and rows by a line feed, with none after the last row. The empty
    // cell (2, 2) still gets its tab, and the number is written with a decimal comma.
    EXPECT_EQ(QApplication::clipboard()->text(), "a\t1,5\nb\t");
    sheet.SetSelection(5, 3, 5, 3);
    // A single selected cell is the top left corner of the pasted block: (1, 2) lands on (5, 4)
    // and (2, 1) on (6, 3).
    sheet.PasteSelection();
    EXPECT_EQ(sheet.CellText(5, 3), "a");
    EXPECT_EQ(sheet.Data().KindAt(5, 4), SheetCell::Number);
    EXPECT_EQ(sheet.CellText(6, 3), "b");
    sheet.SetSelection(1, 1, 1, 2);
    sheet.CutSelection();
    EXPECT_EQ(sheet.CellText(1, 1), "");
    EXPECT_EQ(QApplication::clipboard()->text(), "a\t1,5");
}

TEST(SheetControl, RightButtonIsReportedAndZoomScalesTheColumns)
{
    SheetControl sheet;
    sheet.resize(600, 400);
    sheet.show();
    QSignalSpy right(&sheet, &SheetControl::rightButtonPressed);
    // Mouse events of a scroll area arrive at its viewport, so the click is sent there.
    QTest::mouseClick(sheet.viewport(), Qt::RightButton, {}, QPoint(20, 10));
    EXPECT_EQ(right.count(), 1);
    const int before = sheet.columnWidth(0);
    sheet.SetZoom(200);
    // Widths are whole pixels, so doubling may be off by rounding.
    EXPECT_NEAR(sheet.columnWidth(0), 2 * before, 2);
    sheet.SetZoom(0);   // not a zoom: nothing changes
    EXPECT_EQ(sheet.Zoom(), 200);
    sheet.SetColWidth(2, 2, 3000);
    // ColWidth stays in twips whatever the zoom; only the view's pixel width scales. At 15 twips
    // to a pixel, 3000 give 200, doubled to 400. Sheet column 2 is view column 1.
    EXPECT_EQ(sheet.ColWidth(2), 3000);
    EXPECT_EQ(sheet.columnWidth(1), 400);   // 3000 twips = 200 px, at 200 %
}

TEST(SheetControl, PrintingLaysTheSheetOutOnPages)
{
    SheetControl sheet;
    for (int r = 1; r <= 150; ++r)
        sheet.SetCellText(r, 1, QString("Riga %1").arg(r));
    const QString path = QString::fromStdString(testsupport::FreshFolder("sheet-print")) + "foglio.pdf";
    int pages = 0;
    {
        // The writer's scope ends before the file is read back, so the PDF is complete by then.
        QPdfWriter pdf(path);
        pages = sheet.PrintTo(&pdf);
    }
    EXPECT_GE(pages, 2);   // 150 rows do not fit on one page
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF"));

    // Print goes through the installed handler.
    int handled = 0;
    // The handler belongs to the class, not to one sheet, and captures locals by reference, so it
    // must be removed before this test returns.
    SheetControl::SetPrintHandler([&](SheetControl& s, bool dialog) {
        EXPECT_EQ(&s, &sheet);
        EXPECT_TRUE(dialog);
        ++handled;
        return true;
    });
    EXPECT_TRUE(sheet.Print(true));
    SheetControl::SetPrintHandler({});
    EXPECT_EQ(handled, 1);
}

TEST(SheetControl, FileDialogsSaveAndOpenNothingOnCancel)
{
    const QString folder = QString::fromStdString(testsupport::FreshFolder("sheet-files"));
    SheetControl sheet;
    sheet.SetSheetName("Prova");
    sheet.SetCellText(1, 1, "salvato");
    QString askedTitle, proposed;
    std::optional<SheetFileChoice> answer;
    SheetControl::SetFileDialog([&](bool, const QString& title, const QString& name) {
        askedTitle = title;
        proposed = name;
        return answer;
    });
    QStringList askedToReplace;
    bool replace = false;
    const auto mayReplace = [&](const QString& path) {
        askedToReplace << path;
        return replace;
    };
    EXPECT_FALSE(sheet.SaveWithDialog("Salva", "Prova", mayReplace));   // cancelled
    EXPECT_EQ(askedTitle, "Salva");
    EXPECT_EQ(proposed, "Prova");
    EXPECT_FALSE(QFile::exists(folder + "Prova.xlsx"));

    answer = SheetFileChoice{folder + "Prova.xlsx", SheetFileTypeWorkbook};
    EXPECT_TRUE(sheet.SaveWithDialog("Salva", "Prova", mayReplace));
    EXPECT_TRUE(QFile::exists(folder + "Prova.xlsx"));
    EXPECT_TRUE(askedToReplace.isEmpty());   // a new file asks nothing

    // The name typed without its extension is the same file: asked about by
    // its full name, and kept on a refusal.
    QFile saved(folder + "Prova.xlsx");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray before = saved.readAll();
    saved.close();
    // The changed cell makes an unwanted write show up in the byte comparison below.
    sheet.SetCellText(1, 1, "cambiato");
    answer = SheetFileChoice{folder + "Prova", SheetFileTypeWorkbook};
    EXPECT_FALSE(sheet.SaveWithDialog("Salva", "Prova", mayReplace));
    EXPECT_EQ(askedToReplace, QStringList{folder + "Prova.xlsx"});
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), before);
    saved.close();
    EXPECT_FALSE(QFile::exists(folder + "Prova"));
    // The open dialog goes through the same handler, so it now needs the full name of the existing
    // file.
    answer = SheetFileChoice{folder + "Prova.xlsx", SheetFileTypeWorkbook};

    SheetControl other;
    // This cell is not in the saved file: opening must replace the whole content, not merge into
    // it.
    other.SetCellText(9, 9, "sparisce");
    EXPECT_TRUE(other.OpenWithDialog(QString()));
    // The refused save never reached the disk, so the first text comes back, not "cambiato".
    EXPECT_EQ(other.CellText(1, 1), "salvato");
    EXPECT_EQ(other.CellText(9, 9), "");
    EXPECT_EQ(other.SheetName(), "Prova");
    // The handler refers to locals of this test and must not outlive them.
    SheetControl::SetFileDialog({});
    EXPECT_FALSE(sheet.WriteFile(folder + "x.xls", 1));   // only the workbook type
}

// The file a save writes for the name typed and the file kind chosen: always
// one the open dialog lists, ".xlsx" or ".csv".
TEST(SheetControl, TheSavedFileHasTheExtensionOfItsType)
{
    // A typed ".xlsx" or ".csv", in either case, overrides the chosen type; otherwise the type's
    // extension is appended. ".03" and ".xls" count as part of the name, giving
    // "vecchio.xls.xlsx", and a dot in a folder's name is ignored.
    const struct {
        const char* typed;
        int type;
        const char* path;
        int written;
    } cases[] = {
        {"/d/Foglio1", SheetFileTypeWorkbook, "/d/Foglio1.xlsx", SheetFileTypeWorkbook},
        {"/d/Foglio1", SheetFileTypeCsv, "/d/Foglio1.csv", SheetFileTypeCsv},
        {"/d/Foglio1.xlsx", SheetFileTypeCsv, "/d/Foglio1.xlsx", SheetFileTypeWorkbook},
        {"/d/Foglio1.CSV", SheetFileTypeWorkbook, "/d/Foglio1.CSV", SheetFileTypeCsv},
        {"/d/Listino 2024.03", SheetFileTypeWorkbook, "/d/Listino 2024.03.xlsx", SheetFileTypeWorkbook},
        {"/d/vecchio.xls", SheetFileTypeWorkbook, "/d/vecchio.xls.xlsx", SheetFileTypeWorkbook},
        {"/d.x/Foglio1", SheetFileTypeCsv, "/d.x/Foglio1.csv", SheetFileTypeCsv},
    };
    for (const auto& c : cases) {
        const SheetFileChoice chosen = SheetSaveChoice({c.typed, c.type});
        EXPECT_EQ(chosen.path, c.path) << c.typed;
        EXPECT_EQ(chosen.type, c.written) << c.typed;
    }
}

} // namespace
