// The program's own check of a FatturaPA file against the official schema:
// what it accepts, what it refuses and how it names the field, and that a
// save it refuses leaves the earlier file as it was.
#include "einvoice/FatturaPaSchema.h"
#include "einvoice_fixture.h"
#include "platform/XmlLibrary.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

using namespace einvoice_test;

namespace {

QByteArray Golden(const QString& name)
{
    QFile f(qEnvironmentVariable("ZUNDO_SOURCE_DIR") + "/tests/einvoice/golden/" + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    return f.readAll();
}

// The file of an invoice with one text of it replaced (the first occurrence).
QByteArray Changed(const QByteArray& bytes, const QByteArray& from, const QByteArray& to)
{
    const qsizetype at = bytes.indexOf(from);
    EXPECT_GE(at, 0) << from.toStdString();
    QByteArray out = bytes;
    return out.replace(at, from.size(), to);
}

}  // namespace

// The golden files and the files of the writer pass, from any working folder
// (the schemas are inside the program, nothing is read from disk or network).
TEST(FatturaPaSchema, ValidFilesPass)
{
    const QString before = QDir::currentPath();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    EXPECT_EQ(ValidateFatturaPaSchema(Golden("IT00743110157_00001.xml")), QString());
    EXPECT_EQ(ValidateFatturaPaSchema(Golden("IT00743110157_00002.xml")), QString());
    EXPECT_EQ(ValidateFatturaPaSchema(WriteFatturaPa(OneRateInvoice()).Bytes), QString());
    QDir::setCurrent(before);
}

// Crafted files that only the schema refuses: the first fault, in Italian,
// with the window's name of the field, the element and the line.
TEST(FatturaPaSchema, RefusedFilesNameTheField)
{
    EInvoiceData two = OneRateInvoice();
    two.Lines << Line("Rondelle", "1,00", "2,00", "2,00", "22,00");
    const QByteArray base = WriteFatturaPa(two).Bytes;
    const QString head = "Il file non rispetta lo schema FatturaPA 1.2.3. ";
    struct Case {
        const char* name;
        QByteArray bytes;
        QString message;
    };
    const Case cases[] = {
        {"seller_postcode", Changed(base, "<CAP>47121</CAP>", "<CAP>4712</CAP>"),
         head + "CAP del cedente: il valore \"4712\" non ha la forma richiesta (elemento <CAP>, riga 30 del file)"},
        {"customer_postcode", Changed(base, "<CAP>20122</CAP>", "<CAP>2012A</CAP>"),
         head + "CAP del committente: il valore \"2012A\" non ha la forma richiesta (elemento <CAP>, riga 48 del file)"},
        {"unit_of_the_second_line", Changed(base, "<Descrizione>Rondelle</Descrizione>",
                                            "<Descrizione>Rondelle</Descrizione>\r\n<UnitaMisura>PEZZI SFUSI</UnitaMisura>"),
         head + "Riga 2, unità di misura: il valore \"PEZZI SFUSI\" non ha la forma richiesta (elemento "
                "<UnitaMisura>, riga 78 del file)"},
        {"price_with_a_comma", Changed(base, "<PrezzoUnitario>12.35</PrezzoUnitario>",
                                       "<PrezzoUnitario>12,35</PrezzoUnitario>"),
         head + "Riga 1, prezzo unitario: il valore \"12,35\" non è valido (elemento <PrezzoUnitario>, riga 71 del "
                "file)"},
        {"regime_code", Changed(base, "<RegimeFiscale>RF01</RegimeFiscale>", "<RegimeFiscale>RF03</RegimeFiscale>"),
         head + "Regime fiscale del cedente: il valore \"RF03\" non è tra i codici ammessi (elemento <RegimeFiscale>, "
                "riga 26 del file)"},
        {"summary_without_tax", Changed(base, "<Imposta>8.15</Imposta>\r\n", ""),
         head + "Riepilogo, riga 1, imposta: manca un dato obbligatorio (elemento <Imposta>, riga 83 del file)"},
        {"line_without_description", Changed(base, "<Descrizione>Rondelle</Descrizione>\r\n", ""),
         head + "Riga 2, quantità: il dato non è ammesso in questa posizione (elemento <Quantita>, riga 77 del file)"},
        {"another_document",
         QByteArray("<?xml version=\"1.0\"?>\r\n<Fattura><Numero>1</Numero></Fattura>\r\n"),
         head + "Il documento non è una fattura elettronica FatturaPA (elemento <Fattura>, riga 2 del file)"},
    };
    for (const Case& c : cases) EXPECT_EQ(ValidateFatturaPaSchema(c.bytes), c.message) << c.name;

    // Text the XML rules forbid: not a well-formed document at all.
    EXPECT_EQ(ValidateFatturaPaSchema(Changed(base, "<Descrizione>Rondelle</Descrizione>",
                                              "<Descrizione>Codice a]]>b</Descrizione>")),
              "Il file non è un documento XML ben formato (riga 77 del file): il testo contiene una sequenza di "
              "caratteri non ammessa");
    EXPECT_FALSE(ValidateFatturaPaSchema(Changed(base, "Rondelle", "Ab\x02" "c")).isEmpty());
    EXPECT_FALSE(ValidateFatturaPaSchema(QByteArray()).isEmpty());
}

// A value the window's checks let through and the schema refuses (a share
// capital of twelve digits): the save stops before the file takes its name,
// the earlier file stays byte for byte and no temporary file is left.
TEST(FatturaPaSchema, ARefusedSaveKeepsTheEarlierFile)
{
    const QString folder = ScratchFolder("schema_refused");
    EInvoiceData d = OneRateInvoice();
    QString path, error;
    const FatturaPaFile earlier = WriteFatturaPa(d);
    ASSERT_TRUE(SaveFatturaPa(earlier, folder, &path, &error)) << error.toStdString();
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);

