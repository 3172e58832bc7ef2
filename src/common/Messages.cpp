#include "common/Messages.h"
#include "common/MessageWindow.h"
#include "common/RunState.h"
#include "common/WindowSupport.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

QString MessageText;
int MessageStyle = 0;
QString MessageTitle;
int MessageResult = 0;

namespace {

MessageResponder& Responder()
{
    static MessageResponder responder;
    return responder;
}

// Style parts, read the way the classic message box reads them.
bool IsYesNo(int style) { return (style & 0x0F) == 4; }
bool DefaultIsSecond(int style) { return (style & 0x300) == 256; }

enum class Icon { Warning, Information, Question, Stop };

Icon IconOf(int style)
{
    switch (style & 0x70) {
    case 16: return Icon::Stop;
    case 32: return Icon::Question;
    case 64: return Icon::Information;
    default: return Icon::Warning;
    }
}

QString DisplayText(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

} // namespace

namespace {
int g_shownMessages = 0;
}  // namespace

int ShownMessageCount()
{
    return g_shownMessages;
}

int ShowMessage(const QString& text, int style, const QString& title)
{
    ++g_shownMessages;
    MessageResult = 0;
    MessageText = text;
    MessageStyle = style;
    MessageTitle = title;
    const MessageResponder& responder = Responder();
    const int result = responder ? responder(text, style, title) : ShowMessageWindow(text, style, title);
    MessageResult = result;
    return result;
}

void SetMessageResponder(MessageResponder responder)
{
    Responder() = std::move(responder);
}

MessageResponder CurrentMessageResponder()
{
    return Responder();
}

QString MessageWindowCaption(const QString& title)
{
    return title.isEmpty() ? ApplicationTitle : title;
}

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
    MessageLayout l;
    if (w < 6750)
        l = {4785, 960, 480, 3375, false, 1665, 1050, 2385};
    else if (w < 18000)
        l = {6795, 960, 300, 5295, false, 2670, 2062, 3397};
    else if (w < 27000)
        l = {9015, 960, 360, 7575, false, 3780, 3172, 4507};
    else
        l = {11235, 960, 240, 9855, false, 4890, 4282, 5617};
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
    setAttribute(Qt::WA_DeleteOnClose, false);

    QApplication::beep();
    ApplyWindowBackground(this);
    MessageResult = 0;
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();

    const int style = MessageStyle;
    const QString shown = DisplayText(MessageText);

    auto* label1 = new QLabel(shown, this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setTextFormat(Qt::PlainText);
    label1->setWordWrap(true);
    label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Hidden one-line label that measures the text.
    auto* label2 = new QLabel(shown, this);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setTextFormat(Qt::PlainText);
    label2->hide();
    const QFontMetrics metrics(label2->font());
    int widest = 0;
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
    const MessageLayout layout = MessageLayoutFor(measured_);
    label1->setGeometry(TwipsToPixels(layout.labelLeft), TwipsToPixels(layout.labelTop),
                        TwipsToPixels(layout.labelWidth), TwipsToPixels(1335));
    if (layout.labelCentred)
        label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    const int buttonTop = TwipsToPixels(1560);
    const int buttonHeight = TwipsToPixels(375);
    ok_->setGeometry(TwipsToPixels(layout.okLeft), buttonTop, TwipsToPixels(1335), buttonHeight);
    yes_->setGeometry(TwipsToPixels(layout.yesLeft), buttonTop, TwipsToPixels(1230), buttonHeight);
    no_->setGeometry(TwipsToPixels(layout.noLeft), buttonTop, TwipsToPixels(1215), buttonHeight);
    setFixedSize(TwipsToPixels(layout.windowWidth - 120), TwipsToPixels(2145));
    CentreOnScreen(this);
}

void MESSAGG::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreOnScreen(this);
    if (first_)
        first_->setFocus(Qt::OtherFocusReason);
}

void MESSAGG::keyPressEvent(QKeyEvent* event)
{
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
    QDialog::keyPressEvent(event);
}

void MESSAGG::Choose(int result)
{
    MessageResult = result;
    done(result);
}

// ---------------------------------------------------------------------------
// ScriptedMessages

ScriptedMessages::ScriptedMessages()
    : previous_(CurrentMessageResponder())
{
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

int ScriptedMessages::DefaultAnswer(int style)
{
    if (!IsYesNo(style))
        return MsgOk;
    return DefaultIsSecond(style) ? MsgNo : MsgYes;
}

int ScriptedMessages::Respond(const QString& text, int style, const QString& title)
{
    shown_.push_back({text, style, title});
    if (answers_.empty())
        return DefaultAnswer(style);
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
    return shown_.empty() ? Shown{} : shown_.back();
}

bool ScriptedMessages::Contains(const QString& text) const
{
    for (const Shown& s : shown_)
        if (s.text == text)
            return true;
    return false;
}
