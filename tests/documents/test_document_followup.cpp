// The follow-up window PREDOC: the choice of source and follow-up, the
// loading of the source with its checks, the number proposal and check,
// the checks of "&Registra", the registration of the follow-up into the same
// chain record, and its print.
#include "lookup_fixture.h"

#include "archive/Counters.h"
#include "documents/FollowUpChoice.h"
#include "documents/FollowUpWindow.h"
#include "documents/ShipmentPanel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

void RegisterDocumentLookupWindows();

namespace {

class FollowUpWindowTest : public LookupTest {
protected:
    void SetUp() override
    {
        LookupTest::SetUp();
        PreparePrint();
        Dispatcher::ClearRegistrations();
        RegisterDocumentLookupWindows();
        SetCounter("fv1", 20);
        SetCounter("bv", 6);
        // A delivery note 4 of the sample chain (lines ART1, ART2, ART3).
        DocumentRecord note = SampleInvoice();
        note.NumberSlot1.clear();
        note.NumberSlot6.clear();
        note.DateSlot6.clear();
        note.NumberSlot4 = "00004";
        note.DateSlot4 = "20240301";
        note.ShipCarrierName.clear();
        note.ShipReason = "Vendita";
        Put("xx", "00000009", note);
        // An order confirmation 2 of a customer, with a carrier.
        DocumentRecord confirmation = SampleInvoice();
        confirmation.NumberSlot1.clear();
        confirmation.NumberSlot6.clear();
        confirmation.DateSlot6.clear();
        confirmation.NumberSlot2 = "00002";
        confirmation.DateSlot2 = "20240105";
        confirmation.ShipCarrierName = "CORRIERE LENTO";
        Put("xx", "00000010", confirmation);
        // An offer 3 that already has an order confirmation.
        DocumentRecord offer = SampleInvoice();
        offer.NumberSlot6.clear();
        offer.NumberSlot2 = "00001";
        Put("xx", "00000011", offer);
        // A supplier order 5 whose supplier is no longer in the chart.
        DocumentRecord order = SampleInvoice();
        order.NumberSlot1.clear();
        order.NumberSlot6.clear();
        order.NumberSlot10 = "00005";
        order.AccountCode = "00999";
        Put("xx", "00000012", order);
        w = OpenWindow<PREDOC>("q2", "PREDOC");
        ASSERT_NE(w, nullptr);
        source = w->findChild<QLineEdit*>("Text1");
        number = w->findChild<QLineEdit*>("text2");
    }

    static void SetCounter(const char* name, std::int32_t value)
    {
        CounterRecord r;
        r.Value = value;
        ASSERT_EQ(VmxPut(HandlePr, name, r, VmxMode::Store), VmxStat::Ok);
    }
    static std::int32_t Counter(const char* name)
    {
        std::string k = name, k2, pk;
        CounterRecord r;
        EXPECT_EQ(VmxGet(HandlePr, 0, VmxOp::Find, k, k2, pk, r), VmxStat::Ok) << name;
        return r.Value;
    }

