// A wave file's shape is read from its bytes before anything plays them:
// the format described before the samples, every size within the file and
// within what the file declares, and a refusal in words for anything else.
#include "common/WaveShape.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace wave_shape {

QByteArray Le16(int v) { return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF); }
// Low half first, each half written by Le16. The wider parameter lets byte array sizes be passed
// without a cast.
QByteArray Le32(qint64 v) { return Le16(int(v & 0xFFFF)) + Le16(int((v >> 16) & 0xFFFF)); }

QByteArray Block(const char* id, const QByteArray& body)
{
    // The size field holds the length of the body alone; the pad byte added below is not counted
    // in it, so a reader has to skip it by itself. `id` must have four characters.
    QByteArray b = QByteArray(id, 4) + Le32(body.size()) + body;
    if (body.size() % 2) b += '\0';
    return b;
}

QByteArray Format(int format, int channels, int rate, int bits)
{
    // Bytes in a frame, one sample for each channel: 2 * 16 / 8 = 4. The division drops fractions,
    // so 4 bits on one channel give 0.
    const int align = channels * bits / 8;
    return Le16(format) + Le16(channels) + Le32(rate) + Le32(qint64(rate) * align) + Le16(align) + Le16(bits);
}

QByteArray Extensible(int subformat, int channels, int rate, int bits)
{
    // The 22 is the length of what follows it: 2 + 4 + 2 + 14 bytes. With the 16 of Format and the
    // length field itself the body is 40 bytes. The 14 is passed explicitly because the literal
    // contains zero bytes.
    return Format(0xFFFE, channels, rate, bits) + Le16(22) + Le16(bits) + Le32(channels == 1 ? 4 : 3) +
           Le16(subformat) + QByteArray("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
}

// The declared size counts "WAVE" and the blocks but not the first eight bytes, so it is always
// the file's length less 8.
QByteArray Riff(const QByteArray& blocks) { return "RIFF" + Le32(4 + blocks.size()) + "WAVE" + blocks; }

// A mono 16-bit sound of 8,000 samples a second, `frames` long.
QByteArray Mono16(int frames)
{
    // The samples start at byte 44: 12 of heading, 8 + 16 of format and 8 in front of the data.
    // Mono16(3) is thus 50 bytes long.
    return Riff(Block("fmt ", Format(1, 1, 8000, 16)) + Block("data", QByteArray(2 * frames, '\x10')));
}

TEST(WaveShape, TheSoundsOfThePlayersFormatsAreReadWithTheirSamples)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        int format, channels, rate, bits;
        qint64 dataOffset, dataSize;
    };
    // Its 17 bytes take 26 in the file, with 8 in front and one of padding. The samples after it
    // start at 36 + 26 + 8 = 70, and a reader that forgot the pad would look for them one byte
    // early.
    const QByteArray list = Block("LIST", QByteArray("INFOISFT\x05\x00\x00\x00zundo", 17));  // odd: padded
    // With a 40-byte format the samples start at 68. Seven bytes of 4-byte frames count as 4, the
    // one whole frame. In the last row the heading still counts the pad byte that was cut off, so
    // the file is one byte shorter than declared and must still be accepted.
    const Case cases[] = {
        {"mono, 16 bits", Mono16(3), 1, 1, 8000, 16, 44, 6},
        {"stereo floating point", Riff(Block("fmt ", Format(3, 2, 44100, 32)) + Block("data", QByteArray(16, 'x'))), 3,
         2, 44100, 32, 44, 16},
        {"extensible, 24 bits", Riff(Block("fmt ", Extensible(1, 2, 48000, 24)) + Block("data", QByteArray(12, 'x'))),
         1, 2, 48000, 24, 68, 12},
        {"a block of words before the samples, of an odd size",
         Riff(Block("fmt ", Format(1, 1, 22050, 8)) + list + Block("data", QByteArray(5, 'x'))), 1, 1, 22050, 8,
         36 + list.size() + 8, 5},
        {"a last frame cut short: the whole ones", Riff(Block("fmt ", Format(1, 2, 8000, 16)) + Block("data", "1234567")),
         1, 2, 8000, 16, 44, 4},
        {"the pad byte after odd samples missing",
         Riff(Block("fmt ", Format(1, 1, 8000, 8)) + Block("data", "abcde")).chopped(1), 1, 1, 8000, 8, 44, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString refusal;
        const std::optional<WaveShape> shape = ReadWaveShape(c.bytes, &refusal);
        // ASSERT, because the lines below read through `shape`.
        ASSERT_TRUE(shape.has_value()) << refusal.toStdString();
        EXPECT_EQ(shape->format, c.format);
        EXPECT_EQ(shape->channels, c.channels);
        EXPECT_EQ(shape->sampleRate, c.rate);
        EXPECT_EQ(shape->bitsPerSample, c.bits);
        EXPECT_EQ(shape->dataOffset, c.dataOffset);
        EXPECT_EQ(shape->dataSize, c.dataSize);
        // Holds for every row whatever its expected numbers: a player may read the whole range
        // without leaving the bytes.
        EXPECT_LE(shape->dataOffset + shape->dataSize, c.bytes.size());
    }
}

