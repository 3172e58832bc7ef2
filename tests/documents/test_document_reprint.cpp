// The reprint window RISTDOC: the look-up by kind and number, the transport
// data written back for delivery notes, return notes and accompanying
// invoices only, and the print of each copy with the values typed.
#include "lookup_fixture.h"

#include "documents/DocumentReprint.h"
#include "documents/DocumentReprintWindow.h"
#include "documents/ShipmentPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

void RegisterDocumentLookupWindows();

namespace {

class ReprintTest : public LookupTest {
protected:
    void SetUp() override
    {
        LookupTest::SetUp();
        PreparePrint();
        Dispatcher::ClearRegistrations();
        RegisterDocumentLookupWindows();
        // A deferred invoice 12 (from the sample), an accompanying invoice 13,
        // a delivery note 4 and an order confirmation 2.
        Put("xx", "00000007", SampleInvoice());
        DocumentRecord accompanying = SampleInvoice();
        accompanying.NumberSlot1.clear();
        accompanying.NumberSlot6 = "00013";
        accompanying.InvoiceKind = 1;
        Put("xx", "00000008", accompanying);
        DocumentRecord note = SampleInvoice();
        note.NumberSlot1.clear();
        note.NumberSlot6.clear();
        note.NumberSlot4 = "00004";
        note.DateSlot4 = "20240301";
        note.ShipGrossWeight = 14;
        note.NoteLine = "Fragile";
        Put("xx", "00000009", note);
        DocumentRecord confirmation = SampleInvoice();
        confirmation.NumberSlot1.clear();
        confirmation.NumberSlot6.clear();
        confirmation.NumberSlot2 = "00002";
        confirmation.DateSlot2 = "20240105";
        confirmation.ShipTransportBy = 1;
        confirmation.ShipGrossWeight = 7;
        confirmation.AccountCode = "00102";
        Put("xx", "00000010", confirmation);
        w = OpenWindow<RISTDOC>("q5", "RISTDOC");
        ASSERT_NE(w, nullptr);
        number = w->findChild<QLineEdit*>("text3");
    }

    void Find(const char* option, const char* typed)
    {
        if (option) w->findChild<QRadioButton*>(option)->click();
        number->setFocus();
        number->setText(QLatin1String(typed));
        w->loadReprintDocument();
    }

    QLineEdit* Edit(const char* name) { return w->findChild<QLineEdit*>(QLatin1String(name)); }
    QString PrintedLine(int run, const char* label) const
    {
        for (const QString& line : printed.value(run).split(QLatin1Char('\n')))
            if (line.contains(QLatin1String(label))) return line.simplified();
        return QStringLiteral("<none>");
    }

    RISTDOC* w = nullptr;
    QLineEdit* number = nullptr;
};

}  // namespace

TEST_F(ReprintTest, OpensWithNoKindTransportOffOneCopy)
{
    EXPECT_EQ(w->windowTitle(), "Ristampa documento");
    for (const char* name : {"Option1", "Option2", "Option4", "Option5", "Option8", "Option9", "Option10",
                             "Option11", "Option17"})
        EXPECT_FALSE(w->findChild<QRadioButton*>(name)->isChecked()) << name;
    EXPECT_FALSE(w->shipment()->sectionEnabled());
    EXPECT_FALSE(Edit("text14")->isEnabled());
    EXPECT_TRUE(w->findChild<QRadioButton*>("Option13")->isChecked());
    EXPECT_TRUE(w->findChild<QRadioButton*>("Option15")->isChecked());
    EXPECT_EQ(w->findChild<QComboBox*>("Combo2")->currentText(), "1");
    EXPECT_EQ(w->findChild<QComboBox*>("Combo2")->count(), 9);
}

