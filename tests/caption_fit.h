#pragma once
// Whether what a window shows is whole: the captions of its labels, push
// buttons, check boxes, option buttons and group boxes fit their controls,
// and no such control is cut by a parent or by the area the window stands
// in. Measured as the style draws: the text in the control's font (access
// key marks "&" taken out where they mark one), against the part of the
// control the style gives the caption (the contents rectangle less the
// frame, the check mark and its spacing, the label's margin and indent).
//
//   for (const CaptionCut& cut : CaptionCuts(window, area))
//       ADD_FAILURE() << cut.Describe().toStdString();
//
// Only the controls shown now are measured: show each page of a tab control
// in turn (ForEachPage) to measure them all.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTextDocument>
#include <functional>

struct CaptionCut {
    QString control;  // class and objectName
    QString text;     // the caption as written
    QString what;     // "width", "height", "cut by <parent>"
    int needed = 0;
    int available = 0;

    QString Describe() const
    {
        return QStringLiteral("%1 \"%2\": %3 needs %4, has %5").arg(control, text, what).arg(needed).arg(available);
    }
};

namespace caption_fit {

inline QString ControlName(const QWidget* w)
{
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
}

// Text drawn by QLabel: plain (with the access key marked when it leads to
// a buddy) or rich.
inline bool IsRichLabel(const QLabel* label)
{
    return label->textFormat() == Qt::RichText ||
           (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

inline void MeasureLabel(const QLabel* label, QList<CaptionCut>& cuts)
{
    const QString text = label->text();
    if (text.isEmpty() || !label->pixmap().isNull())
        return;
    const QFontMetrics fm(label->font());
    QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    int indent = label->indent();
    if (indent < 0 && label->frameWidth() > 0)
        indent = fm.horizontalAdvance(QLatin1Char('x')) / 2;
    if (indent > 0 && (label->alignment() & (Qt::AlignLeft | Qt::AlignRight)))
        room.setWidth(room.width() - indent);
    QSize needed;
    if (IsRichLabel(label)) {
        QTextDocument doc;
        doc.setDefaultFont(label->font());
        doc.setDocumentMargin(0);
        doc.setHtml(text);
        if (label->wordWrap()) {
            doc.setTextWidth(room.width());
            needed = QSize(qCeil(doc.idealWidth()), qCeil(doc.size().height()));
        } else {
            needed = doc.size().toSize();
        }
    } else {
        const int flags = label->buddy() ? Qt::TextShowMnemonic : 0;
        // A label that breaks its lines anywhere says so (wrapAnywhere).
        const int wrap = label->property("wrapAnywhere").toBool() ? Qt::TextWrapAnywhere : Qt::TextWordWrap;
        if (label->wordWrap())
            needed = fm.boundingRect(QRect(0, 0, room.width(), 1 << 20), flags | wrap | Qt::AlignLeft, text).size();
        else
            needed = fm.size(flags, text);
    }
    if (needed.width() > room.width())
        cuts.append({ControlName(label), text, QStringLiteral("width"), needed.width(), room.width()});
    if (needed.height() > room.height())
        cuts.append({ControlName(label), text, QStringLiteral("height"), needed.height(), room.height()});
}

// The room the style gives a button's caption, and the caption's size.
inline void MeasureButton(const QAbstractButton* button, QList<CaptionCut>& cuts)
{
    const QString text = button->text();
    if (text.isEmpty())
        return;
    QStyleOptionButton opt;
    opt.initFrom(button);
    opt.text = text;
    opt.icon = button->icon();
    opt.iconSize = button->iconSize();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(button))
        element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(button))
        element = QStyle::SE_RadioButtonContents;
    else if (auto* push = qobject_cast<const QPushButton*>(button)) {
        if (push->isDefault())
            opt.features |= QStyleOptionButton::DefaultButton;
        if (push->autoDefault())
            opt.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->isFlat())
            opt.features |= QStyleOptionButton::Flat;
        if (push->menu())
            opt.features |= QStyleOptionButton::HasMenu;
    } else {
        return;
    }
    const QRect room = button->style()->subElementRect(element, &opt, button);
    const QFontMetrics fm(button->font());
    QSize needed = fm.size(Qt::TextShowMnemonic, text);
    if (!opt.icon.isNull())
        needed.rwidth() += opt.iconSize.width() + 4;
    if (opt.features & QStyleOptionButton::HasMenu)
        needed.rwidth() += button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &opt, button);
    if (needed.width() > room.width())
        cuts.append({ControlName(button), text, QStringLiteral("width"), needed.width(), room.width()});
    if (needed.height() > room.height())
        cuts.append({ControlName(button), text, QStringLiteral("height"), needed.height(), room.height()});
}

