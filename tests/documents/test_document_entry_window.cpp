// The document entry window EMDOC from its menu key, driven through its
// controls: an invoice typed, registered and printed to PDF, the kinds, the
// rows, the account, the amount warnings, the withholding box, the VAT code
// replacement and the preview.
#include "document_entry_fixture.h"

#include "accounts/SearchLists.h"
#include "archive/DocumentRecord.h"
#include "archive/SalesVatRecord.h"
#include "archive/StockMovementRecord.h"
#include "common/Messages.h"
#include "common/SharedRoutines.h"
#include "documents/EMDOC3.h"
#include "shell/InstalledSampleData.h"
#include "print/DocumentPrint.h"
#include "warehouse/Articles.h"

#include <QDialog>
#include <QListWidget>
#include <QTabBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSpinBox>

namespace {

TEST_F(DocumentEntryTest, InvoiceTypedFromItsMenuKeyIsRegisteredAndPrintedToPdf)
{
    EMDOC* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Emissione documenti");
    // The window opens on "Fattura accomp.", with today's date.
    EXPECT_TRUE(Element<QRadioButton>(w, "Option1", 9)->isChecked());
    EXPECT_EQ(Field<QLineEdit>(w, "text2")->text(), "20/06/2024");
    EXPECT_FALSE(Field<QTabWidget>(w, "TabPro1")->isTabEnabled(1));

    // The number: counter "fv1" at 0 proposes 1.
    Enter(Field(w, "Text1"));
    EXPECT_EQ(Field<QLineEdit>(w, "Text1")->text(), "1");
    EXPECT_TRUE(Field<QTabWidget>(w, "TabPro1")->isTabEnabled(1));
    Type(Field(w, "text7"), "ROSSI MARIO SRL");
    Enter(Field(w, "text2"));
    EXPECT_FALSE(Field(w, "Text1")->isEnabled());
    EXPECT_EQ(Field<QLabel>(w, "Label35")->text(), "VIA VERDI 7");
    EXPECT_EQ(Field<QLabel>(w, "Label36")->text(), "20100 MILANO");
    EXPECT_EQ(Field<QLabel>(w, "Label30")->text(), "MAGAZZINO ROSSI");
    EXPECT_EQ(Field<QLabel>(w, "LabelSPIN")->text(), "1");

    TypeLine(w, 1, "ART1", "2");
    // The price comes from the customer's price list 1.
    EXPECT_EQ(w->draft().Lines[1].Price, 10);
    EXPECT_EQ(w->draft().Lines[1].Amount, 20);
    TypeLine(w, 2, "ART2", "3");
    EXPECT_EQ(w->draft().Lines[2].Amount, 60);
    EXPECT_EQ(Field<QLabel>(w, "Label10")->text(), "80,00");
    EXPECT_EQ(Field<QLabel>(w, "Label12")->text(), "90,40");
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();

    QTest::mouseClick(Field<QPushButton>(w, "Command1"), Qt::LeftButton);
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();

    // The record, its movements and its VAT rows are written.
    const auto documents = Rows<DocumentRecord>("xx");
    ASSERT_EQ(documents.size(), 1u);
    const DocumentRecord& doc = documents.begin()->second;
    EXPECT_EQ(documents.begin()->first, "00000001");
    EXPECT_EQ(doc.NumberSlot6, "00001");
    EXPECT_EQ(doc.DateSlot6, "20240620");
    EXPECT_EQ(doc.InvoiceKind, 1);
    EXPECT_EQ(doc.AccountCode, "00051");
    EXPECT_EQ(doc.LineCodes[1], "ART1");
    EXPECT_EQ(doc.LineCodes[2], "ART2");
    EXPECT_EQ(doc.LineCodes[3], "");
    EXPECT_DOUBLE_EQ(doc.VatSummaryTaxable[1], 20);
    EXPECT_DOUBLE_EQ(doc.VatSummaryVat[1], 4.4);
    EXPECT_DOUBLE_EQ(doc.VatSummaryTaxable[2], 60);
    EXPECT_DOUBLE_EQ(doc.VatSummaryVat[2], 6);
    EXPECT_EQ(Rows<StockMovementRecord>("mm").size(), 2u);
    EXPECT_EQ(Rows<SalesVatRecord>("iv").size(), 2u);
    EXPECT_EQ(Counter("fv1"), 1);

    // The window is empty again, "&Stampa" offered with the copies.
    EXPECT_EQ(w->draft().Lines[1], DocumentLine{});
    EXPECT_TRUE(Field(w, "command2")->isEnabled());
    EXPECT_TRUE(Field(w, "Combo2")->isVisible());
    EXPECT_TRUE(Field(w, "Text1")->isEnabled());
    EXPECT_EQ(w->lastDocumentKey(), "00000001");

    // Two copies printed; then "&Stampa" is switched off and the scanned
    // image of the invoice is offered (sales side, with a question).
    DocumentImageCapture = 12;
    DocumentImageRequest handed;  // what the image window is given
    SetImageCaptureWindowOpener([&](const DocumentImageRequest& request) { handed = request; });
    messages->Answer(MsgYes);
    Field<QComboBox>(w, "Combo2")->setCurrentIndex(1);
    QTest::mouseClick(Field<QPushButton>(w, "command2"), Qt::LeftButton);
    DocumentImageCapture = 0;
    SetImageCaptureWindowOpener({});
    EXPECT_EQ(prints, 2);
    EXPECT_EQ(messages->Last().text, "Registrare l'immagine del documento?");
    EXPECT_EQ(handed.imageRegister, 2);
    EXPECT_EQ(handed.documentNumber, 1);
    EXPECT_FALSE(Field(w, "command2")->isEnabled());
    EXPECT_FALSE(Field(w, "Combo2")->isVisible());

    // The document as the print composed it, saved as PDF.
    const QString file = DataFolder + QStringLiteral("fattura.pdf");
    QString error;
    ASSERT_TRUE(ANTEP::Instance()->VSPDF()->Convert(ANTEP::Surface(), file, &error)) << error.toStdString();
    const QString text = DocumentPdfText(file);
    EXPECT_TRUE(text.contains("FERRAMENTA BIANCHI SNC")) << text.toStdString();
    EXPECT_TRUE(text.contains("ROSSI MARIO SRL")) << text.toStdString();
    EXPECT_TRUE(text.contains("VITI INOX")) << text.toStdString();
    EXPECT_TRUE(text.contains("80,00")) << text.toStdString();
    EXPECT_TRUE(text.contains("10,40")) << text.toStdString();
    EXPECT_TRUE(text.contains("90,40")) << text.toStdString();

    // The next number of the kind is proposed.
    Enter(Field(w, "Text1"));
    EXPECT_EQ(Field<QLineEdit>(w, "Text1")->text(), "2");
}

TEST_F(DocumentEntryTest, KindsSetTheirLabelsBoxesAndPages)
{
    EMDOC* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    Element<QRadioButton>(w, "Option1", 5)->click();
    EXPECT_EQ(Field<QLabel>(w, "Label3")->text(), "Fornitore");
    EXPECT_EQ(Field<QPushButton>(w, "Command7")->text(), "N&uovo fornitore");
    EXPECT_EQ(Field<QLineEdit>(w, "text10")->text(), "Reso");
    Element<QRadioButton>(w, "Option1", 4)->click();
    EXPECT_EQ(Field<QLabel>(w, "Label3")->text(), "Cliente");
    EXPECT_EQ(Field<QPushButton>(w, "Command7")->text(), "N&uovo cliente");
    EXPECT_EQ(Field<QLineEdit>(w, "text10")->text(), "Vendita");

    // The withholding box belongs to "Fattura accomp." only.
    Element<QRadioButton>(w, "Option1", 9)->click();
    ReadBufferParam.WithholdingTaxRate = 20;
    Field<QCheckBox>(w, "Check1")->click();
    EXPECT_FALSE(Field(w, "Check1")->isHidden());
    EXPECT_FALSE(Field(w, "Label901")->isHidden());
    Element<QRadioButton>(w, "Option1", 10)->click();
    EXPECT_TRUE(Field(w, "Check1")->isHidden());
    EXPECT_FALSE(Field<QCheckBox>(w, "Check1")->isChecked());
    EXPECT_TRUE(Field(w, "Label901")->isHidden());
    EXPECT_FALSE(Field(w, "Check2")->isHidden());

    // A credit note has no transport page once its number is entered; the
    // other kinds are locked.
    Enter(Field(w, "Text1"));
    auto* tabs = Field<QTabWidget>(w, "TabPro1");
    EXPECT_TRUE(tabs->isTabEnabled(1));
    EXPECT_FALSE(tabs->isTabEnabled(2));
    EXPECT_FALSE(Element(w, "Option1", 9)->isEnabled());
    EXPECT_TRUE(Element(w, "Option1", 10)->isEnabled());
    // A click on "Articoli" with an empty first row puts the cursor there.
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_TRUE(Element(w, "Codice", 1)->hasFocus());

    // "&Nuovo docum." frees the kinds again.
    QTest::mouseClick(Field<QPushButton>(w, "Command3"), Qt::LeftButton);
    EXPECT_TRUE(Element(w, "Option1", 9)->isEnabled());
    EXPECT_FALSE(tabs->isTabEnabled(1));
    EXPECT_TRUE(Field<QRadioButton>(w, "Option18")->isChecked());
    EXPECT_FALSE(Field(w, "Vettorenome")->isEnabled());

    // "Scarico interno": no cash discount.
    Element<QRadioButton>(w, "Option1", 13)->click();
    Enter(Field(w, "Text1"));
    EXPECT_FALSE(Field(w, "Combo1")->isEnabled());
    EXPECT_FALSE(tabs->isTabEnabled(2));
}

TEST_F(DocumentEntryTest, RowsCoverTheHundredLinesAndShowDiscounts)
{
    EMDOC* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    StartDocument(w, 9);
    Field<QTabWidget>(w, "TabPro1")->setCurrentIndex(1);
    auto* scroll = Field<QScrollBar>(w, "Scroll1");
    EXPECT_EQ(scroll->minimum(), 1);
    EXPECT_EQ(scroll->maximum(), 86);
    scroll->setValue(86);
    EXPECT_EQ(Element<QLabel>(w, "prog", 1)->text(), "86");
    EXPECT_EQ(Element<QLabel>(w, "prog", 15)->text(), "100");
    scroll->setValue(1);

    // Discounts typed: -10 lowers, +5 raises; 0 shows empty.
    TypeLine(w, 1, "ART1", "1");
    Type(Element(w, "Sconto1", 1), "-10");
    Type(Element(w, "sconto2", 1), "+5");
    Type(Element(w, "sconto3", 1), "0");
    Enter(Element(w, "des", 2));
    EXPECT_EQ(w->draft().Lines[1].Discount1, -10);
    EXPECT_EQ(w->draft().Lines[1].Discount2, 5);
    EXPECT_EQ(w->draft().Lines[1].Amount, 9.45);
    w->visual();
    EXPECT_EQ(Element<QLineEdit>(w, "Sconto1", 1)->text(), "-10");
    EXPECT_EQ(Element<QLineEdit>(w, "sconto2", 1)->text(), "+5");
    EXPECT_EQ(Element<QLineEdit>(w, "sconto3", 1)->text(), "");

    // "*" over an article line keeps its description, drops the rest.
    Type(Element(w, "Codice", 1), "*");
    Enter(Element(w, "des", 3));
    EXPECT_EQ(w->draft().Lines[1].Code, "*");
    EXPECT_EQ(w->draft().Lines[1].Description, "VITI INOX");
    EXPECT_EQ(w->draft().Lines[1].Amount, 0);
    EXPECT_EQ(w->draft().Lines[1].VatCode, "");
    EXPECT_EQ(Field<QLabel>(w, "Label10")->text(), "0,00");

    // An unknown code beeps, empties the field and changes no line.
    Type(Element(w, "Codice", 2), "NONE");
    Enter(Element(w, "des", 3));
    EXPECT_EQ(Element<QLineEdit>(w, "Codice", 2)->text(), "");
    EXPECT_EQ(w->draft().Lines[2], DocumentLine{});
    EXPECT_EQ(messages->Count(), 0);

    // A barcode with " Barre" finds the article by it.
    Field<QRadioButton>(w, "Option14")->setChecked(true);
    Type(Element(w, "Codice", 3), "8001234567890");
    Enter(Element(w, "des", 4));
    EXPECT_EQ(Element<QLineEdit>(w, "Codice", 3)->text(), "ART1");
    EXPECT_EQ(w->draft().Lines[3].Code, "ART1");
}

TEST_F(DocumentEntryTest, AccountLookupAndTheWindowsOwnCopyOfTheAccount)
{
    EMDOC* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    StartDocument(w, 9, "");
    // A supplier is refused for an invoice: the focus stays in the field.
    Type(Field(w, "text7"), "FORNITORI RIUNITI SPA");
    Enter(Field(w, "text2"));
    EXPECT_TRUE(Field(w, "text7")->hasFocus());
    EXPECT_EQ(Field<QLabel>(w, "Label35")->text(), "");

    Type(Field(w, "text7"), "ROSSI MARIO SRL");
    Enter(Field(w, "text2"));
    EXPECT_EQ(Field<QLabel>(w, "Label34")->text(), "DI ROSSI MARIO");
    EXPECT_EQ(Field<QSpinBox>(w, "Spin1")->value(), 1);
    Field<QSpinBox>(w, "Spin1")->setValue(0);
    EXPECT_EQ(Field<QLabel>(w, "Label30")->text(), "");
    EXPECT_EQ(Field<QLabel>(w, "LabelSPIN")->text(), "");

    // Another window reads the chart into the shared buffer meanwhile: the
    // document keeps pricing from its own customer.
    AccountRecord other;
    other.AccountName = "FORNITORI RIUNITI SPA";
    other.AccountKind = "f";
    other.PriceList = 0;
    ReadBufferPc = other;
    TypeLine(w, 1, "ART1", "1");
    EXPECT_EQ(w->draft().Lines[1].Price, 10);
    EXPECT_EQ(w->draft().Lines[1].Amount, 10);

    // "Scarico interno" accepts a supplier's name.
    QTest::mouseClick(Field<QPushButton>(w, "Command3"), Qt::LeftButton);
    StartDocument(w, 13, "FORNITORI RIUNITI SPA");
    EXPECT_FALSE(Field(w, "text7")->hasFocus());
    EXPECT_EQ(Field<QLabel>(w, "Label35")->text(), "");
}

TEST_F(DocumentEntryTest, AmountFieldWarnsWhereAnAmountCannotBeTyped)
{
    EMDOC* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    StartDocument(w, 4);
    Field<QTabWidget>(w, "TabPro1")->setCurrentIndex(1);
    Enter(Element(w, "importo", 1));
    EXPECT_EQ(messages->Last().text, "Non è stato inserito il codice");
    EXPECT_EQ(messages->Last().style, 48);
    EXPECT_EQ(messages->Last().title, "Errore");

    TypeLine(w, 2, "ART1", "2");
    Enter(Element(w, "importo", 2));
    EXPECT_EQ(messages->Last().text, QString::fromUtf8(kAmountNotAllowedMessage));

    // A line without quantity, price or discounts keeps a typed amount.
    Type(Element(w, "Codice", 3), "ART2");
    Enter(Element(w, "des", 3));
    EXPECT_EQ(w->draft().Lines[3].Price, 20);
    Enter(Element(w, "prezzo", 3));  // the quantity left empty moves on to row 4
    Type(Element(w, "prezzo", 3), "0");
    const int shown = messages->Count();
    Type(Element(w, "importo", 3), "-50,00");
    EXPECT_EQ(messages->Count(), shown);
    Enter(Element(w, "des", 4));
    EXPECT_EQ(w->draft().Lines[3].Amount, -50);
}

TEST_F(DocumentEntryTest, WithholdingNeedsTheRateOfTheParameters)
{
    EMDOC* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    StartDocument(w, 9);
    Field<QCheckBox>(w, "Check1")->click();
    EXPECT_EQ(messages->Last().text,
              "Non risulta registrata nei parametri di gestione l'aliquota della ritenuta d'acconto da applicare. La "
              "fattura non può essere emessa.");
    EXPECT_FALSE(Field<QCheckBox>(w, "Check1")->isChecked());
    EXPECT_TRUE(Field(w, "Label901")->isHidden());

    // With a rate of 20 %: 20 % of the taxable total.
    ReadBufferParam.WithholdingTaxRate = 20;
    Field<QCheckBox>(w, "Check1")->click();
    EXPECT_TRUE(Field<QCheckBox>(w, "Check1")->isChecked());
    TypeLine(w, 1, "ART1", "10");
    EXPECT_EQ(Field<QLabel>(w, "Label901")->text(), "20,00");
    EXPECT_EQ(Field<QLabel>(w, "Label12")->text(), "102,00");
}

// "Inserimento manuale codice Iva" on the installation's VAT table: its
// caption whole, no code proposed, the deductible codes in code order (not
// in the order of the table's slots, which starts with "22").
TEST_F(DocumentEntryTest, VatCodeReplacementOffersTheInstalledCodesInCodeOrder)
{
    for (const auto& [key, record] : InstalledVatCodes()) Put("civa", key, record);
    EMDOC3 window;
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.windowTitle(), "Inserimento manuale codice Iva");
    QFont bold = window.font();
    bold.setBold(true);
    EXPECT_GE(window.width(), QFontMetrics(bold).horizontalAdvance(window.windowTitle()) +
                                  3 * QFontMetrics(bold).height());
    auto* codes = window.findChild<QComboBox*>("Combo1");
    ASSERT_NE(codes, nullptr);
    QStringList offered;
    for (int i = 0; i < codes->count(); ++i) offered << codes->itemText(i);
    EXPECT_EQ(offered, (QStringList{"10", "22", "4", "5", "E", "FC", "N8", "N9", "NB", "NI", "R4", "RC"}));
    EXPECT_EQ(codes->currentIndex(), -1);
    EXPECT_EQ(codes->currentText(), "");
    EXPECT_EQ(window.findChild<QLabel*>("Label8")->text(), "Codice Iva");
    // "OK" straight away hands back nothing; a chosen code comes back.
    window.findChild<QPushButton*>("command2")->click();
    EXPECT_EQ(window.chosenCode(), "");
    EMDOC3 again;
    again.findChild<QComboBox*>("Combo1")->setCurrentText("4");
    again.findChild<QPushButton*>("command2")->click();
    EXPECT_EQ(again.chosenCode(), "4");
}

