// The restore's journal, as the start-up reads it from the data folder: a
// journal it takes names only plain names of the data folder, each once,
// its new files none of the program's own working files, and a size for
// each new file.
#include "archive/RestoreJournal.h"
#include "fuzz_support.h"
#include "platform/WholeFile.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RestoreJournalContent journal;
    if (!ParseRestoreJournal(fuzzing::Bytes(data, size), journal)) return 0;
    if (journal.sizes.size() != journal.names.size() || journal.checksums.size() != journal.names.size())
        std::abort();
    QSet<QString> seen;
    for (const QString& name : journal.names + journal.removed) {
        if (!IsPlainFileName(name) || name.contains(u'\n') || seen.contains(name)) std::abort();
        if (journal.names.contains(name) && !IsOutsideFileName(name)) std::abort();
        seen.insert(name);
    }
    return 0;
}
