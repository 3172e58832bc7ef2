#pragma once
// The shape of a wave file (RIFF "WAVE"), read from its bytes before they
// are handed to a player: the description of its samples and where they
// lie, every size it declares checked against the bytes it holds. The
// counter's line sound (documents/CounterDocumentSound.h) is played only
// when its file reads as one of these.
#include <QByteArray>
#include <QString>

#include <optional>

struct WaveShape {
    int format = 0;         // 1: whole numbers (PCM); 3: floating point
    int channels = 0;       // 1 to 8
    int sampleRate = 0;     // samples a second, 1,000 to 384,000
    int bitsPerSample = 0;  // 8, 16, 24 or 32 (floating point: 32)
    int blockAlign = 0;     // the bytes of one sample of every channel
    qint64 dataOffset = 0;  // where the samples start in the file
    qint64 dataSize = 0;    // the bytes of the whole frames there, at least one
};

// The shape of `bytes` read as a wave file of samples in whole numbers or
// floating point (the plain format or its extensible form): the format's
// description before the samples, every block within the file and within
// the size the file declares. Nothing when it is not one, with the reason
// in `refusal` when given (Italian words: "il file non è in formato WAV").
std::optional<WaveShape> ReadWaveShape(const QByteArray& bytes, QString* refusal = nullptr);
