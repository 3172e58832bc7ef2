// The restore's journal, as the start-up reads it from the data folder: a
// journal it takes names only plain names of the data folder, each once,
// its new files none of the program's own working files, and a size for
// each new file; written again, it reads back the same.
//
// Each input is read twice: as it stands, and with its last line replaced
// by the end line the program writes (the SHA-256 of every byte above it),
// so that what the fuzzer changes in the lines of a journal of the current
// version gets past the checksum to the reading of the lines themselves.
#include "archive/RestoreJournal.h"
#include "fuzz_support.h"
#include "platform/WholeFile.h"

#include <QCryptographicHash>
#include <QSet>

namespace {

// The input with its end line written over: the text above its last line
// (the whole input when it holds a single line, a line end added where it
// has none), then "fine" and the SHA-256 of that text.
QByteArray Signed(QByteArray text)
{
    if (!text.endsWith('\n')) text += '\n';
    const qsizetype last = text.lastIndexOf('\n', text.size() - 2);
    if (last >= 0 && text.mid(last + 1).startsWith("fine")) text.truncate(last + 1);
    return text + "fine " + QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex() + '\n';
}

void Check(const QByteArray& text)
{
    RestoreJournalContent journal;
    if (!ParseRestoreJournal(text, journal)) return;
    if (journal.sizes.size() != journal.names.size() || journal.checksums.size() != journal.names.size())
        std::abort();
    QSet<QString> seen;
    for (const QString& name : journal.names + journal.removed) {
        if (!IsPlainFileName(name) || name.contains(u'\n') || seen.contains(name)) std::abort();
        if (journal.names.contains(name) && !IsOutsideFileName(name)) std::abort();
        seen.insert(name);
    }
    for (const qint64 size : journal.sizes)
        if (size < -1) std::abort();
    // Written again as the restore writes it, it reads back the same.
    RestoreJournalContent again;
    if (!ParseRestoreJournal(RestoreJournalText(journal), again)) std::abort();
    if (again.phase != journal.phase || again.names != journal.names || again.sizes != journal.sizes ||
        again.checksums != journal.checksums || again.removed != journal.removed)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzzing::Bytes(data, size);
    Check(input);
    Check(Signed(input));
    return 0;
}
