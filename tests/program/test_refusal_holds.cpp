// A field that refuses what it holds as it is left (an amount it cannot
// read, a date that does not exist, a name already taken) holds the
// operator there, whatever key or click left it: one message, the focus
// back on the field with its value, and the key or click goes no further
// (no registration by its access key or a click, no other tab), in the
// windows that once let them through. The message is answered at once, as
// a script answers it, and also as on a desktop: the program's own message
// window stands in front of the window, and the click's release arrives
// while it stands. A button that leaves the window leaves it, with no
// refusal in between.
#include "program_fixture.h"
#include "standing_messages.h"
#include "test_watchdog.h"
#include "window_typing.h"

#include <QComboBox>
#include <QTabBar>
#include <QTabWidget>

#include <functional>
#include <optional>
#include <vector>

#include "archive/BankAccountRecord.h"
#include "archive/CashMovementRecord.h"
#include "archive/CustomerDueDateRecord.h"
#include "archive/FixedAssetRecord.h"
#include "archive/PurchaseVatRecord.h"
#include "archive/StockMovementRecord.h"
#include "common/Dates.h"

class RefusalHoldsTest : public ProgramTest {};

namespace refusal_holds_test {

using namespace window_typing;

// How the operator leaves the field holding the refused value.
enum class Leave { AltR, ClickRegistra, Tab, ClickOtherTab };

const char* LeaveName(Leave leave)
{
    switch (leave) {
    case Leave::AltR: return "Alt+R";
    case Leave::ClickRegistra: return "click on Registra";
    case Leave::Tab: return "Tab";
    case Leave::ClickOtherTab: return "click on another tab";
    }
    return "";
}

struct HoldCase {
    const char* what;
    const char* key;                                 // the window's menu key
    std::function<void(QWidget*)> fill;              // what is typed first
    std::function<QLineEdit*(QWidget*)> field;       // the field refusing
    std::function<void(QLineEdit*)> type;            // types the refused value
    QString message;                                 // the one message
    QString shown;                                   // the field afterwards
    const char* registra;                            // the "&Registra" button
    std::vector<Leave> leaves;
    std::function<int()> stored;                     // records of the archive written
};

template <class R>
std::function<int()> Count(const char* suffix)
{
    return [suffix] { return int(testsupport::RecordList<R>(suffix).size()); };
}

std::function<void(QLineEdit*)> TypeText(const char* text)
{
    return [text](QLineEdit* field) { ASSERT_NO_FATAL_FAILURE(TypeOver(field, QString::fromUtf8(text))); };
}

// A date typed as its digits from the field's first position; the cursor
// stays in the field.
std::function<void(QLineEdit*)> TypeDateDigits(const QString& digits)
{
    return [digits](QLineEdit* field) {
        ASSERT_NO_FATAL_FAILURE(Enter(field));
        field->home(false);
        QTest::keyClicks(field, digits);
        Settle();
    };
}

QString Year() { return QString::number(QDate::currentDate().year()); }

// The tab bar of the window's tab control "TabPro1", when it has one.
QTabBar* TabBarOf(QWidget* w)
{
    auto* tabs = w->findChild<QTabWidget*>(QStringLiteral("TabPro1"));
    return tabs ? tabs->tabBar() : nullptr;
}

// The tab next to the current one.
int OtherTab(QTabBar* bar) { return bar->currentIndex() == 0 ? 1 : 0; }

std::vector<HoldCase> Cases()
{
    const QString year = Year();
    return {
        {"cash movement: the amount in", "o1",
         [](QWidget* w) { ASSERT_NO_FATAL_FAILURE(FillCashMovement(w, "1500")); },
         [](QWidget* w) { return Named<QLineEdit>(w, "text3"); }, TypeText("12.34"), Refusal("12.34"),
         QStringLiteral("1.500,00"), "command1", {Leave::AltR, Leave::ClickRegistra, Leave::Tab},
         Count<CashMovementRecord>("cx")},
        {"manual due date: the amount", "f1",
         [](QWidget* w) { ASSERT_NO_FATAL_FAILURE(FillManualDueDate(w, "1000")); },
         [](QWidget* w) { return Named<QLineEdit>(w, "text4"); }, TypeText("3.9"), Refusal("3.9"),
         QStringLiteral("1.000,00"), "command1", {Leave::AltR, Leave::ClickRegistra, Leave::Tab},
         Count<CustomerDueDateRecord>("sd")},
        {"delivery note: the price of a row", "q1",
         [](QWidget* w) {
             ASSERT_NO_FATAL_FAILURE(FillDocument(w, 4, "Ferramenta Colombo S.r.l.", "10", "3,90"));
             QTest::keyClick(Row(w, "prezzo", 1), Qt::Key_Tab);
             Settle();
         },
         [](QWidget* w) { return Row(w, "prezzo", 1); }, TypeText("2.00"), Refusal("2.00"), QStringLiteral("3,90"),
         "Command1", {Leave::AltR, Leave::ClickRegistra, Leave::Tab, Leave::ClickOtherTab},
         Count<DocumentRecord>("xx")},
        {"fixed asset: the amount", "sc1",
         [](QWidget* w) {
             ASSERT_NO_FATAL_FAILURE(FillFixedAsset(w));
         },
         [](QWidget* w) { return Named<QLineEdit>(w, "text6"); }, TypeText("2.00"), Refusal("2.00"),
         QStringLiteral("20.000,00"), "command2", {Leave::AltR, Leave::ClickRegistra, Leave::Tab},
         Count<FixedAssetRecord>("ba")},
        {"purchase invoice: the taxable amount", "b3",
         [](QWidget* w) { ASSERT_NO_FATAL_FAILURE(FillEntry(w, "Grossisti Riuniti S.p.A.", "Acquisti merci")); },
         [](QWidget* w) { return Row(w, "imponibile", 0); }, TypeText("200.5"), Refusal("200.5"),
         QStringLiteral("100,00"), "command1", {Leave::AltR, Leave::ClickRegistra, Leave::Tab},
         Count<PurchaseVatRecord>("ia")},
        {"stock movement: a registration date that does not exist", "p6",
         [](QWidget* w) {
             ASSERT_NO_FATAL_FAILURE(
                 TypeTab(Named<QLineEdit>(w, "text1"), QStringLiteral("Grossisti Riuniti S.p.A.")));
             ASSERT_NO_FATAL_FAILURE(TypeTab(Named<QLineEdit>(w, "text4"), QStringLiteral("A001")));
             ASSERT_NO_FATAL_FAILURE(TypeTab(Named<QLineEdit>(w, "text5"), QStringLiteral("1")));
         },
         [](QWidget* w) { return Named<QLineEdit>(w, "text2"); },
         TypeDateDigits(QStringLiteral("3102%1").arg(year)), InvalidDateMessage(),
         QStringLiteral("31/02/%1").arg(year), "command1", {Leave::AltR, Leave::ClickRegistra, Leave::Tab},
         Count<StockMovementRecord>("mm")},
        {"bank account: a description already registered", "o4",
         [](QWidget* w) {
             for (const auto& [code, account] : testsupport::RecordList<BankAccountRecord>("cc"))
                 if (account.Description == "Banca di prova")
                     return;
             ASSERT_NO_FATAL_FAILURE(TypeOver(Named<QLineEdit>(w, "Text1"), QStringLiteral("Banca di prova")));
             QTest::mouseClick(Named<QPushButton>(w, "command1"), Qt::LeftButton);
             Settle();
         },
         [](QWidget* w) { return Named<QLineEdit>(w, "Text1"); }, TypeText("Banca di prova"),
         QStringLiteral("Conto corrente già registrato"), QStringLiteral("Banca di prova"), "command1",
         {Leave::AltR, Leave::ClickRegistra, Leave::Tab}, Count<BankAccountRecord>("cc")},
    };
}

}  // namespace refusal_holds_test

