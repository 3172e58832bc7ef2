// The end of the year: the van registered and depreciated, the archives
// backed up and restored on a second installation, the next year opened
// with its opening stock, bank balances, open due dates and VAT credit.
#include "business_year.h"
#include "business_year_kit.h"

#include "admin/Backup.h"
#include "admin/BackupWindow.h"
#include "archive/Archives.h"
#include "archive/ArticleRecord.h"
#include "archive/BankAccountRecord.h"
#include "archive/CustomerDueDateRecord.h"
#include "archive/FixedAssetRecord.h"
#include "archive/SupplierDueDateRecord.h"
#include "archive/VatBalanceRecord.h"
#include "archive/YearStatusRecord.h"
#include "assets/PlanGrid.h"
#include "common/EntryWidgets.h"
#include "common/VbFunctions.h"
#include "shell/Dispatcher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace business_year_yearend {

using namespace business_year;

QString Text(const std::string& s) { return QString::fromStdString(s); }

// Opens the modal window `name` from its menu key and lets `drive` work in
// it once it shows; the window is closed afterwards if `drive` left it open.
void DriveFromMenu(const char* key, const char* name, const std::function<void(QWidget*)>& drive)
{
    const bool shown = DriveModal(
        QLatin1String(name), [key] { EXPECT_TRUE(Dispatcher::Open(QLatin1String(key))) << key; }, drive,
        LeftOpen::Closed);
    EXPECT_TRUE(shown) << name;
}

void Enter(QWidget* f)
{
    if (!f->window()->isActiveWindow()) {
        f->window()->activateWindow();
        QCoreApplication::processEvents();
    }
    f->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
}

