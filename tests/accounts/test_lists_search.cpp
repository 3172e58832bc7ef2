// The parametric customer and supplier lists, the wildcard search, the
// ledger/account and customer/supplier pickers, and the menu keys.
#include "accounts_fixture.h"
#include "pdf_text.h"

#include "accounts/AccountPatternSearch.h"
#include "accounts/ParametricLists.h"

#include "accounts/AccountLists.h"
#include "accounts/AccountPickers.h"
#include "accounts/AccountSearch.h"
#include "accounts/CustomerCard.h"
#include "accounts/SupplierCard.h"
#include "print/ANTEP.h"
#include "print/PrintHooks.h"
#include "print/PrintSettings.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QHeaderView>
#include <QTreeWidget>

void RegisterAccountsWindowsB();

// ---------------------------------------------------------------- lists

class ParametricListTest : public AccountsTest {
protected:
    void SetUp() override
    {
        AccountsTest::SetUp();
        PrintRowsPerPage = 8;
        RunPrintSettings() = PrintSettings();
        PrintHooks& h = PrintOutputHooks();
        h = PrintHooks();
        h.print = [this](const PageDocument&, QPrinter*) {
            ++prints;
            return true;
        };
        h.runModal = [this](ANTEP&) { ++previews; };
    }
    void TearDown() override
    {
        if (ANTEP* w = ANTEP::Existing()) w->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PrintOutputHooks() = PrintHooks();
        PrintRowsPerPage = 0;
        PrintFontName.clear();
        PrintFontSize = 0;
        LeftMarginText.clear();
        TopMarginText.clear();
        AccountsTest::TearDown();
    }
    int prints = 0;
    int previews = 0;
};

TEST_F(ParametricListTest, WidthsHeadingsAndRows)
{
    EXPECT_EQ(ParametricWidth({3}), 6);
    EXPECT_EQ(ParametricWidth({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13}), 279);
    AccountRecord r = MakeAccount("ROSSI", "c", "00001", "");
    r.PostCode = "20100";
    r.Email = "a@b.it";
    r.PaymentCondition = "Bonifico 60 gg";
    // The e-mail prints before the payment condition.
    EXPECT_EQ(ParametricRow(r, {10, 13, 3}), "20100 " + QString("a@b.it").leftJustified(41) +
                                                  QString("Bonifico 60 gg").leftJustified(31));
    EXPECT_EQ(ParametricHeadingLine({1, 6}), QString(31, ' ') + "P. iva      ");
    const QString title = ParametricTitle("STAMPA CLIENTI", "01/02/2024", 70, 1);
    EXPECT_EQ(title, "Data: 01/02/2024" + QString(20, ' ') + "STAMPA CLIENTI" + QString(14, ' ') + "Pag. 1");
    EXPECT_EQ(title.size(), 70);
    EXPECT_EQ(ParametricTitle("STAMPA FORNITORI", "01/02/2024", 70, 1).size(), 72);
}

