// The save files: a round trip of every list and field kept, the lines as
// written, the reading of short and odd files, a missing list file, a
// failed write that is answered and leaves the earlier file whole, and a
// journal planted among the archives that moves none of them.
#include <gtest/gtest.h>

#include "test_support.h"
#include "vatlists/CommunicationSaveFiles.h"
#include "whole_file_steps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const std::vector<QString> kCodes = {"0", "01", "04", "10", "22", "N1", "RC"};

CommunicationData Sample()
{
    CommunicationData d;
    d.form.legalPerson = false;
    d.form.naturalPerson = true;
    d.form.taxCode = QStringLiteral("RSSMRA80A01H501U");
    d.form.vatNumber = QStringLiteral("01234567890");
    d.form.companyName = QString::fromUtf8("Caffè Rossi");
    d.form.surname = QStringLiteral("Rossi");
    d.form.firstName = QStringLiteral("Mario");
    d.form.birthDate = QStringLiteral("01/01/1980");
    d.form.sex = QStringLiteral("F");
    d.form.intermediaryTaxCode = QStringLiteral("INTRMD");
    d.form.cafNumber = QStringLiteral("123");
    d.form.commitment = kCommitmentItems[1];
    d.form.commitmentDate = QStringLiteral("02/02/2025");
    d.codes.excluded[0] = QStringLiteral("04");
    d.codes.excluded[11] = QStringLiteral("0");
    d.codes.notShown2 = QStringLiteral("N1");
    d.codes.reverseCharge1 = QStringLiteral("RC");

    CommunicationFeRow fe;
    fe.accountCode = "00101"; fe.name = "A&&B"; fe.vatNumber = "01234567890"; fe.registrationDate = "10/03/2024";
    fe.number = "1"; fe.taxable = "1250"; fe.vat = "275"; fe.vatNotShown = "X"; fe.rental = "A - Autovetture";
    fe.registerMark = "1";
    d.fe = {fe, fe};
    d.fe[1].name = " ";
    d.fe[1].accountCode.clear();
    CommunicationFrRow fr;
    fr.accountCode = "00201"; fr.name = "Fornitore"; fr.vatNumber = "RIEPILOGATIVO"; fr.taxable = "1";
    fr.protocol = "3"; fr.invoiceNumber = "A/17";
    d.fr = {fr};
    CommunicationNeRow ne;
    ne.accountCode = "00102"; ne.name = "Bianchi"; ne.taxCode = "BNC"; ne.taxable = "-0"; ne.vat = "0";
    d.ne = {ne};
    CommunicationNrRow nr;
    nr.name = "Verdi"; nr.vatNumber = "111"; nr.taxable = "-5"; nr.vat = "-1"; nr.protocol = "4";
    d.nr = {nr};
    CommunicationDfRow df;
    df.name = " "; df.taxCode = "CF"; df.date = "01/02/2024"; df.amount = "5000";
    d.df = {df};
    CommunicationFnRow fn;
    fn.companyName = QString::fromUtf8("Société"); fn.city = "Paris"; fn.stateCode = "029"; fn.taxable = "10";
    fn.vat = "0"; fn.rental = "E - Aereomobili";
    d.fn = {fn};
    CommunicationSeRow se;
    se.surname = "Muller"; se.vatIdCode = "DE1"; se.taxable = "20"; se.vat = "4";
    d.se = {se, se, se};
    return d;
}

