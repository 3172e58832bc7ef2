// The arithmetic and the checks of the entry form, without a window.
#include "entries/EntryCore.h"
#include "entries/SalesWindows.h"

#include "common/RunState.h"
#include "common/VbFunctions.h"

#include <gtest/gtest.h>
#include <QScopeGuard>

namespace {

// Turns an amount as a user types it, with decimal comma and thousands point, into the Currency
// the checks compute with. A text that cannot be parsed is reported by the EXPECT but does not
// stop the test. CheckRow and CheckInput build their input through it.
Currency Amount(const char* text)
{
    Currency c;
    EXPECT_TRUE(ParseItalianAmount(QString::fromUtf8(text), c)) << text;
    return c;
}

// Each amount is carried twice, as typed text and as parsed value, so that the two always agree in
// a row built here.
EntryRowInput CheckRow(const char* account, const char* taxable, const char* code, const char* vat)
{
    EntryRowInput r;
    r.account = QString::fromUtf8(account);
    r.taxableText = QString::fromUtf8(taxable);
    r.taxable = Amount(taxable);
    r.vatCode = QString::fromUtf8(code);
    r.vatText = QString::fromUtf8(vat);
    r.vat = Amount(vat);
    return r;
}

// Builds an input whose dates, number and party pass the checks; a test then spoils only what it
// wants refused.
EntryInput CheckInput(const char* total, std::vector<EntryRowInput> rows)
{
    EntryInput in;
    in.registrationDate = QStringLiteral("15/03/2024");
    in.documentDate = QStringLiteral("15/03/2024");
    in.number = QStringLiteral("1");
    in.party = QStringLiteral("ROSSI MARIO SRL");
    in.totalText = QString::fromUtf8(total);
    in.total = Amount(total);
    // Fills up with empty rows to nine; rows beyond the ninth would be dropped.
    rows.resize(9);
    in.rows = std::move(rows);
    return in;
}

// 10,05 at 10 % is 1,005 and must become 1,01. As a double 1.005 lies just below the half, so the
// rounding cannot be left to plain floating point. 0,04 at 10 % is 0,004 and falls to 0,00.
TEST(EntryArithmetic, RowVatIsHalfUpToTheCent)
{
    const struct {
        const char* taxable;
        double rate;
        const char* vat;
    } cases[] = {
        {"100,00", 22, "22,00"}, {"2,85", 10, "0,29"}, {"10,05", 10, "1,01"}, {"10,25", 22, "2,26"},
        {"0,25", 10, "0,03"},    {"0,04", 10, "0,00"}, {"1.234,56", 4, "49,38"}, {"50,00", 10, "5,00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EntryRowVat(Amount(c.taxable), c.rate), Amount(c.vat)) << c.taxable << " at " << c.rate;

    // 100,00 at 22 % and 50,00 at 10 % add up to 177,00.
    EXPECT_EQ(SumEntryRows({CheckRow("", "100,00", "22", "22,00"), CheckRow("", "50,00", "10", "5,00")}),
              Amount("177,00"));
    // The key is filled with zeros to five digits; a number that already has five is unchanged.
    EXPECT_EQ(EntryNumberKey(QStringLiteral("7")), "00007");
    EXPECT_EQ(EntryNumberKey(QStringLiteral("12345")), "12345");
    EXPECT_EQ(EntryRateText(22), " 22");
    EXPECT_EQ(EntryRateText(0), " 0");
    SetWorkingYear(QStringLiteral("2024"));
    EXPECT_EQ(EntryDefaultDocumentDate(DateMask, "15/03/2024", DateMask), "15/03/2024");
    // An untouched mask counts as no date and takes the registration date; a typed date is kept.
    EXPECT_EQ(EntryDefaultDocumentDate("__/__/____", "15/03/2024", DateMask), "15/03/2024");
    EXPECT_EQ(EntryDefaultDocumentDate("01/03/2024", "15/03/2024", DateMask), "01/03/2024");
}

TEST(EntryChecks, BalanceAndRowTestsWithTheirFocus)
{
    // The registration date of the inputs is a date of the working year.
    const QString workingYear = WorkingYear;
    SetWorkingYear(QStringLiteral("2024"));
    // Restores the year on every way out, including the early return of a failed ASSERT.
    const auto restore = qScopeGuard([&] { SetWorkingYear(workingYear); });
    const EntryFormConfig invoice = SalesInvoiceConfig();
    // Answers that no number is registered yet, which keeps the duplicate check out of the way.
    const auto noNumber = [](const QString&) { return false; };

    // A total within half a cent of the rows passes; one cent off does not.
    EntryInput in = CheckInput("122,00", {CheckRow("VENDITE MERCI", "100,00", "22", "22,00")});
    EXPECT_FALSE(CheckEntry(invoice, in, noNumber).has_value());
    // The rows make 122, so the difference is 0,0049, just under the half cent.
    in.total = Amount("122,0049");
    EXPECT_FALSE(CheckEntry(invoice, in, noNumber).has_value());
    in.total = Amount("121,99");
    auto r = CheckEntry(invoice, in, noNumber);
    ASSERT_TRUE(r);
    // 122,00 - 121,99 is shown as the message text.
    EXPECT_EQ(r->text, "0,01");
    EXPECT_EQ(r->title, "SBILANCIO");
    // An imbalance belongs to no single field, so the focus stays where it is.
    EXPECT_EQ(r->focus, EntryFocus::Unchanged);

    // Row tests: the first failing row, its field.
    const struct {
        EntryRowInput row;
        const char* text;
        EntryFocus focus;
    } rows[] = {
        {CheckRow("VENDITE MERCI", "", "22", ""), "E' STATO INSERITO IL CONTO MA NON L'IMPONIBILE", EntryFocus::RowTaxable},
        {CheckRow("", "10,00", "22", "2,20"), "E' STATO INSERITO L'IMPONIBILE MA NON IL CONTO ", EntryFocus::RowAccount},
        {CheckRow("VENDITE MERCI", "-10,00", "", ""), "E' STATO INSERITO L'IMPONIBILE MA NON IL CODICE IVA",
         EntryFocus::RowVatCode},
        {CheckRow("", "", "", "2,20"), "E' STATO INSERITO UN IMPORTO IVA MA NON IL CONTO", EntryFocus::RowAccount},
    };
    for (const auto& c : rows) {
        EntryInput two = CheckInput("0", {CheckRow("VENDITE MERCI", "100,00", "22", "22,00"), {}, c.row});
        // The total is taken from the rows, so the balance agrees and the refusal can only come
        // from the row tests; the third case gives 122 - 10 = 112.
        two.total = SumEntryRows(two.rows);
        const auto refusal = CheckEntry(invoice, two, noNumber);
        ASSERT_TRUE(refusal) << c.text;
        EXPECT_EQ(refusal->text, QString::fromUtf8(c.text));
        EXPECT_EQ(refusal->title, "Errore");
        EXPECT_EQ(refusal->focus, c.focus);
        // Rows count from 0: the faulty one is third, after a good row and an empty one that is
        // passed over.
        EXPECT_EQ(refusal->row, 2);
    }

    // A row holding only a VAT code passes an invoice with accounts.
    in = CheckInput("122,00", {CheckRow("VENDITE MERCI", "100,00", "22", "22,00"), CheckRow("", "", "22", "")});
    EXPECT_FALSE(CheckEntry(invoice, in, noNumber).has_value());

    // No taxable at all: the one message without a beep.
    r = CheckEntry(invoice, CheckInput("0", {}), noNumber);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, "Non è stato inserito nessun imponibile");
    EXPECT_FALSE(r->beep);

    // The checks run in order: the date before the customer, the number
    // lookup only with a number.
    in = CheckInput("0", {});
    in.party.clear();
    in.number.clear();
    in.documentDate = QStringLiteral("16/03/2024");
    int lookups = 0;
    const auto counting = [&](const QString&) { ++lookups; return true; };
    EXPECT_EQ(CheckEntry(invoice, in, counting)->text, "La data di registrazione è precedente alla data del documento");
    // Equal dates are accepted; only a later document date is refused.
    in.documentDate = in.registrationDate;
    EXPECT_EQ(CheckEntry(invoice, in, counting)->focus, EntryFocus::Party);
    in.party = QStringLiteral("ROSSI MARIO SRL");
    EXPECT_EQ(CheckEntry(invoice, in, counting)->focus, EntryFocus::Number);
    // The lookup would have answered that the number is taken, but an empty number never reaches
    // it.
    EXPECT_EQ(lookups, 0);
    in.number = QStringLiteral("4");
    // The lookup gets the five-digit key, not the typed "4". The input still has no taxable, so
    // this refusal also shows that the number is checked before the amounts.
    const auto taken = CheckEntry(invoice, in, [&](const QString& key) { EXPECT_EQ(key, "00004"); return true; });
    EXPECT_EQ(taken->text, "Fattura già registrata");
    EXPECT_EQ(taken->title, "Errore");
}

}  // namespace
