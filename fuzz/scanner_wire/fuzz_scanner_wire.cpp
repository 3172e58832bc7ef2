// The scanner helper's output, as the program reads it: a listing of the
// devices, or a page (a header line, then the pixels). A SANE backend runs
// in the helper and may print anything.
#include "fuzz_support.h"
#include "office/Scanner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray out = fuzzing::Bytes(data, size);
    (void)ReadScannerListingWire(out);
    const ScannerWireAnswer page = ReadScannedPageWire(out);
    if (!page.page.isNull() && !page.error.isEmpty()) std::abort();
    return 0;
}
