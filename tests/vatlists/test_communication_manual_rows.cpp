// The rows typed by hand: the checks in their order, and the cells of the
// rows built.
#include <gtest/gtest.h>

#include "vatlists/CommunicationManualRows.h"

namespace {

// Date checks with a fixed answer that ignore the text, so a case decides the outcome of the date
// check whatever date the entry holds.
bool Accept(const QString&) { return true; }
bool Refuse(const QString&) { return false; }

// Account code, VAT number and tax code. This holder has both numbers and the next only a tax
// code, which is what decides the tax code cell of the built rows.
const CommunicationAccountHolders kCustomer{QStringLiteral("00101"), QStringLiteral("01234567890"),
                                            QStringLiteral("RSSMRA80A01H501U")};
const CommunicationAccountHolders kPrivate{QStringLiteral("00102"), QString(), QStringLiteral("BNCMRA80A01H501U")};

}  // namespace

TEST(CommunicationManualRows, InvoiceChecksComeInTheirOrder)
{
    // The base entry passes both checks; each case below changes only the fields it names.
    ManualInvoiceEntry e;
    e.name = QStringLiteral("Rossi");
    e.date = QStringLiteral("10/03/2024");
    e.taxable = 100;
    e.vat = 22;
    struct Case { const char* what; ManualInvoiceEntry entry; bool dateOk; ManualEntryCheck issued; ManualEntryCheck received; };
    // Works on a copy of the base entry, so no change leaks from one case into the next.
    auto with = [&](auto f) { ManualInvoiceEntry x = e; f(x); return x; };
    // Two cases also refuse the date, and their result proves the order: a blank name or missing
    // amounts are reported before the date. The received check reports reverse charge with
    // self-invoice ahead of VAT not shown, while the issued check passes over that pair. A summary
    // does without a name only when received.
    const Case cases[] = {
        {"ok", e, true, ManualEntryCheck::Ok, ManualEntryCheck::Ok},
        {"blank name", with([](auto& x) { x.name = "  "; }), false, ManualEntryCheck::NoName, ManualEntryCheck::NoName},
        {"summary without name", with([](auto& x) { x.name = ""; x.summary = true; }), true, ManualEntryCheck::NoName,
         ManualEntryCheck::Ok},
        {"no amounts", with([](auto& x) { x.taxable = 0; x.vat = 0; }), false, ManualEntryCheck::NoAmounts,
         ManualEntryCheck::NoAmounts},
        {"only VAT", with([](auto& x) { x.taxable = 0; }), true, ManualEntryCheck::Ok, ManualEntryCheck::Ok},
        {"date refused", e, false, ManualEntryCheck::BadDate, ManualEntryCheck::BadDate},
        {"reverse and self", with([](auto& x) { x.reverseCharge = true; x.selfInvoice = true; x.vatNotShown = true; }),
         true, ManualEntryCheck::VatNotShownWithVat, ManualEntryCheck::ReverseAndSelf},
        {"not shown with VAT", with([](auto& x) { x.vatNotShown = true; }), true,
         ManualEntryCheck::VatNotShownWithVat, ManualEntryCheck::VatNotShownWithVat},
        {"not shown without VAT", with([](auto& x) { x.vatNotShown = true; x.vat = 0; }), true, ManualEntryCheck::Ok,
         ManualEntryCheck::Ok},
    };
    for (const Case& c : cases) {
        const CommunicationDateCheck date = c.dateOk ? Accept : Refuse;
        EXPECT_EQ(CheckManualIssuedInvoice(c.entry, date), c.issued) << c.what;
        EXPECT_EQ(CheckManualReceivedInvoice(c.entry, date), c.received) << c.what;
    }
    EXPECT_EQ(ManualEntryMessage(ManualEntryCheck::NoAmounts), QString::fromUtf8("Non è stato inserito l'imponibile e l'iva"));
    // A refused date has no text of its own, so a caller gets an empty message for it.
    EXPECT_EQ(ManualEntryMessage(ManualEntryCheck::BadDate), "");
}

