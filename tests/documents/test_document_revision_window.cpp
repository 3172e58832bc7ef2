// The revision window REVDOC (q4) driven from the keyboard: a document
// issued in EMDOC is loaded by kind and number, a quantity is changed and
// the revision registered under the same record and number.
#include "document_entry_fixture.h"

#include "accounts/SearchLists.h"
#include "archive/DocumentRecord.h"
#include "archive/StockMovementRecord.h"
#include "common/WindowSupport.h"
#include "documents/REVDOC.h"

#include <QDialog>
#include <QSpinBox>

void RegisterDocumentRevisionWindows();

namespace {

class DocumentRevisionWindowTest : public DocumentEntryTest {
protected:
    static void Key(Qt::Key key)
    {
        QTest::keyClick(static_cast<QWidget*>(nullptr), key);
        QCoreApplication::processEvents();
    }
    static void Keys(const QString& text)
    {
        QTest::keyClicks(static_cast<QWidget*>(nullptr), text);
        QCoreApplication::processEvents();
    }
    static QString Focus()
    {
        QWidget* f = QApplication::focusWidget();
        return f ? f->objectName() : QStringLiteral("<none>");
    }

    // An accompanying invoice of ART1 x 2 registered in EMDOC as number 1.
    void IssueInvoice()
    {
        EMDOC* w = OpenFromMenu();
        ASSERT_NE(w, nullptr);
        StartDocument(w, 9);
        TypeLine(w, 1, "ART1", "2");
        QTest::mouseClick(Field<QPushButton>(w, "Command1"), Qt::LeftButton);
        ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
        w->close();
        QCoreApplication::processEvents();
    }

    // The invoice of IssueInvoice loaded by its number into the revision
    // window; null when that failed.
    REVDOC* RevisionOfIssuedInvoice()
    {
        IssueInvoice();
        if (HasFatalFailure()) return nullptr;
        REVDOC* w = OpenRevision();
        if (!w) return nullptr;
        Enter(Field(w, "Text1"));
        Keys("1");
        Key(Qt::Key_Tab);
        EXPECT_FALSE(w->documentId().isEmpty());
        return w->documentId().isEmpty() ? nullptr : w;
    }

    REVDOC* OpenRevision()
    {
        RegisterDocumentRevisionWindows();
        EXPECT_TRUE(Dispatcher::Open(QStringLiteral("q4")));
        auto* w = qobject_cast<REVDOC*>(Dispatcher::Instance(QStringLiteral("REVDOC")));
        if (w) {
            w->activateWindow();
            QCoreApplication::processEvents();
        }
        return w;
    }

    template <class R>
    static std::vector<std::pair<std::string, R>> Records(const char* suffix)
    {
        std::vector<std::pair<std::string, R>> out;
        VmxHandle h = 0;
        EXPECT_EQ(VmxOpen(EngineName(ArchiveFileName(QLatin1String(suffix))), 0, 3, h, ArchivePassword), VmxStat::Ok);
        R r;
        std::string k, k2, pk;
        while (VmxGet(h, 0, VmxOp::Next, k, k2, pk, r) == VmxStat::Ok) out.emplace_back(pk, r);
        VmxClose(h);
        return out;
    }
    static ArticleRecord Art1()
    {
        for (auto& [k, a] : Records<ArticleRecord>("ma"))
            if (k == "ART1") return a;
        return ArticleRecord{};
    }
};

TEST_F(DocumentRevisionWindowTest, LoadChangeAQuantityAndRegister)
{
    IssueInvoice();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Records<DocumentRecord>("xx").size(), 1u);
    const std::string id = Records<DocumentRecord>("xx")[0].first;
    EXPECT_EQ(Art1().UnloadQuantity, 2);

