// Amounts outside VAT: the checks, the row written into each register, the
// revision that may move the amount to another register, and the deletion.
#include "entries/NonVatRegistration.h"
#include "takings_fixture.h"

namespace {

// Registers amounts outside VAT and reads the archives back to see what each step changed. Amount
// builds an entry that RegisterNonVat either refuses or writes as one row in the register the
// entry names. LoadNonVat turns that row back into an entry plus its origin, and the origin is
// what a later RegisterNonVat call needs to replace the row and DeleteNonVat needs to remove it.
// The registers draw their numbers from the same counter "iv", so tests set it first and predict
// keys and ids from it. Snapshots taken around a call show that refusals and loads leave the
// archives as they were.
class NonVatTest : public TakingsTest {
protected:
    static NonVatEntry Amount(NonVatRegister reg, const char* account, const char* amount)
    {
        NonVatEntry e;
        e.reg = reg;
        e.date = "20/05/2024";
        e.causale = "Bollo";
        e.account = QString::fromUtf8(account);
        e.amountText = QString::fromUtf8(amount);
        // The entry holds both the typed text and the number parsed from it. A test that changes
        // the amount afterwards has to set both, as the invoice row revision below does.
        ParseItalianAmount(e.amountText, e.amount);
        return e;
    }
};

TEST_F(NonVatTest, ChecksInOrder)
{
    // The accepted flag means that the question about a missing account was already answered with
    // yes.
    struct Case { NonVatEntry entry; bool accepted; const char* message; int style; NonVatField field; };
    NonVatEntry noCausale = Amount(NonVatRegister::Sales, "AFFITTI PASSIVI", "5,00");
    // The account stays filled, so the missing causale is the one thing left to refuse.
    noCausale.causale.clear();
    NonVatEntry emptyText = Amount(NonVatRegister::Sales, "AFFITTI PASSIVI", "");
    // The first and third cases both lack the account. Unaccepted, the entry stops at the
    // question; accepted, it gets past it and is refused for its amount of 0,00. An empty amount
    // text gets the same refusal as a zero.
    const Case cases[] = {
        {Amount(NonVatRegister::Sales, "", "5,00"), false, "Non è stato inserito il conto. Registrare lo stesso?", 292,
         NonVatField::Account},
        {noCausale, false, "NON E' STATA INSERITA LA CAUSALE", 48, NonVatField::Causale},
        {Amount(NonVatRegister::Sales, "", "0,00"), true, "NON E' STATO INSERITO L'IMPORTO", 48, NonVatField::Amount},
        {emptyText, false, "NON E' STATO INSERITO L'IMPORTO", 48, NonVatField::Amount},
    };
    for (const Case& c : cases) {
        // Taken anew for each case, so a write is pinned to the case that made it.
        const Snapshot before = Take();
        const NonVatOutcome out = RegisterNonVat(c.entry, c.accepted);
        EXPECT_FALSE(out.written);
        ASSERT_TRUE(out.refusal) << c.message;
        EXPECT_EQ(out.refusal->message, QString::fromUtf8(c.message));
        EXPECT_EQ(out.refusal->style, c.style);
        EXPECT_EQ(out.refusal->field, c.field);
        EXPECT_TRUE(Take() == before);
    }
    // No refusal is expected here: a negative amount is valid, unlike a zero, and the missing
    // account has been accepted.
    EXPECT_FALSE(CheckNonVat(Amount(NonVatRegister::Sales, "", "-5"), true));

    NonVatEntry noDate = Amount(NonVatRegister::Sales, "AFFITTI PASSIVI", "5");
    // Day and month still hold the mask's blanks while the year is filled in, so a half-typed date
    // counts as invalid.
    noDate.date = "__/__/2024";
    const Snapshot before = Take();
    const NonVatOutcome out = RegisterNonVat(noDate, false);
    ASSERT_TRUE(out.refusal);
    EXPECT_EQ(out.refusal->message, "La data inserita non è valida");
    EXPECT_EQ(out.refusal->field, NonVatField::Date);
    EXPECT_TRUE(Take() == before);
}

TEST_F(NonVatTest, OneRowPerRegisterUnderOneNumber)
{
    SetCounter("iv", 300);
    const NonVatOutcome purchase = RegisterNonVat(Amount(NonVatRegister::Purchases, "AFFITTI PASSIVI", "12,50"), false);
    const NonVatOutcome sale = RegisterNonVat(Amount(NonVatRegister::Sales, "", "-3,00"), true);
    const NonVatOutcome taking = RegisterNonVat(Amount(NonVatRegister::Takings, "VENDITE MERCI", "7,00"), false);
    ASSERT_TRUE(purchase.written && sale.written && taking.written) << messages->Texts().join("|").toStdString();
    // Each registration uses one number for both row key and id: 301, 302 and 303 across three
    // different registers.
    EXPECT_EQ(Counter("iv"), 303);
    EXPECT_EQ(purchase.primaryKey, " 301");
    EXPECT_EQ(purchase.registrationId, "00000301");

    // Records are compared whole, so a field not set here must keep its default. The account name
    // is stored as its code 00112, and the date key ends after the date because there is no
    // protocol to append.
    PurchaseVatRecord p;
    p.Month = "05";
    p.RegistrationDate = "20/05/2024";
    p.NonVatAmount = 12.5;
    p.CounterAccount = "00112";
    p.Description = "Bollo";
    p.DateProtocolKey = "20240520";
    p.RegistrationId = "00000301";
    EXPECT_EQ(Rows<PurchaseVatRecord>(), (std::map<std::string, PurchaseVatRecord>{{" 301", p}}));

    // The accepted missing account leaves CounterAccount empty, and the minus sign of the amount
    // is kept.
    SalesVatRecord s;
    s.Month = "05";
    s.RegistrationDate = "20/05/2024";
    s.NonVatAmount = -3;
    s.Description = "Bollo";
    s.DateNumberKey = "20240520";
    s.RegistrationId = "00000302";
    EXPECT_EQ(Rows<SalesVatRecord>(), (std::map<std::string, SalesVatRecord>{{" 302", s}}));

    // This register holds the date in its year-first form, 20240520, and has no day-first date
    // among the expected fields.
    TakingsVatRecord t;
    t.Month = "05";
    t.RegistrationDateKey = "20240520";
    t.Description = "Bollo";
    t.NonVatAmount = 7;
    t.CounterAccount = "00121";
    t.RegistrationId = "00000303";
    EXPECT_EQ(Rows<TakingsVatRecord>(), (std::map<std::string, TakingsVatRecord>{{" 303", t}}));
    // Unlike purchase invoices, these amounts leave no typed rows behind.
    EXPECT_TRUE(Rows<EntryRowRecord>().empty());
}

TEST_F(NonVatTest, TakenKeyTakesTheNextNumberForKeyAndId)
{
    SetCounter("iv", 10);
    PurchaseVatRecord other;
    other.RegistrationId = "00000005";
    // Key 11 is the number that follows the counter. The row sitting on it has a different id, 5,
    // so it is the key that collides. Key and id must then move on to 12 together.
    Put<PurchaseVatRecord>(" 11", other);
    const NonVatOutcome out = RegisterNonVat(Amount(NonVatRegister::Purchases, "AFFITTI PASSIVI", "1"), false);
    ASSERT_TRUE(out.written);
    EXPECT_EQ(out.primaryKey, " 12");
    EXPECT_EQ(out.registrationId, "00000012");
}

TEST_F(NonVatTest, UnknownAccountRefusesBeforeWriting)
{
    const Snapshot before = Take();
    const NonVatOutcome out = RegisterNonVat(Amount(NonVatRegister::Takings, "NON ESISTE", "1"), false);
    EXPECT_FALSE(out.written);
    // (A name deleted on another workstation since it was typed: refused
    // naming it, no archive error.)
    ASSERT_TRUE(out.refusal);
    EXPECT_EQ(out.refusal->message, "Il conto \"NON ESISTE\" non è registrato nel piano dei conti");
    EXPECT_EQ(out.refusal->field, NonVatField::Account);
    // The refusal travels in the outcome; no message is shown along the way.
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_TRUE(Take() == before);
}

TEST_F(NonVatTest, RevisionMovesTheAmountAndDeletionRemovesIt)
{
    SetCounter("iv", 20);
    const NonVatOutcome first = RegisterNonVat(Amount(NonVatRegister::Takings, "VENDITE MERCI", "-7,25"), false);
    ASSERT_TRUE(first.written);

    const Snapshot before = Take();
    // The register key "3" has to resolve to the takings register, or the row just written there
    // would not be found.
    const NonVatLoaded loaded = LoadNonVat(NonVatRegisterOfKey("3"), first.registrationId);
    EXPECT_TRUE(Take() == before);
    ASSERT_TRUE(loaded.found);
    EXPECT_EQ(loaded.entry.date, "20/05/2024");
    EXPECT_EQ(loaded.entry.causale, "Bollo");
    // The row stores the account's code; loading turns it back into the name.
    EXPECT_EQ(loaded.entry.account, "VENDITE MERCI");
    EXPECT_EQ(loaded.entry.amount, Euro("-7,25"));
    EXPECT_EQ(loaded.origin.primaryKey, " 21");

    NonVatEntry moved = loaded.entry;
    moved.reg = NonVatRegister::Sales;
    // Passing the origin makes this a revision: the row is written under the new number 22 in the
    // sales register and the old row 21 leaves the takings register. The registration id changes
    // with it, so callers must go on with the returned one.
    const NonVatOutcome second = RegisterNonVat(moved, false, &loaded.origin);
    ASSERT_TRUE(second.written);
    EXPECT_EQ(second.registrationId, "00000022");
    EXPECT_TRUE(Rows<TakingsVatRecord>().empty());
    const auto iv = Rows<SalesVatRecord>();
    ASSERT_EQ(iv.size(), 1u);
    EXPECT_EQ(iv.at(" 22").NonVatAmount, -7.25);
    EXPECT_EQ(iv.at(" 22").CounterAccount, "00121");

    // Only the row of the registration is deleted, and only once.
    const NonVatLoaded again = LoadNonVat(NonVatRegister::Sales, second.registrationId);
    EXPECT_TRUE(DeleteNonVat(again.origin));
    EXPECT_TRUE(Rows<SalesVatRecord>().empty());
    EXPECT_FALSE(LoadNonVat(NonVatRegister::Sales, second.registrationId).found);
}

TEST_F(NonVatTest, RevisionOfAnInvoiceRowTakesOnlyTheAmountOutsideVat)
{
    // A purchase invoice: a VAT row and, under the same id, a row with an
    // amount outside VAT. Only the latter is revised; the VAT row stays.
    PurchaseVatRecord vatRow;
    vatRow.Month = "05";
    vatRow.Protocol = "00003";
    vatRow.Taxable = 100;
    vatRow.VatCode = "03";
    vatRow.VatAmount = 22;
    vatRow.RegistrationDate = "20/05/2024";
    vatRow.RegistrationId = "00000050";
    // Copying the VAT row keeps the shared id and date; clearing the VAT fields then leaves an
    // amount outside VAT alone.
    PurchaseVatRecord outside = vatRow;
    outside.Taxable = 0;
    outside.VatCode.clear();
    outside.VatAmount = 0;
    outside.NonVatAmount = 2;
    outside.Description = "Bollo";
    Put<PurchaseVatRecord>(" 51", vatRow);
    Put<PurchaseVatRecord>(" 52", outside);
    SetCounter("iv", 52);

    const NonVatLoaded loaded = LoadNonVat(NonVatRegister::Purchases, "00000050");
    ASSERT_TRUE(loaded.found);
    // Two rows carry id 00000050, so the load has to pick by content and not take the first match.
    EXPECT_EQ(loaded.origin.primaryKey, " 52");
    EXPECT_EQ(loaded.entry.amount, Euro("2"));
    NonVatEntry again = loaded.entry;
    again.amount = Euro("3");
    again.amountText = "3,00";
    // Neither row has a counter account, hence the question is accepted in advance.
    ASSERT_TRUE(RegisterNonVat(again, true, &loaded.origin).written);
    const auto ia = Rows<PurchaseVatRecord>();
    // Row 52 is replaced by row 53 and row 51 stays, so the count remains two.
    ASSERT_EQ(ia.size(), 2u);
    EXPECT_EQ(ia.at(" 51"), vatRow);
    EXPECT_EQ(ia.at(" 53").NonVatAmount, 3);
}

TEST_F(NonVatTest, RevisionOfARowWithoutAccountOrOfAMissingRow)
{
    const NonVatOutcome first = RegisterNonVat(Amount(NonVatRegister::Purchases, "", "4"), true);
    const NonVatLoaded loaded = LoadNonVat(NonVatRegister::Purchases, first.registrationId);
    ASSERT_TRUE(loaded.found);
    EXPECT_TRUE(loaded.entry.account.isEmpty());
    // The id exists, but in another register: the lookup is confined to the one it is given.
    EXPECT_FALSE(LoadNonVat(NonVatRegister::Sales, first.registrationId).found);
    EXPECT_FALSE(LoadNonVat(NonVatRegister::Purchases, "99999999").found);
}

}  // namespace