// Types `text` where the focus is, accented letters included.
void TypeText(QWidget* f, const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClicks(f, QString(c));
        } else {
            QTest::sendKeyEvent(QTest::Press, f, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, f, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// Types `text` over what the field holds, then Tab.
void TypeInto(QWidget* w, const char* name, const QString& text)
{
    auto* f = Control<QLineEdit>(w, name);
    if (!f) return;
    Enter(f);
    f->selectAll();
    TypeText(f, text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCoreApplication::processEvents();
}

// Types the digits of a date into a masked date field from its start.
void TypeDate(QWidget* w, const char* name, const QString& digits)
{
    auto* f = Control<DateField>(w, name);
    if (!f) return;
    Enter(f);
    QTest::keyClick(f, Qt::Key_Home);
    QTest::keyClicks(f, digits);
}

void Alt(Qt::Key key)
{
    QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
    QCoreApplication::processEvents();
}

// Every record of an archive named by its file name (another year's, or
// another data folder's), by primary key; empty when it does not open.
template <class R>
std::map<std::string, R> RecordsOf(const QString& fileName)
{
    std::map<std::string, R> out;
    VmxHandle h = 0;
    if (VmxOpen(EngineName(fileName), 0, 3, h, ArchivePassword) != VmxStat::Ok) return out;
    VmxBOF(h, 0);
    R r;
    std::string k, k2, pk;
    while (VmxGet(h, 0, VmxOp::Next, k, k2, pk, r) == VmxStat::Ok) out.emplace(pk, r);
    VmxClose(h);
    return out;
}

template <class R>
std::map<std::string, R> YearRecords(const char* suffix, const QString& year)
{
    return RecordsOf<R>(ArchiveFileNameFor(QLatin1String(suffix), year, CompanyCode));
}

// The records of any archive as the engine stores them (primary key and
// encoded record), whatever their type; nullopt when it does not open.
std::optional<std::vector<std::pair<std::string, std::string>>> EncodedRecords(const QString& fileName)
{
    VmxHandle h = 0;
    if (VmxOpen(EngineName(fileName), 0, 3, h, ArchivePassword) != VmxStat::Ok) return std::nullopt;
    std::vector<std::pair<std::string, std::string>> out;
    VmxBOF(h, 0);
    std::string k, k2, pk, record;
    while (VmxGetEncoded(h, 0, VmxOp::Next, k, k2, pk, record) == VmxStat::Ok) out.emplace_back(pk, record);
    VmxClose(h);
    return out;
}

// The data files (".ISD") of a data folder, by file name.
std::map<QString, QByteArray> DataFiles(const QString& folder)
{
    std::map<QString, QByteArray> out;
    QDirIterator it(folder, {QStringLiteral("*.ISD")}, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) out[QFileInfo(path).fileName()] = f.readAll();
    }
    return out;
}

bool IsOpenDueDate(const CustomerDueDateRecord& r) { return r.PaymentDate.empty(); }
bool IsOpenDueDate(const SupplierDueDateRecord& r) { return r.PaymentDate.empty(); }

// What a transfer keeps of a due date: document, account, amount, due date
// and kind.
template <class R>
std::multiset<std::tuple<std::string, std::string, std::string, long long, std::string, std::string>> OpenDueDates(
    const std::map<std::string, R>& records)
{
    std::multiset<std::tuple<std::string, std::string, std::string, long long, std::string, std::string>> out;
    for (const auto& [key, r] : records)
        if (IsOpenDueDate(r))
            out.emplace(r.DocumentNumber, r.DocumentDate, r.AccountCode, std::llround(r.Amount * 100), r.DueDate,
                        r.PaymentType);
    return out;
}

const QString kVan = QStringLiteral("Furgone Fiat Doblò");

// Chooses the company and the year in "Scelte iniziali" ("a1"): the company
// picked from the list, the year typed once the list offers it.
void ChooseCompanyAndYear(const QString& company, const QString& year)
{
    bool offered = false;
    bool chosen = false;
    DriveFromMenu("a1", "SCELTA", [&](QWidget* w) {
        auto* combo1 = Control<QComboBox>(w, "Combo1");
        auto* combo2 = Control<QComboBox>(w, "Combo2");
        if (!combo1 || !combo2) return;
        const int index = combo1->findText(company);
        ASSERT_GE(index, 0) << "the company " << company.toStdString() << " is not offered";
        combo1->setCurrentIndex(index);
        QCoreApplication::processEvents();
        offered = combo2->findText(year) >= 0;
        combo2->setFocus(Qt::TabFocusReason);
        combo2->lineEdit()->selectAll();
        QTest::keyClicks(combo2, year);
        const QPointer<QWidget> choice(w);
        Click(w, "command1");
        chosen = !choice || !choice->isVisible();
    });
    EXPECT_TRUE(offered) << "the year " << year.toStdString() << " is not offered";
    EXPECT_TRUE(chosen);
    EXPECT_EQ(WorkingYear, year);
}

// A bank or cash movement typed into "Movimenti conti correnti" ("o1"): a
// deposit for a positive amount, a withdrawal for a negative one; the
// account as its list shows it.
void RegisterBankMovement(ScriptedMessages& messages, const QString& account, const QString& dateDigits,
                          const QString& description, double amount)
{
    const int shown = messages.Count();
    QWidget* w = OpenFromMenu("o1", "REGMOVCC");
    ASSERT_NE(w, nullptr);
    auto* combo = Control<QComboBox>(w, "Combo1");
    ASSERT_NE(combo, nullptr);
    ASSERT_GE(combo->findText(account), 0) << account.toStdString() << " is not among the accounts";
    Enter(combo);
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo, account);
    if (amount < 0) QTest::mouseClick(Control<QRadioButton>(w, "Option2"), Qt::LeftButton, {}, QPoint(4, 4));
    TypeDate(w, "Text1", dateDigits);
    TypeInto(w, "text2", description);
    TypeInto(w, amount < 0 ? "text4" : "text3", Format(std::fabs(amount), QStringLiteral("0.00")));
    Click(w, "command1");
    ExpectNoMessageSince(messages, shown, "bank movement");
    CloseWindow(w);
}

// The account of `cc` with that description: its code, or "" when none.
std::string BankAccountCode(const std::map<std::string, BankAccountRecord>& accounts, const QString& description)
{
    for (const auto& [code, a] : accounts)
        if (Text(a.Description) == description) return code;
    return {};
}

// ---------------------------------------------------------------- the van

void RegisterTheVan(BusinessYear& b)
{
    ScriptedMessages& messages = *b.messages;
    const int shown = messages.Count();
    const QString baFile = ArchiveFileName(QStringLiteral("ba"));
    const auto before = RecordsOf<FixedAssetRecord>(baFile);

    // "Registrazione": the van with its plan at 20 %, halved in its first year.
    QWidget* w = OpenFromMenu("sc1", "REGBENE");
    ASSERT_NE(w, nullptr);
    TypeInto(w, "Text1", kVan);
    TypeInto(w, "text2", QStringLiteral("Automezzi"));
    TypeInto(w, "text3", QStringLiteral("Autocarri"));
    TypeDate(w, "text4", QStringLiteral("0107") + b.year);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(Control<DateField>(w, "text4")->value(), QStringLiteral("01/07/") + b.year);
    TypeInto(w, "text5", QStringLiteral("FT 1345"));
    TypeInto(w, "text6", QStringLiteral("18000"));
    EXPECT_EQ(Control<QLineEdit>(w, "text8")->text(), QStringLiteral("18.000,00"));
    TypeInto(w, "text9", QStringLiteral("20"));
    auto* halved = Control<QCheckBox>(w, "Check1");
    ASSERT_NE(halved, nullptr);
    EXPECT_TRUE(halved->isChecked());  // the first-year half rate is proposed
    Enter(Control<QLineEdit>(w, "text9"));
    Alt(Qt::Key_P);

    // The plan: 10 % in the year of purchase, four years at 20 %, the last
    // 10 % in the sixth year.
    auto* grid = w->findChild<PlanGrid*>();
    ASSERT_NE(grid, nullptr);
    const DepreciationPlan plan = grid->plan();
    ASSERT_EQ(plan.size(), 6u);
    const int year = b.year.toInt();
    const double quotas[] = {1800, 3600, 3600, 3600, 3600, 1800};
    double planned = 0;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(plan[size_t(i)].year, year + i) << i;
        EXPECT_EQ(Cents(plan[size_t(i)].totalQuota), Cents(quotas[i])) << i;
        planned += plan[size_t(i)].totalQuota;
    }
    EXPECT_EQ(Cents(plan[0].totalRate), 1000);
    EXPECT_EQ(Cents(planned), 1800000);
    Alt(Qt::Key_R);
    ExpectNoMessageSince(messages, shown, "asset registration");
    EXPECT_TRUE(Control<QLineEdit>(w, "Text1")->text().isEmpty());  // ready for the next asset
    CloseWindow(w);

    auto assets = RecordsOf<FixedAssetRecord>(baFile);
    ASSERT_EQ(assets.size(), before.size() + 1);
    std::string vanKey;
    for (const auto& [key, r] : assets)
        if (!before.count(key)) vanKey = key;
    ASSERT_FALSE(vanKey.empty());
    {
        const FixedAssetRecord& van = assets[vanKey];
        EXPECT_EQ(Text(van.Description), kVan);
        EXPECT_EQ(van.Category, "Automezzi");
        EXPECT_EQ(Text(van.PurchaseDate), QStringLiteral("01/07/") + b.year);
        EXPECT_EQ(Cents(van.Amount), 1800000);
        EXPECT_EQ(Cents(van.AmountToDepreciate), 1800000);
        EXPECT_EQ(Cents(van.RatePercent), 2000);
        EXPECT_EQ(van.FirstYearHalved, 1);
        EXPECT_EQ(van.LastPlanRow, 5);
        for (int i = 0; i <= 5; ++i) {
            EXPECT_EQ(van.PlanYear[size_t(i)], year + i) << i;
            EXPECT_EQ(Cents(van.PlanTotalQuota[size_t(i)]), Cents(quotas[i])) << i;
            EXPECT_EQ(van.PlanRegistered[size_t(i)], 0) << i;
        }
    }

    // "Ammortamento" of the working year: the preview shows the van's quota,
    // "&Registra" asks and registers the year.
    w = OpenFromMenu("sc6", "AMMBENE");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Control<QLineEdit>(w, "text1")->text(), b.year);
    Alt(Qt::Key_V);
    auto* list = Control<QListWidget>(w, "List1");
    ASSERT_NE(list, nullptr);
    QStringList lines;
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    const QString vanLine = kVan.leftJustified(31, QLatin1Char(' ')) + QStringLiteral("1.800,00").rightJustified(14);
    EXPECT_TRUE(lines.contains(vanLine)) << lines.join(QLatin1Char('\n')).toStdString();
    const int beforeRun = messages.Count();
    messages.Answer(6);
    Alt(Qt::Key_R);
    LetEventsRun();
    ASSERT_EQ(messages.Count(), beforeRun + 1) << messages.Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(messages.Last().text,
              "Viene effettuato l'ammortamento dei beni per l'anno indicato. Confermare l'operazione?");
    EXPECT_FALSE(Dispatcher::Instance(QStringLiteral("AMMBENE")));  // the window closed itself

    // The depreciation of the year stored, the residual value what is left.
    assets = RecordsOf<FixedAssetRecord>(baFile);
    const FixedAssetRecord& van = assets[vanKey];
    double depreciated = 0;
    for (int i = 0; i <= van.LastPlanRow; ++i) {
        EXPECT_EQ(van.PlanRegistered[size_t(i)], i == 0 ? 1 : 0) << i;
        if (van.PlanRegistered[size_t(i)] && van.PlanYear[size_t(i)] == year) depreciated += van.PlanTotalQuota[size_t(i)];
    }
    EXPECT_EQ(Cents(depreciated), 180000);
    EXPECT_EQ(Cents(van.AmountToDepreciate - depreciated), 1620000);
    // The other assets keep their flags but for the rows of the year.
    for (const auto& [key, r] : before)
        for (int i = 0; i <= r.LastPlanRow; ++i)
            if (r.PlanYear[size_t(i)] != year || r.Disposed)
                EXPECT_EQ(assets[key].PlanRegistered[size_t(i)], r.PlanRegistered[size_t(i)]) << key << " " << i;
}