    REVDOC* w = OpenRevision();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Revisione documenti");
    EXPECT_EQ(Field<QLabel>(w, "Label33")->text(), "Destinazione merce");
    EXPECT_EQ(Field<QLabel>(w, "Label19")->text(), "Disp.:");
    EXPECT_EQ(Field<QLabel>(w, "Label22")->text(), "Nominativo vettore");
    EXPECT_EQ(Field<QPushButton>(w, "Command3")->text(), "&Annulla");
    Element<QRadioButton>(w, "Option1", 9)->click();
    Enter(Field(w, "Text1"));
    EXPECT_FALSE(Element<QRadioButton>(w, "Option1", 4)->isEnabled());  // the kind is fixed
    Keys("1");
    Key(Qt::Key_Tab);
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    EXPECT_FALSE(Field(w, "Text1")->isEnabled());
    EXPECT_FALSE(Field(w, "Command3")->isEnabled());
    EXPECT_EQ(w->documentId().toStdString(), id);
    EXPECT_EQ(Field<QLineEdit>(w, "text7")->text(), "ROSSI MARIO SRL");
    EXPECT_EQ(Element<QLineEdit>(w, "Codice", 1)->text(), "ART1");
    EXPECT_EQ(Field<QLabel>(w, "Label10")->text(), "20,00");
    EXPECT_EQ(Field<QLabel>(w, "Label12")->text(), "24,40");
    // Loading wrote nothing.
    EXPECT_EQ(Art1().UnloadQuantity, 2);
    EXPECT_EQ(Records<StockMovementRecord>("mm").size(), 1u);

    // A second window cannot load the same document meanwhile.
    {
        REVDOC second;
        second.show();
        QCoreApplication::processEvents();
        Element<QRadioButton>(&second, "Option1", 9)->click();
        Enter(Field(&second, "Text1"));
        Keys("1");
        Key(Qt::Key_Tab);
        EXPECT_EQ(messages->Texts(),
                  QStringList{"Il documento è già in revisione su un'altra postazione o in un'altra finestra"});
        EXPECT_TRUE(second.documentId().isEmpty());
        messages->Clear();
        second.close();
    }
    w->activateWindow();
    QCoreApplication::processEvents();

    Field<QTabWidget>(w, "TabPro1")->setCurrentIndex(1);
    Type(Element(w, "Quantita", 1), QStringLiteral("3"));
    Key(Qt::Key_Tab);
    EXPECT_EQ(Field<QLabel>(w, "Label12")->text(), "36,60");
    QTest::mouseClick(Field<QPushButton>(w, "command1"), Qt::LeftButton);
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(Focus(), "command2");
    EXPECT_TRUE(Field(w, "Text1")->isEnabled());
    EXPECT_TRUE(Field(w, "Command3")->isEnabled());

    const auto docs = Records<DocumentRecord>("xx");
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].first, id);
    EXPECT_EQ(docs[0].second.NumberSlot6, "00001");
    EXPECT_EQ(docs[0].second.LineQuantities[1], 3);
    EXPECT_EQ(docs[0].second.VatSummaryTaxable[1], 30);
    const auto movements = Records<StockMovementRecord>("mm");
    ASSERT_EQ(movements.size(), 1u);
    EXPECT_EQ(movements[0].second.Quantity, 3);
    EXPECT_EQ(movements[0].first, docs[0].second.LineMovementKeys[1]);
    EXPECT_EQ(Art1().UnloadQuantity, 3);
    EXPECT_EQ(Art1().StockQuantity, 2);

    // The revised document is printed once.
    Key(Qt::Key_Return);
    EXPECT_EQ(prints, 1);
}

// Closing the window in the middle of a revision leaves every archive as it
// was and lets the document go.
TEST_F(DocumentRevisionWindowTest, ClosingWithoutRegisteringChangesNothing)
{
    IssueInvoice();
    ASSERT_FALSE(HasFatalFailure());
    const auto docs = Records<DocumentRecord>("xx");
    const auto movements = Records<StockMovementRecord>("mm");
    const ArticleRecord art1 = Art1();

    REVDOC* w = OpenRevision();
    ASSERT_NE(w, nullptr);
    Enter(Field(w, "Text1"));
    Keys("1");
    Key(Qt::Key_Tab);
    ASSERT_FALSE(w->documentId().isEmpty());
    Field<QTabWidget>(w, "TabPro1")->setCurrentIndex(1);
    Type(Element(w, "Quantita", 1), QStringLiteral("7"));
    Key(Qt::Key_Tab);
    w->parentWidget()->close();  // the close box of its frame
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(Dispatcher::Instance(QStringLiteral("REVDOC")), nullptr);
    EXPECT_EQ(Records<DocumentRecord>("xx"), docs);
    EXPECT_EQ(Records<StockMovementRecord>("mm"), movements);
    EXPECT_EQ(Art1(), art1);

    DocumentRevisionLock hold;
    EXPECT_TRUE(hold.Take(QString::fromStdString(docs[0].first)));
}

