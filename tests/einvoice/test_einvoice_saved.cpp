// The saved data of the electronic invoice window: the round trip (save,
// reopen, write: the same file), sets of the earlier program with the
// former code lists, short files, a failed save and journals planted beside
// the sets.
#include "einvoice/EInvoiceSaved.h"
#include "einvoice/FatturaPaCodes.h"
#include "einvoice/FatturaPaWriter.h"
#include "einvoice_fixture.h"
#include "whole_file_steps.h"

#include <QDir>
#include <QFile>

#include <tuple>
#include <utility>

namespace {

EInvoiceData FullInvoice()
{
    EInvoiceData d = einvoice_test::OneRateInvoice();
    d.Seller.SoleShareholderEntry = EntryForCode(SoleShareholderEntries(), "SU");
    d.Seller.LiquidationEntry = EntryForCode(LiquidationEntries(), "LN");
    d.Seller.ReaNumber = "123456";
    d.Seller.ReaOffice = "FC";
    d.Seller.ShareCapital = "10000,00";
    d.Seller.Email = " rossi@example.it ";  // blanks are kept
    d.Document.Reason = "Fornitura marzo";
    d.Document.Art73 = true;
    EInvoiceLine exempt;
    exempt.Description = "Manuale d'uso";
    exempt.Quantity = "1,00";
    exempt.UnitPrice = "10,00";
    exempt.Amount = "10,00";
    exempt.VatRate = "0,00";
    exempt.NatureEntry = EntryForCode(NatureEntries(), "N2.2");
    exempt.PeriodStart = "01/03/2024";
    exempt.PeriodEnd = "31/03/2024";
    exempt.SubjectToWithholding = true;
    d.Lines << exempt;
    d.Withholding = EInvoiceWithholding{true, "RT01 Ritenuta persone fisiche", "2,00", "20,00", "A"};
    d.Summaries << EInvoiceSummary{"0,00", exempt.NatureEntry, "", "10,00", "0,00", "Art. 7 DPR 633/72"};
    d.Orders << EInvoiceLinkedDocument{"1", "ORD-7", "01/02/2024", "", "", "", "Z1234567890"};
    d.TransportDocuments << EInvoiceTransportDocument{"45", "04/03/2024", "1"};
    EInvoicePayment p;
    p.ModeEntry = EntryForCode(PaymentModeEntries(), "MP05");
    p.DueDate = "04/04/2024";
    p.Amount = "55,20";
    p.Iban = "IT60X0542811101000000123456";
    d.Payments << p;
    d.Totals = {"47,05", "8,15", "0,00", "0,00", "0,00", "0,00", "55,20"};
    return d;
}

// The set of `data` as the files a save of it writes: two sets are the same
// when these are.
QList<QByteArray> SavedBytes(const EInvoiceData& data, const QString& scratch)
{
    QList<QByteArray> out;
    if (!SaveEInvoiceSet(data, scratch)) return out;
    for (const QString& name : EInvoiceSaveFiles(EInvoiceSetKey(data.Document.Number))) {
        QFile f(scratch + "/" + name);
        out << (f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(mancante)"));
    }
    return out;
}

void WriteLines(const QString& path, const QStringList& lines)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (const QString& l : lines) f.write(l.toLatin1() + "\r\n");
}

}  // namespace

