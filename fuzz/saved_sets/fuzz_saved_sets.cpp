// The saved sets (the electronic invoice's twelve files, the invoice
// communication) and their journal, read back from the data folder. The
// input's pieces (cut at lines "====") are the journal, the two files of
// the set (the marker last) and the temporary files a killed switch left.
#include "fuzz_support.h"
#include "platform/WholeFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString folder = fuzzing::FreshScratch();
    const QStringList paths{folder + QStringLiteral("dati.dat"), folder + QStringLiteral("segno.dat")};
    const QStringList names{QStringLiteral(".segno.dat.journal"), QStringLiteral("dati.dat"),
                            QStringLiteral("segno.dat"), QStringLiteral(".dati.dat.1.set.tmp"),
                            QStringLiteral(".segno.dat.1.set.tmp"), QStringLiteral(".dati.dat.0.tmp"),
                            QStringLiteral(".segno.dat.0.tmp")};
    const QList<QByteArray> pieces = fuzzing::Pieces(fuzzing::Bytes(data, size), int(names.size()));
    for (int i = 0; i < pieces.size(); ++i)
        if (!pieces[i].isEmpty()) fuzzing::WriteFile(folder + names[i], pieces[i]);
    QList<std::optional<QByteArray>> contents;
    QString notice;
    QStringList notRead;
    const QString reason = ReadWholeFiles(paths, contents, &notice, &notRead);
    if (reason.isEmpty() && contents.size() != paths.size()) std::abort();
    (void)WholeFilesNotRead(paths);
    return 0;
}
