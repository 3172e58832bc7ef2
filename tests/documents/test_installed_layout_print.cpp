// "&Stampa" of the document window with the print layouts that come with the
// installation, as the sample companies choose them.
#include "document_entry_fixture.h"

#include "shell/InstalledLayouts.h"
#include "pdf_text.h"

namespace {

class InstalledLayoutPrintTest : public DocumentEntryTest {
protected:
    // The installed layouts in the folder's layout archives, chosen as the
    // sample companies choose them; the customer with VAT number, tax code
    // and a payment condition in two instalments.
    void UseInstalledLayouts(int layoutType)
    {
        for (const auto& [key, record] : InstalledCharacterLayouts()) Put("modulo", key, record);
        for (const auto& [key, record] : InstalledGraphicLayouts()) Put("modulo2", key, record);
        for (const auto& [key, record] : InstalledGraphicLayoutFields()) Put("modulo2c", key, record);
        for (const auto& [key, record] : InstalledGraphicLayoutColumns()) Put("modulo2r", key, record);
        Put("ssmod", "1", InstalledLayoutChoice(layoutType));

        PaymentConditionRecord condition;
        condition.Description = "Ri.Ba. 30/60 gg f.m.";
        condition.PaymentType = "rb";
        condition.Instalments = 2;
        condition.FirstDelayMonths = 1;
        condition.DayRule = 30;
        Put("cpag", "0002", condition);
        AccountRecord customer = Rows<AccountRecord>("pc").at("00051");
        customer.VatNumber = "09876543210";
        customer.TaxCode = "RSSMRA80A01F205X";
        customer.PaymentCondition = condition.Description;
        Put("pc", "00051", customer);
    }
};

}  // namespace

// An accompanying invoice typed, registered and printed from the window, in
// both layout types: the PDF holds the heading, the customer with VAT number
// and tax code, the lines, the VAT summary, the total, the due dates of its
// payment condition and the transport data typed on the window's third page.
TEST_F(InstalledLayoutPrintTest, AccompanyingInvoicePrintsEverythingFromTheWindow)
{
    for (int type : {2, 1}) {
        SCOPED_TRACE(type == 1 ? "character" : "graphic");
        UseInstalledLayouts(type);
        EMDOC* w = OpenFromMenu();
        ASSERT_NE(w, nullptr);
        StartDocument(w, 9);
        TypeLine(w, 1, "ART1", "2");
        TypeLine(w, 2, "ART2", "3");
        Field<QTabWidget>(w, "TabPro1")->setCurrentIndex(2);
        Type(Field(w, "Vettorenome"), "TRASPORTI VELOCI SRL");
        Type(Field(w, "aspetto"), "Scatole");
        QTest::mouseClick(Field<QPushButton>(w, "Command1"), Qt::LeftButton);
        ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();

        const int before = prints;
        QTest::mouseClick(Field<QPushButton>(w, "command2"), Qt::LeftButton);
        EXPECT_EQ(prints, before + 1) << messages->Texts().join(" | ").toStdString();
        const QString file = DataFolder + QStringLiteral("fattura-%1.pdf").arg(type);
        QString error;
        ASSERT_TRUE(ANTEP::Instance()->VSPDF()->Convert(ANTEP::Surface(), file, &error)) << error.toStdString();
        const QString text = DocumentPdfText(file);
        const std::string shown = text.toStdString();
        for (const char* expected :
             {"FERRAMENTA BIANCHI SNC", "FATTURA ACCOMPAGNATORIA", "20/06/2024", "ROSSI MARIO SRL", "09876543210",
              "RSSMRA80A01F205X", "VITI INOX", "BULLONI", "Iva 22%", "Iva 10%", "90,40", "Ri.Ba. 30/60 gg f.m.",
              "31/07/2024", "45,20", "31/08/2024", "Porto franco", "Vettore", "Vendita", "TRASPORTI VELOCI SRL",
              "Scatole", "MAGAZZINO ROSSI"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << shown;
        if (type == 2) {
            // The drawing stands inside the sheet's margins: nothing printed
            // in the 10 mm by its left or right edge (A4, 210 mm across).
            const std::vector<PdfWord> words = PdfWords(file);
            ASSERT_FALSE(words.empty());
            for (const PdfWord& word : words) {
                EXPECT_GE(word.left, 9.5) << word.text.toStdString();
                EXPECT_LE(word.right, 200.5) << word.text.toStdString();
            }
        }

        // The next invoice of the loop starts in a window of its own.
        w->close();
        QCoreApplication::processEvents();
        if (main) {
            main->SetProgramEnd([] {});
            delete main;
            main = nullptr;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
