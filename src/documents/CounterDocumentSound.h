#pragma once
// The sound that confirms a line added at the counter: the file "suono.wav"
// of the data folder, played through Qt Multimedia by the module
// zundo8-sound.so beside the program (built where Qt Multimedia is
// installed, loaded when the first counter window opens); the system beep
// otherwise, and when the file is missing or cannot be played.
#include <QObject>
#include <memory>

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