TEST_F(DocumentEntryTest, VatCodeReplacementReplacesOnlyAConfirmedChoice)
{
    EMDOC* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    StartDocument(w, 9);
    TypeLine(w, 1, "ART1", "1");
    TypeLine(w, 2, "ART2", "1");

    // The close box of EMDOC3: nothing asked, nothing replaced.
    {
        ScriptedModals modals([](QDialog& d) { d.close(); });
        QTest::mouseClick(Field<QPushButton>(w, "CSCmdBtn2"), Qt::LeftButton);
        EXPECT_EQ(modals.Shown(), QStringList{"EMDOC3"});
    }
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_EQ(w->draft().Lines[1].VatCode, "01");

    // EMDOC3 offers the deductible codes only.
    {
        EMDOC3 window;
        QStringList offered;
        auto* codes = window.findChild<QComboBox*>("Combo1");
        for (int i = 0; i < codes->count(); ++i) offered << codes->itemText(i);
        EXPECT_EQ(offered, (QStringList{"0", "01", "02"}));
    }

    // "02" chosen, "NO" to the question: nothing changes.
    auto pick02 = [](QDialog& d) {
        d.findChild<QComboBox*>("Combo1")->setCurrentText("02");
        d.findChild<QPushButton*>("command2")->click();
    };
    {
        ScriptedModals modals(pick02);
        messages->Answer(7);
        QTest::mouseClick(Field<QPushButton>(w, "CSCmdBtn2"), Qt::LeftButton);
    }
    EXPECT_EQ(messages->Last().text, "Sostituire il codice Iva?");
    EXPECT_EQ(messages->Last().style, 292);
    EXPECT_EQ(w->draft().Lines[1].VatCode, "01");
    // "SI": every line takes "02", the totals follow.
    {
        ScriptedModals modals(pick02);
        messages->Answer(6);
        QTest::mouseClick(Field<QPushButton>(w, "CSCmdBtn2"), Qt::LeftButton);
    }
    EXPECT_EQ(w->draft().Lines[1].VatCode, "02");
    EXPECT_EQ(w->draft().Lines[2].VatCode, "02");
    EXPECT_EQ(Field<QLabel>(w, "Label12")->text(), "33,00");
}

