#include "documents/CounterDocumentSound.h"

#include "common/RunState.h"
#include "common/WindowSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

// The sound module, built beside the program when Qt Multimedia was found
// (see the top CMakeLists.txt): loaded here, at the first counter window,
// never at the program's start.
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
        QLibrary module(QCoreApplication::applicationDirPath() + QStringLiteral("/" ZUNDO_COUNTER_SOUND_MODULE));
        module.setLoadHints(QLibrary::PreventUnloadHint);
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