TEST_F(RefusalHoldsTest, ARefusedValueHoldsTheOperatorAtTheField)
{
    using namespace refusal_holds_test;
    testsupport::AllowTestTime(std::chrono::seconds(240));
    for (const bool standing : {false, true}) {
        for (const HoldCase& c : Cases()) {
            for (const Leave leave : c.leaves) {
                SCOPED_TRACE(std::string(c.what) + ", " + LeaveName(leave) +
                             (standing ? ", the message standing" : ", the message answered at once"));
                QWidget* w = OpenWindow(c.key);
                ASSERT_NE(w, nullptr);
                ASSERT_NO_FATAL_FAILURE(c.fill(w));
                ASSERT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(QLatin1Char('|')).toStdString();
                const int before = c.stored();
                QLineEdit* field = c.field(w);
                ASSERT_NE(field, nullptr);
                ASSERT_NO_FATAL_FAILURE(c.type(field));
                QTabBar* bar = TabBarOf(w);
                const int tab = bar ? bar->currentIndex() : -1;

                std::optional<testsupport::StandingMessages> desktop;
                if (standing)
                    desktop.emplace();
                auto click = [&](QWidget* target, std::optional<QPoint> at = std::nullopt) {
                    if (desktop)
                        testsupport::DesktopClick(*desktop, target, at);
                    else
                        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier,
                                          at.value_or(target->rect().center()));
                };
                switch (leave) {
                case Leave::AltR: QTest::keyClick(field, Qt::Key_R, Qt::AltModifier); break;
                case Leave::ClickRegistra: click(Named<QPushButton>(w, c.registra)); break;
                case Leave::Tab: QTest::keyClick(field, Qt::Key_Tab); break;
                case Leave::ClickOtherTab:
                    ASSERT_NE(bar, nullptr);
                    click(bar, bar->tabRect(OtherTab(bar)).center());
                    break;
                }
                Settle();
                const QStringList shown = desktop ? desktop->Texts() : messages.Texts();
                desktop.reset();
                EXPECT_EQ(shown, QStringList{c.message});
                EXPECT_EQ(QApplication::focusWidget(), field);
                EXPECT_EQ(field->displayText(), c.shown);
                EXPECT_EQ(c.stored(), before);
                if (bar)
                    EXPECT_EQ(bar->currentIndex(), tab);
                messages.Clear();
                w->close();
                Settle();
                EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(QLatin1Char('|')).toStdString();
                messages.Clear();
            }
        }
    }
}