    // Types the source number and leaves the field for the date field.
    void LoadSource(int option, const char* typed)
    {
        if (!w->sourceOption(option)->isChecked()) w->sourceOption(option)->click();
        source->setFocus(Qt::TabFocusReason);
        source->setText(QLatin1String(typed));
        w->findChild<DateField*>("text3")->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
    QString Label(const char* name) const { return w->findChild<QLabel*>(QLatin1String(name))->text(); }
    QLineEdit* Edit(const char* name) const { return w->findChild<QLineEdit*>(QLatin1String(name)); }

    PREDOC* w = nullptr;
    QLineEdit* source = nullptr;
    QLineEdit* number = nullptr;
};

}  // namespace

TEST(FollowUpChoice, SourcesAlreadyFollowedUp)
{
    struct Case {
        int source;
        const char* filled;  // the slot filled: "2", "4", "6", "11"
        bool refused;
    } cases[] = {
        {1, "2", true}, {1, "4", true}, {1, "6", true}, {1, "11", false},
        {2, "2", false}, {2, "4", true}, {2, "6", true},
        {5, "4", false}, {5, "6", true},
        {6, "6", false}, {6, "11", true},
    };
    for (const Case& c : cases) {
        DocumentRecord r;
        const std::string slot = c.filled;
        (slot == "2" ? r.NumberSlot2 : slot == "4" ? r.NumberSlot4 : slot == "6" ? r.NumberSlot6 : r.NumberSlot11) =
            "00001";
        EXPECT_EQ(FollowUpAlreadyIssued(c.source, r), c.refused) << c.source << " " << c.filled;
    }
    EXPECT_FALSE(FollowUpAlreadyIssued(1, DocumentRecord{}));
    // Both invoices take their numbers from the same counter.
    EXPECT_STREQ(FollowUpTargetOf(5)->counter, "fv1");
    EXPECT_STREQ(FollowUpTargetOf(6)->counter, "fv1");
}

TEST_F(FollowUpWindowTest, OpensOnDeliveryNoteToDeferredInvoice)
{
    EXPECT_EQ(w->windowTitle(), "Emissione documento da precedente documento");
    EXPECT_TRUE(w->sourceOption(5)->isChecked());
    EXPECT_TRUE(w->followUpOption(5)->isChecked());
    EXPECT_TRUE(w->followUpOption(5)->isEnabled());
    for (int i : {4, 6, 7}) EXPECT_FALSE(w->followUpOption(i)->isEnabled()) << i;
    EXPECT_EQ(w->findChild<DateField*>("text3")->value(), "20/06/2024");
    EXPECT_FALSE(w->findChild<QPushButton*>("command2")->isEnabled());
    EXPECT_FALSE(w->findChild<QComboBox*>("Combo1")->isVisibleTo(w));
    EXPECT_TRUE(w->findChild<QRadioButton*>("Option13")->isChecked());
    EXPECT_TRUE(w->findChild<QRadioButton*>("Option15")->isChecked());

    // An offer offers a delivery note and an accompanying invoice, none
    // chosen; a supplier order a goods receipt, with "Fornitore".
    w->sourceOption(1)->click();
    EXPECT_TRUE(w->followUpOption(4)->isEnabled());
    EXPECT_TRUE(w->followUpOption(6)->isEnabled());
    EXPECT_FALSE(w->followUpOption(5)->isEnabled());
    for (int i : {4, 5, 6, 7}) EXPECT_FALSE(w->followUpOption(i)->isChecked()) << i;
    EXPECT_EQ(Label("Label6"), "Cliente");
    w->followUpOption(4)->click();
    EXPECT_EQ(Edit("text10")->text(), "Vendita");
    w->sourceOption(6)->click();
    EXPECT_TRUE(w->followUpOption(7)->isEnabled());
    EXPECT_EQ(Label("Label6"), "Fornitore");
}

TEST_F(FollowUpWindowTest, LoadingTheSource)
{
    // Not found: a beep, the number becomes 0, no message.
    LoadSource(5, "8");
    EXPECT_EQ(source->text(), "0");
    EXPECT_EQ(messages->Count(), 0);

    // An offer that already has an order confirmation is refused.
    LoadSource(1, "3");
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, "Documento successivo già emesso");
    EXPECT_EQ(messages->Last().style, 48);
    EXPECT_EQ(messages->Last().title, "Errore");

    // A supplier no longer in the chart.
    LoadSource(6, "5");
    ASSERT_EQ(messages->Count(), 2);
    EXPECT_EQ(messages->Last().text, "Non è stato trovato il cliente/forn. corrispondente nel piano dei conti");

    // An order confirmation: its date, its customer (23 characters at most)
    // and its transport data.
    LoadSource(2, "2");
    EXPECT_EQ(Label("Label4"), "05/01/2024");
    EXPECT_EQ(Label("Label7"), "ROSSI MARIO & FIGLI");
    EXPECT_EQ(Edit("text11")->text(), "CORRIERE LENTO");
    EXPECT_EQ(Edit("text13")->text(), "3");
    EXPECT_EQ(Edit("text14")->text(), "12,5");
    EXPECT_EQ(Edit("text16")->text(), "16/02/2024");
    EXPECT_EQ(w->sourceDocumentId(), "00000010");

    // A second source with no carrier keeps the carrier of the first.
    LoadSource(5, "4");
    EXPECT_EQ(Label("Label4"), "01/03/2024");
    EXPECT_EQ(Edit("text11")->text(), "CORRIERE LENTO");
    EXPECT_EQ(messages->Count(), 2);
}