// ---------------------------------------------------------------- backup

void BackUpAndRestoreElsewhere(BusinessYear& b)
{
    ScriptedMessages& messages = *b.messages;
    const QString original = DataFolder;
    QDir parentDir(original);
    ASSERT_TRUE(parentDir.cdUp());
    const QString parent = parentDir.absolutePath() + QLatin1Char('/');
    const QString backupFolder = parent + QStringLiteral("backup fine anno/");
    ASSERT_TRUE(QDir().mkpath(backupFolder));
    const std::map<QString, QByteArray> before = DataFiles(original);
    ASSERT_FALSE(before.empty());

    // "Backup archivi" of every archive of the data folder, as a second
    // installation needs them (the company registry with them).
    int shown = messages.Count();
    DriveFromMenu("v16", "BACK1", [&](QWidget* w) {
        EXPECT_EQ(Control<QComboBox>(w, "Combo1")->currentText(), b.companyName);
        EXPECT_EQ(Control<QComboBox>(w, "Combo2")->currentText(), b.year);
        auto* all = Control<QCheckBox>(w, "Check3");
        ASSERT_NE(all, nullptr);
        QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(4, all->height() / 2));
        ASSERT_TRUE(all->isChecked());
        EXPECT_EQ(Control<QLineEdit>(w, "Text1")->text(), "Backup archivi directory Zundo");
        ASSERT_TRUE(static_cast<BACK1*>(w)->EnterFolder(backupFolder));
        Click(w, "command1");
        Click(w, "Command2");
    });
    ASSERT_EQ(messages.Count(), shown + 1) << messages.Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(messages.Last().text, "Operazione effettuata");
    const QString zip = backupFolder + QStringLiteral("Backup archivi directory Zundo.zip");
    ASSERT_TRUE(QFileInfo(zip).isFile());
    // The backup wrote nothing into the archives.
    EXPECT_TRUE(DataFiles(original) == before);

    // A second installation: a fresh data folder prepared by the set-up
    // tool, the program started on it.
    const QString copy = parent + QStringLiteral("dati ripristinati/");
    const QString copyProgram = parent + QStringLiteral("programma ripristino/");
    ASSERT_TRUE(QDir().mkpath(copy));
    ASSERT_TRUE(QDir().mkpath(copyProgram));
    QProcess setup;
    setup.start(QStringLiteral(ZUNDO_SETUP_TOOL), {copy, copyProgram});
    ASSERT_TRUE(setup.waitForFinished(120000));
    ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
    // The start-up notices already seen there, as on the first installation.
    for (const auto& [file, text] : {std::pair{"sugg8.dat", "n\r\n"}, std::pair{"sugg5y.dat", "nn\r\n"}}) {
        QFile notice(copy + QLatin1String(file));
        ASSERT_TRUE(notice.open(QIODevice::WriteOnly | QIODevice::Truncate));
        notice.write(text);
    }
    DataFolder = copy;
    b.dataFolderCopy = copy;

    // "Ripristino archivi" there, with the company registry of the backup.
    shown = messages.Count();
    DriveFromMenu("v17", "BACK2", [&](QWidget* w) {
        auto* path = Control<QLineEdit>(w, "Text1");
        ASSERT_NE(path, nullptr);
        Enter(path);
        QTest::keyClicks(path, zip);
        EXPECT_TRUE(Control<QCheckBox>(w, "Check1")->isChecked());
        messages.Answer(6);
        Click(w, "command2");
    });
    ASSERT_EQ(messages.Count(), shown + 2) << messages.Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(messages.All()[size_t(shown)].text,
              "Gli archivi saranno sostituiti con quelli di backup. Confermare l'operazione?");
    EXPECT_EQ(messages.Last().text, "Ripristino effettuato");

    // Every archive of the original is there again, record for record.
    const std::map<QString, QByteArray> restored = DataFiles(copy);
    int compared = 0;
    for (const auto& [name, bytes] : before) {
        if (name.startsWith(QLatin1String("tmpdataz"), Qt::CaseInsensitive)) continue;  // a restore's safety copy
        const auto it = restored.find(name);
        if (it == restored.end()) {
            ADD_FAILURE() << name.toStdString() << " was not restored";
            continue;
        }
        ++compared;
        if (it->second == bytes) continue;
        const QString stem = name.chopped(4);
        const auto originalRecords = EncodedRecords(original + stem);
        const auto copiedRecords = EncodedRecords(copy + stem);
        ASSERT_TRUE(originalRecords && copiedRecords) << stem.toStdString();
        EXPECT_TRUE(*originalRecords == *copiedRecords) << stem.toStdString() << " differs";
    }
    EXPECT_GE(compared, 15 + 2);  // at least the year's archives and the company's
    for (const char* suffix : {"ma", "pc", "cc", "sd", "sf", "si", "iv", "ia"})
        EXPECT_TRUE(restored.count(QFileInfo(ArchiveFileNameFor(QLatin1String(suffix), b.year, CompanyCode)).fileName() +
                                   QStringLiteral(".ISD")))
            << suffix;

    // The second installation offers the company and its year.
    shown = messages.Count();
    ASSERT_NO_FATAL_FAILURE(ChooseCompanyAndYear(b.companyName, b.year));
    ExpectNoMessageSince(messages, shown, "company choice on the restored folder");
    EXPECT_FALSE(RecordsOf<ArticleRecord>(ArchiveFileName(QStringLiteral("ma"))).empty());

    // Back to the original installation.
    CloseStandingArchives(kBackupArchivePositions);
    DataFolder = original;
    OpenStandingArchives(kBackupArchivePositions);
    ExpectNoMessageSince(messages, shown, "back to the original folder");
    EXPECT_TRUE(DataFiles(original) == before);
}

