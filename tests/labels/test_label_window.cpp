// The label window opened from its menu key: its defaults, the sources, the
// settings file through "Salva" and "Apri", a sheet typed with the keyboard
// and printed to PDF (its text read back with pdftotext), article labels
// with their own barcodes, and the refusal of too many labels.
#include "ean13_reader.h"
#include "label_fixture.h"

#include "accounts/SearchLists.h"
#include "common/RunState.h"
#include "labels/LabelBarcode.h"
#include "labels/LabelWindow.h"
#include "platform/BarcodeLibrary.h"
#include "print/PageRenderer.h"
#include "print/PrintHooks.h"
#include "shell/MainWindow.h"
#include "pdf_text.h"
#include "full_disk.h"
#include "fifo_watch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <cstdio>
#include <unistd.h>

void RegisterLabelWindows();

class LabelWindowTest : public LabelTest {
protected:
    void SetUp() override
    {
        LabelTest::SetUp();
        Dispatcher::ClearRegistrations();
        RegisterLabelWindows();
        main.reset(new MDIForm1(false));
        main->show();
        pdf = QString::fromStdString(folder) + "/etichette.pdf";
        PrintOutputHooks().choosePrinter = [this](QPrinter& printer, QWidget*) {
            ++printerChoices;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return confirmPrinter;
        };
        ASSERT_TRUE(Dispatcher::Open("v3a"));
        w = qobject_cast<ETIC*>(Dispatcher::Instance("ETIC"));
        ASSERT_NE(w, nullptr);
        w->activateWindow();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        PrintOutputHooks() = PrintHooks{};
        LabelDialogs() = LabelWindowDialogs{};
        if (main) main->SetProgramEnd([] {});
        CloseWindows();
        main.reset();
        LabelTest::TearDown();
    }

    template <class T>
    T* child(const char* name) const
    {
        T* c = w->findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    QLineEdit* field(const char* name) const { return child<QLineEdit>(name); }
    // Moves the focus as the operator does.
    static void enter(QWidget* f)
    {
        if (!f->window()->isActiveWindow()) {
            f->window()->activateWindow();
            QCoreApplication::processEvents();
        }
        f->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
    }
    // Types into a field as the operator does: focus, select all, keys.
    void type(const char* name, const QString& text)
    {
        QLineEdit* f = field(name);
        enter(f);
        f->selectAll();
        QTest::keyClicks(f, text);
    }
    void pressStampa() { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_S, Qt::AltModifier); }
    // A sheet of article labels as the operator types it: `columns` x
    // `rows` labels of `width` x `height` mm, 5 mm from the left and 10 mm
    // from the top, source "Magazzino" with one label an article and its
    // barcode, the grid loaded.
    void typeArticleSheet(int columns, int rows, int width, int height)
    {
        type("Text1", QString::number(columns));
        type("text2", QString::number(rows));
        type("text3", QString::number(width));
        type("text4", QString::number(height));
        type("text5", "5");
        type("text6", "10");
        child<QRadioButton>("Option5")->click();
        type("text7", "1");
        child<QCheckBox>("Check2")->click();
        child<QPushButton>("Command7")->click();
    }
    // The barcodes of the first page of the last print, in millimetres.
    std::vector<QRectF> printedBarcodes() const
    {
        std::vector<QRectF> barcodes;
        if (w->lastDocument().pages.empty()) return barcodes;
        for (const PageItem& item : w->lastDocument().pages[0].items)
            if (const auto* p = std::get_if<PagePictureItem>(&item)) barcodes.emplace_back(p->x, p->y, p->width, p->height);
        return barcodes;
    }

    std::unique_ptr<MDIForm1> main;
    ETIC* w = nullptr;
    QString pdf;
    int printerChoices = 0;
    bool confirmPrinter = true;
};

