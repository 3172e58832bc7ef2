// Takings: the VAT of a line, the split of VAT-inclusive amounts, the checks
// of the lines, and what a registration, a revision and a deletion write.
#include "entries/TakingsRegistration.h"
#include "takings_fixture.h"

#include "common/VbFunctions.h"

namespace {

// Tests takings from the arithmetic up to the archives. The first tests need no archive: they
// check the VAT of a line, the split of an inclusive amount and the refusal of incomplete lines.
// The fixture tests then register a sample day and read back the register rows, the typed rows and
// the counters, whose starting values are set where exact ids and keys matter. Refused or failed
// registrations are checked by comparing a snapshot taken before with one taken after. Revisions
// follow the path of load, change, and register again under the old id.
TEST(TakingsVat, RowVatAndSplitToTheCent)
{
    struct Case { const char* amount; double rate; const char* vat; };
    // Half cents go upwards, not away from zero: 22% of 10,25 is 2,255 and gives 2,26, while
    // -2,255 gives -2,25. Cases such as 10% of 10,05 = 1,005 have no exact binary form, so
    // rounding a plain double could lose the cent.
    for (const Case& c : {Case{"10,25", 22, "2,26"}, Case{"-10,25", 22, "-2,25"}, Case{"2,85", 10, "0,29"},
                          Case{"10,05", 10, "1,01"}, Case{"1,25", 10, "0,13"}, Case{"-1,25", 10, "-0,12"},
                          Case{"0,04", 10, "0,00"}, Case{"100", 0, "0,00"}}) {
        Currency amount, vat;
        ASSERT_TRUE(ParseItalianAmount(c.amount, amount));
        ASSERT_TRUE(ParseItalianAmount(c.vat, vat));
        EXPECT_EQ(TakingsVatOf(amount, c.rate), vat) << c.amount << " at " << c.rate;
    }
    struct Split { const char* gross; double rate; const char* taxable; const char* vat; };
    // The row for 10,06 is the delicate one. 10,06 / 1,22 = 8,2459 rounds to 8,25, and 22% of 8,25
    // rounds to 1,82, but together they make 10,07. The expected split keeps the VAT at 1,82 and
    // takes the cent off the taxable amount, 8,24.
    for (const Split& s : {Split{"122", 22, "100,00", "22,00"}, Split{"100", 22, "81,97", "18,03"},
                           Split{"81,97", 22, "67,19", "14,78"}, Split{"10,06", 22, "8,24", "1,82"},
                           Split{"110", 10, "100,00", "10,00"}, Split{"-122", 22, "-100,00", "-22,00"},
                           Split{"0,01", 22, "0,01", "0,00"}}) {
        Currency gross, taxable, vat;
        ASSERT_TRUE(ParseItalianAmount(s.gross, gross));
        ASSERT_TRUE(ParseItalianAmount(s.taxable, taxable));
        ASSERT_TRUE(ParseItalianAmount(s.vat, vat));
        const VatSplit split = SplitVatInclusive(gross, s.rate);
        EXPECT_EQ(split.taxable, taxable) << s.gross;
        EXPECT_EQ(split.vat, vat) << s.gross;
        // Taxable and VAT must add up to the gross exactly, with no tolerance; for 0,01 the whole
        // cent is taxable.
        EXPECT_EQ(split.taxable + split.vat, gross) << s.gross;
    }
}

// The parser's answer is ignored on purpose, because lines with a blank amount or blank VAT are
// among the cases. The text is kept beside the number since the typed rows store it as written.
TakingsLine Line(const char* account, const char* amount, const char* code, const char* vat)
{
    TakingsLine l;
    l.account = QString::fromUtf8(account);
    l.amountText = QString::fromUtf8(amount);
    ParseItalianAmount(l.amountText, l.amount);
    l.vatCode = QString::fromUtf8(code);
    l.vatText = QString::fromUtf8(vat);
    ParseItalianAmount(l.vatText, l.vat);
    return l;
}

TEST(TakingsChecks, FirstFailingTestOfTheFirstFailingLine)
{
    struct Case { TakingsLine line; const char* message; TakingsField field; };
    // Messages are compared character by character, so the blank at the end of "IL CONTO " counts.
    // The last case shows that a missing VAT amount alone is no reason to refuse a line.
    const Case cases[] = {
        {Line("VENDITE MERCI", "", "03", ""), "E' STATO INSERITO IL CONTO MA NON L'IMPONIBILE", TakingsField::Amount},
        {Line("", "10,00", "03", "2,20"), "E' STATO INSERITO L'IMPONIBILE MA NON IL CONTO ", TakingsField::Account},
        // A negative amount needs its account and code just as a positive one.
        {Line("", "-10,00", "03", ""), "E' STATO INSERITO L'IMPONIBILE MA NON IL CONTO ", TakingsField::Account},
        {Line("VENDITE MERCI", "-10,00", "", ""), "E' STATO INSERITO L'IMPONIBILE MA NON IL CODICE IVA",
         TakingsField::VatCode},
        {Line("", "", "03", "-2,20"), "E' STATO INSERITO UN IMPORTO IVA MA NON IL CONTO", TakingsField::Account},
        {Line("VENDITE MERCI", "5,00", "03", ""), "", TakingsField::Amount},  // complete: passes
    };
    for (const Case& c : cases) {
        TakingsEntry e;
        e.lines[0] = Line("VENDITE MERCI", "10,00", "03", "2,20");
        // Index 4 follows a complete line and three empty ones, so the check must pass over both
        // kinds, and the refusal must report the zero-based index.
        e.lines[4] = c.line;
        const auto refusal = CheckTakingsLines(e);
        // An empty message stands for a line that passes; its field is not compared.
        if (*c.message == 0) {
            EXPECT_FALSE(refusal) << refusal->message.toStdString();
            continue;
        }
        ASSERT_TRUE(refusal) << c.message;
        EXPECT_EQ(refusal->message, QString::fromUtf8(c.message));
        EXPECT_EQ(refusal->title, "Errore");
        EXPECT_EQ(refusal->line, 4);
        EXPECT_EQ(refusal->field, c.field) << c.message;
    }
    TakingsEntry empty;
    EXPECT_FALSE(CheckTakingsLines(empty));
}

class TakingsRegistrationTest : public TakingsTest {
protected:
    // Index 1 is left empty on purpose: the three filled lines must get consecutive keys despite
    // the gap. They cover a normal line, one with code "0" and no VAT, and a negative one.
    TakingsEntry Day()
    {
        TakingsEntry e;
        e.date = "15/03/2024";
        e.description = "Corrispettivo";
        e.lines[0] = Line("VENDITE MERCI", "81,97", "03", "18,03");
        e.lines[2] = Line("CONTO SENZA MOVIMENTI", "50,00", "0", "");
        e.lines[3] = Line("VENDITE MERCI", "-10,00", "02", "-1,00");
        return e;
    }
};

// A VAT code typed in another case than the table's: the row and the typed
// line store the table's code.
TEST_F(TakingsRegistrationTest, VatCodeTypedInAnotherCaseIsStoredAsTheTableSpellsIt)
{
    AddVat("Ve", 10, 0, "Ventilazione");
    TakingsEntry e = Day();
    // Both letters differ in case from the table's "Ve", so storing the code as typed would be
    // noticed in either archive.
    e.lines[3] = Line("VENDITE MERCI", "-10,00", "vE", "-1,00");
    const TakingsOutcome out = RegisterTakings(e);
    ASSERT_TRUE(out.written) << messages->Texts().join(" | ").toStdString();
    std::vector<std::string> codes;
    for (const auto& [key, row] : Rows<TakingsVatRecord>()) codes.push_back(row.VatCode);
    EXPECT_EQ(codes, (std::vector<std::string>{"03", "0", "Ve"}));
    std::vector<std::string> typed;
    for (const auto& [key, row] : Rows<EntryRowRecord>()) typed.push_back(row.VatCodeText);
    EXPECT_EQ(typed, (std::vector<std::string>{"03", "0", "Ve"}));
}

TEST_F(TakingsRegistrationTest, WritesTheRowsTheTypedLinesAndTheCounters)
{
    // From 100, the registration id takes 101 and the three rows take 102 to 104. The typed rows
    // have their own counter and go from 41 to 43.
    SetCounter("iv", 100);
    SetCounter("dati", 40);
    const TakingsOutcome out = RegisterTakings(Day());
    ASSERT_TRUE(out.written) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(out.registrationId, "00000101");
    EXPECT_EQ(Counter("iv"), 104);
    EXPECT_EQ(Counter("dati"), 43);

    const auto ic = Rows<TakingsVatRecord>();
    ASSERT_EQ(ic.size(), 3u);
    // The whole record is compared, so fields not set here must keep their defaults. The rate "
    // 22" and the key " 102" start with a blank, as VB's Str writes a number that is not negative,
    // while the id is padded with zeros to eight digits.
    TakingsVatRecord first;
    first.Month = "03";
    first.RegistrationDateKey = "20240315";
    first.Description = "Corrispettivo";
    first.Taxable = 81.97;
    first.VatCode = "03";
    first.VatRate = " 22";
    first.VatAmount = 18.03;
    first.CounterAccount = "00121";
    first.RegistrationId = "00000101";
    EXPECT_EQ(ic.at(" 102"), first);
    TakingsVatRecord exempt = first;
    exempt.Taxable = 50;
    exempt.VatCode = "0";
    exempt.VatRate = " 0";
    exempt.VatAmount = 0;
    exempt.CounterAccount = "00190";
    EXPECT_EQ(ic.at(" 103"), exempt);
    EXPECT_EQ(ic.at(" 104").Taxable, -10);
    EXPECT_EQ(ic.at(" 104").VatAmount, -1);
    EXPECT_EQ(ic.at(" 104").VatRate, " 10");

    const auto tt = Rows<EntryRowRecord>();
    ASSERT_EQ(tt.size(), 3u);
    // Typed rows keep the account's name and the amounts as text, where the register holds the
    // account code and numbers. The blank VAT stays blank and does not become 0,00.
    EXPECT_EQ(tt.at(" 41"), (EntryRowRecord{"00000101", "VENDITE MERCI", "81,97", "03", "18,03"}));
    EXPECT_EQ(tt.at(" 42"), (EntryRowRecord{"00000101", "CONTO SENZA MOVIMENTI", "50,00", "0", ""}));
    EXPECT_EQ(tt.at(" 43"), (EntryRowRecord{"00000101", "VENDITE MERCI", "-10,00", "02", "-1,00"}));
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(TakingsRegistrationTest, ATakenKeyMovesToTheNextNumberWithTheSameId)
{
    SetCounter("iv", 100);
    TakingsVatRecord other;
    other.RegistrationId = "00000077";
    // Occupies the key the first row would take after id 101. The rows must move on to 103, 104
    // and 105 without overwriting it, and keep 00000101 as their id.
    Put<TakingsVatRecord>(" 102", other);
    const TakingsOutcome out = RegisterTakings(Day());
    ASSERT_TRUE(out.written);
    const auto ic = Rows<TakingsVatRecord>();
    EXPECT_EQ(ic.at(" 102").RegistrationId, "00000077");
    for (const char* key : {" 103", " 104", " 105"}) EXPECT_EQ(ic.at(key).RegistrationId, "00000101") << key;
}

TEST_F(TakingsRegistrationTest, RefusalsWriteNothing)
{
    // The line is a zero-based index, while the messages count from 1: index 1 is "riga 2". In
    // Day() that line is empty, so the changed line is the only one that can be refused.
    struct Case { int line; TakingsLine changed; const char* message; };
    const Case cases[] = {
        // an account not in the chart (deleted on another workstation since
        // it was typed): refused naming it
        {1, Line("CONTO CHE NON ESISTE", "5,00", "03", "1,10"),
         "Il conto «CONTO CHE NON ESISTE» della riga 2 è stato cancellato su un'altra postazione"},
        {1, Line("VENDITE MERCI", "5,00", "98", ""),
         "Il codice IVA «98» della riga 2 è stato cancellato su un'altra postazione"},
        {1, Line("VENDITE MERCI", "", "03", ""), "E' STATO INSERITO IL CONTO MA NON L'IMPONIBILE"},
    };
    for (const Case& c : cases) {
        const Snapshot before = Take();
        // Cleared for each case, so that the count below concerns this registration alone.
        messages->Clear();
        TakingsEntry e = Day();
        e.lines[c.line] = c.changed;
        const TakingsOutcome out = RegisterTakings(e);
        EXPECT_FALSE(out.written);
        ASSERT_TRUE(out.refusal);
        EXPECT_EQ(out.refusal->message, QString::fromUtf8(c.message));
        EXPECT_EQ(out.refusal->line, c.line);
        EXPECT_EQ(messages->Count(), 0);  // told by the window, no archive report
        EXPECT_TRUE(Take() == before) << c.message;
    }
}

TEST_F(TakingsRegistrationTest, ADateNeverCompletedIsRefused)
{
    TakingsEntry e = Day();
    // Only the year of the date mask is filled in, as when the user leaves the day and month
    // untouched.
    e.date = "__/__/2024";
    const Snapshot before = Take();
    const TakingsOutcome out = RegisterTakings(e);
    EXPECT_FALSE(out.written);
    ASSERT_TRUE(out.refusal);
    EXPECT_EQ(out.refusal->message, "La data inserita non è valida");
    EXPECT_EQ(out.refusal->field, TakingsField::Date);
    EXPECT_TRUE(Take() == before);
}

TEST_F(TakingsRegistrationTest, AllLinesEmptyTakesOnlyTheRegistrationId)
{
    SetCounter("iv", 7);
    TakingsEntry e;
    e.date = "15/03/2024";
    e.description = "Corrispettivo";
    const TakingsOutcome out = RegisterTakings(e);
    // A day with no lines counts as written, not as refused: the counter goes from 7 to 8 for the
    // id, and no row follows.
    EXPECT_TRUE(out.written);
    EXPECT_EQ(Counter("iv"), 8);
    EXPECT_TRUE(Rows<TakingsVatRecord>().empty());
    EXPECT_TRUE(Rows<EntryRowRecord>().empty());
}

TEST_F(TakingsRegistrationTest, RevisionLoadsWithoutWritingAndReplacesInOneStep)
{
    SetCounter("iv", 100);
    // As text, " 100" sorts before " 99", so reading in key order would put the first line last.
    SetCounter("dati", 98);  // typed rows " 99", " 100", " 101": read back in the order written
    TakingsEntry e = Day();
    e.lines[1] = e.lines[2];  // lines with a gap come back closed up
    e.lines[2] = TakingsLine{};
    const std::string id = RegisterTakings(e).registrationId;
    ASSERT_EQ(id, "00000101");

    const Snapshot before = Take();
    const TakingsLoaded loaded = LoadTakings(id);
    EXPECT_TRUE(Take() == before);
    ASSERT_TRUE(loaded.found);
    EXPECT_EQ(loaded.registerRows, 3);
    EXPECT_EQ(loaded.entry.date, "15/03/2024");
    EXPECT_EQ(loaded.entry.description, "Corrispettivo");
    EXPECT_EQ(loaded.entry.lines[1].account, "CONTO SENZA MOVIMENTI");
    EXPECT_EQ(loaded.entry.lines[2].amount, Euro("-10"));
    EXPECT_EQ(loaded.entry.lines[2].vat, Euro("-1"));
    EXPECT_TRUE(loaded.entry.lines[3].account.isEmpty());

    TakingsEntry changed = loaded.entry;
    changed.date = "16/03/2024";
    changed.lines[1] = TakingsLine{};
    const TakingsOutcome out = RegisterTakings(changed, id);
    ASSERT_TRUE(out.written);
    // The first registration used 101 to 104, so the revision gets 105 as a new id; the old one is
    // not reused.
    EXPECT_EQ(out.registrationId, "00000105");
    const auto ic = Rows<TakingsVatRecord>();
    // Two rows for the two remaining lines; any more would mean that rows of the old registration
    // survived.
    ASSERT_EQ(ic.size(), 2u);
    for (const auto& [key, row] : ic) {
        EXPECT_EQ(row.RegistrationId, "00000105") << key;
        EXPECT_EQ(row.RegistrationDateKey, "20240316") << key;
    }
    // The typed rows of the old id stay; the new id has its own.
    EXPECT_EQ(Rows<EntryRowRecord>().size(), 5u);

    // Deletion empties the register only: the typed rows, three of the first registration and two
    // of the revision, remain.
    EXPECT_TRUE(DeleteTakings(out.registrationId).written);
    EXPECT_TRUE(Rows<TakingsVatRecord>().empty());
    EXPECT_EQ(Rows<EntryRowRecord>().size(), 5u);
}

TEST_F(TakingsRegistrationTest, AFailedRevisionLeavesTheOldRegistration)
{
    const std::string id = RegisterTakings(Day()).registrationId;
    const Snapshot before = Take();
    TakingsEntry changed = LoadTakings(id).entry;
    // Code 98 is not in the VAT table, so the revision is refused and the old rows must remain as
    // they were.
    changed.lines[0].vatCode = "98";
    EXPECT_FALSE(RegisterTakings(changed, id).written);
    EXPECT_TRUE(Take() == before);

    // A failure after the old rows are deleted and the new ones inserted
    // (the typed rows' counter cannot be read) undoes the whole step.
    ASSERT_EQ(VmxDelete(HandlePr, "dati"), VmxStat::Ok);
    // A second snapshot is needed because removing the counter is itself a change, which a
    // comparison with the first one would report.
    const Snapshot withoutCounter = Take();
    messages->Clear();
    EXPECT_FALSE(RegisterTakings(LoadTakings(id).entry, id).written);
    EXPECT_EQ(messages->Count(), 1);  // the report of the counter read
    EXPECT_TRUE(Take() == withoutCounter);
    // The three old rows still answer to the old id, so the deletion was undone together with the
    // insertions.
    EXPECT_EQ(LoadTakings(id).registerRows, 3);
}

}  // namespace