// The VAT code chosen in EMDOC3 goes on every line of the document under
// revision and into its registration.
TEST_F(DocumentRevisionWindowTest, VatCodeReplacementAnswersTheRevision)
{
    REVDOC* w = RevisionOfIssuedInvoice();
    ASSERT_NE(w, nullptr);
    Field<QTabWidget>(w, "TabPro1")->setCurrentIndex(1);
    {
        ScriptedModals modals([](QDialog& d) {
            d.findChild<QComboBox*>("Combo1")->setCurrentText("02");
            d.findChild<QPushButton*>("command2")->click();
        });
        messages->Answer(6);
        QTest::mouseClick(Field<QPushButton>(w, "CSCmdBtn2"), Qt::LeftButton);
        EXPECT_EQ(modals.Shown(), QStringList{"EMDOC3"});
    }
    EXPECT_EQ(messages->Last().text, "Sostituire il codice Iva?");
    EXPECT_EQ(w->draft().Lines[1].VatCode, "02");
    EXPECT_EQ(w->draft().Lines[100].VatCode, "02");
    EXPECT_EQ(Field<QLabel>(w, "Label12")->text(), "22,00");
    messages->Clear();
    QTest::mouseClick(Field<QPushButton>(w, "command1"), Qt::LeftButton);
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    const auto docs = Records<DocumentRecord>("xx");
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].second.LineVatCodes[1], "02");
    EXPECT_EQ(docs[0].second.VatSummaryTaxable[1], 0);
    EXPECT_EQ(docs[0].second.VatSummaryTaxable[2], 20);
    EXPECT_EQ(docs[0].second.VatSummaryVat[2], 2);
}

// The revision's checks in their order: the date, then the lines, then
// the account. With all three wrong the date is refused first; with the
// date mended, the line without quantity; with that mended, the account.
TEST_F(DocumentRevisionWindowTest, ChecksRunDateLinesAccountInTurn)
{
    REVDOC* w = RevisionOfIssuedInvoice();
    ASSERT_NE(w, nullptr);
    const std::vector<std::pair<std::string, DocumentRecord>> before = Records<DocumentRecord>("xx");

    Field<QLineEdit>(w, "text7")->setText(QString());
    Field<DateField>(w, "text2")->setValue(QStringLiteral("31/02/2024"));
    Field<QTabWidget>(w, "TabPro1")->setCurrentIndex(1);
    Type(Element(w, "Quantita", 1), QStringLiteral("0"));
    Key(Qt::Key_Tab);
    auto registra = [&] {
        messages->Clear();
        QTest::mouseClick(Field<QPushButton>(w, "command1"), Qt::LeftButton);
        QCoreApplication::processEvents();
    };
    registra();
    ASSERT_GE(messages->Count(), 1);
    EXPECT_EQ(messages->Texts().first(), "La data inserita non è valida");

    Field<DateField>(w, "text2")->setValue(QStringLiteral("20/06/2024"));
    registra();
    ASSERT_GE(messages->Count(), 1);
    EXPECT_EQ(messages->Texts().first(), "Non è stato inserita la quantità nella riga 1");
    EXPECT_EQ(messages->Last().title, "Errore");

    Type(Element(w, "Quantita", 1), QStringLiteral("2"));
    Key(Qt::Key_Tab);
    registra();
    ASSERT_GE(messages->Count(), 1);
    EXPECT_EQ(messages->Texts().first(), "Non è stato inserito il cliente/fornitore");
    EXPECT_EQ(messages->Last().title, "Errore");
    // Nothing was written by the refused registrations.
    EXPECT_EQ(Records<DocumentRecord>("xx").size(), before.size());
    EXPECT_EQ(Records<DocumentRecord>("xx")[0].second.AccountCode, before[0].second.AccountCode);
}

// Ticking the withholding box with no rate in the parameters shows its
// message without a beep and unticks the box.
TEST_F(DocumentRevisionWindowTest, MissingWithholdingRateIsShownWithoutABeep)
{
    REVDOC* w = RevisionOfIssuedInvoice();
    ASSERT_NE(w, nullptr);
    Field<QTabWidget>(w, "TabPro1")->setCurrentIndex(1);
    ReadBufferParam.WithholdingTaxRate = 0;
    int beeps = 0;
    SetBeepSound([&beeps] { ++beeps; });
    messages->Clear();
    Field<QCheckBox>(w, "Check1")->click();
    QCoreApplication::processEvents();
    SetBeepSound({});
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_TRUE(messages->Last().text.startsWith("Non risulta registrata nei parametri di gestione l'aliquota"));
    EXPECT_EQ(messages->Last().style, 48);
    EXPECT_EQ(messages->Last().title, "");
    EXPECT_EQ(beeps, 0);
    EXPECT_FALSE(Field<QCheckBox>(w, "Check1")->isChecked());
}


