/*
 * Shows the operator a message and brings back the answer, from any part of the program.
 * ShowMessage either keeps a message for later, while a caller-set condition holds, or passes it
 * to ShowNow, which asks the installed responder if there is one and otherwise opens the modal
 * MESSAGG window. Text, style, title and result travel through four global variables, so they must
 * be set before the window is built. The window measures its text, picks one of four widths and
 * grows in height up to the screen's room. ScriptedMessages installs itself as the responder for
 * its lifetime, answers from a queue and records what was shown.
 */
#include "common/Messages.h"
#include "common/MessageWindow.h"
#include "common/RunState.h"
#include "common/WindowSupport.h"
#include "platform/OperatorWait.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextLayout>
#include <QThread>

#include <cmath>
#include <deque>
#include <mutex>

// MESSAGG's constructor reads the text, style and title from here, so a new value must be written
// before the window is built; once built, an open window no longer reads them.
QString MessageText;
int MessageStyle = 0;
QString MessageTitle;
int MessageResult = 0;

namespace {

MessageResponder& Responder()
{
    // Built at the first call, so it is ready even for code that runs during static
    // initialisation. An empty responder means the real window is used.
    static MessageResponder responder;
    return responder;
}

// Style parts, read the way the classic message box reads them.
bool IsYesNo(int style) { return (style & 0x0F) == 4; }
// Style 292 is 256 + 32 + 4: a yes/no message with the question icon that opens on its second
// button. Style 36 is the same message opening on the first.
bool DefaultIsSecond(int style) { return (style & 0x300) == 256; }

enum class Icon { Warning, Information, Question, Stop };

Icon IconOf(int style)
{
    switch (style & 0x70) {
    case 16: return Icon::Stop;
    case 32: return Icon::Question;
    case 64: return Icon::Information;
    // Both 48 and a style with no icon bits (0, or a plain 4) end here, so a message always has an
    // icon.
    default: return Icon::Warning;
    }
}

QString DisplayText(const QString& text)
{
    QString shown = text;
    // The pair goes first: were a lone CR replaced before it, each CR LF would turn into two line
    // breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

// Lays the label's text out in lines `width` pixels long, as the label
// paints it: a line breaks at a blank, and a word longer than the line
// (a path) wherever the line is full. Returns the height of the text.
int LayOutMessageText(QTextLayout& layout, const QLabel& label, int width)
{
    QString text = label.text();
    // QTextLayout wraps one paragraph and does not break at a newline character; the line
    // separator forces the break.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(text);
    layout.setFont(label.font());
    QTextOption option(label.alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const qreal leading = QFontMetricsF(label.font()).leading();
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The font's leading goes above each line and the sum is rounded up, so every line starts
        // on a whole pixel. Measuring and painting share this loop, which keeps the measured
        // height equal to the painted one.
        height = std::ceil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return int(std::ceil(height));
}

// The height the text needs at this width; the layout is thrown away, and the label builds its own
// when it paints.
int MessageTextHeight(const QLabel& label, int width)
{
    QTextLayout layout;
    return LayOutMessageText(layout, label, width);
}

// The message's label: it paints its text in the lines the window measured
// it by.
class MessageTextLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        QTextLayout layout;
        // The width must be the one FitToText measured with: it resizes the label to exactly that,
        // otherwise lines could break elsewhere and the last ones fall outside the label.
        LayOutMessageText(layout, *this, contentsRect().width());
        layout.draw(&painter, contentsRect().topLeft());
    }
};

} // namespace

namespace {
// Counts the calls of ShowMessage, a kept message once, when it is reported. Windows opened
// directly through ShowMessageWindow are not counted.
int g_shownMessages = 0;
}  // namespace

int ShownMessageCount()
{
    return g_shownMessages;
}

namespace {

// Called by ShowNow just before a message is shown or answered by the responder, so a kept message
// reaches it when it is released, not when it was reported.
std::function<void(const QString&)>& Watch()
{
    static std::function<void(const QString&)> watch;
    return watch;
}

}  // namespace

void SetMessageWatch(std::function<void(const QString& text)> watch)
{
    Watch() = std::move(watch);
}