TEST_F(DocumentEntryTest, PreviewOfAReturnNoteWritesNothing)
{
    EMDOC* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    StartDocument(w, 5, "FORNITORI RIUNITI SPA");
    TypeLine(w, 1, "ART1", "1");
    QTest::mouseClick(Field<QPushButton>(w, "Command8"), Qt::LeftButton);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(ReadBufferXx.NumberSlot7, "00001");
    EXPECT_EQ(ReadBufferXx.DateSlot7, "20240620");
    EXPECT_EQ(ReadBufferXx.AccountCode, "00060");
    EXPECT_EQ(DocumentInBuffer, 0);
    EXPECT_TRUE(Rows<DocumentRecord>("xx").empty());
    EXPECT_TRUE(Rows<StockMovementRecord>("mm").empty());
    // The document stays in the window.
    EXPECT_EQ(w->draft().Lines[1].Code, "ART1");
}

}  // namespace

namespace {

TEST_F(DocumentEntryTest, NumberProposedFromTheFamilyCounterAndTakenNumbersRefused)
{
    // Counter "bv" at 41 and a return note 40 in the year.
    CounterRecord bv;
    bv.Value = 41;
    ASSERT_EQ(VmxPut(HandlePr, "bv", bv, VmxMode::Store), VmxStat::Ok);
    DocumentRecord returned;
    returned.NumberSlot7 = "00040";
    returned.DateSlot7 = "20240601";
    Put("xx", "00000001", returned);

    EMDOC* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    // A return note and a delivery note share the counter.
    Element<QRadioButton>(w, "Option1", 5)->click();
    auto* number = Field<QLineEdit>(w, "Text1");
    Enter(number);
    EXPECT_EQ(number->text(), "42");
    Enter(Field(w, "text2"));
    EXPECT_FALSE(number->isEnabled());
    QTest::mouseClick(Field<QPushButton>(w, "Command3"), Qt::LeftButton);
    Element<QRadioButton>(w, "Option1", 4)->click();
    Enter(number);
    EXPECT_EQ(number->text(), "42");
    // The return note's number is refused for a delivery note, and the
    // field is empty when the focus comes back.
    Type(number, "40");
    Enter(Field(w, "text2"));
    EXPECT_TRUE(number->hasFocus());
    EXPECT_EQ(number->text(), "");
    EXPECT_TRUE(number->isEnabled());
    // 0 is refused too; 43 is free and fixed.
    Type(number, "0");
    Enter(Field(w, "text2"));
    EXPECT_TRUE(number->hasFocus());
    EXPECT_EQ(number->text(), "");
    Type(number, "43");
    Enter(Field(w, "text2"));
    EXPECT_FALSE(number->isEnabled());
    EXPECT_EQ(w->draft().Number, 43);

    // The date left with the bare mask takes today's date.
    auto* date = Field<DateField>(w, "text2");
    date->setValue(QString());
    Enter(Field(w, "text7"));
    EXPECT_EQ(date->value(), "20/06/2024");
}

TEST_F(DocumentEntryTest, LineEntryMovesTheCursorAndAddsTheArticlesSecondLine)
{
    ArticleRecord a3;
    a3.Code = "ART3";
    a3.Description = "CERNIERA";
    a3.VatCode = "01";
    a3.ListPrices[1] = 5;
    a3.SecondLineFlag = 1;
    a3.AlternativeDescription = "IN OTTONE SATINATO";
    Put("ma", "ART3", a3);
    ReadBufferParam.AutoQuantityOne = 1;

    EMDOC* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    StartDocument(w, 9);
    Field<QTabWidget>(w, "TabPro1")->setCurrentIndex(1);
    // Quantity 1 put in by the parameter; the second line follows the article
    // and the cursor goes two rows down.
    Type(Element(w, "Codice", 1), "ART3");
    Enter(Element(w, "des", 1));
    EXPECT_EQ(w->draft().Lines[1].Quantity, 1);
    EXPECT_EQ(w->draft().Lines[1].Amount, 5);
    EXPECT_EQ(w->draft().Lines[2].Code, "**");
    EXPECT_EQ(w->draft().Lines[2].Description, "IN OTTONE SATINATO");
    EXPECT_EQ(Element<QLineEdit>(w, "Codice", 2)->text(), "**");
    EXPECT_TRUE(Element(w, "Codice", 3)->hasFocus());

    // F8 continues a description on the next line.
    Type(Element(w, "des", 3), "RIGA DI TESTO");
    QTest::keyClick(Element(w, "des", 3), Qt::Key_F8);
    EXPECT_EQ(w->draft().Lines[3].Description, "RIGA DI TESTO");
    EXPECT_EQ(w->draft().Lines[4].Code, "**");
    EXPECT_TRUE(Element(w, "des", 4)->hasFocus());

    // A new article in row 15 scrolls the rows by one; the cursor stays in
    // row 15, which shows the next line.
    auto* scroll = Field<QScrollBar>(w, "Scroll1");
    scroll->setValue(10);
    Type(Element(w, "Codice", 15), "ART1");
    Enter(Element(w, "des", 15));
    EXPECT_EQ(w->draft().Lines[24].Code, "ART1");
    EXPECT_EQ(scroll->value(), 11);
    EXPECT_TRUE(Element(w, "Codice", 15)->hasFocus());
    EXPECT_EQ(Element<QLabel>(w, "prog", 15)->text(), "25");

    // At the last rows the scroll stops at 86.
    scroll->setValue(86);
    Type(Element(w, "Codice", 14), "ART3");  // line 99: no second line there
    Enter(Element(w, "des", 14));
    EXPECT_EQ(scroll->value(), 86);
    EXPECT_EQ(w->draft().Lines[99].Code, "ART3");
    EXPECT_EQ(w->draft().Lines[100].Code, "");

    // Emptying the code of a line clears it; the lines after it stay.
    Enter(Field(w, "Combo1"));
    scroll->setValue(1);
    Enter(Element(w, "Codice", 1));
    Element<QLineEdit>(w, "Codice", 1)->clear();
    Enter(Element(w, "des", 5));
    EXPECT_EQ(w->draft().Lines[1], DocumentLine{});
    EXPECT_EQ(w->draft().Lines[2].Code, "**");
}

}  // namespace

