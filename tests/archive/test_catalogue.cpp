// The archive catalogue: names, the company set, creation when missing,
// buffer copies.
#include "archive_fixture.h"

#include "archive/Counters.h"

namespace {

// Compares catalogue literals with the specifications, then runs the create, open, read and
// buffer-copy routines on real files in DataFolder. One fixture starts with the company set
// already created; the other switches that off, because names and specifications need no files.
// The disk tests remove an archive with VmxKill, call one routine, then check ArchiveStatus, the
// counters, the stored keys and the recorded message boxes. The routines work through global
// handles and through global read and write buffers, so a test must fill or reset a buffer before
// it can draw conclusions from it.
class CatalogueTest : public ArchiveFixture {};

class EmptyFolderTest : public ArchiveFixture {
protected:
    // Turning the set off leaves the folder without it, so these tests depend only on the
    // catalogue tables and the name rules.
    bool CreateSet() const override { return false; }
};

TEST_F(EmptyFolderTest, FileNamesFollowTheScope)
{
    // A year other than the 2024 used elsewhere shows that the prefix is taken from WorkingYear at
    // call time. The three scopes then give "dataz" bare, "ba" as "ABba" and "pc" as "2017ABpc".
    WorkingYear = "2017";
    EXPECT_EQ(ArchiveFileName("dataz"), DataFolder + "dataz");
    EXPECT_EQ(ArchiveFileName("cpag"), DataFolder + "cpag");
    EXPECT_EQ(ArchiveFileName("ba"), DataFolder + "ABba");
    EXPECT_EQ(ArchiveFileName("nx"), DataFolder + "ABnx");
    EXPECT_EQ(ArchiveFileName("pc"), DataFolder + "2017ABpc");
    EXPECT_EQ(ArchiveFileName("mc"), DataFolder + "2017ABmc");
    // The explicit form ignores WorkingYear, which is still 2017, and takes the given year and
    // company. A company archive drops the year even when one is passed, so "ssmod" becomes
    // "ADssmod".
    EXPECT_EQ(ArchiveFileNameFor("xx", "2018", "AD"), DataFolder + "2018ADxx");
    EXPECT_EQ(ArchiveFileNameFor("ssmod", "2018", "AD"), DataFolder + "ADssmod");
}

// The set's creation parameters, as the administration expects them.
TEST_F(EmptyFolderTest, CompanySetHasItsKeyLengthsFlagsAndLayouts)
{
    struct Expected {
        const char* suffix;
        ArchiveScope scope;
        int number;
        int key;
        int flags;
        const char* layout;
    };
    using S = ArchiveScope;
    // Row order is part of the check, since the loop pairs rows with the set by index. Adding an
    // archive to the set means adding a row at the same place here.
    const Expected expected[] = {
        {"ct", S::Year, 2, 1, 0, "$,$,$,$,$,$"},
        {"pc", S::Year, 1, 5, 0, "x30$,$,$,$,$,$,x16$,$,$,$,x2$,$,x10$,$,$,$,%,%,%,%,%,A31$,A31$,A31$,$,$,$,#,#,#,#,#,#,$"},
        {"iv", S::Year, 5, 8, 0, "$,x5$,$,x5$,#,$,$,#,$,#,x5$,$,x13$,x8$,#,#,$,$"},
        {"ia", S::Year, 6, 8, 0, "$,x5$,$,$,x5$,#,$,$,#,$,#,x5$,$,x13$,x8$,#,#,$,$"},
        {"ic", S::Year, 7, 8, 0, "$,x8$,$,#,$,$,#,#,x5$,x8$,#,#,$,$"},
        {"tt", S::Year, 25, 8, 0, "x8$,$,$,$,$"},
        {"si", S::Year, 11, 1, 0, "#############"},
        {"sd", S::Year, 17, 8, 0, "$,$,x5$,#,x8$,$,x13$,$,$,$,$,#,#"},
        {"ma", S::Year, 14, 15, 0x1400,
         "x13$,x13$,x13$,x30$,x10$,$,$,#,$,#,#,#,#,#,#,#,#,#,#,#,#,#,#,#,$,$,#,#,#,$,$,#,#,$,$,$,$,A51#,$,$,#,#"},
        {"mm", S::Year, 15, 8, 0x1400, "x2$,x8$,$,x13$,#,#,x5$,$,$,$,X10$,$,$,$,$,$"},
        {"ssmod", S::Company, 24, 1, 0, "$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$,$"},
        {"xx", S::Year, 12, 8, 0x8000,
         "x6$,x6$,x6$,x6$,x6$,x7$,x6$,x6$,x7$,x6$,x6$,x6$,$,$,$,$,$,$,$,$,$,$,$,$,%,x5$,x5$,x6$,#,#,#,#,%,$,%,%,#,$,$,"
         "$,$,$,$,A401$,A401$,A401#,A401#,A401%,A401%,A401%,A401#,A401$,A401$,#,%,A25$,A25#,A25#,A25#,#,#,$,$,%,%,$,$,"
         "$,%,#,#,$,$,$,$,$,#,#,%,%,$,$,#,#"},
        {"fx", S::Company, 37, 1, 0, "$,$,%,%,#,#,$,$"},
        {"cc", S::Year, 35, 5, 0, "x30$,$,$,$,$,$,$,$,$,$,#,#,#,#,#,$,$"},
        {"cx", S::Year, 36, 8, 0, "x5$,x8$,x13$,$,#,#,$,#,#,$,$"},
        {"sf", S::Year, 19, 8, 0, "$,$,x5$,#,x8$,$,x13$,$,$,$"},
        {"ba", S::Company, 34, 5, 0,
         "X30$,$,$,#,$,$,#,#,#,%,$,%,%,%,$,$,A61%,A61#,A61#,A61#,A61#,A61#,A61#,A61#,A61#,A61$,A61%,$,$,$,#,#,#"},
        {"pr", S::Year, 4, 10, 0, "&,$"},
    };
    const auto& set = CompanyArchiveSet();
    // This has to stop the test on a mismatch, because the loop indexes both arrays with one
    // counter and would run past the shorter one.
    ASSERT_EQ(set.size(), std::size(expected));
    for (std::size_t i = 0; i < set.size(); ++i) {
        SCOPED_TRACE(expected[i].suffix);
        // Also fatal, since the lines below dereference the pointer.
        ASSERT_NE(set[i], nullptr);
        // Suffixes and layouts are C strings, so they are compared by content; comparing them as
        // pointers would test addresses instead.
        EXPECT_STREQ(set[i]->suffix, expected[i].suffix);
        EXPECT_EQ(set[i]->scope, expected[i].scope);
        EXPECT_EQ(set[i]->number, expected[i].number);
        EXPECT_EQ(set[i]->maxKeyLength, expected[i].key);
        EXPECT_EQ(set[i]->flagWord, expected[i].flags);
        EXPECT_STREQ(set[i]->layout, expected[i].layout);
    }
    // "nx" can be found by suffix but has no row above, so it is known to the catalogue without
    // being created with the company set.
    ASSERT_NE(FindArchiveSpec("nx"), nullptr);
    EXPECT_STREQ(FindArchiveSpec("nx")->layout, "$,$,$,$,#,#");
    EXPECT_EQ(FindArchiveSpec("nx")->maxKeyLength, 10);
}

TEST_F(CatalogueTest, NewSetHoldsItsInitialRecords)
{
    for (const ArchiveSpec* spec : CompanyArchiveSet()) {
        // The expected base name comes from the same function the routines use, so this loop
        // proves that the files exist, not that their names are right.
        const QString base = ArchiveFileName(QLatin1String(spec->suffix));
        for (const char* ext : {".ISM", ".ISD", ".ISF"})
            EXPECT_TRUE(QFile::exists(base + ext)) << spec->suffix << ext;
    }
    // Names written out by hand catch an error in the naming rule that the loop above would share:
    // a year archive carries "2024AB", a company archive only "AB".
    EXPECT_TRUE(QFile::exists(DataFolder + "2024ABxx.ISD"));
    EXPECT_TRUE(QFile::exists(DataFolder + "ABfx.ISD"));
    EXPECT_FALSE(ArchiveExists("nx"));

    // pr: 68 counters, "conto" at 50, no "versione".
    const auto counters = Keys<CounterRecord>("pr");
    EXPECT_EQ(counters.size(), 68u);
    // Counter gives the stored value, 0 included, and -1 when there is no such counter. That is
    // how "mcc" at 0 differs from "versione", which is absent.
    EXPECT_EQ(Counter("conto"), 50);
    EXPECT_EQ(Counter("mcc"), 0);
    EXPECT_EQ(Counter("regia9"), 0);
    EXPECT_EQ(Counter("versione"), -1);

    // A new cc is not empty: it holds the cash account under key 99999, compared below as a whole
    // record.
    EXPECT_EQ(Keys<BankAccountRecord>("cc"), std::vector<std::string>{"99999"});
    BankAccountRecord cash;
    ASSERT_EQ(ReadRecord("cc", "99999", cash), VmxStat::Ok);
    EXPECT_EQ(cash, CashAccountRecord());
    EXPECT_EQ(cash.Description, "Cassa contante");
    EXPECT_EQ(Keys<SalesOfferRecord>("fx"), std::vector<std::string>{"1"});
    EXPECT_EQ(Keys<YearStatusRecord>("ct"), std::vector<std::string>{"1"});
    EXPECT_EQ(Keys<VatBalanceRecord>("si"), std::vector<std::string>{"1"});
    EXPECT_TRUE(Keys<CustomerDueDateRecord>("sd").empty());

    // pc reads by kind followed by name (key 58).
    AccountRecord account;
    account.AccountName = "Rossi Mario";
    account.AccountKind = "c";
    ASSERT_EQ(VmxPut(HandlePc, "00051", account, VmxMode::Insert), VmxStat::Ok);
    // The search key is the kind "c" joined directly to the name, with no separator. The record
    // was inserted under its primary key 00051, and the lookup hands that key back in pk.
    std::string key = "cRossi Mario", key2, pk;
    AccountRecord read;
    EXPECT_EQ(VmxGet(HandlePc, 58, VmxOp::Find, key, key2, pk, read), VmxStat::Ok);
    EXPECT_EQ(pk, "00051");
}

TEST_F(CatalogueTest, FailedCreationIsReportedWithItsPosition)
{
    // Pointing DataFolder at a folder that does not exist makes the creation fail, and the log
    // entry for that failure fails as well.
    DataFolder = QString::fromStdString(folder) + "missing/";
    // The last argument is the position that comes back in the message as "Posizione:  901", which
    // lets a report be traced to the call that raised it.
    CreateSetArchive(*FindArchiveSpec("sf"), "2024", "AB", 901);
    // The failure, then (the folder missing) that it could not be logged.
    ASSERT_GE(messages->Count(), 2);
    // The failure is the last message but one, because the complaint about the log follows it. The
    // count check above keeps the index from going below zero.
    const auto& all = messages->All();
    EXPECT_TRUE(all[all.size() - 2].text.endsWith(
        "Operazione: creazione archivi\rArchivio: scad. fornitori\rPosizione:  901"))
        << messages->Texts().join(" | ").toStdString();
    EXPECT_TRUE(messages->Last().text.startsWith("L'errore non è stato annotato nel registro delle operazioni"))
        << messages->Last().text.toStdString();
}

TEST_F(CatalogueTest, NxCreationLeavesAnExistingArchiveAsItIs)
{
    // Called with nx missing, this must create it without a message box.
    CreateNxIfMissing();
    EXPECT_EQ(messages->Count(), 0);
    ASSERT_TRUE(ArchiveExists("nx"));
    OpenNx();
    // A recognisable value goes in before the second creation; if the archive were replaced, the
    // read further down would no longer find key FV00100.
    WriteBufferNx.CounterAccount = "00061";
    ASSERT_EQ(VmxPut(HandleNx, "FV00100", WriteBufferNx, VmxMode::Store), VmxStat::Ok);
    CloseNx();

    // A second creation (another window, another workstation) replaces nothing.
    CreateNxIfMissing();
    OpenNx();
    std::string key = "FV00100", key2, pk;
    ASSERT_EQ(VmxGet(HandleNx, 0, VmxOp::Find, key, key2, pk, ReadBufferNx), VmxStat::Ok);
    EXPECT_EQ(ReadBufferNx.CounterAccount, "00061");
    CloseNx();
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(CatalogueTest, NxIsCreatedOnItsFirstOpenAndReady)
{
    // Unlike iv, whose open reports a missing archive, nx is created by its own open routine, with
    // status 0 and no message.
    OpenNx();
    EXPECT_EQ(ArchiveStatus, 0);
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_TRUE(ArchiveExists("nx"));
    WriteBufferNx.CounterAccount = "00060";
    // Writing through the handle straight away shows that the archive is open after being created,
    // not merely present on disk.
    ASSERT_EQ(VmxPut(HandleNx, "ultimo", WriteBufferNx, VmxMode::Store), VmxStat::Ok);
    CloseNx();

    // The second open finds it and keeps what it holds.
    OpenNx();
    std::string key = "ultimo", key2, pk;
    ASSERT_EQ(VmxGet(HandleNx, 0, VmxOp::Find, key, key2, pk, ReadBufferNx), VmxStat::Ok);
    EXPECT_EQ(ReadBufferNx.CounterAccount, "00060");
    CloseNx();
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(CatalogueTest, BothCashArchivesMissingAreCreatedTogether)
{
    ASSERT_EQ(VmxKill(Name("cc")), VmxStat::Ok);
    ASSERT_EQ(VmxKill(Name("cx")), VmxStat::Ok);
    // The counter starts at a nonzero value so that its reset can be seen; left at 0, the check
    // below would pass even if nothing were reset.
    SetCounter("mcc", 7);

    // Only cc is opened, yet cx must exist afterwards: the open creates both halves of the pair
    // when both are missing.
    OpenCc();
    EXPECT_EQ(ArchiveStatus, 0);
    CloseCc();
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_TRUE(ArchiveExists("cx"));
    // An empty cx needs its numbering to restart, so "mcc" goes from 7 back to 0 along with the
    // creation.
    EXPECT_EQ(Counter("mcc"), 0);
    EXPECT_EQ(Keys<BankAccountRecord>("cc"), std::vector<std::string>{"99999"});
    EXPECT_TRUE(Keys<CashMovementRecord>("cx").empty());
}

// When only one of the pair is missing, the other keeps everything it holds.
TEST_F(CatalogueTest, OnlyTheMissingCashArchiveIsCreated)
{
    BankAccountRecord bank;
    bank.Description = "Banca Popolare";
    bank.Balance = 1250.40;
    ASSERT_EQ(WriteRecord("cc", "00051", bank), VmxStat::Ok);
    BankAccountRecord cash = CashAccountRecord();
    // A balance that differs from a new cash account reveals any rewrite of the 99999 record,
    // which would otherwise look the same.
    cash.Balance = 310.25;
    ASSERT_EQ(WriteRecord("cc", "99999", cash), VmxStat::Ok);
    CashMovementRecord movement;
    movement.AccountCode = "99999";
    ASSERT_EQ(WriteRecord("cx", "00000012", movement), VmxStat::Ok);
    SetCounter("mcc", 12);

    // cx missing: cc untouched, cx new and empty, its numbering starts over.
    ASSERT_EQ(VmxKill(Name("cx")), VmxStat::Ok);
    // Here the open of cx does the repair. Both cc records and the 310.25 balance must survive,
    // while "mcc" drops from 12 to 0 because the movements it numbered are gone.
    OpenCx();
    CloseCx();
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_TRUE(ArchiveExists("cx"));
    EXPECT_EQ(Keys<BankAccountRecord>("cc"), (std::vector<std::string>{"00051", "99999"}));
    BankAccountRecord read;
    ASSERT_EQ(ReadRecord("cc", "99999", read), VmxStat::Ok);
    EXPECT_EQ(read.Balance, 310.25);
    EXPECT_EQ(Counter("mcc"), 0);

    // cc missing: cx and its counter untouched, cc new with the cash account.
    ASSERT_EQ(WriteRecord("cx", "00000001", movement), VmxStat::Ok);
    SetCounter("mcc", 1);
    ASSERT_EQ(VmxKill(Name("cc")), VmxStat::Ok);
    OpenCc();
    CloseCc();
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_EQ(Keys<CashMovementRecord>("cx"), std::vector<std::string>{"00000001"});
    EXPECT_EQ(Counter("mcc"), 1);
    // Account 00051 went with the killed archive; the new cc holds just the cash account.
    EXPECT_EQ(Keys<BankAccountRecord>("cc"), std::vector<std::string>{"99999"});
}

TEST_F(CatalogueTest, ReadOfferCreatesAMissingOfferWithoutTouchingTheWriteBuffer)
{
    ASSERT_EQ(VmxKill(Name("fx")), VmxStat::Ok);
    // Both buffers are marked first. The read buffer must lose "stale" and end up equal to a
    // default offer, while the start date in the write buffer must survive the creation that
    // ReadOffer performs.
    WriteBufferFx.OfferStartDate = "20240301";
    ReadBufferFx.OfferEndDate = "stale";
    ReadOffer();
    EXPECT_EQ(ArchiveStatus, 0);
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_EQ(ReadBufferFx, SalesOfferRecord{});
    EXPECT_EQ(WriteBufferFx.OfferStartDate, "20240301");
}

TEST_F(CatalogueTest, MissingFixedAssetsAreCreatedAndTheirCounterReset)
{
    ASSERT_EQ(VmxKill(Name("ba")), VmxStat::Ok);
    SetCounter("ba", 9);
    OpenBa();
    FixedAssetRecord asset;
    asset.Description = "Furgone";
    // The insert goes through the handle that OpenBa left, so the new archive has to be usable
    // without opening it again.
    ASSERT_EQ(VmxPut(HandleBa, "00001", asset, VmxMode::Insert), VmxStat::Ok);
    CloseBa();
    EXPECT_EQ(Counter("ba"), 0);

    // Set to 1 so that a second reset would be visible as 0.
    SetCounter("ba", 1);
    OpenBa();  // exists now: nothing reset
    CloseBa();
    EXPECT_EQ(Counter("ba"), 1);
    EXPECT_EQ(Keys<FixedAssetRecord>("ba"), std::vector<std::string>{"00001"});
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(CatalogueTest, MissingArchiveIsReportedByItsOpenRoutine)
{
    ASSERT_EQ(VmxKill(Name("iv")), VmxStat::Ok);
    OpenIv();
    // The status stays at 13 for the caller after two boxes have been shown, first the general one
    // and then the one with operation, archive and position.
    EXPECT_EQ(ArchiveStatus, 13);
    ASSERT_EQ(messages->Count(), 2);
    EXPECT_EQ(messages->All()[0].text, "ERRORE DOS");
    EXPECT_EQ(messages->All()[1].text, "Errore:  13\rOperazione: apertura file\rArchivio: iva vendite\rPosizione:  25");
    EXPECT_FALSE(ArchiveExists("iv"));  // an open never creates
}

TEST_F(CatalogueTest, Modulo2OpensTheOthersWhenOneIsMissing)
{
    // modulo2c is left out on purpose, so one of the three opens fails.
    for (const char* s : {"modulo2", "modulo2r"})
        ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec(s), ArchiveFileName(QLatin1String(s))), VmxStat::Ok);
    OpenModulo2();
    ASSERT_EQ(messages->Count(), 2);
    // The archive name is blank in this message, so the position is what tells which open failed.
    EXPECT_EQ(messages->All()[1].text, "Errore:  13\rOperazione: apertura file\rArchivio: \rPosizione:  29");
    GraphicLayoutRecord layout;
    // Writing through the other two handles shows that the failed open did not stop or undo
    // theirs.
    EXPECT_EQ(VmxPut(HandleModulo2, "fattura", layout, VmxMode::Store), VmxStat::Ok);
    GraphicLayoutColumnRecord column;
    EXPECT_EQ(VmxPut(HandleModulo2r, "fattura01", column, VmxMode::Store), VmxStat::Ok);
    // Cleared so that the count below covers the close alone.
    messages->Clear();
    CloseModulo2();  // the failed close of modulo2c: a beep and a log line, no box
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(CatalogueTest, BufferCopiesCoverTheirFieldsOnly)
{
    // The buffers are global and keep what earlier code left in them, so each is reset before its
    // marks are set.
    ReadBufferSd = {};
    ReadBufferSd.DocumentNumber = "00012";
    ReadBufferSd.Amount = 150.5;
    ReadBufferSd.PaymentType = "rb";
    ReadBufferSd.PaymentMovementKey = "00000004";
    WriteBufferSd = {};
    // Reserved11 is left out of the copy, so the mark in the write buffer must survive a call that
    // replaces the fields around it.
    WriteBufferSd.Reserved11 = "kept";
    CopyReadToWriteSd();
    EXPECT_EQ(WriteBufferSd.PaymentType, "rb");
    EXPECT_EQ(WriteBufferSd.Amount, 150.5);
    EXPECT_EQ(WriteBufferSd.PaymentMovementKey, "00000004");
    EXPECT_EQ(WriteBufferSd.Reserved11, "kept");

    ReadBufferPc = {};
    ReadBufferPc.AccountName = "Bianchi";
    ReadBufferPc.Email = "b@example.it";
    // Element 0 of this array is not copied while element 30 is. Different marks on the two sides
    // show which one stayed.
    ReadBufferPc.DestinationName[0] = "read 0";
    ReadBufferPc.DestinationName[30] = "Magazzino 30";
    ReadBufferPc.SpareText3 = "read 34";
    WriteBufferPc = {};
    WriteBufferPc.DestinationName[0] = "write 0";
    WriteBufferPc.SpareText3 = "write 34";
    CopyReadToWritePc();
    EXPECT_EQ(WriteBufferPc.AccountName, "Bianchi");
    EXPECT_EQ(WriteBufferPc.Email, "b@example.it");
    EXPECT_EQ(WriteBufferPc.DestinationName[30], "Magazzino 30");
    EXPECT_EQ(WriteBufferPc.DestinationName[0], "write 0");
    EXPECT_EQ(WriteBufferPc.SpareText3, "write 34");

    ReadBufferXx = {};
    ReadBufferXx.NumberSlot12 = "00012";
    ReadBufferXx.LineCodes[0] = "read 0";
    ReadBufferXx.LineCodes[400] = "ART400";
    // Not every array skips its first element: here index 0 is copied, whereas LineCodes[0] above
    // is not. A loop bound taken from one array would be wrong for the other.
    ReadBufferXx.VatSummaryTaxable[0] = 10;
    ReadBufferXx.SpareText6 = "read 81";
    ReadBufferXx.WithholdingTaxRate = 20;
    WriteBufferXx = {};
    WriteBufferXx.SpareText6 = "write 81";
    CopyReadToWriteXx();
    EXPECT_EQ(WriteBufferXx.NumberSlot12, "00012");
    EXPECT_EQ(WriteBufferXx.LineCodes[400], "ART400");
    EXPECT_EQ(WriteBufferXx.LineCodes[0], "");
    EXPECT_EQ(WriteBufferXx.VatSummaryTaxable[0], 10);
    EXPECT_EQ(WriteBufferXx.SpareText6, "write 81");
    EXPECT_EQ(WriteBufferXx.WithholdingTaxRate, 20);

    // Value is copied and Text is not, so after the copy the write buffer holds 41 next to its own
    // "write".
    ReadBufferPr.Value = 41;
    ReadBufferPr.Text = "read";
    WriteBufferPr.Text = "write";
    CopyReadToWritePr();
    EXPECT_EQ(WriteBufferPr.Value, 41);
    EXPECT_EQ(WriteBufferPr.Text, "write");
}

TEST_F(CatalogueTest, ArticleBufferCopyAndClear)
{
    ReadBufferMa = {};
    ReadBufferMa.Code = "A1";
    ReadBufferMa.FreeField2 = "37";
    // The read side has 1 in element 0, yet the write side must still show 0 after the copy, while
    // element 50 arrives as 9.5.
    ReadBufferMa.ListPrices[0] = 1;
    ReadBufferMa.ListPrices[50] = 9.5;
    ReadBufferMa.Reserved39 = "read 39";
    ReadBufferMa.InitialValue = 41;
    WriteBufferMa = {};
    CopyReadToWriteMa();
    EXPECT_EQ(WriteBufferMa.Code, "A1");
    EXPECT_EQ(WriteBufferMa.FreeField2, "37");
    EXPECT_EQ(WriteBufferMa.ListPrices[50], 9.5);
    EXPECT_EQ(WriteBufferMa.ListPrices[0], 0);
    EXPECT_EQ(WriteBufferMa.Reserved39, "");
    EXPECT_EQ(WriteBufferMa.InitialValue, 41);

    // These marks go in after the copy to separate what the clear empties from what it keeps.
    // Price 0, SecondLineFlag, Reserved40 and Reserved42 stay; MinimumStock and price 50 return to
    // 0.
    WriteBufferMa.ListPrices[0] = 3;
    WriteBufferMa.SecondLineFlag = 1;  // field 33 stays
    WriteBufferMa.Reserved40 = "40";
    WriteBufferMa.Reserved42 = 42;
    WriteBufferMa.MinimumStock = 5;
    ClearWriteBufferMa();
    EXPECT_EQ(WriteBufferMa.Code, "");
    EXPECT_EQ(WriteBufferMa.FreeField2, "");
    EXPECT_EQ(WriteBufferMa.ListPrices[50], 0);
    EXPECT_EQ(WriteBufferMa.MinimumStock, 0);
    EXPECT_EQ(WriteBufferMa.InitialValue, 0);
    EXPECT_EQ(WriteBufferMa.ListPrices[0], 3);
    EXPECT_EQ(WriteBufferMa.SecondLineFlag, 1);
    EXPECT_EQ(WriteBufferMa.Reserved40, "40");
    EXPECT_EQ(WriteBufferMa.Reserved42, 42);
}

}  // namespace
