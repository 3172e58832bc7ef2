// The electronic invoice's files on a disk that fills up: the FatturaPA
// file, its style sheet and the saved data keep their earlier bytes, no
// temporary file is left and the failure is answered in Italian.
#include "einvoice/EInvoiceSaved.h"
#include "einvoice/FatturaPaWriter.h"
#include "einvoice_fixture.h"
#include "full_disk.h"

#include <QFile>

namespace {

QString Answer(bool done, const QString& error)
{
    return done ? QStringLiteral("scritto") : error;
}

}  // namespace

TEST(EInvoiceFullDisk, EverySaveKeepsTheEarlierFiles)
{
    const QString root = einvoice_test::ScratchFolder("full-disk");
    const QString folder = EInvoiceFolderPath(root + "/", "AB", "2024");
    const QString dati = folder + "/Dati";
    EInvoiceData d = einvoice_test::OneRateInvoice();
    QString path, error;
    ASSERT_TRUE(SaveFatturaPa(WriteFatturaPa(d), folder, &path, &error)) << error.toStdString();
    ASSERT_TRUE(SaveEInvoiceSet(d, dati, &error)) << error.toStdString();

    // The same invoice and set, written again with longer texts.
    d.Lines[0].Description = QString(900, QChar('d'));
    d.Document.Reason = QString(200, QChar('c'));
    const FatturaPaFile longer = WriteFatturaPa(d);
    ASSERT_EQ(longer.FileName, QFileInfo(path).fileName());

    const testsupport::FullDiskCase cases[] = {
        {"FatturaPA file", root, 300,
         [&] {
             QString reason;
             return Answer(SaveFatturaPa(longer, folder, nullptr, &reason), reason);
         }},
        {"saved data, twelve files", root, 40,
         [&] {
             QString reason;
             return Answer(SaveEInvoiceSet(d, dati, &reason), reason);
         }},
        {"style sheet beside the files", root, 100,
         [&] {
             // An earlier style sheet that differs is written anew.
             QString reason;
             return Answer(PrepareEInvoiceFolders(folder, &reason), reason);
         }},
    };
    QFile sheet(folder + "/" + kFatturaPaStyleSheetName);
    for (const testsupport::FullDiskCase& c : cases) {
        if (QByteArray(c.name).startsWith("style")) {
            ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
            sheet.write("<!-- foglio di stile precedente -->");
            sheet.close();
        }
        testsupport::ExpectSaveFailsWhole(c);
    }
}