namespace {

TEST_F(DocumentEntryTest, RefusedRegistrationWritesNothingAndKeepsTheDocument)
{
    EMDOC* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    StartDocument(w, 9, "");
    TypeLine(w, 1, "ART1", "2");
    QTest::mouseClick(Field<QPushButton>(w, "Command1"), Qt::LeftButton);
    EXPECT_EQ(messages->Last().text, "Non è stato inserito il cliente/fornitore");
    EXPECT_TRUE(Rows<DocumentRecord>("xx").empty());
    EXPECT_TRUE(Rows<StockMovementRecord>("mm").empty());
    EXPECT_EQ(Counter("fv1"), 0);
    EXPECT_EQ(w->draft().Lines[1].Code, "ART1");
    EXPECT_FALSE(Field(w, "command2")->isEnabled());

    // A line with a price but no quantity is refused with its line number.
    Field<QTabWidget>(w, "TabPro1")->setCurrentIndex(0);
    Type(Field(w, "text7"), "ROSSI MARIO SRL");
    Enter(Field(w, "text2"));
    Field<QTabWidget>(w, "TabPro1")->setCurrentIndex(1);
    Type(Element(w, "Codice", 3), "ART2");
    Enter(Element(w, "Codice", 4));
    QTest::mouseClick(Field<QPushButton>(w, "Command1"), Qt::LeftButton);
    EXPECT_EQ(messages->Last().text, "Non è stato inserita la quantità nella riga 3");
    EXPECT_TRUE(Rows<DocumentRecord>("xx").empty());
    EXPECT_EQ(w->draft().Lines[3].Code, "ART2");
}

TEST_F(DocumentEntryTest, DeliveryNoteHandsItsTransportDataToThePrint)
{
    EMDOC* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    StartDocument(w, 4);
    TypeLine(w, 1, "ART1", "1");
    Field<QTabWidget>(w, "TabPro1")->setCurrentIndex(2);
    Field<QRadioButton>(w, "Option19")->click();
    Type(Field(w, "Vettorenome"), "TRASPORTI VELOCI");
    Field<QRadioButton>(w, "Option20")->click();  // "Destinatario": no carrier
    Type(Field(w, "aspetto"), "SCATOLE");
    Type(Field(w, "colli"), "3");
    Enter(Field(w, "datatrasporto"));
    EXPECT_EQ(Field<QLineEdit>(w, "datatrasporto")->text(), "20/06/2024");
    Enter(Field(w, "oratrasporto"));
    Enter(Field(w, "Riganote"));
    Enter(Field(w, "aspetto"));
    EXPECT_EQ(Field<QLineEdit>(w, "oratrasporto")->text(), "__.__");
    CarrierName = QStringLiteral("VECCHIO");
    QTest::mouseClick(Field<QPushButton>(w, "Command1"), Qt::LeftButton);
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();

    EXPECT_EQ(TransportBy, "Destinatario");
    EXPECT_EQ(CarriageTerms, "Porto franco");
    EXPECT_EQ(CarrierName, "");
    EXPECT_EQ(GoodsAppearance, "SCATOLE");
    EXPECT_EQ(PackageCount, "3");
    EXPECT_EQ(TransportStartDate, "20/06/2024");
    EXPECT_EQ(TransportReason, "Vendita");
    const auto documents = Rows<DocumentRecord>("xx");
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents.begin()->second.NumberSlot4, "00001");
    EXPECT_EQ(documents.begin()->second.ShipTransportBy, 3);
    EXPECT_EQ(documents.begin()->second.ShipCarrierName, "");
    EXPECT_EQ(Counter("bv"), 1);

