// The start of the year, as a new user makes it on a fresh installation: the
// company and its archives for 2013, the chart of accounts taken from the
// sample company, the company data, the print layouts, the choice of the new
// company; then its customers, suppliers and articles with their opening
// stock.
#include "business_year.h"
#include "business_year_kit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <map>
#include <optional>

#include "archive/AccountRecord.h"
#include "archive/ArticleRecord.h"
#include "archive/CompanyRecord.h"
#include "archive/CounterRecord.h"
#include "archive/ParameterRecord.h"
#include "company_archives.h"
#include "qt_printers.h"
#include "shell/CompanyChoice.h"
#include "shell/MainWindow.h"

namespace business_year_company {

using namespace business_year;

// The sample company a new installation chooses first.
const char kSampleCompany[] = "Azienda di prova";
// The account the parameters credit with the revenue of issued invoices.
const char kRevenueAccount[] = "Vendite merci";
// The layout lists of "Scelta modulo", 1 to 11.
constexpr int kLayoutLists = 11;

// Types into a field as the operator does: into the field, over what it
// held.
void Type(QWidget* window, const char* field, const QString& text)
{
    auto* edit = Control<QLineEdit>(window, field);
    if (!edit) return;
    edit->setFocus(Qt::TabFocusReason);
    edit->clear();
    QTest::keyClicks(edit, text);
}

// Leaves the field that has the focus with Tab.
void Tab(QWidget* window, const char* field)
{
    if (auto* edit = Control<QLineEdit>(window, field)) QTest::keyClick(edit, Qt::Key_Tab);
    QCoreApplication::processEvents();
}

// Chooses the entry `text` of a list, as picking it from the drop-down does.
void Choose(QWidget* window, const char* list, const QString& text)
{
    auto* combo = Control<QComboBox>(window, list);
    if (!combo) return;
    const int index = combo->findText(text, Qt::MatchExactly);
    EXPECT_GE(index, 0) << list << " " << text.toStdString();
    combo->setCurrentIndex(index);
}

// Chooses the entry of a closed list by typing its first word, as the
// operator does with the keyboard (the list reports the entry as activated;
// a blank would drop the list down).
void TypeIntoList(QWidget* window, const char* list, const QString& text)
{
    auto* combo = Control<QComboBox>(window, list);
    if (!combo) return;
    combo->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(combo, text.section(QLatin1Char(' '), 0, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(combo->currentText(), text) << list;
}

// The company choice: the company by its name, then its year.
void ChooseCompanyAndYear(QWidget* choice, const QString& company, const QString& year)
{
    Choose(choice, "Combo1", company);
    auto* years = Control<QComboBox>(choice, "Combo2");
    if (!years) return;
    EXPECT_GE(years->findText(year), 0) << company.toStdString() << " has no year " << year.toStdString();
    years->setCurrentIndex(years->findText(year));
    FocusAndClick(choice, "command1");
}

// What the lists of "Scelta modulo" show for the current company.
std::map<int, QString> ShownLayoutChoice()
{
    std::map<int, QString> shown;
    QWidget* w = OpenFromMenu("sva3", "SCELTAMO");
    if (!w) return shown;
    for (auto* list : w->findChildren<QComboBox*>(QStringLiteral("combo1")))
        shown[list->property("index").toInt()] = list->currentText();
    FocusAndClick(w, "Command2");
    LetEventsRun();
    return shown;
}

std::optional<CompanyRecord> RegistryEntry(const QString& code)
{
    for (const auto& [key, entry] : testsupport::RecordList<CompanyRecord>("dataz"))
        if (QString::fromStdString(key) == code) return entry;
    return std::nullopt;
}

QString CodeOfCompany(const QString& name)
{
    for (const auto& [key, entry] : testsupport::RecordList<CompanyRecord>("dataz"))
        if (QString::fromStdString(entry.Name) == name) return QString::fromStdString(key);
    return QString();
}

// The account of that name in the current chart, with its code.
std::optional<std::pair<std::string, AccountRecord>> AccountNamed(const QString& name)
{
    for (const auto& [code, account] : testsupport::RecordList<AccountRecord>("pc"))
        if (QString::fromStdString(account.AccountName) == name) return std::make_pair(code, account);
    return std::nullopt;
}

// The ledgers and accounts of the current chart by code, without its
// customers and suppliers.
std::map<std::string, AccountRecord> LedgersAndAccounts()
{
    std::map<std::string, AccountRecord> chart;
    for (const auto& [code, account] : testsupport::RecordList<AccountRecord>("pc"))
        if (account.AccountKind == "m" || account.AccountKind == "cc") chart.emplace(code, account);
    return chart;
}

// One customer or supplier as the bookkeeper types it.
struct Party {
    QString name;
    QString address;
    QString postCode;
    QString city;
    QString province;
    QString vatNumber;  // the digits the field takes
    QString taxCode;
    QString condition;
    QString priceList;  // "" leaves the list's own choice
};

void RegisterParties(const char* key, const char* windowName, const std::vector<Party>& parties)
{
    QWidget* w = OpenFromMenu(key, windowName);
    ASSERT_NE(w, nullptr);
    for (const Party& p : parties) {
        SCOPED_TRACE(p.name.toStdString());
        Type(w, "Text1", p.name);
        Tab(w, "Text1");  // the name is looked up as the field is left
        Type(w, "text3", p.address);
        Type(w, "text4", p.postCode);
        Type(w, "text5", p.city);
        Type(w, "text6", p.province.toLower());
        Tab(w, "text6");
        Type(w, "TEXT7", p.vatNumber);
        Type(w, "text9", p.taxCode);
        Tab(w, "text9");
        Choose(w, "Combo1", p.condition);
        if (!p.priceList.isEmpty()) Choose(w, "Combo2", p.priceList);
        FocusAndClick(w, "command1");
        // Registered: the window is empty for the next one.
        EXPECT_EQ(Control<QLineEdit>(w, "Text1")->text(), "");
    }
    CloseWindow(w);
}

void ExpectParty(const Party& p, const char* kind, const char* ledger, std::int32_t firstCode, std::int32_t lastCode)
{
    SCOPED_TRACE(p.name.toStdString());
    const auto found = AccountNamed(p.name);
    ASSERT_TRUE(found.has_value());
    const auto& [code, a] = *found;
    const int number = QString::fromStdString(code).toInt();
    EXPECT_GE(number, firstCode);
    EXPECT_LE(number, lastCode);
    EXPECT_EQ(a.AccountKind, kind);
    EXPECT_EQ(a.LedgerCode, ledger);
    EXPECT_EQ(a.LedgerAndCode, ledger + code);
    EXPECT_EQ(a.Nature, "");
    EXPECT_EQ(QString::fromStdString(a.Address), p.address);
    EXPECT_EQ(QString::fromStdString(a.PostCode), p.postCode);
    EXPECT_EQ(QString::fromStdString(a.City), p.city);
    EXPECT_EQ(QString::fromStdString(a.Province), p.province);
    EXPECT_EQ(QString::fromStdString(a.VatNumber), p.vatNumber);
    EXPECT_EQ(QString::fromStdString(a.TaxCode), p.taxCode);
    EXPECT_EQ(QString::fromStdString(a.PaymentCondition), p.condition);
    if (!p.priceList.isEmpty()) EXPECT_EQ(a.PriceList, p.priceList.toInt());
}

// One article with its prices and opening stock.
struct Article {
    QString code;
    QString description;
    QString unit;
    QString salePrice;      // list 1, as typed
    QString purchasePrice;  // as typed
    QString quantity;       // initial stock, as typed
    QString value;          // its value at cost, as typed
    double expectedSale;
    double expectedPurchase;
    double expectedQuantity;
    double expectedValue;
};

std::vector<Article> Articles(const BusinessYear& b)
{
    return {
        {b.drill, "Trapano a percussione 650 W", "PZ", "89,00", "60,00", "20", "1200,00", 89.00, 60.00, 20, 1200.00},
        {b.spanners, "Serie chiavi combinate 12 pz", "PZ", "35,50", "22,00", "30", "660,00", 35.50, 22.00, 30, 660.00},
        {b.anchors, "Tasselli nylon 8 mm conf. 50", "CF", "6,40", "3,90", "200", "780,00", 6.40, 3.90, 200, 780.00},
    };
}

void CreateCompanyAndYear(BusinessYear& b)
{
    ASSERT_NE(b.messages, nullptr);
    MDIForm1* main = MDIForm1::Existing();
    ASSERT_NE(main, nullptr);

    // The first start: the program offers the sample company of the
    // installation's year.
    ASSERT_TRUE(DriveModal(
        "SCELTA", [] { EXPECT_TRUE(ShowCompanyChoice()); },
        [](QWidget* choice) {
            auto* years = Control<QComboBox>(choice, "Combo2");
            Choose(choice, "Combo1", QString::fromLatin1(kSampleCompany));
            ASSERT_NE(years, nullptr);
            ASSERT_GT(years->count(), 0);
            FocusAndClick(choice, "command1");
        }));
    ASSERT_FALSE(CompanyCode.isEmpty());
    const QString sampleCode = CompanyCode;
    const std::int32_t sampleAccounts = testsupport::CounterValue("conto");
    const std::map<std::string, AccountRecord> sampleChart = LedgersAndAccounts();
    const std::map<int, QString> sampleLayouts = ShownLayoutChoice();
    ASSERT_EQ(int(sampleLayouts.size()), kLayoutLists);
    b.messages->Clear();

    // "Azienda" > "Nuova azienda": the company and its first year.
    ASSERT_TRUE(DriveModal(
        "APRIAZ", [] { Dispatcher::Open(QStringLiteral("a2")); },
        [&](QWidget* w) {
            Type(w, "Text1", b.companyName);
            Type(w, "text2", b.companyAddress);
            Type(w, "text3", b.companyCity);
            Type(w, "text4", b.vatNumber);
            Type(w, "text5", b.year);
            FocusAndClick(w, "command1");
        }));
    EXPECT_EQ(b.messages->Texts(), QStringList());
    EXPECT_EQ(CompanyCode, sampleCode);  // still on the sample until the choice
    const QString code = CodeOfCompany(b.companyName);
    ASSERT_EQ(code.size(), 2);
    ASSERT_NE(code, sampleCode);
    for (const char* suffix : {"ct", "pc", "iv", "ia", "ic", "tt", "si", "sd", "ma", "mm", "xx", "cc", "cx", "sf", "pr",
                               "ssmod", "fx", "ba"})
        EXPECT_TRUE(ArchiveFileOpens(ArchiveFileNameFor(QLatin1String(suffix), b.year, code))) << suffix;
    EXPECT_EQ(CompanyYears(code), QStringList{b.year});

    // "Varie" > "Copia archivi": the sample's chart of accounts, without its
    // customers, suppliers and articles.
    ASSERT_TRUE(DriveModal(
        "copiapc", [] { Dispatcher::Open(QStringLiteral("v13")); },
        [&](QWidget* w) {
            TypeIntoList(w, "Combo1", b.companyName);
            TypeIntoList(w, "Combo2", b.year);
            for (const char* box : {"Check1", "Check2", "Check5"}) {
                auto* check = Control<QCheckBox>(w, box);
                if (!check) continue;
                check->setFocus(Qt::TabFocusReason);
                QTest::keyClick(check, Qt::Key_Space);
                EXPECT_FALSE(check->isChecked()) << box;
            }
            EXPECT_TRUE(Control<QCheckBox>(w, "Check4")->isChecked());
            FocusAndClick(w, "command1");
        }));
    EXPECT_EQ(b.messages->Texts(), QStringList());

    // "Azienda" > "Scelta azienda": the new company and its year.
    ASSERT_TRUE(DriveModal(
        "SCELTA", [] { Dispatcher::Open(QStringLiteral("a1")); },
        [&](QWidget* w) { ChooseCompanyAndYear(w, b.companyName, b.year); }));
    ASSERT_EQ(CompanyCode, code);
    ASSERT_EQ(WorkingYear, b.year);
    b.companyCode = code;
    // The revenue account is found: no warning at the choice.
    EXPECT_EQ(b.messages->Texts(), QStringList());
    EXPECT_EQ(Control<QLabel>(main, "Label4")->text(), b.companyName);
    EXPECT_EQ(Control<QLabel>(main, "Label2")->text(), b.year);

    // The chart holds the sample's ledgers and accounts under their codes, the
    // revenue account among them, and no customer or supplier; accounts are
    // numbered on from the sample's counter.
    const auto revenue = AccountNamed(QString::fromLatin1(kRevenueAccount));
    ASSERT_TRUE(revenue.has_value());
    EXPECT_EQ(RevenueAccount, QString::fromStdString(revenue->first));
    EXPECT_EQ(revenue->second.AccountKind, "cc");
    EXPECT_EQ(revenue->second.Nature, "r");
    EXPECT_GT(sampleChart.size(), 10u);
    EXPECT_TRUE(LedgersAndAccounts() == sampleChart);
    EXPECT_EQ(testsupport::RecordList<AccountRecord>("pc").size(), sampleChart.size());
    EXPECT_TRUE(AccountNamed(QStringLiteral("Acquisti merci")).has_value());
    EXPECT_EQ(testsupport::CounterValue("conto"), sampleAccounts);
    EXPECT_TRUE(testsupport::RecordList<ArticleRecord>("ma").empty());

    // "Azienda" > "Dati aziendali" shows what was typed; saved as it is.
    QWidget* data = OpenFromMenu("a3", "REGDATI");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Control<QLineEdit>(data, "Text1")->text(), b.companyName);
    EXPECT_EQ(Control<QLineEdit>(data, "text2")->text(), b.companyAddress);
    EXPECT_EQ(Control<QLineEdit>(data, "text3")->text(), b.companyCity);
    EXPECT_EQ(Control<QLineEdit>(data, "text4")->text(), b.vatNumber);
    FocusAndClick(data, "command1");
    LetEventsRun();
    EXPECT_EQ(ShownWindow("REGDATI"), nullptr);
    const std::optional<CompanyRecord> entry = RegistryEntry(code);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(QString::fromStdString(entry->Name), b.companyName);
    EXPECT_EQ(QString::fromStdString(entry->Address), b.companyAddress);
    EXPECT_EQ(QString::fromStdString(entry->City), b.companyCity);
    EXPECT_EQ(QString::fromStdString(entry->VatNumber), b.vatNumber);
    EXPECT_EQ(entry->EverUsed, 1);
    EXPECT_EQ(entry->InUse, 1);
    EXPECT_EQ(entry->Password, "");
    // The windows that print the company's data read it from the registry.
    EXPECT_EQ(QString::fromStdString(ReadBufferDataz.VatNumber), b.vatNumber);
    EXPECT_EQ(QString::fromStdString(ReadBufferDataz.City), b.companyCity);

    // "Scelta modulo": the new company prints its documents with the layouts
    // the sample company uses.
    EXPECT_EQ(ShownLayoutChoice(), sampleLayouts);
    EXPECT_FALSE(sampleLayouts.at(4).isEmpty());  // "Fattura vendita:"

    // "Varie" > "Parametri": the smallest VAT debt worth paying (smaller
    // ones go on to the next settlement), and credit notes in the due dates
    // as negative cash payments, so that a credit note not yet settled with
    // the customer stays open.
    QWidget* parameters = OpenFromMenu("v5", "Parges");
    ASSERT_NE(parameters, nullptr);
    Type(parameters, "TextMinimumVat", QStringLiteral("25,82"));
    Tab(parameters, "TextMinimumVat");
    auto* creditNotes = Control<QCheckBox>(parameters, "CheckCreditNoteDueDates");
    ASSERT_NE(creditNotes, nullptr);
    EXPECT_FALSE(creditNotes->isChecked());
    creditNotes->setFocus(Qt::TabFocusReason);
    QTest::keyClick(creditNotes, Qt::Key_Space);
    EXPECT_TRUE(creditNotes->isChecked());
    FocusAndClick(parameters, "command1");
    LetEventsRun();
    EXPECT_EQ(ShownWindow("Parges"), nullptr);
    EXPECT_EQ(ReadBufferParam.CreditNoteDueDates, 1);
    EXPECT_DOUBLE_EQ(ReadBufferParam.MinimumVatDebt, 25.82);
    {
        const auto stored = testsupport::ReadRecords<ParameterRecord>("param");
        ASSERT_EQ(stored.count("1"), 1u);
        EXPECT_EQ(stored.at("1").CreditNoteDueDates, 1);
        EXPECT_DOUBLE_EQ(stored.at("1").MinimumVatDebt, 25.82);
    }

    EXPECT_EQ(b.messages->Texts(), QStringList());
}

void RegisterMasterData(BusinessYear& b)
{
    ASSERT_NE(b.messages, nullptr);
    b.messages->Clear();
    const std::int32_t counterBefore = testsupport::CounterValue("conto");
    ASSERT_GE(counterBefore, 50);

    // "Clienti" > "Registrazione": they buy at list 1.
    const std::vector<Party> customers = {
        {b.builder, "Via Torino 22", "10015", "Ivrea", "TO", b.builderVat, b.builderVat, b.builderCondition, "1"},
        {b.townHall, "Piazza del Municipio 1", "10010", "Valdora", "TO", b.townHallVat, b.townHallVat,
         b.townHallCondition, "1"},
    };
    ASSERT_NO_FATAL_FAILURE(RegisterParties("g2", "RCLIENTE", customers));

    // "Fornitori" > "Registrazione". The VAT number takes the eleven digits of
    // an Italian one: the German supplier's EU number goes with its country
    // letters into the tax code, its digits into the VAT number, and "EE" (a
    // foreign country) into the province.
    const std::vector<Party> suppliers = {
        {b.wholesaler, "Corso Francia 100", "10143", "Torino", "TO", b.wholesalerVat, b.wholesalerVat,
         b.wholesalerCondition, ""},
        {b.germanSupplier, QString::fromUtf8("Industriestraße 12"), "70173", "Stuttgart", "EE", b.germanVat.mid(2),
         b.germanVat, b.germanCondition, ""},
    };
    ASSERT_NO_FATAL_FAILURE(RegisterParties("h2", "regforn", suppliers));
    EXPECT_EQ(b.messages->Texts(), QStringList());

    const std::int32_t counterAfter = testsupport::CounterValue("conto");
    EXPECT_EQ(counterAfter, counterBefore + 4);
    for (const Party& p : customers) ExpectParty(p, "c", "00001", counterBefore + 1, counterAfter);
    for (const Party& p : suppliers) ExpectParty(p, "f", "00002", counterBefore + 1, counterAfter);

    // "Magazzino" > "Registrazione": the articles at VAT code "22" with their
    // sale price in list 1.
    const std::vector<Article> articles = Articles(b);
    const auto before = testsupport::ReadRecords<ArticleRecord>("ma");
    for (const Article& a : articles) ASSERT_EQ(before.count(a.code.toStdString()), 0u) << a.code.toStdString();
    {
        QWidget* w = OpenFromMenu("p2", "REGMAG");
        ASSERT_NE(w, nullptr);
        auto* tabs = Control<QTabWidget>(w, "SSTab1");
        ASSERT_NE(tabs, nullptr);
        for (const Article& a : articles) {
            SCOPED_TRACE(a.code.toStdString());
            tabs->setCurrentIndex(0);
            Type(w, "Text1", a.code);
            Tab(w, "Text1");
            Type(w, "Text4", a.description);
            Type(w, "Text6", a.unit);
            Choose(w, "Combo1", QStringLiteral("22"));
            tabs->setCurrentIndex(1);
            Type(w, "Text10_1", a.salePrice);
            FocusAndClick(w, "command1");
            EXPECT_EQ(Control<QLineEdit>(w, "Text1")->text(), "");
        }
        CloseWindow(w);
    }

    // "Magazzino" > "Variaz. prezzo acquisto": the price paid last.
    {
        QWidget* w = OpenFromMenu("p13", "VARPA");
        ASSERT_NE(w, nullptr);
        for (const Article& a : articles) {
            SCOPED_TRACE(a.code.toStdString());
            Type(w, "Text1", a.code);
            Tab(w, "Text1");
            EXPECT_EQ(Control<QLabel>(w, "Label2")->text(), a.description);
            Type(w, "Text2", a.purchasePrice);
            FocusAndClick(w, "command1");
        }
        CloseWindow(w);
    }

    // "Magazzino" > "Registraz. esistenza iniziale": the stock counted on
    // 01/10/2013, valued at cost.
    {
        QWidget* w = OpenFromMenu("p11", "REGES");
        ASSERT_NE(w, nullptr);
        for (const Article& a : articles) {
            SCOPED_TRACE(a.code.toStdString());
            Type(w, "text1", a.code);
            Tab(w, "text1");
            EXPECT_EQ(Control<QLabel>(w, "Label2")->text(), a.description);
            EXPECT_EQ(Control<QLabel>(w, "Label4")->text(), "0,00");
            Type(w, "text2", a.quantity);
            Type(w, "text10", a.value);
            FocusAndClick(w, "command1");
            EXPECT_EQ(Control<QLineEdit>(w, "text1")->text(), "");
        }
        CloseWindow(w);
    }
    EXPECT_EQ(b.messages->Texts(), QStringList());

    const auto stored = testsupport::ReadRecords<ArticleRecord>("ma");
    EXPECT_EQ(stored.size(), before.size() + articles.size());
    for (const Article& a : articles) {
        SCOPED_TRACE(a.code.toStdString());
        const auto it = stored.find(a.code.toStdString());
        ASSERT_NE(it, stored.end());
        const ArticleRecord& r = it->second;
        EXPECT_EQ(QString::fromStdString(r.Code), a.code);
        EXPECT_EQ(QString::fromStdString(r.Description), a.description);
        EXPECT_EQ(QString::fromStdString(r.Unit), a.unit);
        EXPECT_EQ(r.VatCode, "22");
        EXPECT_DOUBLE_EQ(r.ListPrices[1], a.expectedSale);
        EXPECT_DOUBLE_EQ(r.LastPurchasePrice, a.expectedPurchase);
        EXPECT_DOUBLE_EQ(r.InitialQuantity, a.expectedQuantity);
        EXPECT_DOUBLE_EQ(r.InitialValue, a.expectedValue);
        EXPECT_DOUBLE_EQ(r.StockQuantity, a.expectedQuantity);
        EXPECT_DOUBLE_EQ(r.AvailableQuantity, a.expectedQuantity);
        EXPECT_EQ(r.LoadQuantity + r.UnloadQuantity + r.CustomerReturnQuantity + r.SupplierReturnQuantity, 0);
    }

    // What the bookkeeper sees in "Magazzino" > "Elenco articoli".
    QWidget* list = OpenFromMenu("p5", "ELMAG");
    ASSERT_NE(list, nullptr);
    auto* rows = Control<QTreeWidget>(list, "ListView1");
    ASSERT_NE(rows, nullptr);
    std::map<QString, QString> stock;
    for (int i = 0; i < rows->topLevelItemCount(); ++i)
        stock[rows->topLevelItem(i)->text(0).trimmed()] = rows->topLevelItem(i)->text(2).trimmed();
    EXPECT_EQ(stock[b.drill], "20,00");
    EXPECT_EQ(stock[b.spanners], "30,00");
    EXPECT_EQ(stock[b.anchors], "200,00");
    CloseWindow(list);
    EXPECT_EQ(b.messages->Texts(), QStringList());
}

}  // namespace business_year_company

void CreateCompanyAndYear(BusinessYear& b) { business_year_company::CreateCompanyAndYear(b); }
void RegisterMasterData(BusinessYear& b) { business_year_company::RegisterMasterData(b); }
