// The address book: which accounts it lists and in which order, and its copy
// into a sheet.
#include "agenda_notes_fixture.h"

#include "office/AddressBook.h"
#include "platform/SheetControl.h"

class AddressBookTest : public AgendaNotesFixture {
protected:
    void SetUp() override
    {
        AgendaNotesFixture::SetUp();
        // The codes run against the names here: ROSSI (00051) is stored before BIANCHI (00052), so
        // the lists expected below prove an order by name and not by account code.
        PutAccount("00051", "ROSSI & FIGLI", "c", "02 123456", "", "", "MILANO", "VIA & C. 1");
        PutAccount("00052", "BIANCHI SPA", "c", "", "info@bianchi.it", "011 9999");
        PutAccount("00053", "AZZURRA SNC", "c", "", "", "010 5555");      // fax only
        PutAccount("00054", "BLANK SRL", "c", "   ", "");                 // blanks only
        PutAccount("00055", "CAPITALE SRL", "C", "02 1", "");             // kind "C" is no customer
        PutAccount("00061", "VERDI FORNITURE", "f", "035 1", "verdi@x.it");
        PutAccount("00062", "ACME", "f", "", "");
        PutAccount("00010", "BANCA CONTO", "cc", "02 2", "");
        // This "ag" row has both phone and mail and the "m" row below has a phone, yet both must
        // stay out of either list: contacts alone do not qualify an account, its kind must match
        // too.
        PutAccount("00011", "AGENTE UNO", "ag", "02 3", "a@b.it");
        PutAccount("00001", "CLIENTI", "m", "02 4", "");
    }
};

TEST_F(AddressBookTest, ListsCustomersOrSuppliersWithPhoneOrMail)
{
    struct Case {
        bool customers;
        QStringList names;
    } cases[] = {
        {true, {"BIANCHI SPA", "ROSSI & FIGLI"}},  // the name as stored, "&" once
        {false, {"VERDI FORNITURE"}},
    };
    for (const Case& c : cases) {
        const std::vector<AddressBookRow> rows = LoadAddressBookRows(HandlePc, c.customers);
        QStringList names;
        for (const AddressBookRow& r : rows) names << r.name;
        EXPECT_EQ(names, c.names);
    }
    const std::vector<AddressBookRow> customers = LoadAddressBookRows(HandlePc, true);
    ASSERT_EQ(customers.size(), 2u);
    EXPECT_EQ(customers[0].phone, "");
    EXPECT_EQ(customers[0].email, "info@bianchi.it");
    EXPECT_EQ(customers[0].fax, "011 9999");
    EXPECT_EQ(customers[1].phone, "02 123456");
    EXPECT_EQ(customers[1].address, "VIA & C. 1");

    // A change made meanwhile shows at the next fill.
    PutAccount("00053", "AZZURRA SNC", "c", "010 1", "", "010 5555");
    // Account 00053 had a fax alone and was left out before. Rewritten with phone "010 1" it joins
    // the other two, read through the same handle without reopening it.
    EXPECT_EQ(LoadAddressBookRows(HandlePc, true).size(), 3u);
}

TEST_F(AddressBookTest, CopyIntoSheet)
{
    SheetControl sheet;
    WriteAddressBookSheet(sheet, LoadAddressBookRows(HandlePc, true));
    const QStringList headings = {"Nominativo", "Tel.", "Email", "Città", "Indirizzo", "Fax"};
    // Sheet cells count from 1 while the list of headings counts from 0.
    for (int c = 0; c < 6; ++c) EXPECT_EQ(sheet.CellText(1, c + 1), headings[c]);
    EXPECT_EQ(sheet.CellText(2, 1), "BIANCHI SPA");
    EXPECT_EQ(sheet.CellText(2, 3), "info@bianchi.it");
    EXPECT_EQ(sheet.CellText(3, 1), "ROSSI & FIGLI");
    EXPECT_EQ(sheet.CellText(3, 5), "VIA & C. 1");
    EXPECT_EQ(sheet.CellText(3, 2), "02 123456");
    // One heading row and two customers end at row 3, and the active cell is the first one, not
    // the last one written.
    EXPECT_EQ(sheet.LastRow(), 3);
    EXPECT_EQ(sheet.ActiveRow(), 1);
    EXPECT_EQ(sheet.ActiveCol(), 1);

    SheetControl empty;
    WriteAddressBookSheet(empty, {});
    // Without rows the headings are still written, so the last row is 1.
    EXPECT_EQ(empty.LastRow(), 1);
    EXPECT_EQ(empty.CellText(1, 6), "Fax");
}