TEST_F(ParametricListTest, WindowPrintsCustomersInNameOrderWithPages)
{
    sps window;
    auto* width = Child<QLabel>(&window, "Label13");
    EXPECT_FALSE(window.print());
    EXPECT_EQ(messages->Texts(), QStringList{QString::fromUtf8("Non è stato selezionato nessun dato da stampare")});
    EXPECT_EQ(prints + previews, 0);

    window.columnBox(0)->setChecked(true);
    window.columnBox(3)->setChecked(true);
    EXPECT_EQ(width->text(), "37");
    window.columnBox(3)->setChecked(false);
    EXPECT_EQ(width->text(), "31");
    ASSERT_TRUE(window.print());
    EXPECT_EQ(prints, 1);

    // 8 rows per page: 4 customers on a page; the fixture has 4 customers.
    const PageDocument& doc = ANTEP::Surface().Document();
    ASSERT_EQ(doc.pages.size(), 1u);
    const QStringList lines = PageTextLines(doc.pages[0]);
    const QString sep(70, QChar(0x00AF));
    EXPECT_EQ(lines.mid(5), (QStringList{QString("ABCDEF").leftJustified(31), QString("BIANCHI & FIGLI").leftJustified(31),
                                         QString("ROSSI MARIO SRL").leftJustified(31),
                                         QString("VERDI LUIGI").leftJustified(31), sep, " "}));
    EXPECT_EQ(lines[0], sep);
    EXPECT_TRUE(lines[1].contains("STAMPA CLIENTI"));
    EXPECT_EQ(lines[4], QString("Ragione sociale").leftJustified(31));

    // One customer more: the fifth starts page 2 under the full heading.
    AddAccount("00064", "ZETA", "c", "00001", "");
    Child<QCheckBox>(&window, "Check1")->setChecked(true);
    ASSERT_TRUE(window.print());
    EXPECT_EQ(previews, 1);
    ASSERT_EQ(ANTEP::Surface().Document().pages.size(), 2u);
    const QStringList page1 = PageTextLines(ANTEP::Surface().Document().pages[0]);
    EXPECT_EQ(page1.size(), 5 + 4 + 1);
    EXPECT_EQ(page1.last(), sep);
    const QStringList page2 = PageTextLines(ANTEP::Surface().Document().pages[1]);
    EXPECT_TRUE(page2[1].endsWith("Pag. 2"));
    EXPECT_EQ(page2.mid(5), (QStringList{QString("ZETA").leftJustified(31), sep, " "}));
}

TEST_F(ParametricListTest, SuppliersOnly)
{
    PrintParametricList("f", {0}, false);
    const QStringList lines = PageTextLines(ANTEP::Surface().Document().pages[0]);
    EXPECT_TRUE(lines[1].contains("STAMPA FORNITORI"));
    EXPECT_EQ(lines.mid(5, 3), (QStringList{QString("ABC FORNITURE").leftJustified(31),
                                            QString("BETA && CO").leftJustified(31),
                                            QString("ROSSETTI SPA").leftJustified(31)}));
}