namespace {

struct KeptMessage {
    QString text;
    int style = 0;
    QString title;
};

// Asked afresh at each ShowMessage, on the thread that reports; while none is set, nothing is
// kept.
std::function<bool()>& KeptWhile()
{
    static std::function<bool()> held;
    return held;
}

// The messages kept, filled by whichever thread reported under a lock and
// emptied on the window's thread: touched only under their own mutex.
std::mutex g_keptMutex;
std::deque<KeptMessage>& Kept()
{
    static std::deque<KeptMessage> kept;
    return kept;
}

// Takes one message and lets the lock go before it is shown, so that other threads can go on
// reporting while the operator reads. False when none is left.
bool TakeKept(KeptMessage* m)
{
    const std::lock_guard lock(g_keptMutex);
    if (Kept().empty()) return false;
    *m = std::move(Kept().front());
    Kept().pop_front();
    return true;
}

bool OnWindowThreadOrNoApp()
{
    // Without an application object there is no event loop to queue to, so the calling thread
    // counts as the right one.
    return !QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread();
}

// True while the loop in ShowKeptMessages runs. A message window turns the event loop, which can
// call that function again; the inner call returns and leaves the rest to the outer loop.
bool g_showingKept = false;

int ShowNow(const QString& text, int style, const QString& title)
{
    if (Watch()) Watch()(text);
    MessageResult = 0;
    MessageText = text;
    MessageStyle = style;
    MessageTitle = title;
    const MessageResponder& responder = Responder();
    int result = 0;
    {
        // No hourglass while the operator reads and answers.
        const HourglassLifted lifted;
        result = responder ? responder(text, style, title) : ShowMessageWindow(text, style, title);
    }
    // A responder only returns its answer; it is copied here for callers that read MessageResult
    // instead of the return value.
    MessageResult = result;
    return result;
}

}  // namespace

// Returns the answer, or MsgOk at once for a message that is kept. A yes/no question is never
// kept, since its caller needs the real answer: it is shown even while the others are held, ahead
// of them.
int ShowMessage(const QString& text, int style, const QString& title)
{
    ++g_shownMessages;
    const bool held = KeptWhile() && KeptWhile()();
    if (held && !IsYesNo(style)) {
        const std::lock_guard lock(g_keptMutex);
        Kept().push_back({text, style, title});
        MessageResult = MsgOk;
        return MsgOk;
    }
    // Kept ones first, so that the operator reads them in their order.
    if (!held) ShowKeptMessages();
    return ShowNow(text, style, title);
}

void SetMessagesKeptWhile(std::function<bool()> held)
{
    KeptWhile() = std::move(held);
}

void ShowKeptMessages()
{
    // Another thread reads nothing here: the window's thread looks.
    if (!OnWindowThreadOrNoApp()) {
        // Queued, so the reporting thread goes on without waiting for the operator; the messages
        // appear when the window's thread next handles its events.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { ShowKeptMessages(); }, Qt::QueuedConnection);
        return;
    }
    if (g_showingKept) return;
    g_showingKept = true;
    KeptMessage m;
    // Runs until the queue is empty, so messages added while one is on screen are shown in the
    // same run.
    while (TakeKept(&m))
        ShowNow(m.text, m.style, m.title);
    g_showingKept = false;
}

void SetMessageResponder(MessageResponder responder)
{
    Responder() = std::move(responder);
}

// Returns a copy, which lets ScriptedMessages put the earlier responder back after replacing it.
MessageResponder CurrentMessageResponder()
{
    return Responder();
}

QString MessageWindowCaption(const QString& title)
{
    return title.isEmpty() ? ApplicationTitle : title;
}

// Opens the real window, bypassing the responder and the kept messages. The result is 0 when there
// is no QApplication, and also when the window is closed without a button, because only Choose
// writes another value.
int ShowMessageWindow(const QString& text, int style, const QString& title)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return 0;
    MessageResult = 0;
    MessageText = text;
    MessageStyle = style;
    MessageTitle = title;
    MESSAGG window(QApplication::activeWindow());
    window.exec();
    return MessageResult;
}

// ---------------------------------------------------------------------------
// MESSAGG

