// zundo8-sound: the counter's line sound through Qt Multimedia, a module the
// program loads beside it when a counter window first opens
// (documents/CounterDocumentSound.h), so that Qt Multimedia and the sound
// libraries it pulls in are never loaded at the program's start.
#include <QString>
#include <QUrl>
#include <QtMultimedia/QSoundEffect>

extern "C" {

// The number of the build that made it: the program calls nothing else of a
// module of another build (platform/ModuleBuild.h).
Q_DECL_EXPORT const char* ZundoCounterSoundBuild()
{
    return ZUNDO_BUILD_ID;
}

// The sound of the wave file `path`, ready to be played; null when it
// cannot be made.
Q_DECL_EXPORT void* ZundoCounterSoundOpen(const char* path)
{
    auto* effect = new QSoundEffect();
    effect->setSource(QUrl::fromLocalFile(QString::fromUtf8(path)));
    return effect;
}

// Plays it once; false when it cannot be played (the caller beeps).
Q_DECL_EXPORT bool ZundoCounterSoundPlay(void* sound)
{
    auto* effect = static_cast<QSoundEffect*>(sound);
    if (!effect || effect->status() == QSoundEffect::Error)
        return false;
    effect->play();
    return true;
}

Q_DECL_EXPORT void ZundoCounterSoundClose(void* sound)
{
    delete static_cast<QSoundEffect*>(sound);
}

}  // extern "C"