TEST_F(FollowUpWindowTest, NumberProposalAndCheck)
{
    LoadSource(5, "4");
    w->proposeNumber();
    EXPECT_EQ(number->text(), "21");
    // The accompanying invoice takes its number from the same counter.
    w->sourceOption(2)->click();
    w->followUpOption(6)->click();
    source->setText("2");
    w->proposeNumber();
    EXPECT_EQ(number->text(), "21");

    // 21 is taken in the sales VAT register (an invoice of the entry window):
    // refused, and the field comes back empty instead of a new proposal.
    SalesVatRecord row;
    row.InvoiceNumber = "00021";
    Put("iv", " 1", row);
    w->checkNumber();
    w->proposeNumber();
    EXPECT_EQ(number->text(), "");
    // Once a free number is accepted, the next entry proposes again: the
    // first number after the counter that the register leaves free.
    number->setText("22");
    w->checkNumber();
    w->proposeNumber();
    EXPECT_EQ(number->text(), "22");
    // A delivery note number is checked over its family: a return note 7
    // is passed over by the proposal, and refused when typed.
    DocumentRecord ret;
    ret.NumberSlot7 = "00007";
    Put("xx", "00000020", ret);
    w->followUpOption(4)->click();
    w->proposeNumber();
    EXPECT_EQ(number->text(), "8");
    number->setText("7");
    w->checkNumber();
    w->proposeNumber();
    EXPECT_EQ(number->text(), "");
}

TEST_F(FollowUpWindowTest, RegistrationChecksInTheirOrder)
{
    auto* date = w->findChild<DateField*>("text3");
    // No source and no number.
    w->registra();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, "Non è stato inserito il numero del documento");
    // A date outside the working year comes first.
    date->setValue("01/01/2023");
    w->registra();
    EXPECT_EQ(messages->Last().text, "La data inserita non è valida");
    date->setValue("20/06/2024");
    // No follow-up chosen.
    w->sourceOption(1)->click();
    w->registra();
    EXPECT_EQ(messages->Last().text, "Non è stato scelto il documento");
    EXPECT_EQ(messages->Count(), 3);
    // Above 99999: a beep alone.
    number->setText("100000");
    w->registra();
    EXPECT_EQ(messages->Count(), 3);
    EXPECT_EQ(StoredDocument("00000010").NumberSlot4, "");
}

TEST_F(FollowUpWindowTest, DeferredInvoiceFromDeliveryNoteRegisteredAndPrinted)
{
    LoadSource(5, "4");
    w->proposeNumber();
    ASSERT_EQ(number->text(), "21");
    w->checkNumber();
    w->registra();
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();

    const DocumentRecord chain = StoredDocument("00000009");
    EXPECT_EQ(chain.NumberSlot4, "00004");
    EXPECT_EQ(chain.NumberSlot6, "00021");
    EXPECT_EQ(chain.DateSlot6, "20240620");
    EXPECT_FALSE(chain.SalesRegistrationId.empty());
    EXPECT_EQ(Counter("fv1"), 21);
    int vatRows = 0;
    for (const auto& [key, row] : Rows<SalesVatRecord>("iv")) {
        if (row.InvoiceNumber != "00021") continue;
        ++vatRows;
        EXPECT_EQ(row.RegistrationId, chain.SalesRegistrationId);
    }
    EXPECT_EQ(vatRows, 2);  // the 22% slot and the exempt slot

    // "&Stampa" is offered once, with the copies box.
    auto* print = w->findChild<QPushButton*>("command2");
    EXPECT_TRUE(print->isEnabled());
    EXPECT_TRUE(w->findChild<QComboBox*>("Combo1")->isVisibleTo(w));
    EXPECT_EQ(number->text(), "");
    EXPECT_EQ(w->printedNumber(), 21);
    w->findChild<QComboBox*>("Combo1")->setCurrentIndex(1);
    w->stampa();
    ASSERT_EQ(printed.size(), 2);
    for (const QString& page : printed) EXPECT_TRUE(page.contains("DOC N. 21     DEL 20/06/2024")) << page.toStdString();
    EXPECT_FALSE(print->isEnabled());
    EXPECT_FALSE(w->findChild<QComboBox*>("Combo1")->isVisibleTo(w));
    EXPECT_EQ(source->text(), "");

    // The same source again: already followed up.
    LoadSource(5, "4");
    EXPECT_EQ(messages->Last().text, "Documento successivo già emesso");
}

