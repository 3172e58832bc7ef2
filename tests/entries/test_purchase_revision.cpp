// Revision and deletion of purchase registrations, and protocol renumbering.
#include "archive/InterruptedWork.h"
#include "entries/PurchaseRenumbering.h"
#include "purchase_fixture.h"

#include <QFileInfo>

using namespace purchasefixture;

namespace {

using RevisedIaRows = std::vector<std::pair<std::string, PurchaseVatRecord>>;
using RevisedSfRows = std::vector<std::pair<std::string, SupplierDueDateRecord>>;

// Reads the whole "ia" archive and keeps the rows that carry the given registration id, in the
// order All returns them and without their keys. An id with no rows gives an empty vector, which
// is how the tests see that an old registration has gone.
std::vector<PurchaseVatRecord> RowsOf(const std::string& id)
{
    std::vector<PurchaseVatRecord> out;
    for (const auto& [key, row] : All<PurchaseVatRecord>("ia"))
        if (row.RegistrationId == id) out.push_back(row);
    return out;
}

}  // namespace

// Follows one registration through registering, loading, a revision that replaces it and a second
// revision that is refused. The steps share the archives, so the later counts build on the earlier
// ones.
TEST_F(PurchaseTest, RevisionLoadsWithoutWritingAndReRegistersInOneGroup)
{
    // A due date of the same supplier and number but another date, and one
    // of another number, must both survive the revision.
    SupplierDueDateRecord other;
    other.DocumentNumber = "A/77";
    other.DocumentDate = "20230110";
    other.AccountCode = "00070";
    other.Amount = 5;
    other.DueDate = "20230228";
    other.AccountDueDateKey = "0007020230228";
    ASSERT_EQ(Store("sf", "00000900", other), VmxStat::Ok);
    // Each planted due date differs from the invoice in one field: the first has its number A/77
    // with another date, this one has its date 10/03/2024 with another number. A revision that
    // removed by number alone, or by date alone, would take one of them away.
    other.DocumentNumber = "B/1";
    other.DocumentDate = "20240310";
    ASSERT_EQ(Store("sf", "00000901", other), VmxStat::Ok);

    // Rows typed on rows 0 and 2.
    PurchaseInput in = Entry(PurchaseWindow::Invoice, "12", "ROSSETTI SPA",
                             {Row("SPESE VARIE", "100,00", "22", "22,00"), Row("", "", "", ""),
                              Row("CARBURANTI", "50,00", "10", "5,00")});
    // An empty id asks for a new registration; a revision passes the id of the registration it
    // replaces.
    const PurchaseOutcome first = RegisterPurchase(in, {});
    ASSERT_TRUE(first.registered);
    const auto iaBefore = All<PurchaseVatRecord>("ia");
    const auto sfBefore = All<SupplierDueDateRecord>("sf");
    // The two planted above and the one the invoice made.
    ASSERT_EQ(sfBefore.size(), 3u);
    const auto ivBefore = Counter("iv");

    const LoadedPurchase loaded = LoadPurchaseRegistration(first.registrationId, 14);
    ASSERT_TRUE(loaded.found);
    EXPECT_EQ(loaded.registrationDate, "12/03/2024");
    EXPECT_EQ(loaded.protocolText, "12");
    EXPECT_EQ(loaded.number, "A/77");
    EXPECT_EQ(loaded.documentDate, "10/03/2024");
    EXPECT_EQ(loaded.party, "ROSSETTI SPA");
    ASSERT_EQ(loaded.rows.size(), 2u);  // moved up without the gap
    EXPECT_EQ(loaded.rows[1].account, "CARBURANTI");
    // 100,00 + 22,00 + 50,00 + 5,00 = 177,00, held as 17700 cents.
    EXPECT_EQ(loaded.total, Currency::FromCents(17700));
    EXPECT_FALSE(loaded.paidDueDate);
    // Loading changed nothing.
    EXPECT_EQ(All<PurchaseVatRecord>("ia"), iaBefore);
    EXPECT_EQ(All<SupplierDueDateRecord>("sf"), sfBefore);
    EXPECT_EQ(Counter("iv"), ivBefore);

    // Changed and registered: the same protocol passes, the old rows and due
    // dates go, the new ones come under a new id; "prot1" stays.
    PurchaseInput revised = Entry(PurchaseWindow::InvoiceRevision, "12", "ROSSETTI SPA",
                                  {Row("SPESE VARIE", "200,00", "22", "44,00"), Row("CARBURANTI", "50,00", "10", "5,00")});
    const auto prot = Counter("prot1");
    // An empty result means nothing was refused. The lambda answers false to whatever it is asked.
    ASSERT_FALSE(CheckPurchaseEntry(revised, [](const QString&) { return false; }));
    const PurchaseOutcome second = RegisterPurchase(revised, first.registrationId);
    ASSERT_TRUE(second.registered) << messages->Texts().join(" | ").toStdString();
    EXPECT_NE(second.registrationId, first.registrationId);
    EXPECT_TRUE(RowsOf(first.registrationId.toStdString()).empty());
    const auto newRows = RowsOf(second.registrationId.toStdString());
    ASSERT_EQ(newRows.size(), 2u);
    EXPECT_DOUBLE_EQ(newRows[0].Taxable, 200);
    // The protocol typed as 12 is stored padded to five digits.
    EXPECT_EQ(newRows[0].Protocol, "00012");
    EXPECT_EQ(Counter("prot1"), prot);
    const RevisedSfRows sf = All<SupplierDueDateRecord>("sf");
    ASSERT_EQ(sf.size(), 3u);
    std::map<std::string, double> amounts;
    for (const auto& [key, due] : sf) amounts[key] = due.Amount;
    EXPECT_EQ(amounts.count("00000900"), 1u);
    EXPECT_EQ(amounts.count("00000901"), 1u);
    // Takes the invoice's due date to be the first of the three, which holds while its key comes
    // ahead of "00000900".
    EXPECT_EQ(amounts.count(sfBefore[0].first), 0u);  // the old one went
    // The key of the new due date is not known in advance, so it is found as the one that is
    // neither of the planted two.
    double renewed = 0;
    for (const auto& [key, due] : sf)
        if (key != "00000900" && key != "00000901") renewed = due.Amount;
    // 200,00 + 44,00 + 50,00 + 5,00: the whole invoice in one due date.
    EXPECT_DOUBLE_EQ(renewed, 299);
    // The typed rows of the old registration stay.
    EXPECT_EQ(All<EntryRowRecord>("tt").size(), 4u);

    // A revision refused on its checks leaves everything as it was.
    const auto iaNow = All<PurchaseVatRecord>("ia");
    PurchaseInput bad = revised;
    bad.protocolText = "7";
    SetCounter("prot1", 7);
    // Another invoice takes protocol 7, so the revision now clashes with a registration that is
    // not its own. Protocol 12 passed earlier because it was held by the very registration being
    // replaced.
    ASSERT_TRUE(RegisterPurchase(Entry(PurchaseWindow::Invoice, "7", "ABC FORNITURE",
                                       {Row("SPESE VARIE", "1,00", "22", "0,22")}),
                                 {})
                    .registered);
    // Taken after the other invoice is in, so the comparison below sees just what the refused
    // revision did.
    const auto iaWithOther = All<PurchaseVatRecord>("ia");
    const PurchaseOutcome refused = RegisterPurchase(bad, second.registrationId);
    ASSERT_TRUE(refused.refusal);
    EXPECT_EQ(refused.refusal->text, QString::fromUtf8("Protocollo già registrato"));
    EXPECT_EQ(refused.refusal->title, "Errore");
    EXPECT_EQ(All<PurchaseVatRecord>("ia"), iaWithOther);
    // The checks have to come before the old rows are removed; otherwise a refused revision would
    // lose the registration it was meant to replace.
    EXPECT_EQ(RowsOf(second.registrationId.toStdString()).size(), 2u);
    (void)iaNow;
}

