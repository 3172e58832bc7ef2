#include "common/WindowKit.h"

#include "common/Dates.h"
#include "common/EntryWidgets.h"
#include "common/Messages.h"
#include "platform/WholeFile.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QPushButton>

QFont ListFont(int pointSize)
{
    static const QString family = QFontDatabase::hasFamily(QStringLiteral("Courier New"))
                                      ? QStringLiteral("Courier New")
                                      : QStringLiteral("Liberation Mono");
    QFont font(family);
    font.setStyleHint(QFont::Monospace);
    if (pointSize > 0) font.setPointSize(pointSize);
    return font;
}

bool CheckDateRange(DateField* from, DateField* to, DateRangeLimit limit)
{
    for (DateField* field : {from, to}) {
        const QString date = field->value();
        if (!(limit == DateRangeLimit::WorkingYear ? CheckDateInYear(date) : CheckDate(date))) {
            field->setFocus();
            return false;
        }
    }
    return true;
}

CustomerSupplierChoice NewCustomerSupplierChoice(QWidget* owner, const char* customersName,
                                                 const char* suppliersName, const QString& customersText)
{
    CustomerSupplierChoice choice;
    choice.group = new QButtonGroup(owner);
    choice.customers = new QRadioButton(customersText, owner);
    choice.customers->setObjectName(QString::fromLatin1(customersName));
    choice.suppliers = new QRadioButton(QStringLiteral("Fornitori"), owner);
    choice.suppliers->setObjectName(QString::fromLatin1(suppliersName));
    choice.group->addButton(choice.customers);
    choice.group->addButton(choice.suppliers);
    return choice;
}

QHBoxLayout* NewOkCancelRow(QWidget* owner, QPushButton*& ok, QPushButton*& cancel, const char* okName,
                            const char* cancelName)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ok = new QPushButton(QStringLiteral("OK"), owner);
    ok->setObjectName(QString::fromLatin1(okName));
    cancel = new QPushButton(QStringLiteral("&Annulla"), owner);
    cancel->setObjectName(QString::fromLatin1(cancelName));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    return buttons;
}

int CaptionWidth(const QWidget* window)
{
    QFont font = window->font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    // The icon and the minimize, maximize and close buttons, each about a
    // line high with its margins, and the frame's sides. The window
    // manager draws the title in a font of its own, commonly a little
    // larger than the program's: a fifth more room for the text.
    const int buttons = 4 * (metrics.height() + 8);
    return metrics.horizontalAdvance(window->windowTitle()) * 6 / 5 + buttons + 24;
}

void WidenToCaption(QWidget* window)
{
    // A window narrower than its new minimum grows to it.
    const int width = CaptionWidth(window);
    if (window->minimumWidth() < width)
        window->setMinimumWidth(width);
}

namespace window_kit {
namespace {

// The field's least width for `characters` of its font, as the style frames
// its text (QLineEdit keeps 2 pixels each side of the text besides).
int WidthForCharacters(const QLineEdit* field, int characters)
{
    const QFontMetrics metrics(field->font());
    const QMargins margins = field->textMargins();
    const QSize text(metrics.averageCharWidth() * characters + margins.left() + margins.right() + 2 * 2,
                     metrics.height() + margins.top() + margins.bottom());
    QStyleOptionFrame option;
    option.initFrom(field);
    option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    return field->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, field).width();
}

class CharacterWidth : public QObject {
public:
    CharacterWidth(QLineEdit* field, int characters) : QObject(field), m_field(field), m_characters(characters)
    {
        apply();
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_field && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
            apply();
        return false;
    }

private:
    // A wider minimum the window gave the field stays.
    void apply() { m_field->setMinimumWidth(qMax(m_field->minimumWidth(), WidthForCharacters(m_field, m_characters))); }
    QLineEdit* m_field;
    int m_characters;
};

}  // namespace
}  // namespace window_kit

void WidenForCharacters(QLineEdit* field, int characters)
{
    new window_kit::CharacterWidth(field, characters);
}

PathLabel::PathLabel(QWidget* parent) : QLabel(parent)
{
    setWordWrap(true);  // the size policy that asks for the height of a width
    setIndent(0);
    setTextFormat(Qt::PlainText);
}

QSize PathLabel::frameExtra() const
{
    // The frame is among the contents margins.
    const QMargins m = contentsMargins();
    return QSize(m.left() + m.right() + 2 * margin(), m.top() + m.bottom() + 2 * margin());
}

int PathLabel::heightForWidth(int width) const
{
    const QSize extra = frameExtra();
    const int room = qMax(1, width - extra.width());
    const QRect lines = fontMetrics().boundingRect(QRect(0, 0, room, 1 << 20), Qt::AlignLeft | Qt::TextWrapAnywhere, text());
    return qMax(lines.height(), fontMetrics().height()) + extra.height();
}

QSize PathLabel::sizeHint() const
{
    const QSize extra = frameExtra();
    return QSize(fontMetrics().horizontalAdvance(text()), fontMetrics().height()) + extra;
}

QSize PathLabel::minimumSizeHint() const
{
    // Any width (the lines break anywhere); the height follows the width
    // the layout gives (heightForWidth).
    return QSize(fontMetrics().averageCharWidth() * 10, fontMetrics().height()) + frameExtra();
}

void PathLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWrapAnywhere, text());
}

void WaitCursor::show()
{
    if (!m_on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    m_on = true;
}

void WaitCursor::release()
{
    if (m_on)
        QApplication::restoreOverrideCursor();
    m_on = false;
}

bool ConfirmSaveOverSet(const QStringList& notRead, bool exists)
{
    if (!notRead.isEmpty())
        return ShowMessage(WholeFilesNotReadQuestion(notRead), MsgWarningDefaultNo, QString()) == MsgYes;
    return !exists || ShowMessage(QStringLiteral("Esistono già dei dati salvati, sovrascrivere ?"),
                                  MsgConfirmDefaultNo, QString()) == MsgYes;
}