TEST_F(ReprintTest, DeliveryNoteChangedWeightRewrittenOnceAndPrintedTwice)
{
    Find("Option4", "4");
    EXPECT_TRUE(w->shipment()->sectionEnabled());
    EXPECT_EQ(w->reprintDocumentId(), "00000009");
    EXPECT_EQ(w->reprintKind(), "bv");
    EXPECT_EQ(w->findChild<QLabel*>("Label5")->text(), "ROSSI MARIO & FIGLI");
    EXPECT_EQ(w->findChild<QLabel*>("Label4")->text(), "Cliente:");
    EXPECT_EQ(Edit("text15")->text(), "14");
    EXPECT_EQ(Edit("text11")->text(), "CORRIERE VELOCE");
    EXPECT_EQ(Edit("text16")->text(), "16/02/2024");
    EXPECT_EQ(Edit("Riganote")->text(), "Fragile");

    Edit("text15")->setText("15,5");
    w->findChild<QComboBox*>("Combo2")->setCurrentIndex(1);
    // Another window reads another document meanwhile: the rewrite still
    // starts from the document looked up here.
    ReadBufferXx = StoredDocument("00000010");
    w->ok();

    const DocumentRecord after = StoredDocument("00000009");
    EXPECT_DOUBLE_EQ(after.ShipGrossWeight, 15.5);
    EXPECT_EQ(after.NumberSlot4, "00004");
    EXPECT_EQ(after.ShipCarrierName, "CORRIERE VELOCE");
    EXPECT_EQ(after.ShipStartDate, "20240216");
    EXPECT_EQ(after.LineCodes[1], "ART1");
    EXPECT_EQ(StoredDocument("00000010").NumberSlot4, "");
    ASSERT_EQ(printed.size(), 2);
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(PrintedLine(run, "PESO LORDO"), "PESO LORDO 15,5") << run;
        EXPECT_EQ(PrintedLine(run, "VETTORE"), "VETTORE CORRIERE VELOCE") << run;
        EXPECT_EQ(PrintedLine(run, "DOC N."), "DOC N. 4 DEL 01/03/2024") << run;
    }
    // After "OK": number, account name, packages, weights and note empty;
    // the carrier and the reason stay.
    EXPECT_EQ(number->text(), "");
    EXPECT_EQ(w->findChild<QLabel*>("Label5")->text(), "");
    EXPECT_EQ(Edit("text15")->text(), "");
    EXPECT_EQ(Edit("text13")->text(), "");
    EXPECT_EQ(Edit("Riganote")->text(), "");
    EXPECT_EQ(Edit("text11")->text(), "CORRIERE VELOCE");
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(archiveBeeps, 0);
}

TEST_F(ReprintTest, InvoicesAndConfirmations)
{
    // A deferred invoice prints as "fv" and leaves the transport off.
    Find("Option8", "12");
    EXPECT_EQ(w->reprintKind(), "fv");
    EXPECT_FALSE(w->shipment()->sectionEnabled());
    // An accompanying invoice prints as "fa" with its transport editable and
    // written back.
    Find("Option8", "13");
    EXPECT_EQ(w->reprintKind(), "fa");
    EXPECT_EQ(w->reprintDocumentId(), "00000008");
    EXPECT_TRUE(w->shipment()->sectionEnabled());
    Edit("Riganote")->setText("Nuova nota");
    w->ok();
    EXPECT_EQ(StoredDocument("00000008").NoteLine, "Nuova nota");
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(PrintedLine(0, "NOTE"), "NOTE Nuova nota");

    // An order confirmation: transport off, nothing written back; the print
    // carries the values of the window's fields, which show the stored ones.
    w->findChild<QRadioButton*>("Option2")->click();
    EXPECT_FALSE(w->shipment()->sectionEnabled());
    const DocumentRecord before = StoredDocument("00000010");
    Find(nullptr, "2");
    EXPECT_EQ(w->findChild<QLabel*>("Label4")->text(), "Fornit.:");
    EXPECT_TRUE(w->findChild<QRadioButton*>("Option12")->isChecked());
    Edit("text15")->setText("99");  // the field is off: only the print sees it
    w->ok();
    EXPECT_EQ(StoredDocument("00000010"), before);
    ASSERT_EQ(printed.size(), 2);
    EXPECT_EQ(PrintedLine(1, "A MEZZO"), "A MEZZO Mittente");
    // By the sender: no carrier printed.
    EXPECT_EQ(PrintedLine(1, "VETTORE"), "VETTORE");
}

TEST_F(ReprintTest, NotFoundPreviewAndNoKind)
{
    // No kind chosen since the window opened: the number is searched among
    // the offers and the kind stays empty, so the print finds no layout and
    // says so.
    Find(nullptr, "3");
    EXPECT_EQ(w->reprintDocumentId(), "00000007");
    EXPECT_EQ(w->reprintKind(), "");
    w->ok();
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_GE(messages->Count(), 1);
    messages->Clear();

    // Delivery note 12 does not exist: a beep, the number emptied, nothing
    // else changes; "OK" then does nothing.
    Find("Option4", "12");
    EXPECT_EQ(number->text(), "");
    EXPECT_EQ(w->reprintDocumentId(), "");
    w->ok();
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_EQ(messages->Count(), 0);

    // Preview ticked with three copies: three previews.
    Find("Option8", "12");
    w->findChild<QCheckBox*>("Check1")->setChecked(true);
    w->findChild<QComboBox*>("Combo2")->setCurrentIndex(2);
    w->ok();
    EXPECT_EQ(previews, 3);
    EXPECT_TRUE(printed.isEmpty());
}

