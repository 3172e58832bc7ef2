// The electronic invoice's saved form: twelve files of the data folder read
// back into the window's data. The input's pieces (cut at lines "====") are
// the files in the order of their names (SPG1, SPG2, SP1 … SP10).
#include "einvoice/EInvoiceSaved.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString folder = fuzzing::FreshScratch();
    const QString key = EInvoiceSetKey(7);
    const QStringList names = EInvoiceSaveFiles(key);
    const QList<QByteArray> pieces = fuzzing::Pieces(fuzzing::Bytes(data, size), int(names.size()));
    for (int i = 0; i < pieces.size(); ++i) fuzzing::WriteFile(folder + names[i], pieces[i]);
    (void)LoadEInvoiceSet(folder, key);
    return 0;
}
