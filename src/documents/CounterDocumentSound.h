#pragma once
// The sound that confirms a line added at the counter: the file "suono.wav"
// of the data folder, played through Qt Multimedia by the module
// zundo8-sound.so beside the program (built where Qt Multimedia is
// installed, loaded when the first counter window opens); the system beep
// otherwise, and when the file is missing, is no wave file whose every size
// lies within its bytes (common/WaveShape.h), or cannot be played.
#include <QObject>
#include <QString>
#include <memory>

// Why the last counter window opened with the sound file plays it without
// the module: the module missing, or of another build ("Il modulo … non è
// di questa versione del programma: …"), never called then, or the file no
// wave sound of a shape the module plays ("Il file … non è un suono che il
// programma possa riprodurre (…): …"), never handed on then; empty when the
// module plays it. The window beeps without it.
QString CounterSoundModuleFault();
// The module's file: "zundo8-sound.so" in the program's folder, unless the
// tests name another.
void SetCounterSoundModuleFile(const QString& file);

class CounterDocumentSound : public QObject {
    Q_OBJECT
public:
    // Opens DataFolder & "suono.wav".
    explicit CounterDocumentSound(QObject* parent = nullptr);
    // Closes it.
    ~CounterDocumentSound() override;

    // Plays it once.
    void play();

private:
    struct Player;
    std::unique_ptr<Player> m_player;
};