TEST_F(LabelWindowTest, OpensWithItsDefaults)
{
    EXPECT_EQ(w->windowTitle(), "Etichette");
    QCoreApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "Text1");
    EXPECT_EQ(child<QTabWidget>("TabPro1")->count(), 6);
    EXPECT_EQ(child<QTabWidget>("TabPro1")->currentIndex(), 0);
    EXPECT_EQ(child<QLabel>("Label2")->text(), "Courier New  10");
    EXPECT_EQ(child<QComboBox>("Combo1")->currentText(), "centrato a sinistra");
    EXPECT_EQ(child<QComboBox>("Combo2")->currentIndex(), 0);
    EXPECT_EQ(child<QComboBox>("Combo3")->currentIndex(), 0);
    EXPECT_EQ(child<QComboBox>("Combo4")->currentText(), " 1");
    EXPECT_TRUE(child<QRadioButton>("Option8")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("Option1")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("Option6")->isChecked());
    EXPECT_FALSE(child<QRadioButton>("Option7")->isEnabled());
    EXPECT_EQ(child<QLabel>("Label13")->text(), "Numero totale:");
    EXPECT_FALSE(field("Text200")->isVisible());
    EXPECT_EQ(child<QLabel>("label100")->text(), "8");
    EXPECT_TRUE(child<QCheckBox>("Check7")->isChecked());
    EXPECT_TRUE(child<QCheckBox>("Check8")->isChecked());
    EXPECT_EQ(child<QCheckBox>("Check7")->text(), "Descrizione");
    EXPECT_EQ(child<QPushButton>("Command6")->text(), "Deseleziona tutto");
    EXPECT_LE(w->width(), 1024);
    EXPECT_LE(w->height(), 720);
}

TEST_F(LabelWindowTest, SourcesPaperAndBoxes)
{
    child<QRadioButton>("Option2")->click();
    auto* list = child<QListWidget>("List1");
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->selectedItems().size(), 3);
    EXPECT_TRUE(list->item(2)->text().startsWith("ROSSI & FIGLI SRL"));
    EXPECT_EQ(field("text7")->text(), "1");
    EXPECT_EQ(child<QLabel>("Label13")->text(), "Numero per cliente:");
    EXPECT_FALSE(field("testo1")->isEnabled());
    child<QPushButton>("Command6")->click();
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_EQ(child<QPushButton>("Command6")->text(), "Seleziona tutto");

    child<QRadioButton>("Option1")->click();
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(field("testo1")->isEnabled());
    EXPECT_TRUE(child<QRadioButton>("Option6")->isChecked());
    EXPECT_EQ(field("text7")->text(), "1");  // the count keeps its value

    child<QRadioButton>("Option12")->click();
    EXPECT_TRUE(field("Text200")->isVisible());
    EXPECT_FALSE(field("text7")->isVisible());

    // Paper: a fixed height empties and locks the custom height.
    child<QRadioButton>("Option11")->click();
    EXPECT_TRUE(field("text25")->isEnabled());
    type("text25", "150");
    child<QRadioButton>("Option10")->click();
    EXPECT_EQ(field("text25")->text(), "0");
    EXPECT_FALSE(field("text25")->isEnabled());

    // Image and barcode exclude each other.
    child<QCheckBox>("Check1")->click();
    EXPECT_FALSE(child<QCheckBox>("Check2")->isEnabled());
    child<QCheckBox>("Check1")->click();
    EXPECT_TRUE(child<QCheckBox>("Check2")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>("Check2")->isChecked());

    // A single-label row beyond the sheet beeps and goes back to 0.
    type("text2", "8");
    type("Text200", "9");
    enter(field("Text201"));
    EXPECT_EQ(field("Text200")->text(), "0");
    type("Text200", "8");
    enter(field("Text201"));
    EXPECT_EQ(field("Text200")->text(), "8");
}

TEST_F(LabelWindowTest, TypedLinesFromACustomer)
{
    // F5 hands the typed text to the customer and supplier list; the name
    // chosen fills four lines.
    QString searched;
    ReadBufferParam.SearchListMaxRows = 20;
    ScriptedModals modals([&searched](QDialog& dialog) {
        auto& list = static_cast<AccountSearchList&>(dialog);
        searched = SearchText;
        for (int i = 0; i < list.list()->count(); ++i)
            if (list.list()->item(i)->text() == "FORNITURE VERDI") list.list()->setCurrentRow(i);
        list.pick();
    });
    type("testo5", "resta");
    type("testo1", "FORN");
    QTest::keyClick(field("testo1"), Qt::Key_F5);
    EXPECT_EQ(searched, "FORN");
    EXPECT_EQ(field("testo1")->text(), "FORNITURE VERDI");
    EXPECT_EQ(field("testo3")->text(), "VIA MONTI 9");
    EXPECT_EQ(field("testo4")->text(), "24100 BERGAMO");
    EXPECT_EQ(modals.Shown(), QStringList{"ricerca7"});

    // Leaving the first line with a name of the chart does the same.
    type("testo5", "resta");
    type("testo1", "BIANCHI SPA");
    enter(field("testo2"));
    EXPECT_EQ(field("testo2")->text(), "UFFICIO ACQUISTI");
    EXPECT_EQ(field("testo3")->text(), "CORSO ITALIA 5");
    EXPECT_EQ(field("testo4")->text(), "10100 TORINO");
    EXPECT_EQ(field("testo5")->text(), "resta");
}

