// The search lists ricerca1, 2, 3 and 5: what they list from a typed text,
// their length limits, and what they hand back.
#include "accounts_fixture.h"

#include "accounts/SearchListReading.h"

#include "accounts/SearchLists.h"

#include <QLineEdit>
#include <QListWidget>

namespace {

// A driver that presses one key in the list after selecting `row` (-1: as
// the list was built), recording the entries it showed.
ScriptedModals::Driver Press(Qt::Key key, QStringList* shown = nullptr, int row = -1)
{
    return [=](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>("List1");
        ASSERT_NE(list, nullptr);
        if (shown) {
            shown->clear();
            for (int i = 0; i < list->count(); ++i) *shown << list->item(i)->text();
        }
        if (row >= 0) list->setCurrentRow(row);
        QTest::keyClick(list, key);
    };
}

}  // namespace

using SearchLists = AccountsTest;

TEST_F(SearchLists, ListFromTheTypedText)
{
    struct Case {
        AccountSearch list;
        const char* typed;
        int rows;
        QStringList expected;
    };
    const Case cases[] = {
        // Customers from the start of the index, from an exact name, from a
        // prefix, from a supplier's name, past the last name.
        {AccountSearch::Customers, "", 50, {"ABCDEF", "BIANCHI & FIGLI", "ROSSI MARIO SRL", "VERDI LUIGI"}},
        {AccountSearch::Customers, "ROSSI MARIO SRL", 50, {"ROSSI MARIO SRL", "VERDI LUIGI"}},
        {AccountSearch::Customers, "RO", 50, {"ROSSI MARIO SRL", "VERDI LUIGI"}},
        {AccountSearch::Customers, "rossi mario srl", 50, {"ROSSI MARIO SRL", "VERDI LUIGI"}},
        {AccountSearch::Customers, "ROSSETTI SPA", 50, {"ROSSI MARIO SRL", "VERDI LUIGI"}},
        {AccountSearch::Customers, "ZZ", 50, {}},
        // N limits: N names after the typed one, plus the typed one itself.
        {AccountSearch::Customers, "", 1, {"ABCDEF"}},
        {AccountSearch::Customers, "ABCDEF", 1, {"ABCDEF", "BIANCHI & FIGLI"}},
        {AccountSearch::Customers, "ABCDEF", 0, {"ABCDEF"}},
        {AccountSearch::Customers, "AB", 0, {}},
        {AccountSearch::Suppliers, "", 50, {"ABC FORNITURE", "BETA && CO", "ROSSETTI SPA"}},
        {AccountSearch::Suppliers, "ROSSI MARIO SRL", 50, {}},
        {AccountSearch::Accounts, "", 50, {"AFFITTI PASSIVI", "CONTO SENZA MOVIMENTI", "ROSSI SPESE", "VENDITE MERCI"}},
        {AccountSearch::Accounts, "R", 50, {"ROSSI SPESE", "VENDITE MERCI"}},
        // ricerca1: every kind, N + 1 reads after the typed text.
        {AccountSearch::All, "", 2, {"ABC FORNITURE", "ABCDEF", "AFFITTI PASSIVI"}},
        {AccountSearch::All, "ABCDEF", 2, {"ABCDEF", "AFFITTI PASSIVI", "AGENTE ZETA", "BETA && CO"}},
        {AccountSearch::All, "RICAVI", 0, {"RICAVI", "ROSSETTI SPA"}},
        {AccountSearch::All, "ricavi", 0, {"RICAVI", "ROSSETTI SPA"}},
        {AccountSearch::All, "VENDITE MERCI", 5, {"VENDITE MERCI", "VERDI LUIGI"}},
        {AccountSearch::All, "ZZ", 3, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadSearchList(SearchListSpecOf(c.list), c.typed, c.rows), c.expected)
            << SearchListSpecOf(c.list).windowName << " '" << c.typed << "' N=" << c.rows;
    }
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(SearchLists, LengthLimitsWithFiftyRows)
{
    for (int i = 1; i <= 60; ++i) {
        const QString code = QStringLiteral("%1").arg(1000 + i, 5, 10, QLatin1Char('0'));
        const QString name = QStringLiteral("CLIENTE %1").arg(i, 3, 10, QLatin1Char('0'));
        AddAccount(code.toLatin1().constData(), name.toLatin1().constData(), "c", "00001", "");
    }
    EXPECT_EQ(ReadSearchList(SearchListSpecOf(AccountSearch::Customers), "CLIENTE 001", 50).size(), 51);
    EXPECT_EQ(ReadSearchList(SearchListSpecOf(AccountSearch::All), "CLIENTE 001", 50).size(), 52);
    EXPECT_EQ(ReadSearchList(SearchListSpecOf(AccountSearch::Customers), "CLIENTE", 50).size(), 50);

    // The window takes N from the parameters.
    ReadBufferParam.SearchListMaxRows = 3;
    QStringList shown;
    ScriptedModals modals(Press(Qt::Key_Escape, &shown));
    SearchText = "CLIENTE 010";
    ShowSearchList(AccountSearch::Customers);
    EXPECT_EQ(shown, QStringList({"CLIENTE 010", "CLIENTE 011", "CLIENTE 012", "CLIENTE 013"}));
}

TEST_F(SearchLists, PickCancelAndAmpersands)
{
    QStringList shown;
    ScriptedModals modals(Press(Qt::Key_Return, &shown));

    // Enter hands back the first entry, selected as the list opens.
    SearchText = "RO";
    EXPECT_EQ(ShowSearchList(AccountSearch::Customers), "ROSSI MARIO SRL");
    EXPECT_EQ(modals.Shown(), QStringList({"ricerca2"}));

    // A name with "&" is shown and handed back exactly as stored.
    SearchText = "BI";
    EXPECT_EQ(ShowSearchList(AccountSearch::Customers), "BIANCHI & FIGLI");
    EXPECT_EQ(shown.first(), "BIANCHI & FIGLI");
    SearchText = "BETA";
    EXPECT_EQ(ShowSearchList(AccountSearch::Suppliers), "BETA && CO");

    // Another row picked.
    modals.SetDriver(Press(Qt::Key_Return, &shown, 2));
    SearchText = "";
    EXPECT_EQ(ShowSearchList(AccountSearch::Suppliers), "ROSSETTI SPA");

    // The F5 protocol of a field: Esc leaves the field empty.
    QLineEdit field;
    field.setText("ROSS");
    modals.SetDriver(Press(Qt::Key_Escape, &shown));
    EXPECT_EQ(SearchFromField(&field, AccountSearch::All), "");
    EXPECT_EQ(field.text(), "");
    EXPECT_EQ(SearchText, "ROSS");
    EXPECT_EQ(shown.first(), "ROSSETTI SPA");

    // Closing the window any other way hands back nothing either.
    modals.SetDriver([](QDialog&) {});
    field.setText("VE");
    EXPECT_EQ(SearchFromField(&field, AccountSearch::Accounts), "");

    // An empty list: Enter hands back the empty text.
    modals.SetDriver(Press(Qt::Key_Return, &shown));
    field.setText("ZZZ");
    EXPECT_EQ(SearchFromField(&field, AccountSearch::Customers), "");
    EXPECT_TRUE(shown.isEmpty());

    // A double click picks too.
    modals.SetDriver([](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>("List1");
        list->setCurrentRow(1);
        emit list->itemDoubleClicked(list->item(1));
    });
    field.setText("");
    EXPECT_EQ(SearchFromField(&field, AccountSearch::Accounts), "CONTO SENZA MOVIMENTI");
    EXPECT_EQ(modals.Shown().last(), "ricerca5");
}