// A revised document whose prices were typed over the list prices, walked
// with Down from line 1's code to line 17's (the rows scrolling), then
// "Registra": every line keeps the price it stored, none takes its
// article's list price again.
TEST_F(DocumentRevisionWindowTest, WalkingTheLinesWithTheKeysKeepsTheirPrices)
{
    PutVerdiLuca();
    const auto priceOf = [](int line) { return 10 + line; };  // never ART1's 10,00
    const auto quantityOf = [](int line) { return line % 3 + 1; };
    {
        EMDOC* w = OpenFromMenu();
        ASSERT_NE(w, nullptr);
        StartDocument(w, 9, "VERDI LUCA");
        Field<QTabWidget>(w, "TabPro1")->setCurrentIndex(1);
        Enter(Element(w, "Codice", 1));
        // Code, Tab, quantity, Tab, the price over the one proposed, Tab
        // through the discounts and the amount to the next line.
        for (int line = 1; line <= 17; ++line) {
            Keys("ART1");
            Key(Qt::Key_Tab);
            ASSERT_EQ(Focus(), "Quantita") << line;
            Keys(QString::number(quantityOf(line)));
            Key(Qt::Key_Tab);
            ASSERT_EQ(Focus(), "prezzo") << line;
            Keys(QString::number(priceOf(line)));
            for (int i = 0; i < 5; ++i) Key(Qt::Key_Tab);
        }
        ASSERT_EQ(w->draft().Lines[17].Price, priceOf(17));
        messages->Clear();  // the amount's warning on each line passed
        QTest::mouseClick(Field<QPushButton>(w, "Command1"), Qt::LeftButton);
        ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
        w->close();
        QCoreApplication::processEvents();
    }
    const auto issued = Records<DocumentRecord>("xx");
    ASSERT_EQ(issued.size(), 1u);
    ASSERT_EQ(issued[0].second.LinePrices[17], priceOf(17));

    REVDOC* w = OpenRevision();
    ASSERT_NE(w, nullptr);
    Element<QRadioButton>(w, "Option1", 9)->click();
    Enter(Field(w, "Text1"));
    Keys("1");
    Key(Qt::Key_Tab);
    ASSERT_FALSE(w->documentId().isEmpty());
    Field<QTabWidget>(w, "TabPro1")->setCurrentIndex(1);
    Enter(Element(w, "Codice", 1));
    for (int line = 1; line < 17; ++line) Key(Qt::Key_Down);
    EXPECT_EQ(Element<QLabel>(w, "prog", 15)->text(), "17");
    EXPECT_EQ(QApplication::focusWidget(), Element(w, "Codice", 15)) << Focus().toStdString();
    messages->Clear();
    QTest::mouseClick(Field<QPushButton>(w, "command1"), Qt::LeftButton);
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();

    const auto revised = Records<DocumentRecord>("xx");
    ASSERT_EQ(revised.size(), 1u);
    const DocumentRecord& doc = revised[0].second;
    for (int line = 1; line <= 17; ++line) {
        EXPECT_EQ(doc.LineCodes[size_t(line)], "ART1") << line;
        EXPECT_EQ(doc.LineQuantities[size_t(line)], quantityOf(line)) << line;
        EXPECT_EQ(doc.LinePrices[size_t(line)], priceOf(line)) << line;
        EXPECT_EQ(doc.LineAmounts[size_t(line)], quantityOf(line) * priceOf(line)) << line;
    }
    EXPECT_EQ(doc.GoodsAmountTotal, issued[0].second.GoodsAmountTotal);
}

}  // namespace