QString Folder(const char* name)
{
    return QString::fromStdString(testsupport::FreshFolder(name)) + QLatin1Char('/');
}

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(CommunicationSaveFiles, RoundTripKeepsEveryListAndTheSavedFields)
{
    const QString folder = Folder("vatlists_roundtrip");
    const CommunicationData saved = Sample();
    EXPECT_FALSE(CommunicationSaveExists(folder, "2024", "AB"));
    EXPECT_TRUE(SaveCommunication(saved, kCodes, folder, "2024", "AB").isEmpty());
    EXPECT_TRUE(CommunicationSaveExists(folder, "2024", "AB"));
    EXPECT_TRUE(QFileInfo::exists(folder + "SPG2024AB.dat"));
    EXPECT_TRUE(QFileInfo::exists(folder + "SP72024AB.dat"));

    // Restored over other data: the lists and the kept fields come back; the
    // NR tag is not kept; the fields the files do not keep stay.
    CommunicationData current;
    current.form.replacing = true;
    current.form.replacedProtocol = QStringLiteral("12345678901234567");
    current.form.declarantPresent = true;
    current.form.year = QStringLiteral("2024");
    current.fe.resize(5);
    current.nr.push_back(saved.nr[0]);
    current.nr[0].accountCode = "00999";
    const CommunicationData restored = RestoreCommunication(current, kCodes, folder, "2024", "AB");

    CommunicationData expected = saved;
    expected.form.replacing = true;
    expected.form.ordinary = true;
    expected.form.replacedProtocol = current.form.replacedProtocol;
    expected.form.declarantPresent = true;
    expected.form.year = QStringLiteral("2024");
    EXPECT_EQ(restored.form, expected.form);
    EXPECT_EQ(restored.codes, expected.codes);
    EXPECT_EQ(restored.fe, expected.fe);
    EXPECT_EQ(restored.fr, expected.fr);
    EXPECT_EQ(restored.ne, expected.ne);
    ASSERT_EQ(restored.nr.size(), 1u);
    EXPECT_EQ(restored.nr[0].accountCode, "");
    expected.nr[0].accountCode.clear();
    EXPECT_EQ(restored.nr, expected.nr);
    EXPECT_EQ(restored.df, expected.df);
    EXPECT_EQ(restored.fn, expected.fn);
    EXPECT_EQ(restored.se, expected.se);
}

TEST(CommunicationSaveFiles, FilesHoldOneValuePerLineInWindows1252)
{
    const CommunicationData d = Sample();
    const QByteArray form = CommunicationFormFile(d, kCodes);
    const QList<QByteArray> lines = form.split('\n');
    ASSERT_EQ(lines.size(), 35);  // 34 lines, each ended by CR LF
    EXPECT_TRUE(form.endsWith("\r\n"));
    EXPECT_EQ(lines[0], "False\r");
    EXPECT_EQ(lines[1], "True\r");
    EXPECT_EQ(lines[4], "Caff\xE8 Rossi\r");
    EXPECT_EQ(lines[13], "1\r");       // sex "F"
    EXPECT_EQ(lines[17], "1\r");       // the second commitment item
    EXPECT_EQ(lines[18], "2\r");       // "04"
    EXPECT_EQ(lines[19], "-1\r");      // nothing chosen
    EXPECT_EQ(lines[29], "0\r");       // "0"
    EXPECT_EQ(lines[31], "5\r");       // "N1"
    EXPECT_EQ(lines[32], "6\r");       // "RC"

    // FE: the tag, cell 0, the 11 further cells and the empty line: 14 per row.
    const QByteArray fe = CommunicationListFile(d, 1);
    EXPECT_EQ(fe.count("\r\n"), 28);
    EXPECT_TRUE(fe.startsWith("00101\r\nA&&B\r\n01234567890\r\n\r\n10/03/2024\r\n1\r\n1250\r\n275\r\nX\r\n\r\n"
                              "A - Autovetture\r\n1\r\n\r\n\r\n"));
    EXPECT_EQ(CommunicationListFile(d, 4).count("\r\n"), 10);  // NR: no tag line
    EXPECT_EQ(CommunicationListFile(d, 5).count("\r\n"), 7);
    EXPECT_EQ(CommunicationListFile(d, 7).count("\r\n"), 3 * 17);
    EXPECT_EQ(CommunicationListFile(CommunicationData{}, 1), QByteArray());
}

