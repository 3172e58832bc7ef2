#include "documents/CounterDocumentSound.h"

#include "common/RunState.h"
#include "common/WindowSupport.h"
#include "platform/ModuleBuild.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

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

    explicit Player(const QString& file)
    {
#ifdef ZUNDO_COUNTER_SOUND_MODULE
        if (!QFileInfo(file).isFile())
            return;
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
            sound = openSound(file.toUtf8().constData());
#else
        Q_UNUSED(file);
#endif
    }
    ~Player()
    {
        if (sound)
            close(sound);
    }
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