MessageLayout MessageLayoutFor(int w)
{
    // Fields in order: window width, label left, top and width, centred, then the left edges of
    // OK, SI and NO. A text 5000 twips wide gets the 4785 window and wraps in a label of 3375,
    // thus on at least two lines.
    MessageLayout l;
    if (w < 6750)
        l = {4785, 960, 480, 3375, false, 1665, 1050, 2385};
    else if (w < 18000)
        l = {6795, 960, 300, 5295, false, 2670, 2062, 3397};
    else if (w < 27000)
        l = {9015, 960, 360, 7575, false, 3780, 3172, 4507};
    else
        l = {11235, 960, 240, 9855, false, 4890, 4282, 5617};
    // A short text is centred across the whole window, icon included. At the limit of 2800 it
    // starts near 933 in a client width of 4665, still to the right of the icon, which ends at
    // 780.
    if (w < 2800) {
        l.labelLeft = 1;
        l.labelWidth = 4780;
        l.labelCentred = true;
    }
    return l;
}

MESSAGG::MESSAGG(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("MESSAGG"));
    setModal(true);
    // ShowMessageWindow holds the window on the stack, so Qt must not delete it on close.
    setAttribute(Qt::WA_DeleteOnClose, false);

    QApplication::beep();
    ApplyWindowBackground(this);
    MessageResult = 0;
    // Override cursors form a stack; each level has to be removed before the normal pointer shows.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();

    const int style = MessageStyle;
    const QString shown = DisplayText(MessageText);

    // The text's area: a label as tall as its text, scrolled inside the
    // area when the screen cannot hold it. The area shows the window's
    // background and takes no focus (the buttons keep the keyboard).
    textArea_ = new QScrollArea(this);
    textArea_->setObjectName(QStringLiteral("Label1Area"));
    textArea_->setFrameShape(QFrame::NoFrame);
    textArea_->setFocusPolicy(Qt::NoFocus);
    textArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textArea_->viewport()->setAutoFillBackground(false);
    text_ = new MessageTextLabel(shown);
    text_->setObjectName(QStringLiteral("Label1"));
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    textArea_->setWidget(text_);
    // Must follow setWidget, which turns the label's background filling on; the area also takes
    // ownership of the label there.
    text_->setAutoFillBackground(false);

    // Hidden one-line label that measures the text.
    auto* label2 = new QLabel(shown, this);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setTextFormat(Qt::PlainText);
    label2->hide();
    const QFontMetrics metrics(label2->font());
    int widest = 0;
    // The widest single line decides the size class, not the length of the whole text: many short
    // lines still get the narrow window, which grows in height instead.
    for (const QString& line : shown.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    measured_ = PixelsToTwips(widest);
    label2->setGeometry(TwipsToPixels(960), 0, widest, TwipsToPixels(240));

    setWindowTitle(MessageWindowCaption(MessageTitle));

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("command1"));
    yes_ = new QPushButton(QStringLiteral("SI"), this);
    yes_->setObjectName(QStringLiteral("Command2"));
    no_ = new QPushButton(QStringLiteral("NO"), this);
    no_->setObjectName(QStringLiteral("Command3"));
    connect(ok_, &QPushButton::clicked, this, [this] { Choose(MsgOk); });
    connect(yes_, &QPushButton::clicked, this, [this] { Choose(MsgYes); });
    connect(no_, &QPushButton::clicked, this, [this] { Choose(MsgNo); });

    const bool yesNo = IsYesNo(style);
    ok_->setVisible(!yesNo);
    yes_->setVisible(yesNo);
    no_->setVisible(yesNo);
    // With auto-default off, the default mark stays on first_ when Tab moves the focus;
    // keyPressEvent is what makes Enter follow the focus.
    for (QPushButton* b : {ok_, yes_, no_})
        b->setAutoDefault(false);
    if (yesNo) {
        first_ = DefaultIsSecond(style) ? no_ : yes_;
        QPushButton* second = first_ == no_ ? yes_ : no_;
        setTabOrder(first_, second);
    } else {
        first_ = ok_;
    }
    first_->setDefault(true);

    // Icons: warning, information, question, stop.
    const QStyle::StandardPixmap pixmaps[4] = {
        QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxInformation,
        QStyle::SP_MessageBoxQuestion, QStyle::SP_MessageBoxCritical};
    // Runs parallel to pixmaps: the same index must mean the same icon in both. All four pictures
    // share one place, and only the wanted one is visible.
    const Icon icons[4] = {Icon::Warning, Icon::Information, Icon::Question, Icon::Stop};
    const Icon wanted = IconOf(style);
    for (int i = 0; i < 4; ++i) {
        auto* image = new QLabel(this);
        image->setObjectName(QStringLiteral("Image%1").arg(i + 1));
        image->setPixmap(this->style()->standardIcon(pixmaps[i]).pixmap(36, 36));
        image->setGeometry(TwipsToPixels(240), TwipsToPixels(360), TwipsToPixels(540),
                           TwipsToPixels(540));
        image->setVisible(icons[i] == wanted);
    }

    // Size class from the measured width.
    layout_ = MessageLayoutFor(measured_);
    if (layout_.labelCentred)
        text_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    FitToText();
    CentreOnScreen(this);
}

