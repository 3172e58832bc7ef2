#include "documents/CounterDocumentSound.h"

#include "common/DataFolderDoor.h"
#include "common/RunState.h"
#include "common/WaveShape.h"
#include "common/WindowSupport.h"
#include "platform/ModuleBuild.h"
#include "platform/WholeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <sys/mman.h>
#include <unistd.h>

namespace {

QString& SoundModuleFile()
{
    static QString file;
    return file;
}

QString& SoundModuleFault()
{
    static QString fault;
    return fault;
}

}  // namespace

// The sound module, built beside the program when Qt Multimedia was found
// (see the top CMakeLists.txt): loaded here, at the first counter window,
// never at the program's start. One of another build is never called (the
// window beeps, as without the module).
struct CounterDocumentSound::Player {
    using Open = void* (*)(const char*);
    using Play = bool (*)(void*);
    using Close = void (*)(void*);
    void* sound = nullptr;
    Play play = nullptr;
    Close close = nullptr;
    int bytesFd = -1;  // the sound's bytes, in memory, as Qt Multimedia reads them

    explicit Player(const QString& file)
    {
#ifdef ZUNDO_COUNTER_SOUND_MODULE
        // Read once through the door (a FIFO, a device or a link in the data
        // folder refused at once), then handed to Qt Multimedia, which takes
        // a name, as a file of this process's memory alone: the name it is
        // given reaches those bytes whatever is put under the file's own.
        QByteArray bytes;
        if (!ReadAnyFile(file, &bytes, kMostSound, nullptr))
            return;
        // Only a wave file whose every size lies within its bytes is handed
        // on: any other is told and the window beeps.
        QString notWave;
        if (!ReadWaveShape(bytes, &notWave)) {
            SoundModuleFault() = QStringLiteral("Il file %1 non è un suono che il programma possa riprodurre (%2): le "
                                                "righe sono confermate dal segnale acustico.")
                                     .arg(ShownFileName(QFile::encodeName(QDir::toNativeSeparators(file))), notWave);
            return;
        }
        bytesFd = ::memfd_create("zundo-suono", MFD_CLOEXEC);
        if (bytesFd < 0)
            return;
        for (qsizetype at = 0; at < bytes.size();) {
            const ssize_t n = ::write(bytesFd, bytes.constData() + at, size_t(bytes.size() - at));
            if (n <= 0)
                return;
            at += n;
        }
        const QString inMemory = QStringLiteral("/proc/self/fd/%1").arg(bytesFd);
        // Never unloaded: the module's objects may outlive a window.
        QLibrary module(SoundModuleFile().isEmpty()
                            ? QCoreApplication::applicationDirPath() + QStringLiteral("/" ZUNDO_COUNTER_SOUND_MODULE)
                            : SoundModuleFile());
        module.setLoadHints(QLibrary::PreventUnloadHint);
        if (!module.load()) {
            SoundModuleFault() = module.errorString();
            return;
        }
        const QString otherBuild = ModuleOfAnotherBuild(module, "ZundoCounterSoundBuild");
        if (!otherBuild.isEmpty()) {
            SoundModuleFault() = otherBuild + QStringLiteral(": le righe sono confermate dal segnale acustico.");
            return;
        }
        SoundModuleFault().clear();
        const auto openSound = reinterpret_cast<Open>(module.resolve("ZundoCounterSoundOpen"));
        play = reinterpret_cast<Play>(module.resolve("ZundoCounterSoundPlay"));
        close = reinterpret_cast<Close>(module.resolve("ZundoCounterSoundClose"));
        if (openSound && play && close)
            sound = openSound(QFile::encodeName(inMemory).constData());
#else
        Q_UNUSED(file);
#endif
    }
    ~Player()
    {
        if (sound)
            close(sound);
        if (bytesFd >= 0)
            ::close(bytesFd);
    }
    // No line sound comes near it.
    static constexpr qint64 kMostSound = qint64(32) << 20;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
};

QString CounterSoundModuleFault()
{
    return SoundModuleFault();
}

void SetCounterSoundModuleFile(const QString& file)
{
    SoundModuleFile() = file;
}

CounterDocumentSound::CounterDocumentSound(QObject* parent)
    : QObject(parent), m_player(std::make_unique<Player>(DataFolder + QStringLiteral("suono.wav")))
{
    setObjectName(QStringLiteral("MMControl1"));
}

CounterDocumentSound::~CounterDocumentSound() = default;

void CounterDocumentSound::play()
{
    if (m_player->sound && m_player->play(m_player->sound))
        return;
    Beep();
}
