#include "documents/CounterDocumentSound.h"

#include "common/RunState.h"
#include "common/WindowSupport.h"

#include <QFileInfo>

// Qt Multimedia is linked to this folder when the build found it (see the
// top CMakeLists.txt); its headers are then on the include path.
#if __has_include(<QtMultimedia/QSoundEffect>)
#include <QUrl>
#include <QtMultimedia/QSoundEffect>
#define ZUNDO_COUNTER_SOUND_EFFECT 1
#endif

struct CounterDocumentSound::Player {
#ifdef ZUNDO_COUNTER_SOUND_EFFECT
    std::unique_ptr<QSoundEffect> effect;
#endif
};

CounterDocumentSound::CounterDocumentSound(QObject* parent) : QObject(parent), m_player(std::make_unique<Player>())
{
    setObjectName(QStringLiteral("MMControl1"));
#ifdef ZUNDO_COUNTER_SOUND_EFFECT
    const QString file = DataFolder + QStringLiteral("suono.wav");
    if (QFileInfo(file).isFile()) {
        m_player->effect = std::make_unique<QSoundEffect>();
        m_player->effect->setSource(QUrl::fromLocalFile(file));
    }
#endif
}

CounterDocumentSound::~CounterDocumentSound() = default;

void CounterDocumentSound::play()
{
#ifdef ZUNDO_COUNTER_SOUND_EFFECT
    if (m_player->effect && m_player->effect->status() != QSoundEffect::Error) {
        m_player->effect->play();
        return;
    }
#endif
    Beep();
}