TEST(CommunicationManualRows, InvoiceRowsTakeTheHoldersAndTheTypedFields)
{
    ManualInvoiceEntry e;
    e.name = QStringLiteral("A&B");
    e.date = QStringLiteral("10/03/2024");
    // The blanks around the number are trimmed in the built row: " 45 " becomes "45".
    e.number = QStringLiteral(" 45 ");
    e.taxable = 1234;
    e.vat = 0;
    e.vatNotShown = true;
    e.rental = QStringLiteral("A - Autovetture");
    CommunicationFeRow fe = ManualFeRow(e, kCustomer);
    EXPECT_EQ(fe.accountCode, "00101");
    EXPECT_EQ(fe.name, "A&&B");
    EXPECT_EQ(fe.vatNumber, "01234567890");
    EXPECT_EQ(fe.taxCode, "");  // a customer with a VAT number never gets a tax code
    EXPECT_EQ(fe.number, "45");
    EXPECT_EQ(fe.taxable, "1234");
    EXPECT_EQ(fe.vat, "0");
    EXPECT_EQ(fe.vatNotShown, "X");
    EXPECT_EQ(fe.selfInvoice, "");
    EXPECT_EQ(fe.rental, "A - Autovetture");
    // "1" marks an issued row typed by hand; the rows loaded from the register leave this cell
    // empty.
    EXPECT_EQ(fe.registerMark, "1");
    EXPECT_EQ(ManualFeRow(e, kPrivate).taxCode, "BNCMRA80A01H501U");

    // The received row now has no name, which a summary allows. The name cell becomes one blank,
    // the VAT number cell says "RIEPILOGATIVO", and the holder's account code is left out although
    // a holder is passed.
    e.name.clear();
    e.summary = true;
    e.reverseCharge = true;
    CommunicationFrRow fr = ManualFrRow(e, kCustomer);
    EXPECT_EQ(fr.name, " ");
    EXPECT_EQ(fr.accountCode, "");
    EXPECT_EQ(fr.vatNumber, "RIEPILOGATIVO");
    EXPECT_EQ(fr.reverseCharge, "X");
    // The entry still holds the number 45, but a received row does not take it: protocol and
    // invoice number stay empty, and so does the mark.
    EXPECT_EQ(fr.protocol + fr.invoiceNumber + fr.registerMark, "");
    // The summary flag is still set, so it is the name being filled in that brings the account
    // code back.
    e.name = QStringLiteral("Fornitore Uno");
    EXPECT_EQ(ManualFrRow(e, kCustomer).accountCode, "00101");
}

TEST(CommunicationManualRows, CreditNoteAmountsCarryTheSignButZeroStaysZero)
{
    struct Case { std::int64_t taxable, vat; bool credit; const char* t; const char* v; };
    // Amounts are typed without a sign and creditNote supplies it: 1000 becomes "-1000" with the
    // flag and "1000" without. A zero next to a signed amount stays "0", not "-0".
    const Case cases[] = {
        {1000, 220, true, "-1000", "-220"},
        {1000, 220, false, "1000", "220"},
        {1000, 0, true, "-1000", "0"},
        {0, 50, true, "0", "-50"},
    };
    for (const Case& c : cases) {
        ManualCreditNoteEntry e;
        e.name = QStringLiteral("Rossi & Figli");
        e.date = QStringLiteral("05/05/2024");
        e.number = QStringLiteral(" 7 ");
        e.taxable = c.taxable;
        e.vat = c.vat;
        e.creditNote = c.credit;
        // The issued row gets the holder with only a tax code and the received one below the
        // holder with a VAT number, so both kinds of holder are covered.
        const CommunicationNeRow ne = ManualNeRow(e, kPrivate);
        EXPECT_EQ(ne.taxable, c.t);
        EXPECT_EQ(ne.vat, c.v);
        EXPECT_EQ(ne.name, "Rossi && Figli");
        EXPECT_EQ(ne.number, "7");
        EXPECT_EQ(ne.taxCode, "BNCMRA80A01H501U");
        EXPECT_EQ(ne.registerMark, "1");
        const CommunicationNrRow nr = ManualNrRow(e, kCustomer);
        EXPECT_EQ(nr.taxable, c.t);
        EXPECT_EQ(nr.vat, c.v);
        EXPECT_EQ(nr.accountCode, "00101");
        // The typed " 7 " reaches the issued row as "7" but is left out of the received one, as
        // with received invoices.
        EXPECT_EQ(nr.protocol + nr.invoiceNumber + nr.registerMark, "");
    }
    ManualCreditNoteEntry none;
    none.name = QStringLiteral("X");
    EXPECT_EQ(CheckManualIssuedNote(none, Accept), ManualEntryCheck::NoAmounts);
    // One amount is enough: with a VAT of 1 and no taxable the check moves on to the date.
    none.vat = 1;
    EXPECT_EQ(CheckManualReceivedNote(none, Refuse), ManualEntryCheck::BadDate);
    EXPECT_EQ(CheckManualIssuedNote(none, Accept), ManualEntryCheck::Ok);
    // A name made only of blanks counts as missing.
    none.name = QStringLiteral(" ");
    EXPECT_EQ(CheckManualIssuedNote(none, Accept), ManualEntryCheck::NoName);
}