inline void MeasureGroupBox(const QGroupBox* box, QList<CaptionCut>& cuts)
{
    const QString title = box->title();
    if (title.isEmpty())
        return;
    QStyleOptionGroupBox opt;
    opt.initFrom(box);
    opt.text = title;
    opt.lineWidth = 1;
    opt.midLineWidth = 0;
    opt.textAlignment = Qt::Alignment(box->alignment());
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box->isCheckable())
        opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (box->isFlat())
        opt.features |= QStyleOptionFrame::Flat;
    const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
    // The title may be drawn in bold: whichever is wider.
    QFont bold = box->font();
    bold.setBold(true);
    const int width = qMax(label.width(), QFontMetrics(bold).size(Qt::TextShowMnemonic, title).width());
    const int room = box->width() - qMax(0, label.left());
    if (width > room)
        cuts.append({ControlName(box), title, QStringLiteral("width"), width, room});
}

// The part of `control` that is seen: its rectangle cut by each parent up
// to `window` and by `area` (in global coordinates). A control inside a
// scrolled area is followed only up to the area's view: it is seen by
// scrolling. A cut is told by the width (or else the height) it leaves.
inline CaptionCut ClippingCut(const QWidget* control, const QString& text, const QString& what, const QRect& whole,
                              const QRect& seen)
{
    const bool across = seen.width() < whole.width();
    return {ControlName(control), text, what, across ? whole.width() : whole.height(),
            seen.isEmpty() ? 0 : (across ? seen.width() : seen.height())};
}

inline void MeasureClipping(const QWidget* control, const QWidget* window, const QRect& area,
                            QList<CaptionCut>& cuts, const QString& text)
{
    QRect seen = control->rect();
    const QWidget* w = control;
    while (w != window) {
        seen.translate(w->pos());
        const QWidget* parent = w->parentWidget();
        if (!parent)
            return;
        if (auto* scroll = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()); scroll && scroll->viewport() == parent)
            return;
        const QRect inside = seen & parent->rect();
        if (inside != seen) {
            cuts.append(ClippingCut(control, text, QStringLiteral("cut by ") + ControlName(parent), seen, inside));
            return;
        }
        w = parent;
    }
    const QRect placed = seen.translated(window->mapToGlobal(QPoint()));
    if ((placed & area) != placed)
        cuts.append(ClippingCut(control, text, QStringLiteral("cut by the window's area"), placed, placed & area));
}

}  // namespace caption_fit

// The cuts of the controls `window` shows now. `area`: where the window
// stands, in global coordinates (the work area of the main window for a
// window inside it).
inline QList<CaptionCut> CaptionCuts(const QWidget* window, const QRect& area)
{
    using namespace caption_fit;
    QList<CaptionCut> cuts;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->window() != window->window())
            continue;
        QString text;
        if (auto* label = qobject_cast<const QLabel*>(w)) {
            MeasureLabel(label, cuts);
            text = label->text();
        } else if (auto* button = qobject_cast<const QAbstractButton*>(w)) {
            MeasureButton(button, cuts);
            text = button->text();
        } else if (auto* box = qobject_cast<const QGroupBox*>(w)) {
            MeasureGroupBox(box, cuts);
            text = box->title();
        } else {
            continue;
        }
        if (!text.isEmpty())
            MeasureClipping(w, window, area, cuts, text);
    }
    return cuts;
}

// The width a line field gives its text: its contents less the frame and
// the text's own margins.
inline int TextRoom(const QLineEdit* field)
{
    QStyleOptionFrame opt;
    opt.initFrom(field);
    opt.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, field) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &opt, field);
    const QMargins margins = field->textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * 2;  // QLineEdit's own 2 pixels a side
}

// Calls `check` with each page of every tab control of `scope` shown in
// turn (a tab control on a page, with each of its pages), the first time
// with the pages shown now; puts back the pages that were shown. Tabs that
// cannot be chosen (disabled) are left out.
inline void ForEachPage(QWidget* scope, const std::function<void()>& settle, const std::function<void()>& check,
                        bool first = true)
{
    if (first)
        check();
    for (QTabWidget* tabs : scope->findChildren<QTabWidget*>()) {
        if (!tabs->isVisible())
            continue;
        // A tab control on a page of another is reached through that page.
        bool nested = false;
        for (QWidget* p = tabs->parentWidget(); p && p != scope; p = p->parentWidget())
            nested = nested || qobject_cast<QTabWidget*>(p);
        if (nested)
            continue;
        const int was = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabEnabled(i) || !tabs->isTabVisible(i))
                continue;
            if (i != was) {
                tabs->setCurrentIndex(i);
                settle();
                check();
            }
            ForEachPage(tabs->widget(i), settle, check, false);
        }
        tabs->setCurrentIndex(was);
        settle();
    }
}