    // One copy printed, with the layout of the kind it was registered as,
    // even when another kind has been chosen since; no image is offered.
    QTest::mouseClick(Field<QPushButton>(w, "Command3"), Qt::LeftButton);
    Element<QRadioButton>(w, "Option1", 9)->click();
    DocumentImageCapture = 2;
    ImageCaptureRequested = 0;
    QTest::mouseClick(Field<QPushButton>(w, "command2"), Qt::LeftButton);
    DocumentImageCapture = 0;
    EXPECT_EQ(ImageCaptureRequested, 0);
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_EQ(PrintDocumentKind, "bv");
    EXPECT_EQ(PrintedDocument().PrintedDocumentKey, "00000001");
    EXPECT_TRUE(Field(w, "Text1")->hasFocus());
}

TEST_F(DocumentEntryTest, BarcodeReaderWithoutEnterCompletesTheCode)
{
    ReadBufferParam.BarcodeWithoutEnter = 1;
    EMDOC* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    StartDocument(w, 9);
    Field<QTabWidget>(w, "TabPro1")->setCurrentIndex(1);
    Field<QRadioButton>(w, "Option14")->setChecked(true);
    Type(Element(w, "Codice", 1), "8001234567890");
    EXPECT_EQ(Element<QLineEdit>(w, "Codice", 1)->text(), "ART1");
    EXPECT_EQ(w->draft().Lines[1].Code, "ART1");
    EXPECT_FALSE(Element(w, "Codice", 1)->hasFocus());
}

}  // namespace

