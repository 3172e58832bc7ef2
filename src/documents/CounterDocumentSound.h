#pragma once
// The sound that confirms a line added at the counter: the file "suono.wav"
// of the data folder, played through Qt Multimedia where the program is
// built with it; the system beep otherwise, and when the file is missing or
// cannot be played.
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