TEST(WaveShape, AnythingElseIsRefusedInWords)
{
    const QByteArray good = Mono16(4);
    QByteArray longer = good;
    // Byte 40 is the size field of the data block, 12 + 24 + 4; the true size is 8.
    longer.replace(40, 4, Le32(1000));  // the samples declared longer than the file
    QByteArray declaredLonger = good;
    // Writing the full length of 52 where 44 belongs declares eight bytes that do not exist,
    // unlike the single missing pad byte accepted above.
    declaredLonger.replace(4, 4, Le32(good.size()));  // the file declared longer than it is
    QByteArray badGuid = Riff(Block("fmt ", Extensible(1, 1, 8000, 16)) + Block("data", QByteArray(2, 'x')));
    // The format's body starts at byte 20, and its last 14 bytes at 26 within it, so 30 falls
    // inside them.
    badGuid[20 + 30] = 'Z';  // in the part every such GUID shares
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* words;  // in the refusal
    };
    // Each row must be refused for its own reason, so the words matter as much as the refusal. A
    // format cut to 14 bytes ends just before the bits per sample. The frame size is at byte 12 of
    // the format, where 4 replaces the 2 of one 16-bit channel.
    const Case cases[] = {
        {"nothing", QByteArray(), "non è in formato WAV"},
        {"a picture", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "non è in formato WAV"},
        {"a heading alone, its format missing", QByteArray("RIFF\x2c\x00\x00\x00WAVEfmt ", 16), "incompleto"},
        {"samples longer than the file", longer, "incompleto"},
        {"a file declared longer than it is", declaredLonger, "incompleto"},
        {"the samples before their format", Riff(Block("data", "xx") + Block("fmt ", Format(1, 1, 8000, 16))),
         "segue i campioni"},
        {"no samples", Riff(Block("fmt ", Format(1, 1, 8000, 16))), "non contiene campioni"},
        {"samples shorter than a frame", Riff(Block("fmt ", Format(1, 2, 8000, 16)) + Block("data", "xyz")),
         "non contiene campioni"},
        {"compressed samples", Riff(Block("fmt ", Format(2, 1, 8000, 4)) + Block("data", "xx")), "codice 2"},
        {"no channel", Riff(Block("fmt ", Format(1, 0, 8000, 16)) + Block("data", "xx")), "canali"},
        {"a rate of no sound", Riff(Block("fmt ", Format(1, 1, 0, 16)) + Block("data", "xx")), "frequenza"},
        {"12 bits", Riff(Block("fmt ", Format(1, 1, 8000, 12)) + Block("data", "xx")), "bit per campione"},
        {"a frame size that is not its channels'",
         Riff(Block("fmt ", Format(1, 1, 8000, 16).replace(12, 2, Le16(4))) + Block("data", "xxxx")), "incoerente"},
        {"a format description cut short", Riff(Block("fmt ", Format(1, 1, 8000, 16).left(14)) + Block("data", "xx")),
         "incompleta"},
        {"an extensible format of another family", badGuid, "formato esteso"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared inside the loop so that the words of an earlier row cannot satisfy a later one.
        QString refusal;
        EXPECT_FALSE(ReadWaveShape(c.bytes, &refusal).has_value());
        EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.words))) << refusal.toStdString();
    }
}

}  // namespace wave_shape