// Every column ticked: a line of 279 characters on an A4 sheet. The PDF
// written from the preview holds every value of the account on one line, the
// whole title with its page number, and nothing past the sheet's right edge
// less the 5 mm printers leave blank.
TEST_F(ParametricListTest, EveryColumnTickedFitsThePageWithNothingLost)
{
    LeftMarginText = "10mm";
    TopMarginText = "10mm";
    PrintFontName = "Courier New";
    PrintFontSize = 10;
    PrintRowsPerPage = 60;
    const QStringList values{"GROSSISTI RIUNITI SPA", "Divisione alimentare", "Via dei Mercanti 128", "20121",
                             "MILANO", "MI", "01234567890", "RSSMRA80A01F205X", "02 12345678", "02 87654321",
                             "vendite@grossistiriuniti.example.com", "Bonifico 30 gg d.f."};
    auto addFull = [](const char* code, const char* kind, const char* ledger) {
        AccountRecord r = MakeAccount("GROSSISTI RIUNITI SPA", kind, ledger, "");
        r.LedgerAndCode = std::string(ledger) + code;
        r.NameLine2 = "Divisione alimentare";
        r.Address = "Via dei Mercanti 128";
        r.PostCode = "20121";
        r.City = "MILANO";
        r.Province = "MI";
        r.VatNumber = "01234567890";
        r.TaxCode = "RSSMRA80A01F205X";
        r.Phone = "02 12345678";
        r.Fax = "02 87654321";
        r.Email = "vendite@grossistiriuniti.example.com";
        r.PaymentCondition = "Bonifico 30 gg d.f.";
        ASSERT_EQ(VmxPut(HandlePc, code, r, VmxMode::Insert), VmxStat::Ok) << code;
    };
    addFull("00065", "c", "00001");
    addFull("00075", "f", "00002");

    const QString folder = QString::fromStdString(testsupport::FreshFolder("accounts-parametric-wide"));
    struct Case {
        const char* title;
        std::function<ParametricListWindow*()> open;
    } cases[] = {
        {"STAMPA FORNITORI", [] { return new spsforn; }},
        {"STAMPA CLIENTI", [] { return new sps; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const QString pdf = folder + c.title + ".pdf";
        PrintOutputHooks().askPdfFileName = [&](QWidget*) { return pdf; };
        PrintOutputHooks().runModal = [](ANTEP& preview) {
            QTest::mouseClick(preview.findChild<QPushButton*>("Commad5"), Qt::LeftButton);
            QTest::mouseClick(preview.findChild<QPushButton*>("command3"), Qt::LeftButton);
        };
        std::unique_ptr<ParametricListWindow> window(c.open());
        for (const ParametricColumn& column : ParametricColumns()) window->columnBox(column.element)->setChecked(true);
        EXPECT_EQ(Child<QLabel>(window.get(), "Label13")->text(), "279");
        Child<QCheckBox>(window.get(), "Check1")->setChecked(true);
        QTest::mouseClick(Child<QPushButton>(window.get(), "command1"), Qt::LeftButton);
        ASSERT_TRUE(QFile::exists(pdf));

        const std::vector<PdfWord> words = PdfWords(pdf);
        ASSERT_FALSE(words.empty());
        for (const PdfWord& w : words) {
            EXPECT_GE(w.left, 0) << w.text.toStdString();
            EXPECT_LE(w.right, 210 - 5) << w.text.toStdString();
            EXPECT_LE(w.bottom, 297) << w.text.toStdString();
        }
        QStringList lines;
        for (const PdfLine& l : PdfLines(words)) lines << l.text;
        EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^Data: \\S+ %1 Pag\\. 1$").arg(c.title))).size(), 1)
            << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.contains(QString::fromUtf8("Ragione sociale Indirizzo CAP Città P. iva Codice fiscale "
                                                     "Telefono Fax Email Pagamento")));
        EXPECT_TRUE(lines.contains(values.join(' '))) << lines.join('\n').toStdString();
    }
}

// ---------------------------------------------------------------- search

TEST(Wildcards, WholeTextRules)
{
    const struct {
        const char* text;
        const char* pattern;
        bool match;
    } cases[] = {
        {"ROSSI", "ROSSI", true},         {"ROSSI MARIO", "ROSSI", false}, {"ROSSI MARIO", "*ROSSI*", true},
        {"", "*", true},                  {"ABC", "A?C", true},            {"AC", "A?C", false},
        {"A1C", "A#C", true},             {"ABC", "A#C", false},           {"BAR", "[ABC]AR", true},
        {"DAR", "[!ABC]AR", true},        {"BAR", "[!ABC]AR", false},      {"MAR", "[A-M]AR", true},
        {"ZAR", "[A-M]AR", false},        {"VIA ROMA 1", "*ROMA #", true}, {"ROMA", "*A*A*", false},
    };
    for (const auto& c : cases) EXPECT_EQ(LikeMatch(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;
}

class SearchTest : public AccountsTest {
protected:
    void SetUp() override
    {
        AccountsTest::SetUp();
        AccountRecord r = Stored("00063");  // VERDI LUIGI
        r.Address = "VIA ROSSI 3";
        r.City = "ROSSI";
        ASSERT_EQ(VmxPut(HandlePc, "00063", r, VmxMode::Replace), VmxStat::Ok);
        r = Stored("00061");  // ABCDEF
        r.TaxCode = "RSSMRA80A01F205X";
        ASSERT_EQ(VmxPut(HandlePc, "00061", r, VmxMode::Replace), VmxStat::Ok);
    }
};

TEST_F(SearchTest, PatternOverSixFieldsOfOneKind)
{
    auto names = [](const QList<AccountSearchRow>& rows) {
        QStringList out;
        for (const AccountSearchRow& row : rows) out << row.name;
        return out;
    };
    // Rows in the order of the kind index (by code among one kind).
    EXPECT_EQ(names(SearchAccounts("*", "c")), (QStringList{"ROSSI MARIO SRL", "ABCDEF", "BIANCHI & FIGLI", "VERDI LUIGI"}));
    EXPECT_EQ(names(SearchAccounts("*rossi*", "c")), (QStringList{"ROSSI MARIO SRL", "VERDI LUIGI"}));
    EXPECT_EQ(names(SearchAccounts("rossi", "c")), QStringList{"VERDI LUIGI"});  // the city alone is exactly ROSSI
    EXPECT_EQ(names(SearchAccounts("RSS*", "c")), QStringList{"ABCDEF"});
    EXPECT_EQ(names(SearchAccounts("*ross*", "f")), QStringList{"ROSSETTI SPA"});
    EXPECT_TRUE(SearchAccounts("*ROSSI*", "f").isEmpty());

    AccountRecord r = Stored("00063");
    EXPECT_EQ(SearchRowOf(r), (AccountSearchRow{"VERDI LUIGI", "VIA ROSSI 3", "ROSSI", "", ""}));
}

TEST_F(SearchTest, WindowListsAndOpensTheCard)
{
    Dispatcher::ClearRegistrations();
    auto* main = new MDIForm1(false);
    main->show();
    RegisterAccountsWindowsB();
    AccountSearchKind = 2;
    auto* window = new TROVA;
    window->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Child<QRadioButton>(window, "Option2")->isChecked());
    Child<QRadioButton>(window, "Option1")->click();
    // A name with "&", long values in every column: each value shows as
    // stored, in its own column, whatever came before it in the row.
    AccountRecord r = Stored("00062");  // BIANCHI & FIGLI
    r.Address = "VIA DEI MILLE 1234567890123456";
    r.City = "SAN GIOVANNI & PAOLO 12345";
    r.VatNumber = "01234567890";
    r.TaxCode = "BNCFGL80A01H501Z";
    ASSERT_EQ(VmxPut(HandlePc, "00062", r, VmxMode::Replace), VmxStat::Ok);
    window->patternField()->setText("*i*");
    Leave(window->patternField());
    QTreeWidget* list = window->list();
    ASSERT_EQ(list->topLevelItemCount(), 3);  // ROSSI MARIO SRL, BIANCHI & FIGLI, VERDI LUIGI
    QTreeWidgetItem* item = list->topLevelItem(1);
    EXPECT_EQ(item->text(0), "BIANCHI & FIGLI");
    EXPECT_EQ(item->text(1), "VIA DEI MILLE 1234567890123456");
    EXPECT_EQ(item->text(2), "SAN GIOVANNI & PAOLO 12345");
    EXPECT_EQ(item->text(3), "01234567890");
    EXPECT_EQ(item->text(4), "BNCFGL80A01H501Z");
    window->show();
        QCoreApplication::processEvents();
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        for (int column = 0; column < 5; ++column) {
            const QRect cell = list->visualRect(list->model()->index(row, column));
            const QString text = list->topLevelItem(row)->text(column);
            EXPECT_GE(cell.width(), list->fontMetrics().horizontalAdvance(text)) << text.toStdString();
            // Every row's column starts where its heading does.
            EXPECT_EQ(cell.left(), list->header()->sectionViewportPosition(column)) << row << "," << column;
        }
    }
    // Searches whose values fit their columns leave the headings where they
    // were, whatever the lengths of the values.
    const auto headingsAfter = [&](const char* pattern) {
        Child<QRadioButton>(window, "Option1")->click();  // empties the list
        window->patternField()->setText(pattern);
        Leave(window->patternField());
        QList<int> headings;
        for (int column = 0; column < 5; ++column) headings << list->header()->sectionViewportPosition(column);
        return headings;
    };
    EXPECT_EQ(headingsAfter("VERDI*"), headingsAfter("ROSSI*"));
    Child<QRadioButton>(window, "Option1")->click();
    window->patternField()->setText("*i*");
    Leave(window->patternField());
    item = list->topLevelItem(1);
    list->setCurrentItem(item);
    EXPECT_EQ(window->openSelected(), "BIANCHI & FIGLI");
    auto* card = qobject_cast<VISCLI*>(Dispatcher::Instance("VISCLI"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->label("Label1")->text(), "BIANCHI & FIGLI");
    EXPECT_EQ(AccountToOpen, "");
    delete window;
    delete main;
    Dispatcher::ClearRegistrations();
    QCoreApplication::processEvents();
    AccountSearchKind = 0;
}

// ---------------------------------------------------------------- pickers

TEST_F(SearchTest, PickersListTheirKinds)
{
    ReadBufferParam.SearchListMaxRows = 3;
    EXPECT_EQ(ReadSearchList(LedgerAccountPickerSpec(), "A", 3),
              (QStringList{"AFFITTI PASSIVI", "CLIENTI", "CONTO SENZA MOVIMENTI"}));
    // A customer named exactly as typed is not listed by ricerca9.
    EXPECT_EQ(ReadSearchList(LedgerAccountPickerSpec(), "ROSSI MARIO SRL", 1), QStringList{"ROSSI SPESE"});
    EXPECT_EQ(ReadSearchList(CustomerSupplierPickerSpec(), "ROSSI MARIO SRL", 1),
              (QStringList{"ROSSI MARIO SRL", "VERDI LUIGI"}));
    EXPECT_EQ(ReadSearchList(CustomerSupplierPickerSpec(), "", 3),
              (QStringList{"ABC FORNITURE", "ABCDEF", "BETA && CO"}));

    SearchText = "A";
    ricerca9 picker;
    EXPECT_EQ(picker.objectName(), "ricerca9");
    EXPECT_EQ(picker.list()->count(), 3);
    EXPECT_EQ(picker.list()->currentRow(), 0);
}

// ---------------------------------------------------------------- menu keys

using MenuKeysB = AccountsTest;

TEST_F(MenuKeysB, EveryWindowOpensFromItsKey)
{
    Dispatcher::ClearRegistrations();
    auto* main = new MDIForm1(false);
    main->show();
    RegisterAccountsWindowsB();
    const struct {
        const char* key;
        const char* window;
        const char* title;
    } keys[] = {
        {"d1", "RPC", "Registrazione piano dei conti"},
        {"d3", "vispc", "Visualizzazione mastro/conto"},
        {"d5", "STPC", "Stampa Piano dei Conti"},
        {"d6", "LISTAPC", "Struttura piano dei conti"},
        {"g1", "VISCLI", "Scheda cliente"},
        {"h1", "visforn", "Scheda fornitore"},
        {"g4", "sps", "Stampa parametrica clienti"},
        {"h4", "spsforn", "Stampa parametrica fornitori"},
        {"g5x", "TROVA", "Ricerca cliente/fornitore"},
    };
    for (const auto& k : keys) {
        ASSERT_TRUE(Dispatcher::Open(k.key)) << k.key;
        QWidget* window = Dispatcher::Instance(k.window);
        ASSERT_NE(window, nullptr) << k.key;
        EXPECT_EQ(window->windowTitle(), k.title);
    }
    // The menu's customer card is empty even when a name was pending.
    delete Dispatcher::Instance("VISCLI");
    AccountToOpen = "VERDI LUIGI";
    ASSERT_TRUE(Dispatcher::Open("g1"));
    auto* card = qobject_cast<VISCLI*>(Dispatcher::Instance("VISCLI"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->nameField()->text(), "");
    // A caller hands over a name: a fresh card shows it.
    ShowSupplierCard("ROSSETTI SPA");
    auto* supplier = qobject_cast<visforn*>(Dispatcher::Instance("visforn"));
    ASSERT_NE(supplier, nullptr);
    EXPECT_EQ(supplier->label("Label1")->text(), "ROSSETTI SPA");

    delete main;
    Dispatcher::ClearRegistrations();
    QCoreApplication::processEvents();
}
