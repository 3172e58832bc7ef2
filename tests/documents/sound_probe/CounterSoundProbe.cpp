// A sound module for the counter's tests, loaded in place of zundo8-sound
// (SetCounterSoundModuleFile): it plays nothing and keeps what the program
// handed it, the bytes of the file it was given to open, for the test to
// compare with the sound file it planted.
#include <QByteArray>

#include <cstddef>

#include <fcntl.h>
#include <unistd.h>

namespace {

QByteArray& Opened()
{
    static QByteArray bytes;
    return bytes;
}

int& Opens()
{
    static int opens = 0;
    return opens;
}

int g_sound = 0;  // the one sound handed out

}  // namespace

extern "C" {

Q_DECL_EXPORT const char* ZundoCounterSoundBuild()
{
    return ZUNDO_BUILD_ID;
}

// Reads the whole file `path` as Qt Multimedia would. Never waited on: a
// FIFO handed here gives what it holds at once (nothing).
Q_DECL_EXPORT void* ZundoCounterSoundOpen(const char* path)
{
    ++Opens();
    Opened().clear();
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) Opened().append(buffer, qsizetype(n));
    ::close(fd);
    return &g_sound;
}

Q_DECL_EXPORT bool ZundoCounterSoundPlay(void* sound)
{
    return sound == &g_sound;
}

Q_DECL_EXPORT void ZundoCounterSoundClose(void*) {}

// How many files the program handed to open so far, and the bytes of the last.
Q_DECL_EXPORT int ZundoCounterSoundProbeOpens()
{
    return Opens();
}

Q_DECL_EXPORT const char* ZundoCounterSoundProbeBytes(std::size_t* size)
{
    *size = std::size_t(Opened().size());
    return Opened().constData();
}

}  // extern "C"