TEST_F(ReprintTest, TransportFieldsFollowTheOptions)
{
    w->findChild<QRadioButton*>("Option5")->click();
    EXPECT_TRUE(w->shipment()->sectionEnabled());
    EXPECT_EQ(Edit("text10")->text(), "reso");
    w->findChild<QRadioButton*>("Option4")->click();
    EXPECT_EQ(Edit("text10")->text(), "Vendita");
    EXPECT_TRUE(Edit("text11")->isEnabled());
    w->findChild<QRadioButton*>("Option14")->click();
    EXPECT_FALSE(Edit("text11")->isEnabled());
    EXPECT_FALSE(Edit("text12")->isEnabled());
    w->findChild<QRadioButton*>("Option13")->click();
    EXPECT_TRUE(Edit("text12")->isEnabled());

    // The transport date: today's date on entry; a date outside the working
    // year is refused with the message; the bare mask empties the field.
    QLineEdit* date = Edit("text16");
    date->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(date->displayText(), "20/06/2024");
    date->selectAll();
    QTest::keyClicks(date, "01012023");
    Edit("text17")->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(messages->Contains("La data inserita non è valida"));
    date->setFocus(Qt::TabFocusReason);
    date->setText(QString());
    Edit("text17")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(date->displayText(), "");
    EXPECT_EQ(Edit("text17")->displayText(), "__.__");
    Edit("text15")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(Edit("text17")->displayText(), "");
}

TEST(ShipmentFieldsStore, RecordAndPrintValues)
{
    DocumentRecord d;
    d.ShipTransportBy = 3;
    d.ShipCarriageTerms = 2;
    d.LineCodes[1] = "KEEP";
    ShipmentFields f;
    f.transportBy = 1;
    f.carriage = 0;  // no option selected: the record keeps its value
    f.carrierName = "NASCOSTO";
    f.carrierAddress = "VIA X";
    f.packages = "3";
    f.netWeight = "1.234,5";
    f.grossWeight = " 7";
    f.startDate = "16/02/2024";
    f.startTime = "09.30";
    f.note = "Nota";
    StoreShipmentFields(d, f);
    EXPECT_EQ(d.ShipTransportBy, 1);
    EXPECT_EQ(d.ShipCarriageTerms, 2);
    EXPECT_EQ(d.ShipCarrierName, "");
    EXPECT_EQ(d.ShipCarrierAddress, "");
    EXPECT_EQ(d.ShipPackageCount, 3);
    EXPECT_DOUBLE_EQ(d.ShipNetWeight, 1234.5);
    EXPECT_DOUBLE_EQ(d.ShipGrossWeight, 7);
    EXPECT_EQ(d.ShipStartDate, "20240216");
    EXPECT_EQ(d.NoteLine, "Nota");
    EXPECT_EQ(d.LineCodes[1], "KEEP");

    CarriageTerms = QStringLiteral("Porto assegnato");
    SetShipmentPrintValues(f);
    EXPECT_EQ(TransportBy, "Mittente");
    EXPECT_EQ(CarriageTerms, "Porto assegnato");
    EXPECT_EQ(CarrierName, "");
    EXPECT_EQ(GrossWeight, "7");
    EXPECT_EQ(TransportStartDate, "16/02/2024");
    f.transportBy = 2;
    f.carriage = 1;
    SetShipmentPrintValues(f);
    EXPECT_EQ(TransportBy, "Vettore");
    EXPECT_EQ(CarriageTerms, "Porto franco");
    EXPECT_EQ(CarrierName, "NASCOSTO");
    EXPECT_EQ(CarrierAddress, "VIA X");
}

// Every caption of the window is shown whole, inside the main window, at the
// size the window opens with: "Offerta (prevent.)" and "DDT (bolla vend.)"
// keep their last character, and nothing lies beyond the window's frame.
TEST_F(ReprintTest, CaptionsAreShownWhole)
{
    QCoreApplication::processEvents();
    ASSERT_EQ(w->findChild<QRadioButton*>("Option1")->text(), "Offerta (prevent.)");
    auto shownWidth = [](QWidget* c) { return c->visibleRegion().boundingRect().width(); };
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
        if (!b->isVisible() || b->text().isEmpty()) continue;
        EXPECT_GE(shownWidth(b), b->sizeHint().width()) << b->objectName().toStdString() << " "
                                                        << b->text().toStdString();
    }
    for (QLabel* l : w->findChildren<QLabel*>()) {
        if (!l->isVisible() || l->text().isEmpty()) continue;
        EXPECT_GE(shownWidth(l), l->sizeHint().width()) << l->objectName().toStdString() << " "
                                                        << l->text().toStdString();
    }
}
