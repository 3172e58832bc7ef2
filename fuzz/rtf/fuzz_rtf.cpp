// The RTF reader: the notes, the agenda and the texts of the archives hold
// rich text that another program or workstation may have written.
#include "fuzz_support.h"
#include "platform/Rtf.h"

#include <QTextDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::NeedGuiApplication();
    const QByteArray bytes = fuzzing::Bytes(data, size);
    (void)RtfToPlainText(bytes);
    QTextDocument document;
    RtfToDocument(bytes, document);
    // What was read is written back as RTF, as a save of the note does.
    (void)DocumentToRtf(document);
    return 0;
}