TEST(CommunicationSaveFiles, ShortAndOddFilesAreReadWithoutGuessing)
{
    const CommunicationData d = Sample();
    const QByteArray fe = CommunicationListFile(d, 1);
    struct Case { int lines; std::size_t rows; };
    for (const Case c : {Case{28, 2}, Case{27, 2}, Case{20, 1}, Case{6, 0}, Case{7, 0}, Case{0, 0}}) {
        QByteArray cut;
        const QList<QByteArray> lines = fe.split('\n');
        for (int i = 0; i < c.lines; ++i) cut += lines[i] + '\n';
        CommunicationData r;
        ApplyCommunicationListFile(cut, 1, r);
        EXPECT_EQ(r.fe.size(), c.rows) << c.lines;
        if (c.rows == 2) EXPECT_EQ(r.fe[1].name, " ");
    }

    // A form file with odd lines: unreadable Booleans and positions beyond
    // the items leave the fields; -1 empties a choice; a short file leaves
    // the rest.
    CommunicationData r = d;
    ApplyCommunicationFormFile("maybe\r\nfalse\r\n\r\n", kCodes, r);
    EXPECT_FALSE(r.form.legalPerson);
    EXPECT_FALSE(r.form.naturalPerson);
    EXPECT_EQ(r.form.taxCode, "");
    EXPECT_EQ(r.form.vatNumber, d.form.vatNumber);
    QByteArray form = CommunicationFormFile(d, kCodes);
    QList<QByteArray> lines = form.split('\n');
    lines[18] = "99\r";
    lines[19] = "3.5\r";  // half to even: 4
    lines[31] = "-1\r";
    r = CommunicationData{};
    ApplyCommunicationFormFile(lines.join('\n'), kCodes, r);
    EXPECT_EQ(r.codes.excluded[0], "");
    EXPECT_EQ(r.codes.excluded[1], "22");
    EXPECT_EQ(r.codes.notShown2, "");
    EXPECT_TRUE(r.form.naturalPerson);
}

TEST(CommunicationSaveFiles, MissingListFileRestoresEmpty)
{
    const QString folder = Folder("vatlists_missing");
    ASSERT_TRUE(SaveCommunication(Sample(), kCodes, folder, "2024", "AB").isEmpty());
    ASSERT_TRUE(QFile::remove(folder + "SP32024AB.dat"));
    ASSERT_TRUE(QFile::remove(folder + "SP62024AB.dat"));
    CommunicationData current = Sample();
    const CommunicationData r = RestoreCommunication(current, kCodes, folder, "2024", "AB");
    EXPECT_TRUE(r.ne.empty());
    EXPECT_TRUE(r.fn.empty());
    EXPECT_EQ(r.fe.size(), 2u);
    EXPECT_EQ(r.se.size(), 3u);
}

TEST(CommunicationSaveFiles, FailedWriteIsAnsweredAndKeepsTheEarlierFile)
{
    const QString folder = Folder("vatlists_failed");
    ASSERT_TRUE(SaveCommunication(Sample(), kCodes, folder, "2024", "AB").isEmpty());
    const QByteArray form = Read(folder + "SPG2024AB.dat");

    // SP2's name taken by a folder: that file cannot be written, and the form
    // file, which tells that a save is complete, keeps the earlier save.
    ASSERT_TRUE(QFile::remove(folder + "SP22024AB.dat"));
    ASSERT_TRUE(QDir(folder).mkdir("SP22024AB.dat"));
    CommunicationData changed = Sample();
    changed.fe.pop_back();
    changed.form.companyName = "Altra ragione sociale";
    const QString failed = SaveCommunication(changed, kCodes, folder, "2024", "AB");
    EXPECT_TRUE(failed.contains(folder + "SP22024AB.dat")) << failed.toStdString();
    EXPECT_EQ(Read(folder + "SPG2024AB.dat"), form);

    // A folder that cannot be written: refused, nothing created, no
    // temporary file left.
    const QString gone = folder + "missing/";
    EXPECT_FALSE(SaveCommunication(changed, kCodes, gone, "2024", "AB").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(gone));
    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : left) EXPECT_TRUE(name.endsWith(".dat")) << name.toStdString();
}