// "&Stampa" stays offered until the print system takes a copy: a print it
// refused (told by the print layer) is printed again from here; the invoice
// stays registered.
TEST_F(FollowUpWindowTest, StampaStaysOfferedWhileThePrintSystemRefuses)
{
    LoadSource(5, "4");
    w->proposeNumber();
    w->checkNumber();
    w->registra();
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    auto* print = w->findChild<QPushButton*>("command2");
    bool accepts = false;
    QStringList titles;
    PrintOutputHooks().print = [&](const PageDocument& doc, QPrinter*) {
        titles << doc.title;
        if (!accepts) NoteHandOff(PrintHandOff::Refused);
        return accepts;
    };
    w->stampa();
    EXPECT_TRUE(print->isEnabled());
    EXPECT_TRUE(w->findChild<QComboBox*>("Combo1")->isVisibleTo(w));
    EXPECT_EQ(Counter("fv1"), 21);
    accepts = true;
    w->stampa();
    EXPECT_FALSE(print->isEnabled());
    EXPECT_EQ(titles, QStringList({"Fattura n. 21 del 20/06/2024", "Fattura n. 21 del 20/06/2024"}));
}

TEST_F(FollowUpWindowTest, DeliveryNoteFromOrderConfirmationStoresTransportAndMovements)
{
    for (const char* code : {"ART1", "ART2", "ART3"}) {
        ArticleRecord a;
        a.Code = code;
        a.CommittedQuantity = 20;
        Put("ma", code, a);
    }
    w->sourceOption(2)->click();
    w->followUpOption(4)->click();
    LoadSource(2, "2");
    w->proposeNumber();
    ASSERT_EQ(number->text(), "7");
    w->checkNumber();
    w->findChild<QRadioButton*>("Option16")->click();
    Edit("text15")->setText("20,5");
    Edit("Riganote")->setText("Consegna al piano");
    w->registra();
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();

    const DocumentRecord chain = StoredDocument("00000010");
    EXPECT_EQ(chain.NumberSlot2, "00002");
    EXPECT_EQ(chain.NumberSlot4, "00007");
    EXPECT_EQ(chain.DateSlot4, "20240620");
    EXPECT_EQ(chain.ShipCarriageTerms, 2);
    EXPECT_EQ(chain.ShipCarrierName, "CORRIERE LENTO");
    EXPECT_DOUBLE_EQ(chain.ShipGrossWeight, 20.5);
    EXPECT_EQ(chain.NoteLine, "Consegna al piano");
    EXPECT_EQ(Counter("bv"), 7);
    // One unload per article line; the committed quantity released.
    const auto movements = Rows<StockMovementRecord>("mm");
    EXPECT_EQ(movements.size(), 3u);
    const auto articles = Rows<ArticleRecord>("ma");
    EXPECT_DOUBLE_EQ(articles.at("ART1").UnloadQuantity, 2);
    EXPECT_DOUBLE_EQ(articles.at("ART1").CommittedQuantity, 18);
    EXPECT_DOUBLE_EQ(articles.at("ART2").CommittedQuantity, 10);
    for (int line : {1, 3, 4}) EXPECT_FALSE(chain.LineMovementKeys[size_t(line)].empty()) << line;
    EXPECT_TRUE(chain.LineMovementKeys[2].empty());
}

TEST_F(FollowUpWindowTest, SourceCancelledMeanwhileStopsWithAMessage)
{
    LoadSource(5, "4");
    w->proposeNumber();
    w->checkNumber();
    // Another workstation cancels the delivery note after it was loaded.
    VmxHandle h = 0;
    ASSERT_EQ(VmxOpen(Name("xx"), 0, 3, h, ArchivePassword), VmxStat::Ok);
    ASSERT_EQ(VmxDelete(h, "00000009"), VmxStat::Ok);
    VmxClose(h);
    w->registra();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, "Il documento precedente non risulta più registrato");
    EXPECT_EQ(Counter("fv1"), 20);
    EXPECT_TRUE(Rows<SalesVatRecord>("iv").empty());
    EXPECT_FALSE(w->findChild<QPushButton*>("command2")->isEnabled());
}