namespace {

TEST_F(DocumentEntryTest, NewArticleAndAccountWindowsOpenBesideTheDocument)
{
    EMDOC* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    StartDocument(w, 9);
    TypeLine(w, 1, "ART1", "1");
    QTest::mouseClick(Field<QPushButton>(w, "CSCmdBtn3"), Qt::LeftButton);
    EXPECT_NE(Dispatcher::Instance(QStringLiteral("REGMAG")), nullptr);
    // The document is still there, with its account.
    EXPECT_EQ(Dispatcher::Instance(QStringLiteral("EMDOC")), w);
    EXPECT_EQ(w->draft().AccountCode, "00051");
    EXPECT_EQ(w->draft().Lines[1].Code, "ART1");

    // "&Mostra scheda" opens the customer's card on the account.
    Field<QTabWidget>(w, "TabPro1")->setCurrentIndex(0);
    QTest::mouseClick(Field<QPushButton>(w, "Command5"), Qt::LeftButton);
    EXPECT_NE(Dispatcher::Instance(QStringLiteral("VISCLI")), nullptr);
    // "N&uovo cliente" opens the new-customer window.
    QTest::mouseClick(Field<QPushButton>(w, "Command7"), Qt::LeftButton);
    EXPECT_NE(Dispatcher::Instance(QStringLiteral("RCLIENTE")), nullptr);
    EXPECT_EQ(AccountToOpen, "");
}

}  // namespace