TEST_F(LabelWindowTest, SaveAndOpenTheSettingsFile)
{
    const QString name = QString::fromStdString(folder) + "/foglio.eti";
    LabelDialogs().saveSettings = [&](QWidget*) { return name; };
    LabelDialogs().openSettings = [&](QWidget*) { return name; };
    type("Text1", "3");
    type("text2", "8");
    type("text3", "70,5");
    type("text4", "36");
    type("testo1", "Ferramenta, Bianchi");
    child<QPushButton>("Command2")->click();
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("1\r\n 0\r\n3\r\n8\r\n 705 \r\n 360 \r\n 0 \r\n 0 \r\nCourier New\r\n 10 \r\n"
                                         "False\r\nFalse\r\nFalse\r\nFalse\r\n 6 \r\n\r\n 0 \r\n"
                                         "Ferramenta, Bianchi\r\n\r\n\r\n\r\n\r\n"));
    file.close();

    type("text3", "10");
    type("testo1", "altro");
    child<QPushButton>("Command3")->click();
    EXPECT_EQ(field("text3")->text(), "70,5");
    EXPECT_EQ(field("testo1")->text(), "Ferramenta, Bianchi");
    EXPECT_EQ(messages->Count(), 0);

    // A malformed file: what it holds up to the fault, and a message.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("2\r\n 0\r\n4\r\n6\r\nlarga\r\n");
    file.close();
    child<QPushButton>("Command3")->click();
    EXPECT_TRUE(child<QRadioButton>("Option9")->isChecked());
    EXPECT_EQ(field("Text1")->text(), "4");
    EXPECT_EQ(field("text3")->text(), "70,5");
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text,
              "Il file delle etichette non è valido alla riga 5: manca il numero.\n"
              "Le impostazioni dalla riga 5 in poi non sono state lette.");
}

// "Apri" of a label file that is a FIFO (or a folder): refused at once,
// named, never waited on; the settings stay as they were.
TEST_F(LabelWindowTest, OpeningAFifoAsTheSettingsFileIsRefusedAtOnce)
{
    const QString fifo = QString::fromStdString(folder) + "/attesa.eti";
    ASSERT_TRUE(testsupport::MakeFifo(fifo));
    testsupport::FifoWatch watch({fifo});
    for (const QString& name : {fifo, QString::fromStdString(folder)}) {
        SCOPED_TRACE(name.toStdString());
        LabelDialogs().openSettings = [&](QWidget*) { return name; };
        type("text3", "70,5");
        messages->Clear();
        child<QPushButton>("Command3")->click();
        EXPECT_EQ(field("text3")->text(), "70,5");
        ASSERT_EQ(messages->Count(), 1);
        EXPECT_TRUE(messages->Last().text.startsWith("Impossibile aprire il file delle etichette \"" + name + "\": «" +
                                                     name + "» non è un file normale"))
            << messages->Last().text.toStdString();
    }
    EXPECT_TRUE(watch.Opened().isEmpty());
}