TEST(EInvoiceSavedData, SaveReopenWriteGivesTheSameFile)
{
    const QString folder = einvoice_test::ScratchFolder("saved-roundtrip");
    const EInvoiceData d = FullInvoice();
    ASSERT_TRUE(CheckEInvoice(d).Message.isEmpty()) << CheckEInvoice(d).Message.toStdString();
    QString error;
    ASSERT_TRUE(SaveEInvoiceSet(d, folder, &error)) << error.toStdString();
    EXPECT_TRUE(EInvoiceSetExists(folder, "000017"));
    for (const QString& name : EInvoiceSaveFiles("000017")) EXPECT_TRUE(QFile::exists(folder + "/" + name)) << name.toStdString();

    const EInvoiceSavedSet back = LoadEInvoiceSet(folder, "000017");
    EXPECT_TRUE(back.notes.isEmpty()) << back.notes.join('\n').toStdString();
    EXPECT_TRUE(back.missingFiles.isEmpty());
    EXPECT_EQ(back.data.Seller.Email, " rossi@example.it ");
    EXPECT_EQ(back.data.Lines.size(), 2);
    EXPECT_EQ(back.data.Lines[1].NatureEntry, d.Lines[1].NatureEntry);
    EXPECT_TRUE(back.data.Lines[1].SubjectToWithholding);
    EXPECT_EQ(back.data.Payments.size(), d.Payments.size());
    EXPECT_EQ(back.data.Totals.Invoice, "55,20");

    // The parts a set does not hold come from the window; the file is the same.
    EInvoiceData reopened = back.data;
    reopened.Transmitter.SendingNumber = d.Transmitter.SendingNumber;
    reopened.Transmitter.IssuerEntry = d.Transmitter.IssuerEntry;
    reopened.PaymentConditionsEntry = d.PaymentConditionsEntry;
    const FatturaPaFile first = WriteFatturaPa(d);
    const FatturaPaFile second = WriteFatturaPa(reopened);
    EXPECT_EQ(first.Bytes, second.Bytes);

    // The file itself passes the schema.
    QString path;
    ASSERT_TRUE(SaveFatturaPa(second, folder + "/xml", &path, &error)) << error.toStdString();
    EXPECT_EQ(einvoice_test::SchemaErrors(path), QString());
    EXPECT_EQ(ListEInvoiceSets(folder), QStringList{"000017"});
}