namespace {

TEST_F(DocumentEntryTest, SearchKeysOpenThePickersOfTheirFields)
{
    EMDOC* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    StartDocument(w, 9, "");
    // F5 in the name field: the customer list with the typed text; closed
    // without a choice, the field stays empty.
    {
        QString searched;
        ScriptedModals modals([&searched](QDialog&) { searched = SearchText; });
        Type(Field(w, "text7"), "ROS");
        QTest::keyClick(Field(w, "text7"), Qt::Key_F5);
        EXPECT_EQ(modals.Shown(), QStringList{"ricerca2"});
        EXPECT_EQ(searched, "ROS");
        EXPECT_EQ(Field<QLineEdit>(w, "text7")->text(), "");
    }
    // The choice made in the list is put in the field.
    {
        ScriptedModals modals([](QDialog& d) {
            auto* list = d.findChild<QListWidget*>();
            ASSERT_NE(list, nullptr);
            ASSERT_GT(list->count(), 0);
            list->setCurrentRow(0);
            static_cast<AccountSearchList&>(d).pick();
        });
        Type(Field(w, "text7"), "ROS");
        QTest::keyClick(Field(w, "text7"), Qt::Key_F5);
        EXPECT_EQ(Field<QLineEdit>(w, "text7")->text(), "ROSSI MARIO SRL");
    }
    Enter(Field(w, "text7"));
    Enter(Field(w, "text2"));
    EXPECT_EQ(w->draft().AccountCode, "00051");

    // F5, F6 and F7 in a code field: the article pickers.
    Field<QTabWidget>(w, "TabPro1")->setCurrentIndex(1);
    ScriptedModals modals([](QDialog&) {});
    Type(Element(w, "Codice", 1), "AB");
    QTest::keyClick(Element(w, "Codice", 1), Qt::Key_F5);
    EXPECT_EQ(Element<QLineEdit>(w, "Codice", 1)->text(), "");
    QTest::keyClick(Element(w, "Codice", 1), Qt::Key_F6);
    QTest::keyClick(Element(w, "Codice", 1), Qt::Key_F7);
    ASSERT_EQ(modals.Shown().size(), 3);
    EXPECT_EQ(modals.Shown()[0], "ricercam");
    EXPECT_EQ(modals.Shown()[1], "ricercam2");
}

}  // namespace

namespace {

TEST_F(DocumentEntryTest, SecondLineRefusedWhenLine100IsInUse)
{
    ArticleRecord a3;
    a3.Code = "ART3";
    a3.Description = "CERNIERA";
    a3.VatCode = "01";
    a3.SecondLineFlag = 1;
    a3.AlternativeDescription = "IN OTTONE";
    Put("ma", "ART3", a3);

    EMDOC* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    StartDocument(w, 9);
    Field<QTabWidget>(w, "TabPro1")->setCurrentIndex(1);
    auto* scroll = Field<QScrollBar>(w, "Scroll1");
    // Text lines on lines 1 to 100.
    for (int line = 1; line <= 100; ++line) {
        Enter(Field(w, "Combo1"));
        scroll->setValue(std::min(line, 86));
        const int row = line - scroll->value() + 1;
        Type(Element(w, "Codice", row), "*");
        Enter(Element(w, "des", row));
    }
    ASSERT_EQ(w->draft().Lines[100].Code, "*");
    const DocumentLines before = w->draft().Lines;

    // The article on line 5 would push line 100 out: its second line is
    // refused with a message, and no line moves.
    Enter(Field(w, "Combo1"));
    scroll->setValue(1);
    Type(Element(w, "Codice", 5), "ART3");
    Enter(Element(w, "des", 5));
    EXPECT_EQ(messages->Last().text, QString::fromUtf8(kLinesFullMessage));
    EXPECT_EQ(w->draft().Lines[5].Code, "ART3");
    for (int line = 6; line <= 100; ++line) EXPECT_EQ(w->draft().Lines[size_t(line)], before[size_t(line)]) << line;
}

}  // namespace

namespace {

TEST_F(DocumentEntryTest, ActivationReadsTheAccountAgain)
{
    ArticleRecord a1;
    {
        auto articles = Rows<ArticleRecord>("ma");
        a1 = articles["ART1"];
    }
    a1.ListPrices[2] = 12;
    Put("ma", "ART1", a1);

    EMDOC* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    StartDocument(w, 9);
    Field<QSpinBox>(w, "Spin1")->setValue(0);
    auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_NE(frame, nullptr);

    // The customer is changed in its card meanwhile: address and price list.
    QTest::mouseClick(Field<QPushButton>(w, "Command5"), Qt::LeftButton);
    ASSERT_NE(Dispatcher::Instance(QStringLiteral("VISCLI")), nullptr);
    QCoreApplication::processEvents();
    AccountRecord changed = Rows<AccountRecord>("pc")["00051"];
    changed.Address = "VIA GIALLI 9";
    changed.PriceList = 2;
    Put("pc", "00051", changed);

    // Back to the document: the account is read again.
    frame->mdiArea()->setActiveSubWindow(frame);
    QCoreApplication::processEvents();
    EXPECT_EQ(Field<QLabel>(w, "Label35")->text(), "VIA GIALLI 9");
    EXPECT_EQ(Field<QSpinBox>(w, "Spin1")->value(), 1);
    EXPECT_EQ(w->draft().Account.PriceList, 2);
    TypeLine(w, 1, "ART1", "1");
    EXPECT_EQ(w->draft().Lines[1].Price, 12);
}

}  // namespace

