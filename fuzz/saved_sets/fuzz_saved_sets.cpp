// The saved sets (the electronic invoice's twelve files, the invoice
// communication) and their journal, read back from the data folder. The
// input's pieces (cut at lines "====") are the journal, the two files of
// the set (the marker last) and the temporary files a killed switch left.
//
// Each input is read twice: as it stands, and with its journal signed as
// the program signs it (each move's SHA-256 of the file written taken from
// the piece under its temporary name, else under its own name, then the
// SHA-256 of the lines above and the end line written again), so that what
// the fuzzer changes in a journal of the current version gets past its
// sums to the moves themselves.
#include "fuzz_support.h"
#include "platform/WholeFile.h"

#include <QCryptographicHash>
#include <QHash>

namespace {

const QStringList& Names()
{
    static const QStringList names{QStringLiteral(".segno.dat.journal"), QStringLiteral("dati.dat"),
                                   QStringLiteral("segno.dat"), QStringLiteral(".dati.dat.1.set.tmp"),
                                   QStringLiteral(".segno.dat.1.set.tmp"), QStringLiteral(".dati.dat.0.tmp"),
                                   QStringLiteral(".segno.dat.0.tmp")};
    return names;
}

QByteArray Sum(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

bool IsSum(const QByteArray& text)
{
    if (text.size() != 64) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// The journal `pieces[0]` signed over the files of the other pieces.
QByteArray Signed(const QList<QByteArray>& pieces)
{
    QHash<QByteArray, QByteArray> files;
    for (int i = 1; i < pieces.size(); ++i) files.insert(Names()[i].toUtf8(), pieces[i]);
    QList<QByteArray> lines = pieces[0].split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    if (!lines.isEmpty() && lines.last() == "FINE") lines.removeLast();
    if (lines.size() > 2 && IsSum(lines.last())) lines.removeLast();
    QByteArray text;
    for (int i = 0; i < lines.size(); ++i) {
        QList<QByteArray> parts = lines[i].split('\t');
        if (i >= 2 && parts.size() == 3) {
            const auto written = files.constFind(parts[0]) != files.constEnd() ? files.constFind(parts[0])
                                                                               : files.constFind(parts[1]);
            if (written != files.constEnd()) parts[2] = Sum(*written);
        }
        text += parts.join('\t') + '\n';
    }
    return text + Sum(text) + "\nFINE\n";
}

void ReadBack(const QList<QByteArray>& pieces)
{
    const QString folder = fuzzing::FreshScratch();
    const QStringList paths{folder + QStringLiteral("dati.dat"), folder + QStringLiteral("segno.dat")};
    for (int i = 0; i < pieces.size(); ++i)
        if (!pieces[i].isEmpty()) fuzzing::WriteFile(folder + Names()[i], pieces[i]);
    QList<std::optional<QByteArray>> contents;
    QString notice;
    QStringList notRead;
    const QString reason = ReadWholeFiles(paths, contents, &notice, &notRead);
    if (reason.isEmpty() && contents.size() != paths.size()) std::abort();
    (void)WholeFilesNotRead(paths);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QList<QByteArray> pieces = fuzzing::Pieces(fuzzing::Bytes(data, size), int(Names().size()));
    ReadBack(pieces);
    pieces[0] = Signed(pieces);
    ReadBack(pieces);
    return 0;
}