TEST_F(PurchaseTest, PaidDueDateRefusesRevisionAndDeletion)
{
    PurchaseOutcome reg;
    // An ASSERT that fails inside the helper ends just the helper. The macro ends the test as
    // well, which would otherwise go on with an incomplete outcome.
    ASSERT_NO_FATAL_FAILURE(RegisterInvoiceWithPaidDueDate(reg));
    const auto sf = All<SupplierDueDateRecord>("sf");  // the paid due date
    const auto iaBefore = All<PurchaseVatRecord>("ia");
    const auto ivBefore = Counter("iv");

    // Loading reports the paid due date as a flag; the refusals come from registering and
    // deleting.
    EXPECT_TRUE(LoadPurchaseRegistration(reg.registrationId, 14).paidDueDate);
    const PurchaseOutcome revised = RegisterPurchase(
        Entry(PurchaseWindow::InvoiceRevision, "3", "ROSSETTI SPA", {Row("SPESE VARIE", "10,00", "22", "2,20")}),
        reg.registrationId);
    ASSERT_TRUE(revised.refusal);
    EXPECT_EQ(revised.refusal->text, PaidDueDateMessage());
    const PurchaseOutcome deleted = DeletePurchaseRegistration(reg.registrationId);
    ASSERT_TRUE(deleted.refusal);
    // Compared after both attempts, so neither may have removed a row or a due date before
    // refusing.
    EXPECT_EQ(All<PurchaseVatRecord>("ia"), iaBefore);
    EXPECT_EQ(All<SupplierDueDateRecord>("sf"), sf);
    EXPECT_EQ(Counter("iv"), ivBefore);
}