TEST(CommunicationManualRows, PanelRowsOfTabsSevenToNine)
{
    ManualDfEntry df;
    EXPECT_EQ(CheckManualDf(df, Accept), ManualEntryCheck::NoTaxCode);
    // One blank is enough to pass the tax code check, unlike the name of an invoice, and it is
    // kept as typed in the row.
    df.taxCode = QStringLiteral(" ");
    EXPECT_EQ(CheckManualDf(df, Accept), ManualEntryCheck::NoAmount);
    df.amount = 5000;
    // The date is asked for only once tax code and amount are there; the refusal could not show up
    // earlier.
    EXPECT_EQ(CheckManualDf(df, Refuse), ManualEntryCheck::BadDate);
    EXPECT_EQ(CheckManualDf(df, Accept), ManualEntryCheck::Ok);
    df.date = QStringLiteral("01/02/2024");
    const CommunicationDfRow d = ManualDfRow(df);
    // A name left empty becomes one blank in the cell.
    EXPECT_EQ(d.name, " ");
    EXPECT_EQ(d.taxCode, " ");
    EXPECT_EQ(d.amount, "5000");

    ManualForeignEntry f;
    EXPECT_EQ(CheckManualForeign(f, Accept, Accept), ManualEntryCheck::NoTaxable);
    f.taxable = 1234;
    f.registrationDate = QStringLiteral("03/03/2024");
    // The mask as it stands before anything is typed. It counts as no birth date: the check does
    // not ask about it and the row gets an empty cell.
    f.birthDate = kEmptyDateMask;
    // The first function judges the registration date and the second the birth date, so each can
    // be refused separately.
    EXPECT_EQ(CheckManualForeign(f, Refuse, Accept), ManualEntryCheck::BadDate);
    EXPECT_EQ(CheckManualForeign(f, Accept, Refuse), ManualEntryCheck::Ok);  // untouched birth date
    // A mask filled in part is no longer the empty one, so it goes to the birth date check, which
    // refuses it.
    f.birthDate = QStringLiteral("12/__/____");
    EXPECT_EQ(CheckManualForeign(f, Accept, Refuse), ManualEntryCheck::BadBirthDate);
    f.birthDate = kEmptyDateMask;
    f.number = QStringLiteral("  INV-9 ");
    f.rental = QStringLiteral("B - Caravan");
    f.vatIdCode = QStringLiteral("DE123");
    const CommunicationFnRow fn = ManualFnRow(f);
    EXPECT_EQ(fn.companyName, " ");
    EXPECT_EQ(fn.birthDate, "");
    EXPECT_EQ(fn.number, "INV-9");
    EXPECT_EQ(fn.taxable, "1234");
    EXPECT_EQ(fn.vat, "0");
    EXPECT_EQ(fn.rental, "B - Caravan");
    // The same entry feeds both foreign lists, and the VAT that was not typed is written as "0" in
    // each.
    const CommunicationSeRow se = ManualSeRow(f);
    EXPECT_EQ(se.vatIdCode, "DE123");
    EXPECT_EQ(se.vat, "0");
}