    d.Seller.ReaNumber = "123456";
    d.Seller.ReaOffice = "FC";
    d.Seller.LiquidationEntry = "LN società non in liquidazione";
    d.Seller.ShareCapital = "999999999999,00";
    ASSERT_EQ(CheckEInvoice(d).Message, QString());
    const FatturaPaFile refused = WriteFatturaPa(d);
    ASSERT_EQ(refused.FileName, earlier.FileName);
    error.clear();
    EXPECT_FALSE(SaveFatturaPa(refused, folder, &path, &error));
    EXPECT_EQ(error, "Il file non rispetta lo schema FatturaPA 1.2.3. Iscrizione REA, capitale sociale: il valore "
                     "\"999999999999.00\" non ha la forma richiesta (elemento <CapitaleSociale>, riga 38 del file)");
    QFile kept(folder + "/" + earlier.FileName);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), earlier.Bytes);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), files);
    // xmllint agrees.
    const QString copy = ScratchFolder("schema_refused_copy") + "/copy.xml";
    WriteBytes(copy, refused.Bytes);
    EXPECT_NE(SchemaErrors(copy), QString());
}

// libxml2 is loaded at the first check. Where it cannot be loaded, the save
// fails saying the file could not be checked and naming why: the earlier
// file stays byte for byte, nothing else is left, nothing crashes. In a
// process of its own (a death test re-executes the test program), since a
// process loads the library at most once.
TEST(FatturaPaSchema, WithoutItsLibraryNoFileIsSavedAndTheOperatorIsTold)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString folder = ScratchFolder("schema_no_library");
    const FatturaPaFile file = WriteFatturaPa(OneRateInvoice());
    // The earlier file written as it is: the child runs this again before
    // its case, and must not load the library here.
    ASSERT_TRUE(PrepareEInvoiceFolders(folder));
    const QByteArray earlier("<?xml version=\"1.0\"?><fattura>di prima</fattura>");
    WriteBytes(folder + "/" + file.FileName, earlier);
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EXIT(
        {
            const char* missing = "libxml2-assente.so.2";
            SetXmlLibraryFile(missing);
            QString path;
            QString error;
            const bool saved = SaveFatturaPa(file, folder, &path, &error);
            QFile kept(folder + "/" + file.FileName);
            const bool same = kept.open(QIODevice::ReadOnly) && kept.readAll() == earlier &&
                              QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name) == files;
            const bool told =
                error.startsWith("Il controllo con lo schema FatturaPA 1.2.3 non è disponibile (") &&
                error.contains(QLatin1String(missing)) && error.endsWith("): il file non può essere controllato");
            std::fprintf(stderr, "saved %d same %d told %d: %s\n", saved, same, told, error.toUtf8().constData());
            std::fflush(stderr);
            _exit(!saved && same && told ? 0 : 1);
        },
        testing::ExitedWithCode(0), "saved 0 same 1 told 1");
}
