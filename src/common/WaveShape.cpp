#include "common/WaveShape.h"

#include <algorithm>

namespace {

// Little-endian whole numbers at `at`, which the caller has checked lie
// within the bytes.
quint32 Read32(const QByteArray& bytes, qint64 at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

quint16 Read16(const QByteArray& bytes, qint64 at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
    return quint16(b[0] | b[1] << 8);
}

bool Refused(QString* refusal, const QString& why)
{
    if (refusal) *refusal = why;
    return false;
}

// The format's description, the block "fmt " of `size` bytes at `at`:
// its own fields and, in the extensible form, the format it names.
bool ReadFormat(const QByteArray& bytes, qint64 at, qint64 size, WaveShape* shape, QString* refusal)
{
    if (size < 16) return Refused(refusal, QStringLiteral("la descrizione del formato è incompleta"));
    int format = Read16(bytes, at);
    const int channels = Read16(bytes, at + 2);
    const qint64 sampleRate = Read32(bytes, at + 4);
    const qint64 byteRate = Read32(bytes, at + 8);
    const int blockAlign = Read16(bytes, at + 12);
    const int bits = Read16(bytes, at + 14);
    if (format == 0xFFFE) {
        // WAVE_FORMAT_EXTENSIBLE: the format is the first two bytes of the
        // subformat's GUID, the rest the one every such GUID shares.
        static const QByteArray kGuidTail("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
        if (size < 40 || Read16(bytes, at + 16) < 22 || bytes.mid(at + 26, 14) != kGuidTail)
            return Refused(refusal, QStringLiteral("la descrizione del formato esteso non è valida"));
        const int validBits = Read16(bytes, at + 18);
        if (validBits > bits) return Refused(refusal, QStringLiteral("la descrizione del formato esteso non è valida"));
        format = Read16(bytes, at + 24);
    }
    if (format != 1 && format != 3)
        return Refused(refusal, QStringLiteral("i campioni sono in un formato non supportato (codice %1)").arg(format));
    if (channels < 1 || channels > 8)
        return Refused(refusal, QStringLiteral("il numero di canali (%1) non è valido").arg(channels));
    if (sampleRate < 1000 || sampleRate > 384000)
        return Refused(refusal, QStringLiteral("la frequenza di campionamento (%1 Hz) non è valida").arg(sampleRate));
    const bool bitsKnown = format == 3 ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    if (!bitsKnown) return Refused(refusal, QStringLiteral("i bit per campione (%1) non sono supportati").arg(bits));
    if (blockAlign != channels * bits / 8 || byteRate != sampleRate * blockAlign)
        return Refused(refusal, QStringLiteral("la descrizione del formato è incoerente"));
    shape->format = format;
    shape->channels = channels;
    shape->sampleRate = int(sampleRate);
    shape->bitsPerSample = bits;
    shape->blockAlign = blockAlign;
    return true;
}

}  // namespace

std::optional<WaveShape> ReadWaveShape(const QByteArray& bytes, QString* refusal)
{
    const qint64 size = bytes.size();
    if (size < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") {
        Refused(refusal, QStringLiteral("il file non è in formato WAV"));
        return std::nullopt;
    }
    const QString incomplete = QStringLiteral("il file è incompleto: dichiara più dati di quanti ne contiene");
    // The blocks lie within the size the file declares, and within the
    // file (the pad byte after an odd last block may be missing).
    const qint64 declaredEnd = 8 + qint64(Read32(bytes, 4));
    if (declaredEnd < 12 || declaredEnd > size + 1) {
        Refused(refusal, incomplete);
        return std::nullopt;
    }
    const qint64 end = std::min(declaredEnd, size);
    WaveShape shape;
    bool formatRead = false;
    // Each block is at least its 8 bytes of heading: the walk ends.
    for (qint64 at = 12;;) {
        if (at + 8 > end) {
            Refused(refusal, QStringLiteral("il file non contiene campioni"));
            return std::nullopt;
        }
        const QByteArray id = bytes.mid(at, 4);
        const qint64 blockSize = Read32(bytes, at + 4);
        const qint64 body = at + 8;
        if (blockSize > end - body) {
            Refused(refusal, incomplete);
            return std::nullopt;
        }
        if (id == "fmt " && !formatRead) {
            if (!ReadFormat(bytes, body, blockSize, &shape, refusal)) return std::nullopt;
            formatRead = true;
        } else if (id == "data") {
            // A player reads the format before the samples.
            if (!formatRead) {
                Refused(refusal, QStringLiteral("la descrizione del formato manca o segue i campioni"));
                return std::nullopt;
            }
            const qint64 frames = blockSize / shape.blockAlign;
            if (frames == 0) {
                Refused(refusal, QStringLiteral("il file non contiene campioni"));
                return std::nullopt;
            }
            shape.dataOffset = body;
            shape.dataSize = frames * shape.blockAlign;
            return shape;
        }
        at = body + blockSize + (blockSize & 1);
    }
}