namespace {

TEST_F(DocumentEntryTest, LoadTakesTheDisplayParameters)
{
    ReadBufferParam.UnitPriceDecimals = 0;
    WindowBackgroundStyle = 3;
    EMDOC* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    WindowBackgroundStyle = 0;
    // Unit price decimals of 0 become 2 for the rest of the run.
    EXPECT_EQ(ReadBufferParam.UnitPriceDecimals, 2);
    EXPECT_EQ(Element<AmountField>(w, "prezzo", 1)->decimals(), 2);
    // "Stile 3": the pages in grey.
    EXPECT_EQ(Field<QTabWidget>(w, "TabPro1")->palette().color(QPalette::Window), QColor(224, 224, 224));
    // The lists of the cash discount and of the copies.
    EXPECT_EQ(Field<QComboBox>(w, "Combo1")->count(), 21);
    EXPECT_EQ(Field<QComboBox>(w, "Combo1")->currentText(), "0");
    EXPECT_EQ(Field<QComboBox>(w, "Combo2")->count(), 9);
    EXPECT_EQ(Field<QComboBox>(w, "Combo2")->currentText(), "1");
    EXPECT_FALSE(Field(w, "command2")->isEnabled());

    // The keypad's decimal key types a comma, in a price as in a description.
    StartDocument(w, 9);
    Field<QTabWidget>(w, "TabPro1")->setCurrentIndex(1);
    auto* price = Element<QLineEdit>(w, "prezzo", 1);
    Enter(price);
    price->clear();
    QTest::keyClick(price, Qt::Key_1);
    QTest::keyClick(price, Qt::Key_Period, Qt::KeypadModifier);
    QTest::keyClick(price, Qt::Key_5);
    EXPECT_EQ(price->text(), "1,5");
}

}  // namespace

// "&Registra" of an invoice whose article was deleted (as on another
// workstation) after its line was typed: the message naming it, the rows'
// page with the cursor on its line, nothing written, the document as typed.
TEST_F(DocumentEntryTest, AnArticleDeletedAfterItsLineWasTypedIsRefusedAtItsLine)
{
    EMDOC* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    Enter(Field(w, "Text1"));
    Type(Field(w, "text7"), "ROSSI MARIO SRL");
    Enter(Field(w, "text2"));
    TypeLine(w, 1, "ART1", "2");
    TypeLine(w, 2, "ART2", "3");
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    ASSERT_EQ(DeleteArticle(QStringLiteral("ART2")), ArticleDeletion::Deleted);
    Field<QTabWidget>(w, "TabPro1")->setCurrentIndex(0);

    QTest::mouseClick(Field<QPushButton>(w, "Command1"), Qt::LeftButton);
    ASSERT_EQ(messages->Count(), 1) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(messages->Last().text, "L'articolo ART2 è stato cancellato su un'altra postazione");
    EXPECT_EQ(Field<QTabWidget>(w, "TabPro1")->currentIndex(), 1);
    EXPECT_TRUE(Element(w, "Codice", 2)->hasFocus());
    EXPECT_TRUE(Rows<DocumentRecord>("xx").empty());
    EXPECT_TRUE(Rows<StockMovementRecord>("mm").empty());
    EXPECT_TRUE(Rows<SalesVatRecord>("iv").empty());
    EXPECT_EQ(w->draft().Lines[2].Code, "ART2");
    EXPECT_EQ(w->draft().Lines[1].Quantity, 2);
}

namespace {

// After a registration "&Stampa" prints the invoice; it is withdrawn, and the
// scanned image offered, only once the print system took a copy: a print it
// refused (told by the print layer) or left without an answer leaves
// "&Stampa" offered, with the focus, for the operator to print again. The
// registration stands whatever the print became; the job carries the
// invoice's name.
TEST_F(DocumentEntryTest, StampaStaysOfferedUntilThePrintSystemTakesTheDocument)
{
    EMDOC* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    Enter(Field(w, "Text1"));
    Type(Field(w, "text7"), "ROSSI MARIO SRL");
    Enter(Field(w, "text2"));
    TypeLine(w, 1, "ART1", "2");
    QTest::mouseClick(Field<QPushButton>(w, "Command1"), Qt::LeftButton);
    ASSERT_EQ(Rows<DocumentRecord>("xx").size(), 1u);
    ASSERT_TRUE(Field(w, "command2")->isEnabled());

    DocumentImageCapture = 12;  // the image offered with a question
    int imageWindows = 0;
    SetImageCaptureWindowOpener([&](const DocumentImageRequest&) { ++imageWindows; });
    const struct {
        PrintHandOff answer;
        bool withdrawn;
    } cases[] = {{PrintHandOff::Refused, false}, {PrintHandOff::NoAnswer, false}, {PrintHandOff::Delivered, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.answer));
        messages->Clear();
        messages->Answer(MsgYes);
        QStringList titles;
        PrintOutputHooks().print = [&](const PageDocument& doc, QPrinter*) {
            titles << doc.title;
            if (c.answer == PrintHandOff::Delivered) return true;
            NoteHandOff(c.answer);
            return false;
        };
        QTest::mouseClick(Field<QPushButton>(w, "command2"), Qt::LeftButton);
        EXPECT_EQ(titles, QStringList{"Fattura n. 1 del 20/06/2024"});
        EXPECT_EQ(Field(w, "command2")->isEnabled(), !c.withdrawn);
        EXPECT_EQ(Field(w, "Combo2")->isVisible(), !c.withdrawn);
        EXPECT_EQ(messages->Contains("Registrare l'immagine del documento?"), c.withdrawn);
        if (!c.withdrawn) EXPECT_EQ(QApplication::focusWidget(), Field(w, "command2"));
        EXPECT_EQ(Rows<DocumentRecord>("xx").size(), 1u);
        EXPECT_EQ(Counter("fv1"), 1);
    }
    EXPECT_EQ(imageWindows, 1);
    DocumentImageCapture = 0;
    SetImageCaptureWindowOpener({});
}

}  // namespace