namespace {

// What a stored document holds in the fields the issue window fills by its
// own steps (the account's first destination, the kind's transport reason,
// the options it starts with).
struct StoredHeader {
    std::int16_t destination;
    const char* reason;
    const char* note;
    std::int16_t transportBy;  // 0: none chosen
    std::int16_t carriage;     // 0: none chosen
};

// A revision shows what the document stored in each of those fields, keeps
// it while the operator passes through the customer's name, and "Registra"
// stores it again.
TEST_F(DocumentRevisionWindowTest, ARevisedDocumentKeepsTheValuesItStored)
{
    IssueInvoice();
    ASSERT_FALSE(HasFatalFailure());
    {
        AccountRecord customer = Rows<AccountRecord>("pc").at("00051");
        customer.DestinationName[2] = "CANTIERE ROSSI";
        Put("pc", "00051", customer);
    }
    const StoredHeader cases[] = {
        {0, "", "", 1, 2},
        {2, "Conto visione", "Consegna al mattino", 3, 1},
        {0, "Vendita", "", 0, 0},
    };
    REVDOC* w = OpenRevision();
    ASSERT_NE(w, nullptr);
    for (const StoredHeader& c : cases) {
        SCOPED_TRACE(c.destination);
        SCOPED_TRACE(c.reason);
        auto docs = Records<DocumentRecord>("xx");
        ASSERT_EQ(docs.size(), 1u);
        DocumentRecord stored = docs[0].second;
        stored.DestinationNumber = c.destination;
        stored.ShipReason = c.reason;
        stored.NoteLine = c.note;
        stored.ShipTransportBy = c.transportBy;
        stored.ShipCarriageTerms = c.carriage;
        Put("xx", docs[0].first, stored);

        w->activateWindow();
        QCoreApplication::processEvents();
        Element<QRadioButton>(w, "Option1", 9)->click();
        Enter(Field(w, "Text1"));
        Keys("1");
        Key(Qt::Key_Tab);
        ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
        ASSERT_FALSE(w->documentId().isEmpty());

        auto shows = [&](const char* when) {
            SCOPED_TRACE(when);
            EXPECT_EQ(Field<QSpinBox>(w, "Spin1")->value(), c.destination);
            EXPECT_EQ(Field<QLabel>(w, "Label30")->text(),
                      c.destination == 2 ? "CANTIERE ROSSI" : "");
            EXPECT_EQ(Field<QLineEdit>(w, "text10")->text(), QString::fromUtf8(c.reason));
            EXPECT_EQ(Field<QLineEdit>(w, "Riganote")->text(), QString::fromUtf8(c.note));
            EXPECT_EQ(Field<QRadioButton>(w, "Option18")->isChecked(), c.transportBy == 1);
            EXPECT_EQ(Field<QRadioButton>(w, "Option19")->isChecked(), c.transportBy == 2);
            EXPECT_EQ(Field<QRadioButton>(w, "Option20")->isChecked(), c.transportBy == 3);
            EXPECT_EQ(Field<QRadioButton>(w, "Option16")->isChecked(), c.carriage == 1);
            EXPECT_EQ(Field<QRadioButton>(w, "Option17")->isChecked(), c.carriage == 2);
        };
        shows("loaded");
        // Through the customer's name by the keys, its name unchanged.
        Enter(Field(w, "text7"));
        Key(Qt::Key_Tab);
        shows("after the name");

        QTest::mouseClick(Field<QPushButton>(w, "command1"), Qt::LeftButton);
        ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
        docs = Records<DocumentRecord>("xx");
        ASSERT_EQ(docs.size(), 1u);
        const DocumentRecord& revised = docs[0].second;
        EXPECT_EQ(revised.DestinationNumber, c.destination);
        EXPECT_EQ(revised.ShipReason, c.reason);
        EXPECT_EQ(revised.NoteLine, c.note);
        EXPECT_EQ(revised.ShipTransportBy, c.transportBy);
        EXPECT_EQ(revised.ShipCarriageTerms, c.carriage);
        EXPECT_EQ(revised.AccountCode, "00051");
    }
    // Another customer chosen in the revision starts from its first
    // destination, as in the issue window.
    Element<QRadioButton>(w, "Option1", 9)->click();
    Enter(Field(w, "Text1"));
    Keys("1");
    Key(Qt::Key_Tab);
    ASSERT_FALSE(w->documentId().isEmpty());
    {
        AccountRecord other = Rows<AccountRecord>("pc").at("00051");
        other.AccountName = "VERDI LUIGI";
        other.DestinationName[1] = "DEPOSITO VERDI";
        Put("pc", "00052", other);
    }
    Type(Field(w, "text7"), QStringLiteral("VERDI LUIGI"));
    Key(Qt::Key_Tab);
    EXPECT_EQ(Field<QSpinBox>(w, "Spin1")->value(), 1);
    EXPECT_EQ(Field<QLabel>(w, "Label30")->text(), "DEPOSITO VERDI");
    // And back to the document's own customer: its own destination again.
    Type(Field(w, "text7"), QStringLiteral("ROSSI MARIO SRL"));
    Key(Qt::Key_Tab);
    EXPECT_EQ(Field<QSpinBox>(w, "Spin1")->value(), 0);
}

}  // namespace
