// The counter's line sound, "suono.wav" of the data folder: a file anyone
// who writes the data folder may have written, read whole through the door
// and handed to the sound module only when its shape is read. Whatever the
// bytes, a shape read describes a format the module plays and samples that
// lie within the file in whole frames, after the format's description; any
// other file is refused in words, on one line.
#include "common/DataFolderDoor.h"
#include "common/RunState.h"
#include "common/WaveShape.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString folder = fuzzing::FreshScratch();
    DataFolder = folder;
    const QByteArray input = fuzzing::Bytes(data, size);
    if (!fuzzing::WriteFile(DataFolder + QStringLiteral("suono.wav"), input)) std::abort();
    // Read as the counter reads it.
    QByteArray bytes;
    if (!ReadAnyFile(DataFolder + QStringLiteral("suono.wav"), &bytes, qint64(32) << 20, nullptr) || bytes != input)
        std::abort();
    QString refusal;
    const std::optional<WaveShape> shape = ReadWaveShape(bytes, &refusal);
    if (!shape) {
        if (refusal.isEmpty() || refusal.contains(u'\n')) std::abort();
        return 0;
    }
    const WaveShape& s = *shape;
    const bool bitsKnown = s.format == 3 ? s.bitsPerSample == 32
                                         : (s.format == 1 && (s.bitsPerSample == 8 || s.bitsPerSample == 16 ||
                                                              s.bitsPerSample == 24 || s.bitsPerSample == 32));
    if (!bitsKnown || s.channels < 1 || s.channels > 8 || s.sampleRate < 1000 || s.sampleRate > 384000 ||
        s.blockAlign != s.channels * s.bitsPerSample / 8)
        std::abort();
    if (s.dataOffset < 44 || s.dataSize < s.blockAlign || s.dataSize % s.blockAlign != 0 ||
        s.dataSize > bytes.size() - s.dataOffset || bytes.mid(s.dataOffset - 8, 4) != "data")
        std::abort();
    // Every frame's first and last bytes lie within the file.
    unsigned sum = 0;
    for (qint64 at = s.dataOffset; at < s.dataOffset + s.dataSize; at += s.blockAlign)
        sum += uchar(bytes.at(at)) + uchar(bytes.at(at + s.blockAlign - 1));
    (void)sum;
    return 0;
}