// "Salva" over an earlier save, killed before each of its steps in turn:
// "Apri" restores the whole earlier save or the whole new one, never some
// files of each, and no temporary file of the killed save is left once the
// files were read.
TEST(CommunicationSaveFiles, SaveKilledAtAnyStepRestoresTheOldSaveOrTheNewOne)
{
    const QString folder = Folder("vatlists_kills");
    const CommunicationData earlier = Sample();
    // Every one of the eight files differs from the earlier save's.
    CommunicationData later = Sample();
    later.form.companyName = "Nuova ragione sociale";
    later.fe[0].taxable = "1300";
    later.fr[0].invoiceNumber = "A/18";
    later.ne[0].vat = "1";
    later.nr[0].protocol = "5";
    later.df[0].amount = "6000";
    later.fn[0].city = "Lyon";
    later.se.pop_back();
    const auto files = [](const CommunicationData& d) {
        QList<QByteArray> out{CommunicationFormFile(d, kCodes)};
        for (int list = 1; list <= 7; ++list) out << CommunicationListFile(d, list);
        return out;
    };
    const QList<QByteArray> oldFiles = files(earlier);
    const QList<QByteArray> newFiles = files(later);
    for (int i = 0; i < 8; ++i) ASSERT_NE(oldFiles[i], newFiles[i]) << "file " << i;

    ASSERT_TRUE(SaveCommunication(earlier, kCodes, folder, "2024", "AB").isEmpty());
    const QMap<QString, QByteArray> before = testsupport::FolderFiles(folder);
    const QStringList names = testsupport::FolderNames(folder);
    ASSERT_EQ(names.size(), 8);

    int kills = 0, olds = 0, news = 0;
    for (int step = 1; step < 200; ++step) {
        SCOPED_TRACE("killed before step " + std::to_string(step));
        testsupport::PutFolderFiles(folder, before);
        if (!testsupport::KilledAtStep(step, [&] { SaveCommunication(later, kCodes, folder, "2024", "AB"); })) {
            EXPECT_EQ(files(RestoreCommunication(CommunicationData(), kCodes, folder, "2024", "AB")), newFiles);
            break;
        }
        ++kills;
        QString error;
        const CommunicationData restored =
            RestoreCommunication(CommunicationData(), kCodes, folder, "2024", "AB", &error);
        EXPECT_EQ(error, QString());
        EXPECT_TRUE(CommunicationSaveExists(folder, "2024", "AB"));
        const QList<QByteArray> loaded = files(restored);
        if (loaded == oldFiles) ++olds;
        else if (loaded == newFiles) ++news;
        else ADD_FAILURE() << "a mix of the two saves";
        EXPECT_EQ(testsupport::FolderNames(folder), names);
    }
    EXPECT_GE(kills, 8 * 3);  // every file created, written and forced to the disk
    EXPECT_GT(olds, 0);
    EXPECT_GT(news, 0);
}

// Journals planted beside the save in the data folder, among the company's
// archives: one naming an archive as the form file's new bytes, in the
// earlier format and in the present one. "Apri" restores the earlier save and
// names the damaged journal, "Salva" refuses naming it, the check still finds
// the save, and the archive keeps its bytes.
TEST(CommunicationSaveFiles, APlantedJournalTouchesNoArchive)
{
    const QByteArray present = testsupport::JournalWith(
        {{"2024ABxx.ISD", "SP12024AB.dat"}, {".SP22024AB.dat.k1.set.tmp", "SP22024AB.dat"},
         {".SP32024AB.dat.k1.set.tmp", "SP32024AB.dat"}, {".SP42024AB.dat.k1.set.tmp", "SP42024AB.dat"},
         {".SP52024AB.dat.k1.set.tmp", "SP52024AB.dat"}, {".SP62024AB.dat.k1.set.tmp", "SP62024AB.dat"},
         {".SP72024AB.dat.k1.set.tmp", "SP72024AB.dat"}, {".SPG2024AB.dat.k1.set.tmp", "SPG2024AB.dat"}});
    for (const QByteArray& journal : {QByteArray("ZUNDO CAMBIO INSIEME 1\n2024ABxx.ISD\tSP12024AB.dat\nFINE\n"), present}) {
        SCOPED_TRACE(journal.left(22).toStdString());
        const QString folder = Folder("vatlists_planted");
        ASSERT_TRUE(SaveCommunication(Sample(), kCodes, folder, "2024", "AB").isEmpty());
        ASSERT_TRUE(testsupport::PlantFile(folder + "2024ABxx.ISD", "archivio della ditta"));
        ASSERT_TRUE(testsupport::PlantFile(folder + ".SPG2024AB.dat.journal", journal));
        const QMap<QString, QByteArray> planted = testsupport::FolderFiles(folder);

        EXPECT_TRUE(CommunicationSaveExists(folder, "2024", "AB"));
        QString error, notice;
        const CommunicationData restored =
            RestoreCommunication(CommunicationData(), kCodes, folder, "2024", "AB", &error, &notice);
        EXPECT_EQ(error, QString());
        EXPECT_TRUE(notice.contains(".SPG2024AB.dat.journal") && notice.contains("danneggiato")) << notice.toStdString();
        EXPECT_EQ(CommunicationFormFile(restored, kCodes), CommunicationFormFile(Sample(), kCodes));
        EXPECT_EQ(restored.fe.size(), 2u);
        CommunicationData changed = Sample();
        changed.form.companyName = "Altra ragione sociale";
        const QString refused = SaveCommunication(changed, kCodes, folder, "2024", "AB");
        EXPECT_TRUE(refused.contains("danneggiato")) << refused.toStdString();
        EXPECT_EQ(testsupport::FolderFiles(folder), planted);
    }
}

