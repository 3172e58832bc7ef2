// The settled marks' file (<year><company>SDF.DAT), one mark a line: whatever
// its bytes, only whole marks of the shape the program makes are read from
// it, so that no line of it can be taken for another print's mark.
#include "fuzz_support.h"
#include "print/PendingFinalPrints.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzzing::Bytes(data, size);
    const QStringList marks = ParseSettledMarks(bytes);
    for (const QString& mark : marks) {
        if (!IsFinalPrintMark(mark) || mark.size() != 19) std::abort();
        // Each mark read stands in the file as a line of its own.
        const QByteArray line = mark.toLatin1();
        const qsizetype at = bytes.indexOf(line);
        if (at < 0) std::abort();
    }
    if (marks.size() > bytes.count('\n') + 1) std::abort();
    return 0;
}