TEST(EInvoiceSavedData, LayoutOfTheFiles)
{
    const QString folder = einvoice_test::ScratchFolder("saved-layout");
    EInvoiceData d = FullInvoice();
    d.Seller.LegalPerson = false;
    d.Seller.NaturalPerson = true;
    ASSERT_TRUE(SaveEInvoiceSet(d, folder));
    const auto lines = [&](const QString& name) {
        QFile f(folder + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QString t = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(t.isEmpty() || t.endsWith("\r\n"));
        t.chop(2);
        return t.split("\r\n");
    };
    const QStringList f1 = lines("SPG1000017.spg");
    ASSERT_EQ(f1.size(), 27);
    EXPECT_EQ(f1[0], "False");
    EXPECT_EQ(f1[1], "True");
    EXPECT_EQ(f1[14], "RF01");
    EXPECT_EQ(f1[25], "SU");
    EXPECT_EQ(lines("SPG2000017.dat").size(), 17);
    EXPECT_EQ(lines("SPG2000017.dat")[0], "TD01");
    EXPECT_EQ(lines("SP1000017.dat").size(), 32);  // two rows of 16
    EXPECT_EQ(lines("SP8000017.dat").size(), 3);
    EXPECT_EQ(lines("SP9000017.dat").size(), 17);
    EXPECT_EQ(lines("SP10000017.dat").size(), 7);
    QFile empty(folder + "/SP3000017.dat");
    ASSERT_TRUE(empty.open(QIODevice::ReadOnly));
    EXPECT_EQ(empty.size(), 0);
}

TEST(EInvoiceSavedData, EarlierSetsWithFormerCodesOpenWithTheFieldEmpty)
{
    const QString folder = einvoice_test::ScratchFolder("saved-former");
    // A set of the earlier program: drop-downs as positions of its lists.
    QStringList f1{"True", "False", "00743110157", "Ferramenta Rossi", "Via Roma 12", "47121", "Forlì", "FC", "", "",
                   "", "", "", "", "2" /* RF03 */, "00743110157", "", "", "", "", "", "__/__/____", "", "", "0,00",
                   "1" /* SU */, "-1"};
    WriteLines(folder + "/SPG1000009.spg", f1);
    WriteLines(folder + "/SPG2000009.dat", {"3" /* TD04 */, "1", "9", "10/03/2024", "0,00", "02087050155", "", "Bianchi",
                                           "", "", "", "", "KRRH6B9", "", "0", "0", "0"});
    QStringList line{"Consulenza", "", "1,00", "100,00", "", "100,00", "0,00", "N2 non soggette", "", "", "", "", "", "",
                     "", ""};
    QStringList line2 = line;
    line2[7] = "N4 esenti";
    WriteLines(folder + "/SP1000009.dat", line + line2 + QStringList{"avanzo", "di", "riga"});
    WriteLines(folder + "/SP9000009.dat", {"1", "", "", "", "", "", "-1", "", "", "", "", "", "6" /* N6 */, "0", "1",
                                          "0", "0"});

    const EInvoiceSavedSet set = LoadEInvoiceSet(folder, "000009");
    const EInvoiceData& d = set.data;
    EXPECT_TRUE(d.Seller.RegimeEntry.isEmpty());
    EXPECT_EQ(EntryCode(d.Seller.SoleShareholderEntry), "SU");
    EXPECT_TRUE(d.Seller.LiquidationEntry.isEmpty());
    EXPECT_EQ(DocumentTypeCode(d.Document.TypeEntry), "TD04");
    EXPECT_EQ(d.Document.Number, 9);
    ASSERT_EQ(d.Lines.size(), 2);  // the incomplete third row is left out
    EXPECT_TRUE(d.Lines[0].NatureEntry.isEmpty());
    EXPECT_EQ(EntryCode(d.Lines[1].NatureEntry), "N4");
    EXPECT_EQ(EntryCode(d.Withholding.TypeEntry), "RT01");
    EXPECT_TRUE(d.Withholding.Present);
    EXPECT_TRUE(d.PensionFund.NatureEntry.isEmpty());
    ASSERT_EQ(set.notes.size(), 3) << set.notes.join('\n').toStdString();
    EXPECT_TRUE(set.notes[0].contains("RF03"));
    EXPECT_TRUE(set.notes[1].contains("\"N2\""));
    EXPECT_TRUE(set.notes[2].contains("\"N6\""));
    for (const QString& n : set.notes) EXPECT_TRUE(n.contains("selezionare il nuovo codice"));
    // The files that were not there are told, and the values keep their defaults.
    EXPECT_TRUE(set.missingFiles.contains("SP7000009.dat"));
    EXPECT_TRUE(d.Payments.isEmpty());

    // Such an invoice is refused before writing until the new code is chosen.
    EXPECT_FALSE(CheckEInvoice(d).Message.isEmpty());
}

// Numbers of the saved files that no earlier program wrote (a position of
// a drop-down or a document number past any range, hundreds of digits):
// each is checked before it becomes a position or a number, and the field
// is left as it was.
TEST(EInvoiceSavedData, NumbersPastTheirRangeLeaveTheFieldAsItWas)
{
    const QString folder = einvoice_test::ScratchFolder("saved-ranges");
    struct Case {
        QString written;
        int number;      // the document number read back
        bool regimeRead;  // the position named an entry of the former list (taken, or a retired code told)
    };
    const Case cases[] = {
        {"12", 12, true},
        {"2", 2, true},
        {"99999", 99999, false},
        {"100000", 0, false},
        {"4294967296", 0, false},
        {"99999999999999999999", 0, false},
        {"1" + QString(400, u'0'), 0, false},
        {"-7", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written.left(30).toStdString());
        QStringList f1{"True", "False", "00743110157", "Ferramenta Rossi", "", "", "", "", "", "", "", "", "", "",
                       c.written};
        WriteLines(folder + "/SPG1000009.spg", f1);
        WriteLines(folder + "/SPG2000009.dat", {c.written, "1", c.written});
        const EInvoiceSavedSet set = LoadEInvoiceSet(folder, "000009");
        EXPECT_EQ(set.data.Document.Number, c.number);
        EXPECT_EQ(!set.data.Seller.RegimeEntry.isEmpty() || !set.notes.isEmpty(), c.regimeRead)
            << set.data.Seller.RegimeEntry.toStdString() << set.notes.join(' ').toStdString();
    }
}

TEST(EInvoiceSavedData, AFailedSaveIsReported)
{
    const QString folder = einvoice_test::ScratchFolder("saved-failed");
    // "Dati" is a file: nothing can be written into it.
    QFile blocker(folder + "/Dati");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_FALSE(SaveEInvoiceSet(FullInvoice(), folder + "/Dati", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(EInvoiceSetExists(folder + "/Dati", "000017"));
}

TEST(EInvoiceSavedData, KeysAndChooserOrder)
{
    EXPECT_EQ(EInvoiceSetKey(42), "000042");
    EXPECT_EQ(EInvoiceSetKey(12345), "012345");
    const QString folder = einvoice_test::ScratchFolder("saved-keys");
    EInvoiceData d = FullInvoice();
    d.Document.Number = 12;
    ASSERT_TRUE(SaveEInvoiceSet(d, folder));
    d.Document.Number = 3;
    ASSERT_TRUE(SaveEInvoiceSet(d, folder));
    EXPECT_EQ(ListEInvoiceSets(folder), (QStringList{"000003", "000012"}));
}

// "Esigibilità IVA:" keeps its line of the set: 0 immediate, 1 deferred
// (the former check box), 2 split payment.
TEST(EInvoiceSavedData, VatChargeabilityComesBack)
{
    const QString folder = einvoice_test::ScratchFolder("saved-chargeability");
    for (const auto& [deferred, split, line] : {std::tuple{false, false, "0"}, std::tuple{true, false, "1"},
                                                std::tuple{false, true, "2"}}) {
        EInvoiceData d = FullInvoice();
        d.Document.DeferredVat = deferred;
        d.Document.SplitPayment = split;
        ASSERT_TRUE(SaveEInvoiceSet(d, folder));
        QFile f(folder + "/SPG2000017.dat");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(f.readAll()).split("\r\n").value(15), line);
        const EInvoiceSavedSet back = LoadEInvoiceSet(folder, "000017");
        EXPECT_EQ(back.data.Document.DeferredVat, deferred) << line;
        EXPECT_EQ(back.data.Document.SplitPayment, split) << line;
    }
}

// "Salva" over an earlier set, killed before each of its steps in turn: the
// reopen loads the whole earlier set or the whole new one, never some files
// of each; the chooser still offers the set; no temporary file of the killed
// save is left once the set was read.
TEST(EInvoiceSavedData, SaveKilledAtAnyStepReopensTheOldSetOrTheNewOne)
{
    const QString folder = einvoice_test::ScratchFolder("saved-kills");
    const QString scratch = einvoice_test::ScratchFolder("saved-kills-scratch");
    const EInvoiceData earlier = FullInvoice();
    // Every one of the twelve files differs from the earlier set's.
    EInvoiceData later = FullInvoice();
    later.Seller.Name = "Nuova ragione sociale";
    later.Customer.Name = "Nuovo cliente";
    later.Lines[0].Description = "Nuova descrizione";
    later.Orders[0].DocumentId = "ORD-8";
    later.Contracts << EInvoiceLinkedDocument{"1", "CTR-1", "01/01/2024", "", "", "", ""};
    later.Conventions << EInvoiceLinkedDocument{"1", "CNV-1", "01/01/2024", "", "", "", ""};
    later.LinkedInvoices << EInvoiceLinkedDocument{"", "12", "15/02/2024", "", "", "", ""};
    later.Summaries[0].LegalReference = "Altro riferimento";
    later.Payments[0].Amount = "60,00";
    later.TransportDocuments[0].Number = "46";
    later.Withholding.PaymentReason = "B";
    later.Totals.Invoice = "60,00";
    const QList<QByteArray> oldBytes = SavedBytes(earlier, scratch);
    const QList<QByteArray> newBytes = SavedBytes(later, scratch);
    ASSERT_EQ(oldBytes.size(), 12);
    for (int i = 0; i < 12; ++i) ASSERT_NE(oldBytes[i], newBytes[i]) << "file " << i + 1;

    ASSERT_TRUE(SaveEInvoiceSet(earlier, folder));
    const QMap<QString, QByteArray> before = testsupport::FolderFiles(folder);
    QStringList setNames = EInvoiceSaveFiles("000017");
    setNames.sort();
    ASSERT_EQ(testsupport::FolderNames(folder), setNames);

    int kills = 0, olds = 0, news = 0;
    for (int step = 1; step < 200; ++step) {
        SCOPED_TRACE("killed before step " + std::to_string(step));
        testsupport::PutFolderFiles(folder, before);
        if (!testsupport::KilledAtStep(step, [&] { SaveEInvoiceSet(later, folder); })) {
            EXPECT_EQ(SavedBytes(LoadEInvoiceSet(folder, "000017").data, scratch), newBytes);
            break;
        }
        ++kills;
        const EInvoiceSavedSet back = LoadEInvoiceSet(folder, "000017");
        EXPECT_EQ(back.error, QString());
        EXPECT_EQ(back.missingFiles, QStringList());
        const QList<QByteArray> loaded = SavedBytes(back.data, scratch);
        if (loaded == oldBytes) ++olds;
        else if (loaded == newBytes) ++news;
        else ADD_FAILURE() << "a mix of the two sets";
        EXPECT_EQ(testsupport::FolderNames(folder), setNames);
        EXPECT_EQ(ListEInvoiceSets(folder), QStringList{"000017"});
    }
    EXPECT_GE(kills, 12 * 3);  // every file created, written and forced to the disk
    EXPECT_GT(olds, 0);
    EXPECT_GT(news, 0);
}

// Journals planted in the folder of the saved sets: one of no set the
// listing knows, moving a folder beside it (as in the earlier format), and
// one of a set moving a file from outside the folder into it. The listing
// offers the set and changes nothing; the set opens as it was, with a note
// naming its damaged journal, and a save of it is refused.
TEST(EInvoiceSavedData, PlantedJournalsMoveNothing)
{
    const QString root = einvoice_test::ScratchFolder("saved-planted");
    const QString folder = root + "/Dati";
    const EInvoiceData earlier = FullInvoice();
    ASSERT_TRUE(SaveEInvoiceSet(earlier, folder));
    ASSERT_TRUE(QDir().mkpath(root + "/cartella"));
    ASSERT_TRUE(testsupport::PlantFile(root + "/cartella/dentro.dat", "dentro"));
    ASSERT_TRUE(testsupport::PlantFile(root + "/fuori.dat", "fuori"));
    ASSERT_TRUE(testsupport::PlantFile(folder + "/.qualsiasi.journal",
                                       "ZUNDO CAMBIO INSIEME 1\n../cartella\t../cartella-spostata\nFINE\n"));
    QList<std::pair<QByteArray, QByteArray>> moves{{"../fuori.dat", "SP1000017.dat"}};
    for (const QString& name : EInvoiceSaveFiles("000017"))
        if (name != "SP1000017.dat") moves.append({"." + name.toLatin1() + ".k1.set.tmp", name.toLatin1()});
    ASSERT_TRUE(testsupport::PlantFile(folder + "/.SPG1000017.spg.journal", testsupport::JournalWith(moves)));
    const QMap<QString, QByteArray> planted = testsupport::FolderFiles(root);

    EXPECT_EQ(ListEInvoiceSets(folder), QStringList{"000017"});
    EXPECT_EQ(testsupport::FolderFiles(root), planted) << "after the listing";
    EXPECT_TRUE(EInvoiceSetExists(folder, "000017"));
    const EInvoiceSavedSet back = LoadEInvoiceSet(folder, "000017");
    EXPECT_EQ(back.error, QString());
    ASSERT_FALSE(back.notes.isEmpty());
    EXPECT_TRUE(back.notes[0].contains(".SPG1000017.spg.journal") && back.notes[0].contains("danneggiato"))
        << back.notes[0].toStdString();
    const QString scratch = einvoice_test::ScratchFolder("saved-planted-scratch");
    EXPECT_EQ(SavedBytes(back.data, scratch), SavedBytes(earlier, scratch));
    QString error;
    EXPECT_FALSE(SaveEInvoiceSet(back.data, folder, &error));
    EXPECT_TRUE(error.contains("danneggiato")) << error.toStdString();
    EXPECT_EQ(testsupport::FolderFiles(root), planted) << "after the reading and the save";
}

// The saved data of one invoice open on two workstations: the other (a
// process of its own) saves its change first. The save here goes over the
// set as stored now part by part, and within the form's parts field by
// field: a part or field only the other changed stays (the whole set of
// this window replaced it, after a question that named nothing; then the
// whole part, so the other's postcode went with this one's telephone
// number); a part or field both changed is asked about, naming it and the
// other's value, with nothing held: "NO" saves nothing and hands back the
// set as stored, "SI" saves this window's.
TEST(EInvoiceSavedData, DataSavedMeanwhileOnAnotherWorkstationAreKeptOrAskedAbout)
{
    using Change = void (*)(EInvoiceData&);
    struct Case {
        const char* what;
        Change theirs, mine;
        int answer;  // -1: no question; 0 "NO"; 1 "SI"
        const char* named;
    } cases[] = {
        {"the customer there, the lines here", [](EInvoiceData& d) { d.Customer.Name = "Cliente dell'altra"; },
         [](EInvoiceData& d) { d.Lines[0].Description = "Righe di questa"; }, -1, nullptr},
        {"the lines on both, kept", [](EInvoiceData& d) { d.Lines[0].Description = "Righe dell'altra"; },
         [](EInvoiceData& d) { d.Lines[0].Description = "Righe di questa"; }, 0, "Righe della fattura"},
        {"the lines on both, overwritten", [](EInvoiceData& d) { d.Lines[0].Description = "Righe dell'altra"; },
         [](EInvoiceData& d) { d.Lines[0].Description = "Righe di questa"; }, 1, "Righe della fattura"},
        {"the seller's e-mail there, its telephone here",
         [](EInvoiceData& d) { d.Seller.Email = "altra@example.it"; },
         [](EInvoiceData& d) { d.Seller.Phone = "0171 222222"; }, -1, nullptr},
        {"the seller's telephone on both, kept", [](EInvoiceData& d) { d.Seller.Phone = "0171 111111"; },
         [](EInvoiceData& d) { d.Seller.Phone = "0171 222222"; }, 0, "Cedente/prestatore, Telefono: 0171 111111"},
        {"the seller's telephone on both, overwritten",
         [](EInvoiceData& d) {
             d.Seller.Phone = "0171 111111";
             d.Seller.Email = "altra@example.it";
         },
         [](EInvoiceData& d) { d.Seller.Phone = "0171 222222"; }, 1, "Cedente/prestatore, Telefono: 0171 111111"},
        {"the customer's postcode there, its street here", [](EInvoiceData& d) { d.Customer.Postcode = "12100"; },
         [](EInvoiceData& d) { d.Customer.Address = "Via Nuova 1"; }, 0, "Cessionario/committente, CAP: 12100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = einvoice_test::ScratchFolder("saved-two-workstations");
        ASSERT_TRUE(SaveEInvoiceSet(FullInvoice(), folder));
        const EInvoiceData loaded = LoadEInvoiceSet(folder, "000017").data;

        const Change change = c.theirs;
        auto other = testsupport::Workstation::Fork([folder, change] {
            const EInvoiceData read = LoadEInvoiceSet(folder, "000017").data;
            EInvoiceData theirs = read;
            change(theirs);
            return SaveEInvoiceSetOver(read, theirs, folder, [](const ChangedElsewhere&) { return false; }).outcome ==
                           EInvoiceSetSave::Saved
                       ? 0
                       : 3;
        });
        ASSERT_EQ(testsupport::ExitCode(other.Wait(std::chrono::seconds(30))), 0);
        const EInvoiceData theirs = LoadEInvoiceSet(folder, "000017").data;

        EInvoiceData mine = loaded;
        c.mine(mine);
        std::vector<ChangedElsewhere> asked;
        const EInvoiceSetSave saved = SaveEInvoiceSetOver(loaded, mine, folder, [&](const ChangedElsewhere& changed) {
            asked.push_back(changed);
            return c.answer == 1;
        });
        const EInvoiceData now = LoadEInvoiceSet(folder, "000017").data;
        if (c.answer < 0) {
            EXPECT_TRUE(asked.empty());
            EXPECT_EQ(saved.outcome, EInvoiceSetSave::Saved);
            EInvoiceData both = theirs;
            c.mine(both);
            EXPECT_EQ(now, both);
            EXPECT_EQ(saved.data, both);  // shown in the window
            continue;
        }
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].record, "i dati salvati della fattura n. 17");
        EXPECT_EQ(asked[0].fields, QStringList{QString::fromUtf8(c.named)});
        if (c.answer == 0) {
            EXPECT_EQ(saved.outcome, EInvoiceSetSave::Kept);
            EXPECT_EQ(now, theirs);
            EXPECT_EQ(saved.data, theirs);
        } else {
            // This window's field, and what else the other changed.
            EXPECT_EQ(saved.outcome, EInvoiceSetSave::Saved);
            EInvoiceData expected = theirs;
            c.mine(expected);
            EXPECT_EQ(now, expected);
        }
    }
}