// The saved data open on two workstations: the other (a process of its
// own) saves its change first. The save here goes over the save as stored
// now part by part, the front page field by field: a list or a field only
// the other changed stays; a field both changed is asked about, naming it
// and the other's value: "NO" saves nothing and hands back the save as
// stored, "SI" saves this window's field.
TEST(CommunicationSaveFiles, DataSavedMeanwhileOnAnotherWorkstationAreKeptOrAskedAbout)
{
    struct Case {
        const char* what;
        int theirs;  // what the other changes: 0 the received invoices, 1 the telephone, 2 the e-mail
        int answer;  // -1: no question; 0 "NO"; 1 "SI"
    } cases[] = {
        {"the received invoices there, the front page here", 0, -1},
        {"the e-mail there, the telephone here", 2, -1},
        {"the telephone on both, kept", 1, 0},
        {"the telephone on both, overwritten", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = Folder("vatlists_two_workstations");
        ASSERT_TRUE(SaveCommunication(Sample(), kCodes, folder, "2024", "AB").isEmpty());
        const CommunicationData loaded = RestoreCommunication(Sample(), kCodes, folder, "2024", "AB");

        const int change = c.theirs;
        auto other = testsupport::Workstation::Fork([folder, change] {
            const CommunicationData read = RestoreCommunication(Sample(), kCodes, folder, "2024", "AB");
            CommunicationData theirs = read;
            if (change == 1) theirs.form.telephone = QStringLiteral("0422 777777");
            else if (change == 2) theirs.form.email = QStringLiteral("altra@example.it");
            else theirs.fr[0].invoiceNumber = QStringLiteral("B/99");
            return SaveCommunicationOver(read, theirs, kCodes, folder, "2024", "AB",
                                         [](const ChangedElsewhere&) { return false; })
                               .outcome == CommunicationSave::Saved
                       ? 0
                       : 3;
        });
        ASSERT_EQ(testsupport::ExitCode(other.Wait(std::chrono::seconds(30))), 0);
        const CommunicationData theirs = RestoreCommunication(Sample(), kCodes, folder, "2024", "AB");

        CommunicationData mine = loaded;
        mine.form.telephone = QStringLiteral("0422 111111");
        std::vector<ChangedElsewhere> asked;
        const CommunicationSave saved =
            SaveCommunicationOver(loaded, mine, kCodes, folder, "2024", "AB", [&](const ChangedElsewhere& changed) {
                asked.push_back(changed);
                return c.answer == 1;
            });
        const CommunicationData now = RestoreCommunication(Sample(), kCodes, folder, "2024", "AB");
        if (c.answer < 0) {
            EXPECT_TRUE(asked.empty());
            EXPECT_EQ(saved.outcome, CommunicationSave::Saved);
            CommunicationData both = theirs;
            both.form.telephone = QStringLiteral("0422 111111");
            EXPECT_EQ(now, both);
            EXPECT_EQ(saved.data, both);  // shown in the window
            continue;
        }
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].record, "i dati salvati della comunicazione");
        EXPECT_EQ(asked[0].fields, QStringList{"Frontespizio, Telefono: 0422 777777"});
        if (c.answer == 0) {
            EXPECT_EQ(saved.outcome, CommunicationSave::Kept);
            EXPECT_EQ(now, theirs);
            EXPECT_EQ(saved.data.form.telephone, "0422 777777");
        } else {
            EXPECT_EQ(saved.outcome, CommunicationSave::Saved);
            EXPECT_EQ(now.form.telephone, "0422 111111");
        }
    }
}