// ---------------------------------------------------------------- next year

void OpenTheNextYear(BusinessYear& b)
{
    ScriptedMessages& messages = *b.messages;
    const QString year = b.year;
    const QString next = b.nextYear;
    ASSERT_EQ(WorkingYear, year);

    // The closing figures of the year.
    const auto articles = YearRecords<ArticleRecord>("ma", year);
    const auto accounts = YearRecords<BankAccountRecord>("cc", year);
    const auto customerDue = YearRecords<CustomerDueDateRecord>("sd", year);
    const auto supplierDue = YearRecords<SupplierDueDateRecord>("sf", year);
    const auto balances = YearRecords<VatBalanceRecord>("si", year);
    ASSERT_EQ(balances.count("1"), 1u);
    // The credit the last settlement of the year carried out (December's).
    double credit = 0;
    for (int m = 12; m >= 1 && Cents(credit) == 0; --m) credit = balances.at("1").PeriodBalance[size_t(m)];
    EXPECT_EQ(Cents(credit), 7553) << "the VAT credit at the end of the year";
    const std::string bank = BankAccountCode(accounts, b.bankName);
    ASSERT_FALSE(bank.empty()) << "no account " << b.bankName.toStdString();
    ASSERT_FALSE(articles.empty());
    // The closing stock of the shop's three articles and its money.
    const std::pair<QString, double> closingStock[] = {{b.drill, 17}, {b.spanners, 27}, {b.anchors, 187}};
    for (const auto& [code, quantity] : closingStock) {
        ASSERT_TRUE(articles.count(code.toStdString())) << code.toStdString();
        EXPECT_EQ(Cents(articles.at(code.toStdString()).StockQuantity), Cents(quantity)) << code.toStdString();
    }
    EXPECT_EQ(Cents(accounts.at(bank).Balance), 920517);
    ASSERT_TRUE(accounts.count("99999"));
    EXPECT_EQ(Cents(accounts.at("99999").Balance), 14762);
    const auto openCustomers = OpenDueDates(customerDue);
    const auto openSuppliers = OpenDueDates(supplierDue);
    EXPECT_FALSE(openCustomers.empty());
    EXPECT_FALSE(openSuppliers.empty());
    EXPECT_LT(openCustomers.size(), customerDue.size());  // some were collected
    EXPECT_LT(openSuppliers.size(), supplierDue.size());  // and some paid

    // "Apertura archivi nuovo anno".
    int shown = messages.Count();
    DriveFromMenu("sv1", "APANNO", [&](QWidget* w) {
        EXPECT_EQ(Control<QLabel>(w, "Label1")->text(), QStringLiteral("Nuovo anno contabile ") + next);
        Click(w, "command1");
    });
    ExpectNoMessageSince(messages, shown, "new year");
    ASSERT_EQ(YearRecords<YearStatusRecord>("ct", next).count("1"), 1u);
    EXPECT_EQ(WorkingYear, year);  // the operator stays in the year

    // The new year chosen, its due dates transferred.
    ASSERT_NO_FATAL_FAILURE(ChooseCompanyAndYear(b.companyName, next));
    DriveFromMenu("sv2", "TRAPA", [&](QWidget* w) {
        EXPECT_EQ(Control<QLabel>(w, "Label4")->text(), year);
        EXPECT_EQ(Control<QLabel>(w, "Label6")->text(), next);
        Click(w, "command1");
    });
    ExpectNoMessageSince(messages, shown, "transfer of the due dates");

    // The VAT credit of the year as the previous year's credit.
    QWidget* w = OpenFromMenu("e10", "REGCRED");
    ASSERT_NE(w, nullptr);
    TypeInto(w, "text1", Format(credit, QStringLiteral("0.00")));
    Click(w, "command1");
    LetEventsRun();
    ExpectNoMessageSince(messages, shown, "previous year's VAT credit");
    EXPECT_FALSE(Dispatcher::Instance(QStringLiteral("REGCRED")));

    // The accounts come over without their balances: the opening balances
    // are the first movements of the year.
    const auto newAccounts = YearRecords<BankAccountRecord>("cc", next);
    ASSERT_EQ(newAccounts.size(), accounts.size());
    for (const auto& [code, a] : accounts) {
        ASSERT_TRUE(newAccounts.count(code)) << code;
        EXPECT_EQ(newAccounts.at(code).Description, a.Description);
        EXPECT_EQ(Cents(newAccounts.at(code).Balance), 0) << code;
    }
    for (const auto& [code, a] : accounts)
        if (Cents(a.Balance) != 0)
            ASSERT_NO_FATAL_FAILURE(RegisterBankMovement(messages, Text(a.Description), QStringLiteral("0101") + next,
                                                         QStringLiteral("Saldo iniziale"), a.Balance));

    // What the bookkeeper checks in the new year.
    const auto newArticles = YearRecords<ArticleRecord>("ma", next);
    ASSERT_EQ(newArticles.size(), articles.size());
    for (const auto& [code, a] : articles) {
        ASSERT_TRUE(newArticles.count(code)) << code;
        const ArticleRecord& n = newArticles.at(code);
        EXPECT_EQ(Cents(n.InitialQuantity), Cents(a.StockQuantity)) << code;
        EXPECT_EQ(Cents(n.StockQuantity), Cents(a.StockQuantity)) << code;
        EXPECT_EQ(Cents(n.LoadQuantity) + Cents(n.UnloadQuantity) + Cents(n.CustomerReturnQuantity) +
                      Cents(n.SupplierReturnQuantity),
                  0)
            << code;
        EXPECT_EQ(n.Description, a.Description) << code;
    }
    const auto finalAccounts = YearRecords<BankAccountRecord>("cc", next);
    for (const auto& [code, a] : accounts)
        EXPECT_EQ(Cents(finalAccounts.at(code).Balance), Cents(a.Balance)) << code;
    EXPECT_EQ(Cents(finalAccounts.at(bank).Balance), 920517);
    EXPECT_EQ(Cents(finalAccounts.at("99999").Balance), 14762);
    for (const auto& [code, quantity] : closingStock)
        EXPECT_EQ(Cents(newArticles.at(code.toStdString()).InitialQuantity), Cents(quantity)) << code.toStdString();

    const auto newCustomerDue = YearRecords<CustomerDueDateRecord>("sd", next);
    const auto newSupplierDue = YearRecords<SupplierDueDateRecord>("sf", next);
    EXPECT_TRUE(OpenDueDates(newCustomerDue) == openCustomers);
    EXPECT_TRUE(OpenDueDates(newSupplierDue) == openSuppliers);
    EXPECT_EQ(newCustomerDue.size(), openCustomers.size());  // none of the collected
    EXPECT_EQ(newSupplierDue.size(), openSuppliers.size());  // none of the paid
    for (const auto& [key, r] : newCustomerDue) EXPECT_TRUE(r.PaymentMovementKey.empty()) << key;
    for (const auto& [key, r] : newSupplierDue) EXPECT_TRUE(r.PaymentMovementKey.empty()) << key;

    const auto newBalances = YearRecords<VatBalanceRecord>("si", next);
    ASSERT_EQ(newBalances.count("1"), 1u);
    EXPECT_EQ(Cents(newBalances.at("1").PreviousYearCredit), Cents(credit));
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(Cents(newBalances.at("1").PeriodBalance[size_t(m)]), 0) << m;
    // The year closed keeps its figures.
    EXPECT_TRUE(YearRecords<CustomerDueDateRecord>("sd", year) == customerDue);
    EXPECT_EQ(Cents(YearRecords<BankAccountRecord>("cc", year).at(bank).Balance), Cents(accounts.at(bank).Balance));
}

}  // namespace business_year_yearend

void RegisterAndDepreciateAsset(BusinessYear& b) { business_year_yearend::RegisterTheVan(b); }
void BackUpAndRestore(BusinessYear& b) { business_year_yearend::BackUpAndRestoreElsewhere(b); }
void OpenNextYear(BusinessYear& b) { business_year_yearend::OpenTheNextYear(b); }
