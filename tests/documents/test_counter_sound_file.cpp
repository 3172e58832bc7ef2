// The counter's line sound, "suono.wav" of the data folder, is read through
// the door before anything plays it: whatever else stands under its name (a
// FIFO, a link to a file outside the data folder, a folder) is refused at
// once, never waited on nor followed, and the counter beeps instead; a plain
// file's bytes are what the sound module is handed.
#include "common/RunState.h"
#include "common/WindowSupport.h"
#include "documents/CounterDocumentSound.h"
#include "fifo_watch.h"
#include "test_support.h"
#include "whole_file_steps.h"

#include <QDir>
#include <QFile>
#include <QLibrary>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>

#include <sys/stat.h>

#ifdef ZUNDO_SOUND_PROBE_MODULE
namespace counter_sound_file {

// The sound module of the tests (tests/documents/sound_probe): it plays
// nothing and keeps the bytes of the file the program handed it.
class SoundProbe {
public:
    SoundProbe() : m_module(QStringLiteral(ZUNDO_SOUND_PROBE_MODULE))
    {
        m_module.setLoadHints(QLibrary::PreventUnloadHint);
        m_opens = reinterpret_cast<int (*)()>(m_module.resolve("ZundoCounterSoundProbeOpens"));
        m_bytes = reinterpret_cast<const char* (*)(std::size_t*)>(m_module.resolve("ZundoCounterSoundProbeBytes"));
    }
    bool loaded() const { return m_opens && m_bytes; }
    int Opens() const { return m_opens(); }
    QByteArray LastBytes() const
    {
        std::size_t size = 0;
        const char* data = m_bytes(&size);
        return QByteArray(data, qsizetype(size));
    }

private:
    QLibrary m_module;
    int (*m_opens)() = nullptr;
    const char* (*m_bytes)(std::size_t*) = nullptr;
};

class CounterSoundFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = DataFolder;
        DataFolder = QString::fromStdString(testsupport::FreshFolder("counter-sound-data"));
        outside = QString::fromStdString(testsupport::FreshFolder("counter-sound-outside"));
        SetCounterSoundModuleFile(QStringLiteral(ZUNDO_SOUND_PROBE_MODULE));
    }
    void TearDown() override
    {
        SetCounterSoundModuleFile(QString());
        DataFolder = saved;
    }

    QString saved, outside;
};

// A short wave file (mono, 8 bits, 8,000 samples a second) whose samples
// are recognisable bytes.
QByteArray WaveFile(const QByteArray& samples)
{
    const auto le32 = [](quint32 v) {
        return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF) + char((v >> 16) & 0xFF) + char(v >> 24);
    };
    const QByteArray format("\x01\x00\x01\x00\x40\x1f\x00\x00\x40\x1f\x00\x00\x01\x00\x08\x00", 16);
    QByteArray data = "data" + le32(quint32(samples.size())) + samples;
    if (samples.size() % 2) data += '\0';
    const QByteArray blocks = "fmt " + le32(16) + format + data;
    return "RIFF" + le32(quint32(4 + blocks.size())) + "WAVE" + blocks;
}
const QByteArray kOwnSound = WaveFile("suono della cassa");
const QByteArray kOutsideSound = WaveFile("file fuori dai dati");
// The heading of a wave file that declares more than the file holds.
const QByteArray kNoWave = QByteArray("RIFF\x2c\x00\x00\x00WAVEfmt ", 16) + "suono troncato";

TEST_F(CounterSoundFileTest, OnlyAPlainFileUnderTheSoundsNameIsReadAndNoneIsWaitedOn)
{
    SoundProbe probe;
    ASSERT_TRUE(probe.loaded()) << ZUNDO_SOUND_PROBE_MODULE;
    const QString sound = DataFolder + QStringLiteral("suono.wav");
    const QString elsewhere = outside + QStringLiteral("fuori.wav");
    ASSERT_TRUE(testsupport::PlantFile(elsewhere, kOutsideSound));

    struct Case {
        const char* what;
        std::function<bool()> plant;  // what stands under the sound's name
        bool plays;                   // the module is handed the own sound and plays it
        bool toldByShape = false;     // read whole and refused by its shape: told in words
    };
    const Case cases[] = {
        {"a plain file", [&] { return testsupport::PlantFile(sound, kOwnSound); }, true},
        {"a plain file that is no wave sound", [&] { return testsupport::PlantFile(sound, kNoWave); }, false, true},
        {"a FIFO", [&] { return testsupport::PlantOddFile(sound, testsupport::OddFile::Fifo); }, false},
        {"a link to a file outside the data folder",
         [&] { return testsupport::PlantOddFile(sound, testsupport::OddFile::Link, elsewhere); }, false},
        {"a folder", [&] { return testsupport::PlantOddFile(sound, testsupport::OddFile::Folder); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.plant());
        // A reader held on the FIFO is let go at once (it reads nothing) and
        // named: the test ends, and fails, instead of hanging.
        struct stat planted {};
        const bool isFifo = ::lstat(QFile::encodeName(sound).constData(), &planted) == 0 && S_ISFIFO(planted.st_mode);
        testsupport::FifoWatch watch(isFifo ? QStringList{sound} : QStringList());
        const int opens = probe.Opens();
        const int beeps = SoundedBeepCount();
        {
            CounterDocumentSound counter;
            counter.play();
        }
        EXPECT_TRUE(watch.Opened().isEmpty()) << watch.Opened().join(" ").toStdString();
        if (c.plays) {
            EXPECT_EQ(probe.Opens(), opens + 1);
            EXPECT_EQ(probe.LastBytes(), kOwnSound);
            EXPECT_EQ(SoundedBeepCount(), beeps);
            EXPECT_EQ(CounterSoundModuleFault(), QString());
        } else {
            // Refused before the module is handed anything: the beep instead.
            EXPECT_EQ(probe.Opens(), opens);
            EXPECT_NE(probe.LastBytes(), kOutsideSound);
            EXPECT_EQ(SoundedBeepCount(), beeps + 1);
        }
        if (c.toldByShape)
            EXPECT_EQ(CounterSoundModuleFault(),
                      QStringLiteral("Il file %1 non è un suono che il programma possa riprodurre (il file è "
                                     "incompleto: dichiara più dati di quanti ne contiene): le righe sono confermate "
                                     "dal segnale acustico.")
                          .arg(sound));
        QFile outsideFile(elsewhere);
        ASSERT_TRUE(outsideFile.open(QIODevice::ReadOnly));
        EXPECT_EQ(outsideFile.readAll(), kOutsideSound);
    }
}

}  // namespace counter_sound_file
#endif
