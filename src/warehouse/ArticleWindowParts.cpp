/*
 * Builds and styles the small pieces that the article windows have in common: a limited number
 * box, a named button, a warning with a beep, and coloured tab pages. The number box polices
 * itself through a handler connected to its own text changes, so a window that creates one needs
 * no range check while the user types.
 */
#include "warehouse/ArticleWindowParts.h"

#include "common/EntryWidgets.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/WindowSupport.h"

#include <QColor>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTabWidget>

Currency ArticleNumberLimit() { return Currency::FromInt(999999999); }

AmountField* NewArticleNumberBox(QWidget* parent, const char* name, int decimals, const Currency& minimum,
                                 const Currency& maximum)
{
    auto* box = new AmountField(parent);
    box->setObjectName(QLatin1String(name));
    box->setDecimals(decimals);
    box->setWholeDigits(9);
    // The starting zero is set before the handler is connected, so it is not tested against the
    // limits and becomes the first text to fall back on.
    box->setAmount(Currency());
    // The last text within the limits, given back when a key goes beyond.
    auto accepted = std::make_shared<QString>(box->text());
    QObject::connect(box, &QLineEdit::textChanged, box, [box, accepted, minimum, maximum](const QString& text) {
        bool ok = true;
        const Currency value = box->amount(&ok);
        // A text that does not yet read as a number is let through.
        if (ok && (value < minimum || value > maximum)) {
            Beep();
            const int cursor = box->cursorPosition();
            // Copied first, because setText runs this handler again and that run assigns
            // *accepted.
            const QString previous = *accepted;
            box->setText(previous);
            // With a maximum of 100, typing 5 after "100" leaves the cursor at 4; the restored
            // text has 3 characters, so it goes to 3.
            box->setCursorPosition(qMin(cursor, int(previous.size())));
            return;
        }
        *accepted = text;
    });
    return box;
}

QPushButton* NewArticleButton(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

void ArticleRefusal(const QString& text, const QString& title)
{
    Beep();
    ShowMessage(text, MsgWarning, title);
}

void ColourArticleTabs(QTabWidget* tabs)
{
    static constexpr QRgb kArticleTabColours[3] = {qRgb(215, 240, 247), qRgb(189, 211, 255), qRgb(224, 224, 224)};
    // Any other style has no entry in the table, and the pages keep their palette.
    if (WindowBackgroundStyle < 1 || WindowBackgroundStyle > 3) return;
    for (int i = 0; i < tabs->count(); ++i) {
        QWidget* page = tabs->widget(i);
        QPalette palette = page->palette();
        palette.setColor(QPalette::Window, QColor(kArticleTabColours[WindowBackgroundStyle - 1]));
        page->setPalette(palette);
        // The page paints the Window colour over its own area only with this set.
        page->setAutoFillBackground(true);
    }
}