TEST_F(LabelWindowTest, TypedSheetToPdfWithTheKeyboard)
{
    type("Text1", "3");
    type("text2", "8");
    type("text3", "70");
    type("text4", "36");
    type("text5", "5");
    type("text6", "10");
    type("testo1", "Ferramenta Bianchi");
    type("testo2", "Via Garibaldi 12");
    type("testo3", "20100 Milano");
    type("text7", "4");
    pressStampa();
    EXPECT_EQ(printerChoices, 1);
    EXPECT_EQ(messages->Count(), 0);
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(w->lastDocument().pages.size(), 1u);
    EXPECT_EQ(w->lastDocument().title, "Etichette");  // the name of the print job
    // The page as pdftotext lays it out: three labels across the first
    // row, the fourth alone at the start of the second.
    const QString text = PdfText(pdf);
    EXPECT_EQ(text,
              "Ferramenta Bianchi   Ferramenta Bianchi   Ferramenta Bianchi\n"
              "Via Garibaldi 12     Via Garibaldi 12     Via Garibaldi 12\n"
              "20100 Milano         20100 Milano         20100 Milano\n"
              "\n\n\n\n"
              "Ferramenta Bianchi\n"
              "Via Garibaldi 12\n"
              "20100 Milano\n"
              "\f")
        << text.toStdString();

    // A cancelled printer choice prints nothing.
    pdf = QString::fromStdString(folder) + "/annullato.pdf";
    confirmPrinter = false;
    pressStampa();
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(LabelWindowTest, RefusalsBeforePrinting)
{
    type("text7", "0");
    pressStampa();
    EXPECT_EQ(messages->Count(), 0);  // a count of 0 does nothing
    EXPECT_EQ(printerChoices, 0);
    type("text7", "5");
    pressStampa();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, "Non è stato inserito il numero di colonne");
    EXPECT_EQ(messages->Last().style, 48);
    EXPECT_EQ(printerChoices, 0);
}

TEST_F(LabelWindowTest, ArticleLabelsCarryTheirOwnBarcodes)
{
    PutArticle("A1", "VITI 4X40", "8001234567897");
    PutArticle("A2", "CHIODI");
    type("Text1", "2");
    type("text2", "5");
    type("text3", "90");
    type("text4", "40");
    child<QRadioButton>("Option5")->click();
    type("text7", "1");
    child<QCheckBox>("Check2")->click();
    child<QTabWidget>("TabPro1")->setCurrentIndex(3);
    child<QPushButton>("Command7")->click();
    auto* grid = child<QTableWidget>("Grid1");
    ASSERT_EQ(grid->rowCount(), 2);
    // The count of the first article typed into its cell.
    enter(grid);
    grid->setCurrentCell(0, 0);
    QTest::keyClick(grid, Qt::Key_2);
    QCoreApplication::processEvents();
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->objectName(), "TxtEdit");
    EXPECT_EQ(qobject_cast<QLineEdit*>(editor) ? qobject_cast<QLineEdit*>(editor)->text() : QString("?"), "2");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->item(0, 0)->text(), "2");

    // Esc drops what was typed; a letter is refused; Down on the last row
    // stores the count and stays there.
    grid->setCurrentCell(0, 0);
    QTest::keyClick(grid, Qt::Key_7);
    QCoreApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->item(0, 0)->text(), "2");
    grid->setCurrentCell(1, 0);
    QTest::keyClick(grid, Qt::Key_3);
    QCoreApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->item(1, 0)->text(), "3");
    EXPECT_EQ(grid->currentRow(), 1);
    grid->item(1, 0)->setText("1");

    pressStampa();
    ASSERT_EQ(w->lastDocument().pages.size(), 1u);
    std::vector<const PagePictureItem*> pictures;
    for (const PageItem& item : w->lastDocument().pages[0].items)
        if (const auto* p = std::get_if<PagePictureItem>(&item)) pictures.push_back(p);
    ASSERT_EQ(pictures.size(), 2u);  // the two labels of A1; A2 has no barcode of its own
    EXPECT_EQ(ReadEan13(pictures[0]->image), "8001234567897");
    const QStringList texts = PageTextLines(w->lastDocument().pages[0]);
    EXPECT_EQ(texts, (QStringList{"A1", "VITI 4X40", "A1", "VITI 4X40", "A2", "CHIODI"}));

    // More than 20,000 labels are refused before anything is asked or
    // printed.
    grid->item(1, 0)->setText("20000");
    const int choices = printerChoices;
    QFile::remove(pdf);
    pressStampa();
    EXPECT_EQ(messages->Last().text, TooManyLabelsMessage());
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(printerChoices, choices);
}