TEST_F(PurchaseTest, CreditNoteRevisionAndDeletion)
{
    ReadBufferParam.CreditNoteDueDates = 1;
    PurchaseInput note = Entry(PurchaseWindow::CreditNote, "20", "ROSSETTI SPA",
                               {Row("SPESE VARIE", "100,00", "22", "22,00"), Row("CARBURANTI", "50,00", "0", "")});
    note.earlierYear = true;
    const PurchaseOutcome reg = RegisterPurchase(note, {});
    ASSERT_TRUE(reg.registered);
    // With the parameter set, the note has a due date of its own. Without one, the checks for an
    // empty "sf" further down would prove nothing.
    ASSERT_EQ(All<SupplierDueDateRecord>("sf").size(), 1u);

    const LoadedPurchase loaded = LoadPurchaseRegistration(reg.registrationId, 9);
    EXPECT_TRUE(loaded.earlierYear);
    // 100,00 + 22,00 + 50,00: the row at rate 0 with its VAT left blank adds its taxable amount
    // alone.
    EXPECT_EQ(loaded.total, Currency::FromCents(17200));
    EXPECT_EQ(loaded.rows[0].taxableText, "100,00");

    // Emptied and registered: the note is gone and no 0,00 due date appears.
    PurchaseInput emptied = Entry(PurchaseWindow::CreditNoteRevision, "20", "ROSSETTI SPA",
                                  std::vector<PurchaseRowInput>(9, Row("", "", "", "")));
    // Nine blank rows pass the checks. Registering them then counts as done although it writes no
    // row: the old ones go and nothing takes their place.
    ASSERT_FALSE(CheckPurchaseEntry(emptied, [](const QString&) { return false; }));
    const PurchaseOutcome out = RegisterPurchase(emptied, reg.registrationId);
    ASSERT_TRUE(out.registered);
    EXPECT_TRUE(All<PurchaseVatRecord>("ia").empty());
    EXPECT_TRUE(All<SupplierDueDateRecord>("sf").empty());

    // Deleting: rows and due dates go, typed rows stay.
    const PurchaseOutcome again = RegisterPurchase(note, {});
    // Protocol 20 can be used again because the emptied revision left no row holding it.
    ASSERT_TRUE(again.registered);
    const auto tt = All<EntryRowRecord>("tt").size();
    const PurchaseOutcome deleted = DeletePurchaseRegistration(again.registrationId);
    // For a deletion too, registered means that it went through.
    EXPECT_TRUE(deleted.registered);
    EXPECT_TRUE(All<PurchaseVatRecord>("ia").empty());
    EXPECT_TRUE(All<SupplierDueDateRecord>("sf").empty());
    EXPECT_EQ(All<EntryRowRecord>("tt").size(), tt);
}

TEST_F(PurchaseTest, RevisionOfARegistrationGoneMeanwhileIsRefused)
{
    const PurchaseOutcome reg = RegisterPurchase(
        Entry(PurchaseWindow::InvoiceWithoutAccounts, "3", "ABC FORNITURE", {Row("", "100,00", "22", "22,00")}), {});
    ASSERT_TRUE(reg.registered);
    ASSERT_TRUE(DeletePurchaseRegistration(reg.registrationId).registered);
    // Protocol 3 is free again after the deletion, so the refusal is about the missing
    // registration and not about the number.
    const PurchaseOutcome out = RegisterPurchase(
        Entry(PurchaseWindow::InvoiceWithoutAccountsRevision, "3", "ABC FORNITURE", {Row("", "100,00", "22", "22,00")}),
        reg.registrationId);
    ASSERT_TRUE(out.refusal);
    // The revision must not turn into a new registration when there is nothing to replace.
    EXPECT_TRUE(All<PurchaseVatRecord>("ia").empty());
}

