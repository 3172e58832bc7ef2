// The label settings file ("Etichette", Carica): written by the program or
// by hand, read back into the sheet's settings.
#include "fuzz_support.h"
#include "labels/LabelSettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LabelSheetSettings settings;
    const LabelSettingsReadResult result =
        ReadLabelSettings(fuzzing::Bytes(data, size), settings, [](const QString&) { return true; });
    if (result.linesApplied < 0 || result.linesApplied > kLabelSettingsLineCount) std::abort();
    // What was read is written back, as the next save does.
    (void)WriteLabelSettings(settings);
    return 0;
}