TEST_F(LabelWindowTest, LabelsTooSmallAreRefusedBeforeThePrinterIsAsked)
{
    // Every source, on labels too small for the barcode and the text, or
    // (without a barcode) for the text: the operator is told, and neither
    // the printer nor anything else is asked.
    PutArticle("A1", "VITI 4X40", "8001234567897");
    struct Case {
        const char* source;
        bool barcode;
        const char* width;
        const char* height;
        QString message;
    } cases[] = {
        {"Option1", true, "38", "21,2", LabelsTooSmallMessage(38, 21.2)},
        {"Option12", true, "38", "21,2", LabelsTooSmallMessage(38, 21.2)},
        {"Option5", true, "38", "21,2", LabelsTooSmallMessage(38, 21.2)},
        {"Option2", false, "70", "12", LabelsTooSmallForTextMessage(70, 12)},
        {"Option1", false, "20", "20", LabelsTooSmallForTextMessage(20, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        type("Text1", "2");
        type("text2", "5");
        type("text3", c.width);
        type("text4", c.height);
        child<QRadioButton>(c.source)->click();
        type("text7", "3");
        type("Text200", "1");
        type("Text201", "1");
        type("testo1", "Ferramenta Bianchi");
        type("testo2", "Via Garibaldi 12");
        if (QString(c.source) == "Option5") child<QPushButton>("Command7")->click();
        if (child<QCheckBox>("Check2")->isChecked() != c.barcode) child<QCheckBox>("Check2")->click();
        messages->Clear();
        QFile::remove(pdf);
        pressStampa();
        EXPECT_EQ(messages->Texts(), QStringList{c.message});
        EXPECT_EQ(printerChoices, 0);
        EXPECT_FALSE(QFile::exists(pdf));
    }
}

namespace {

// The part `mm` of page 1 of a PDF file as a grey picture of `dpi` dots an
// inch (null when pdftoppm fails).
QImage PdfPagePart(const QString& pdf, const QRectF& mm, int dpi)
{
    const QString base = pdf + "-parte";
    const QRect px((mm.topLeft() / 25.4 * dpi).toPoint(), (mm.bottomRight() / 25.4 * dpi).toPoint());
    QProcess p;
    p.start("pdftoppm", {"-r", QString::number(dpi), "-gray", "-singlefile", "-f", "1", "-l", "1", "-x",
                         QString::number(px.x()), "-y", QString::number(px.y()), "-W", QString::number(px.width()),
                         "-H", QString::number(px.height()), pdf, base});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return QImage();
    return QImage(base + ".pgm");
}

QRectF Inflated(const QRectF& r, double by) { return r.adjusted(-by, -by, by, by); }

QRectF BoxOf(const PdfWord& word) { return QRectF(QPointF(word.left, word.top), QPointF(word.right, word.bottom)); }

// The label of a sheet typed by typeArticleSheet where the centre of `box`
// lies, in millimetres.
QRectF LabelUnder(const QRectF& box, int width, int height)
{
    const double mm = 25.4 / 1440 * 56.7;  // a typed millimetre on the page
    const int column = int((box.center().x() - 5 * mm) / (width * mm));
    const int row = int((box.center().y() - 10 * mm) / (height * mm));
    return QRectF((5 + width * column) * mm, (10 + height * row) * mm, width * mm, height * mm);
}

}  // namespace

TEST_F(LabelWindowTest, ArticleLabelsCarryTheStoredBarcodeApartFromTheText)
{
    PutArticle("A1", "VITI 4X40", "8001234567897");
    PutArticle("A2", "RONDELLE", "8001234567890");  // the check digit is 7
    PutArticle("A3", "CHIODI");
    // A4, 3 x 8 labels of 70 x 37 mm, with the window's alignments: text
    // "centrato a sinistra", barcode "in alto a sinistra".
    typeArticleSheet(3, 8, 70, 37);
    auto* grid = child<QTableWidget>("Grid1");
    ASSERT_EQ(grid->rowCount(), 3);
    grid->item(0, 0)->setText("2");
    messages->Clear();
    pressStampa();

    // The article whose barcode cannot be printed as stored is named before
    // the print, and its label goes without a barcode.
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, ArticlesWithoutBarcodeMessage({{"A2", "8001234567890"}}));
    EXPECT_TRUE(messages->Last().text.contains("A2: 8001234567890 (la cifra di controllo deve essere 7)"));
    ASSERT_TRUE(QFile::exists(pdf));
    ASSERT_EQ(w->lastDocument().pages.size(), 1u);
    const std::vector<QRectF> barcodes = printedBarcodes();
    ASSERT_EQ(barcodes.size(), 2u);  // the two labels of A1

    // The page as printed: every word inside its label and apart from the
    // barcodes.
    const std::vector<PdfWord> words = PdfWords(pdf);
    QStringList texts;
    for (const PdfWord& word : words) {
        texts << word.text;
        const QRectF box = BoxOf(word);
        EXPECT_TRUE(Inflated(LabelUnder(box, 70, 37), 0.3).contains(box)) << word.text.toStdString();
        for (const QRectF& bar : barcodes)
            EXPECT_FALSE(bar.intersects(box)) << word.text.toStdString() << " at " << word.top << " mm";
    }
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"4X40", "4X40", "A1", "A1", "A2", "A3", "CHIODI", "RONDELLE", "VITI", "VITI"}));

    // The bars of each barcode on the printed page read the stored code.
    for (const QRectF& bar : barcodes) {
        const QImage printed = PdfPagePart(pdf, bar.adjusted(0.1, 0.1, -0.1, -0.1), 600);
        ASSERT_FALSE(printed.isNull());
        EXPECT_EQ(ReadEan13(printed, 0.3), "8001234567897");
    }

    // Labels too small for the barcode and the text: refused with the label
    // size named, before anything is printed.
    type("Text1", "5");
    type("text2", "13");
    type("text3", "38");
    type("text4", "21,2");
    QFile::remove(pdf);
    messages->Clear();
    pressStampa();
    EXPECT_EQ(messages->Texts(), QStringList{LabelsTooSmallMessage(38, 21.2)});
    EXPECT_TRUE(messages->Last().text.startsWith("Le etichette di 38 x 21,2 mm sono troppo piccole"));
    EXPECT_EQ(messages->Last().style, 48);
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(LabelWindowTest, ALongDescriptionWrapsInsideItsLabelApartFromTheBarcode)
{
    // Labels 60 mm wide: the descriptions of 30 characters are wider than
    // the label in the window's font.
    PutArticle("A1", "RONDELLE PIANE ZINCATE DIN 125", "8001234567897");
    PutArticle("A2", "VITI AUTOFILETTANTI TESTA TOND");
    typeArticleSheet(3, 8, 60, 37);
    messages->Clear();
    pressStampa();
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_EQ(printerChoices, 1);
    ASSERT_TRUE(QFile::exists(pdf));
    ASSERT_EQ(w->lastDocument().pages.size(), 1u);
    const std::vector<QRectF> barcodes = printedBarcodes();
    ASSERT_EQ(barcodes.size(), 1u);

    // Every word whole, inside its label and clear of the barcode, each
    // description on two lines.
    QStringList texts[2];
    QSet<int> lineTops[2];
    for (const PdfWord& word : PdfWords(pdf)) {
        const QRectF box = BoxOf(word);
        const QRectF label = LabelUnder(box, 60, 37);
        const int column = label.left() < LabelUnder(barcodes[0], 60, 37).right() ? 0 : 1;
        texts[column] << word.text;
        lineTops[column].insert(qRound(word.top * 10));
        EXPECT_TRUE(label.contains(box)) << word.text.toStdString() << " ends at " << word.right << " mm";
        EXPECT_FALSE(barcodes[0].intersects(box)) << word.text.toStdString();
    }
    EXPECT_EQ(texts[0], (QStringList{"A1", "RONDELLE", "PIANE", "ZINCATE", "DIN", "125"}));
    EXPECT_EQ(texts[1], (QStringList{"A2", "VITI", "AUTOFILETTANTI", "TESTA", "TOND"}));
    EXPECT_EQ(lineTops[0].size(), 3);
    EXPECT_EQ(lineTops[1].size(), 3);
}

