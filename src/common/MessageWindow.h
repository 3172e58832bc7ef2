#pragma once
// MESSAGG: the program's own modal message window.
#include <QDialog>

class QLabel;
class QPushButton;
class QScrollArea;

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

// Heights of the window's parts, in twips, for a text of a given wrapped
// height under a label that starts at `labelTop`: the text area reaches down
// to the buttons' designed top, or further when the text needs it, and the
// window grows with it up to `maxClientHeight`; a text taller than that
// scrolls inside its area.
struct MessageHeights {
    int textAreaHeight = 0;
    int buttonTop = 0;
    int clientHeight = 0;
    bool scrolls = false;
};
MessageHeights MessageHeightsFor(int labelTop, int textHeightTwips, int maxClientHeight);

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
    // Sizes the text area, the buttons and the window for the text and the
    // screen the window shows on.
    void FitToText();

    QLabel* text_ = nullptr;
    QScrollArea* textArea_ = nullptr;
    MessageLayout layout_;
    QPushButton* ok_ = nullptr;
    QPushButton* yes_ = nullptr;
    QPushButton* no_ = nullptr;
    QPushButton* first_ = nullptr;
    int measured_ = 0;
};