namespace {
// Designed heights, in twips: the buttons' top and height, the room below
// them, and the least room between the text and the buttons.
constexpr int kButtonTop = 1560;
constexpr int kButtonHeight = 375;
constexpr int kBelowButtons = 2145 - kButtonTop - kButtonHeight;
constexpr int kAboveButtons = 120;
}  // namespace

MessageHeights MessageHeightsFor(int labelTop, int textHeight, int maxClientHeight)
{
    // With the label at 480 the designed room is 1560 - 120 - 480 = 960. A text of 600 keeps that
    // and a client height of 2145; a text of 2000 on a tall screen moves the buttons to 2600 and
    // the client height to 3185.
    const int designedRoom = kButtonTop - kAboveButtons - labelTop;
    const int room = maxClientHeight - kBelowButtons - kButtonHeight - kAboveButtons - labelTop;
    MessageHeights h;
    // The designed room is the floor even when the screen offers less, so the client height never
    // falls below 2145 for the label tops in use.
    h.textAreaHeight = std::max(designedRoom, std::min(textHeight, room));
    h.scrolls = textHeight > h.textAreaHeight;
    h.buttonTop = labelTop + h.textAreaHeight + kAboveButtons;
    h.clientHeight = h.buttonTop + kButtonHeight + kBelowButtons;
    return h;
}

void MESSAGG::FitToText()
{
    const int clientWidth = TwipsToPixels(layout_.windowWidth - 120);
    const int areaLeft = TwipsToPixels(layout_.labelLeft);
    const int areaWidth = std::min(TwipsToPixels(layout_.labelWidth), clientWidth - areaLeft);

    // The screen's room for the window less its frame, which the window
    // system may not have told yet: then about two title bars.
    const QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen();
    const int frame = std::max(frameGeometry().height() - height(),
                               2 * style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
    const int maxClient = where ? where->availableGeometry().height() - frame : TwipsToPixels(2145);

    // The text wraps at the area's width, less the scroll bar's when it
    // scrolls.
    int textWidth = areaWidth;
    int textHeight = MessageTextHeight(*text_, textWidth);
    const MessageHeights h = MessageHeightsFor(layout_.labelTop, PixelsToTwips(textHeight), PixelsToTwips(maxClient));
    if (h.scrolls) {
        // The narrower width can only add lines, so the text is measured again for the label. The
        // area keeps its height, being already at its largest when the text scrolls.
        textWidth -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, textArea_);
        textHeight = MessageTextHeight(*text_, textWidth);
    }
    const int areaHeight = TwipsToPixels(h.textAreaHeight);
    textArea_->setVerticalScrollBarPolicy(h.scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    textArea_->setGeometry(areaLeft, TwipsToPixels(layout_.labelTop), areaWidth, areaHeight);
    // At least as tall as the area, so a short text leaves no uncovered strip; it stays at the top
    // by its alignment.
    text_->resize(textWidth, std::max(textHeight, areaHeight));

    const int buttonTop = TwipsToPixels(h.buttonTop);
    const int buttonHeight = TwipsToPixels(kButtonHeight);
    ok_->setGeometry(TwipsToPixels(layout_.okLeft), buttonTop, TwipsToPixels(1335), buttonHeight);
    yes_->setGeometry(TwipsToPixels(layout_.yesLeft), buttonTop, TwipsToPixels(1230), buttonHeight);
    no_->setGeometry(TwipsToPixels(layout_.noLeft), buttonTop, TwipsToPixels(1215), buttonHeight);
    setFixedSize(clientWidth, TwipsToPixels(h.clientHeight));
}

void MESSAGG::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Repeated here because the constructor ran before the window had a frame and perhaps before
    // it was on its final screen. Centring follows, as it depends on the new size.
    FitToText();
    CentreOnScreen(this);
    if (first_)
        first_->setFocus(Qt::OtherFocusReason);
}