TEST_F(LabelWindowTest, BarcodeTabAndSheetPreview)
{
    auto* check = child<QLabel>("label100");
    auto* borderHeight = child<QSpinBox>("Spin3");
    child<QSpinBox>("Spin1")->setValue(3855);
    EXPECT_EQ(borderHeight->maximum(), MaxBarcodeBorderHeight(3855));
    child<QSpinBox>("Spin1")->setValue(735);
    EXPECT_EQ(borderHeight->maximum(), MaxBarcodeBorderHeight(735));
    EXPECT_EQ(w->sampleBarcode().digits, "1234567890128");

    // The preview: one full sheet of the typed lines, every label framed.
    type("Text1", "3");
    type("text2", "8");
    type("text3", "70");
    type("text4", "36");
    for (int i = 1; i <= 5; ++i) type(QString("testo%1").arg(i).toLatin1().constData(), QString("riga %1").arg(i));
    child<QCheckBox>("Check2")->click();
    child<QTabWidget>("TabPro1")->setCurrentIndex(5);
    ASSERT_EQ(w->previewDocument().pages.size(), 1u);
    int boxes = 0, pictures = 0;
    for (const PageItem& item : w->previewDocument().pages[0].items) {
        boxes += std::holds_alternative<PageBoxItem>(item);
        pictures += std::holds_alternative<PagePictureItem>(item);
    }
    EXPECT_EQ(boxes, 24);
    EXPECT_EQ(pictures, 24);
    EXPECT_EQ(PageTextLines(w->previewDocument().pages[0]).count("riga 5"), 24);

    // A sample code that gives no barcode: "-2", unseen, and no label
    // carries a barcode, article labels included.
    child<QTabWidget>("TabPro1")->setCurrentIndex(2);
    type("text50", "12345");
    EXPECT_EQ(check->text(), "-2");
    EXPECT_EQ(check->palette().color(QPalette::WindowText), check->palette().color(QPalette::Window));
    child<QTabWidget>("TabPro1")->setCurrentIndex(5);
    pictures = 0;
    for (const PageItem& item : w->previewDocument().pages[0].items)
        pictures += std::holds_alternative<PagePictureItem>(item);
    EXPECT_EQ(pictures, 0);

    PutArticle("A1", "VITI", "8001234567897");
    child<QRadioButton>("Option5")->click();
    child<QPushButton>("Command7")->click();
    pressStampa();
    ASSERT_EQ(w->lastDocument().pages.size(), 1u);
    for (const PageItem& item : w->lastDocument().pages[0].items)
        EXPECT_FALSE(std::holds_alternative<PagePictureItem>(item));
}