// The stock movement window checks its date after the field is left; with
// the computer's date outside the working year, a date that does not exist
// followed by Alt+R is refused once, and the field keeps what was typed
// (it used to take the computer's date, refused in turn).
TEST_F(RefusalHoldsTest, TheStockMovementDateIsRefusedOnceWithTodayOutsideTheYear)
{
    using namespace refusal_holds_test;
    const int year = QDate::currentDate().year();
    QWidget* w = OpenWindow("p6");
    ASSERT_NE(w, nullptr);
    ASSERT_NO_FATAL_FAILURE(TypeTab(Named<QLineEdit>(w, "text1"), QStringLiteral("Grossisti Riuniti S.p.A.")));
    ASSERT_NO_FATAL_FAILURE(TypeTab(Named<QLineEdit>(w, "text4"), QStringLiteral("A001")));
    ASSERT_NO_FATAL_FAILURE(TypeTab(Named<QLineEdit>(w, "text5"), QStringLiteral("1")));
    messages.Clear();
    Today = QStringLiteral("15/06/%1").arg(year + 1);
    const int before = int(testsupport::RecordList<StockMovementRecord>("mm").size());
    auto* date = Named<QLineEdit>(w, "text2");
    ASSERT_NO_FATAL_FAILURE(TypeDateDigits(QStringLiteral("3102%1").arg(year))(date));
    QTest::keyClick(date, Qt::Key_R, Qt::AltModifier);
    Settle();
    EXPECT_EQ(messages.Texts(), QStringList{InvalidDateMessage()});
    EXPECT_EQ(QApplication::focusWidget(), date);
    EXPECT_EQ(date->displayText(), QStringLiteral("31/02/%1").arg(year));
    EXPECT_EQ(int(testsupport::RecordList<StockMovementRecord>("mm").size()), before);
    w->close();
    Settle();
}

// "Annulla" leaves the window, by a click and by its access key, whatever
// the field being left holds: no refusal in between, nothing stored.
TEST_F(RefusalHoldsTest, AnnullaLeavesTheWindowOverARefusedValue)
{
    using namespace refusal_holds_test;
    for (const bool byKey : {false, true}) {
        for (const HoldCase& c : Cases()) {
            SCOPED_TRACE(std::string(c.what) + (byKey ? ", Alt+A" : ", click on Annulla"));
            QWidget* w = OpenWindow(c.key);
            ASSERT_NE(w, nullptr);
            ASSERT_NO_FATAL_FAILURE(c.fill(w));
            const int before = c.stored();
            QLineEdit* field = c.field(w);
            ASSERT_NO_FATAL_FAILURE(c.type(field));
            messages.Clear();
            QPushButton* annulla = nullptr;
            for (QPushButton* b : w->findChildren<QPushButton*>())
                if (b->text() == QLatin1String("&Annulla") && b->isVisible())
                    annulla = b;
            ASSERT_NE(annulla, nullptr);
            const QPointer<QWidget> window(w);
            if (byKey)
                QTest::keyClick(field, Qt::Key_A, Qt::AltModifier);
            else
                QTest::mouseClick(annulla, Qt::LeftButton);
            Settle();
            EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(!window || !window->isVisible());
            EXPECT_EQ(c.stored(), before);
            messages.Clear();
            if (window && window->isVisible())
                window->close();
            Settle();
        }
    }
}