void MESSAGG::keyPressEvent(QKeyEvent* event)
{
    // The arrows up and down and the page keys scroll a text that scrolls;
    // the focus stays on the buttons.
    if (textArea_->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn) {
        const QAbstractSlider::SliderAction action =
            event->key() == Qt::Key_Down       ? QAbstractSlider::SliderSingleStepAdd
            : event->key() == Qt::Key_Up       ? QAbstractSlider::SliderSingleStepSub
            : event->key() == Qt::Key_PageDown ? QAbstractSlider::SliderPageStepAdd
            : event->key() == Qt::Key_PageUp   ? QAbstractSlider::SliderPageStepSub
                                               : QAbstractSlider::SliderNoAction;
        if (action != QAbstractSlider::SliderNoAction) {
            textArea_->verticalScrollBar()->triggerAction(action);
            // The key stops here; without the return the dialog's own handling would see it too.
            return;
        }
    }
    // Enter presses the button that has the focus, as the space bar does: an
    // operator who moved to "SI" with Tab gets "SI", not the default.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        for (QPushButton* b : {ok_, yes_, no_}) {
            if (b && b->isVisible() && focusWidget() == b) {
                b->click();
                return;
            }
        }
    }
    // Enter with no button focused reaches the default button here, and Esc closes the dialog
    // without passing through Choose, leaving MessageResult as it stands.
    QDialog::keyPressEvent(event);
}

void MESSAGG::Choose(int result)
{
    // Stored before done ends exec, since ShowMessageWindow returns this variable and not exec's
    // result.
    MessageResult = result;
    done(result);
}

// ---------------------------------------------------------------------------
// ScriptedMessages

ScriptedMessages::ScriptedMessages()
    : previous_(CurrentMessageResponder())
{
    // The responder holds a pointer to this object, so the object must stay where it is until its
    // destructor runs. Nested objects must end in reverse order, each restoring the one before it.
    SetMessageResponder([this](const QString& text, int style, const QString& title) {
        return Respond(text, style, title);
    });
}

ScriptedMessages::~ScriptedMessages()
{
    SetMessageResponder(previous_);
}

void ScriptedMessages::Answer(int result)
{
    answers_.push_back(result);
}

void ScriptedMessages::Answer(std::initializer_list<int> results)
{
    for (int r : results)
        answers_.push_back(r);
}

// The button the real window would open on: MsgOk for style 0, MsgYes for 36, MsgNo for 292.
int ScriptedMessages::DefaultAnswer(int style)
{
    if (!IsYesNo(style))
        return MsgOk;
    return DefaultIsSecond(style) ? MsgNo : MsgYes;
}

int ScriptedMessages::Respond(const QString& text, int style, const QString& title)
{
    // Recorded before the answer is chosen, so messages answered by default are listed too.
    shown_.push_back({text, style, title});
    if (answers_.empty())
        return DefaultAnswer(style);
    // Answers are used in the order given, one for each message of whatever kind: a plain message
    // also consumes one.
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

QStringList ScriptedMessages::Texts() const
{
    QStringList texts;
    for (const Shown& s : shown_)
        texts << s.text;
    return texts;
}

ScriptedMessages::Shown ScriptedMessages::Last() const
{
    // An empty record when nothing has been shown, so callers need no check first.
    return shown_.empty() ? Shown{} : shown_.back();
}

// Compares the whole text exactly, as the caller passed it, with its original line ends; a part of
// a message does not match.
bool ScriptedMessages::Contains(const QString& text) const
{
    for (const Shown& s : shown_)
        if (s.text == text)
            return true;
    return false;
}