TEST_F(LabelWindowTest, LabelFileOnAFullDiskKeepsTheEarlierOneAndSaysWhy)
{
    const QString eti = QString::fromStdString(folder) + "/etichette/";
    QDir().mkpath(eti);
    ASSERT_TRUE(w->saveSettingsTo(eti + "clienti.eti"));
    const testsupport::FullDiskCase save{"file .eti", eti, 10, [&] {
                                             messages->Clear();
                                             const bool saved = w->saveSettingsTo(eti + "clienti.eti");
                                             return saved ? QStringLiteral("scritto") : messages->Last().text;
                                         }};
    testsupport::ExpectSaveFailsWhole(save);
}

// zint is loaded at the first barcode drawn. Where it cannot be loaded,
// labels asked with their barcode are refused before the printer is asked,
// the operator told why; nothing crashes. The library's file is named
// before the window opens (the window draws its sample barcode at once), in
// a process of its own (a death test re-executes the test program), since a
// process loads the library at most once.
class LabelWindowWithoutZintTest : public LabelWindowTest {
protected:
    void SetUp() override
    {
        SetBarcodeLibraryFile(kMissing);
        LabelWindowTest::SetUp();
    }
    void TearDown() override
    {
        LabelWindowTest::TearDown();
        SetBarcodeLibraryFile(BarcodeLibraryFile());
    }
    static constexpr const char* kMissing = "libzint-assente.so.2.11";
};

TEST_F(LabelWindowWithoutZintTest, LabelsWithTheirBarcodeAreRefusedNamingWhy)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PutArticle("A1", "VITI 4X40", "8001234567897");
            typeArticleSheet(2, 5, 90, 40);
            messages->Clear();
            QFile::remove(pdf);
            pressStampa();
            const QString told = messages->Count() == 1 ? messages->Last().text : QString();
            const bool refused = told.startsWith("I codici a barre non possono essere disegnati: la libreria zint "
                                                 "non è disponibile (") &&
                                 told.contains(QLatin1String(kMissing)) &&
                                 told.endsWith("). Le etichette non sono state stampate.");
            const bool nothing = printerChoices == 0 && !QFile::exists(pdf) && w->lastDocument().pages.empty() &&
                                 !DrawEan13("123456789012", BarcodeSettings{}).valid();
            std::fprintf(stderr, "refused %d nothing %d: %s\n", refused, nothing, told.toUtf8().constData());
            std::fflush(stderr);
            _exit(refused && nothing ? 0 : 1);
        },
        testing::ExitedWithCode(0), "refused 1 nothing 1");
}
