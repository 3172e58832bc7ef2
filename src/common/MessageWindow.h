#pragma once
// MESSAGG: the program's own modal message window.
#include <QDialog>

class QLabel;
class QPushButton;

// Placement of the window's parts for a text of a given measured width, all
// in twips.
struct MessageLayout {
    int windowWidth = 0;  // outer width
    int labelLeft = 0;
    int labelTop = 0;
    int labelWidth = 0;
    bool labelCentred = false;
    int okLeft = 0;
    int yesLeft = 0;
    int noLeft = 0;
};
MessageLayout MessageLayoutFor(int textWidthTwips);

class MESSAGG : public QDialog {
    Q_OBJECT
public:
    // Builds the window for the hand-over values MessageText, MessageStyle and
    // MessageTitle (loading resets MessageResult to 0).
    explicit MESSAGG(QWidget* parent = nullptr);

    // The measured width of the text in twips (the hidden measuring label).
    int MeasuredWidthTwips() const { return measured_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Choose(int result);

    QPushButton* ok_ = nullptr;
    QPushButton* yes_ = nullptr;
    QPushButton* no_ = nullptr;
    QPushButton* first_ = nullptr;
    int measured_ = 0;
};