TEST_F(PurchaseTest, RenumberingShiftsEveryProtocolFromTheOneFreed)
{
    for (int p = 1; p <= 10; ++p) {
        // Protocol 6 comes from the window without accounts, so the shift is seen to reach those
        // rows too.
        const bool accounts = p != 6;
        ASSERT_TRUE(RegisterPurchase(Entry(accounts ? PurchaseWindow::Invoice : PurchaseWindow::InvoiceWithoutAccounts,
                                           std::to_string(p).c_str(), "ABC FORNITURE",
                                           {Row(accounts ? "SPESE VARIE" : "", "10,00", "22", "2,20"),
                                            Row(accounts ? "CARBURANTI" : "", "5,00", "22", "1,10")}),
                                     {})
                        .registered);
    }
    // Tied to protocol 10 through its date and protocol key; its Protocol field is empty, which is
    // how the loop below tells it apart.
    ASSERT_TRUE(RegisterPurchaseNonVatAmount("12/03/2024", "10", Currency::FromCents(500), "SPESE VARIE", "BOLLI")
                    .registered);
    const auto prot = Counter("prot1");

    // Out of range: a beep and nothing else; not registered: the message.
    EXPECT_TRUE(RenumberPurchaseProtocols(0).beepOnly);
    // 0 and 100000 lie just outside 1 to 99999, the numbers that fit the five digits of a stored
    // protocol.
    EXPECT_TRUE(RenumberPurchaseProtocols(100000).beepOnly);
    // In range, but the highest protocol registered is 10.
    EXPECT_EQ(RenumberPurchaseProtocols(12).message, "Protocollo non registrato");

    const PurchaseRenumberOutcome out = RenumberPurchaseProtocols(5);
    ASSERT_TRUE(out.done);
    // Protocols 5 to 10 are six invoices of two rows each. The amount outside VAT is not counted.
    EXPECT_EQ(out.rowsShifted, 12);
    std::map<std::string, int> perProtocol;
    for (const auto& [key, row] : All<PurchaseVatRecord>("ia")) {
        if (row.Protocol.empty()) {
            EXPECT_EQ(row.DateProtocolKey, "2024031200010");  // the amount outside VAT keeps its key
            continue;
        }
        ++perProtocol[row.Protocol];
        // The key repeats the protocol, so the two must move together: "00007" goes with
        // "2024031200007".
        EXPECT_EQ(row.DateProtocolKey, "20240312" + row.Protocol);
        // The former protocol 6, whose flag has to travel with its rows.
        if (row.Protocol == "00007") {
            EXPECT_EQ(row.WithoutAccountFlag, 1);
        }
    }
    // count leaves the map alone, while the [] used below would add a missing protocol with 0 and
    // upset the size check.
    EXPECT_EQ(perProtocol.count("00005"), 0u);
    EXPECT_EQ(perProtocol["00004"], 2);
    EXPECT_EQ(perProtocol["00006"], 2);
    EXPECT_EQ(perProtocol["00011"], 2);
    // 1 to 4 untouched and 6 to 11 shifted: ten numbers as before, so no two invoices were merged.
    EXPECT_EQ(perProtocol.size(), 10u);
    // The highest protocol is now 11, yet the counter is left where it was.
    EXPECT_EQ(Counter("prot1"), prot);
    // The mark of a renumbering under way goes with its end.
    EXPECT_FALSE(QFileInfo::exists(RenumberingMarkerPath(WorkingYear, CompanyCode)));
}

TEST_F(PurchaseTest, RenumberingRefusesWhenTheTopProtocolWouldPassTheLimit)
{
    SetCounter("prot1", 99998);
    ASSERT_TRUE(RegisterPurchase(Entry(PurchaseWindow::Invoice, "99998", "ABC FORNITURE",
                                       {Row("SPESE VARIE", "10,00", "22", "2,20")}),
                                 {})
                    .registered);
    ASSERT_TRUE(RegisterPurchase(Entry(PurchaseWindow::Invoice, "99999", "ABC FORNITURE",
                                       {Row("SPESE VARIE", "10,00", "22", "2,20")}),
                                 {})
                    .registered);
    const auto before = All<PurchaseVatRecord>("ia");
    // Both top numbers are taken, so freeing 99998 would push 99999 to 100000, one digit too long
    // for a stored protocol.
    const PurchaseRenumberOutcome out = RenumberPurchaseProtocols(99998);
    EXPECT_FALSE(out.done);
    EXPECT_FALSE(out.message.isEmpty());
    // Refused as a whole: the limit has to be seen before the first row is moved, or some
    // protocols would be shifted and others not.
    EXPECT_EQ(All<PurchaseVatRecord>("ia"), before);
}
