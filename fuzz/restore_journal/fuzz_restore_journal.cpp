// The restore's journal, as the start-up reads it from the data folder: a
// journal it takes names only plain names of the data folder.
#include "archive/RestoreJournal.h"
#include "fuzz_support.h"
#include "platform/WholeFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RestoreJournalContent journal;
    if (!ParseRestoreJournal(fuzzing::Bytes(data, size), journal)) return 0;
    for (const QString& name : journal.names + journal.removed)
        if (!IsPlainFileName(name)) std::abort();
    return 0;
}
