/*
 * Draws the page of the visual layout editor and turns mouse work on its boxes into new box
 * positions. Each box hands its presses, moves and releases to the canvas, in twips measured from
 * the box's own corner; the canvas keeps one drag state for all boxes and answers with setTwips
 * and a signal. A hover has to come first: it sets the resize cursor and dragEdge_, and press
 * reads that cursor to choose between moving and resizing. Exact positions stay in twips, and
 * pixels are derived from them for display.
 */
#include "layouts/LayoutCanvas.h"

#include "layouts/GraphicLayoutEditing.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace layout_canvas {
namespace {

// The band along an edge of the selected box in which the pointer resizes
// (four pixels of the page).
constexpr double kEdgeZone = 60.0;
// The narrowest body column, in twips.
constexpr double kNarrowestColumn = kGraphicMinimumColumnWidth * kTwipsPerCm;

const QColor kWhite(255, 255, 255);
const QColor kSelected(255, 255, 192);
const QColor kColumn(255, 192, 192);

}  // namespace
}  // namespace layout_canvas

using namespace layout_canvas;

// ------------------------------------------------------------------ boxes

LayoutCanvasBox::LayoutCanvasBox(Kind kind, int index, LayoutCanvas* canvas)
    : QLabel(canvas), kind_(kind), index_(index), canvas_(canvas)
{
    setObjectName(kind == Kind::Field ? QStringLiteral("LKK") : QStringLiteral("LRR"));
    setProperty("index", index);
    // Moves must arrive with no button held too: the hover finds the edge and sets the cursor that
    // press relies on.
    setMouseTracking(true);
    setAutoFillBackground(true);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (kind == Kind::Column)
        setAlignment(Qt::AlignCenter);
    restyle();
    setTwips(0, 0, LayoutCanvas::kFreeBoxWidth,
             kind == Kind::Field ? LayoutCanvas::kFreeBoxHeight : LayoutCanvas::kColumnBoxHeight);
    hide();
}

// Keeps the exact twips beside the rounded pixel geometry, so that repeated small drags do not add
// up rounding errors. At least one pixel is shown in each direction, even when a resize has
// brought the stored size down to 0.
void LayoutCanvasBox::setTwips(double left, double top, double width, double height)
{
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    setGeometry(LayoutCanvas::ToPixels(left), LayoutCanvas::ToPixels(top),
                std::max(1, LayoutCanvas::ToPixels(width)), std::max(1, LayoutCanvas::ToPixels(height)));
}

void LayoutCanvasBox::setHighlighted(bool on)
{
    if (highlighted_ == on)
        return;
    highlighted_ = on;
    restyle();
}

// The highlight changes the colour of field boxes alone; a selected column box keeps its red and
// is told by its caption "X".
void LayoutCanvasBox::restyle()
{
    QPalette p = palette();
    p.setColor(QPalette::Window, kind_ == Kind::Column ? kColumn : (highlighted_ ? kSelected : kWhite));
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
}

void LayoutCanvasBox::mousePressEvent(QMouseEvent* event)
{
    pressedInside_ = true;
    canvas_->press(this, event->position().x() * LayoutCanvas::kTwipsPerPixel,
                   event->position().y() * LayoutCanvas::kTwipsPerPixel, event->button());
    event->accept();
}

void LayoutCanvasBox::mouseMoveEvent(QMouseEvent* event)
{
    canvas_->move(this, event->position().x() * LayoutCanvas::kTwipsPerPixel,
                  event->position().y() * LayoutCanvas::kTwipsPerPixel);
    event->accept();
}

void LayoutCanvasBox::mouseReleaseEvent(QMouseEvent* event)
{
    // The drag is ended before the click is announced, so a slot that moves or resets boxes finds
    // no drag in progress.
    canvas_->release(this);
    // A click needs press and release inside the same box; a drag whose pointer ends inside the
    // box counts as one too.
    const bool click = pressedInside_ && rect().contains(event->position().toPoint());
    pressedInside_ = false;
    event->accept();
    if (click) {
        if (kind_ == Kind::Field)
            emit canvas_->fieldClicked(index_);
        else
            emit canvas_->columnClicked(index_);
    }
}

// ------------------------------------------------------------------ canvas

LayoutCanvas::LayoutCanvas(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LayoutPage"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    // One pixel more than the page each way, since the border drawn by paintEvent lies on the
    // pixel at the full width and height.
    setFixedSize(ToPixels(kGraphicPageWidthTwips) + 1, ToPixels(kGraphicPageHeightTwips) + 1);
    // Element 0 stays null, so that the box numbers, which start at 1, serve as subscripts
    // unchanged.
    fields_.assign(size_t(kGraphicFieldBoxes + 1), nullptr);
    columns_.assign(size_t(kGraphicColumnBoxes + 1), nullptr);
    // The columns are created first because later siblings lie on top: a field box over a column
    // must get the mouse.
    for (int j = 1; j <= kGraphicColumnBoxes; ++j)
        columns_[size_t(j)] = new LayoutCanvasBox(LayoutCanvasBox::Kind::Column, j, this);
    for (int i = 1; i <= kGraphicFieldBoxes; ++i)
        fields_[size_t(i)] = new LayoutCanvasBox(LayoutCanvasBox::Kind::Field, i, this);
}

// Rounds to the nearest pixel: 2265 twips give 151, and 283 give 18.87, so 19.
int LayoutCanvas::ToPixels(double twips)
{
    return int(std::lround(twips / kTwipsPerPixel));
}

void LayoutCanvas::clearSelection()
{
    for (int i = 1; i <= kGraphicFieldBoxes; ++i)
        fields_[size_t(i)]->setHighlighted(false);
    for (int j = 1; j <= kGraphicColumnBoxes; ++j)
        columns_[size_t(j)]->clear();
}

// Caption and highlight are left as they are; clearSelection takes the highlight away.
void LayoutCanvas::resetFieldBox(int i)
{
    LayoutCanvasBox* b = fields_[size_t(i)];
    b->hide();
    b->setTwips(0, b->topTwips(), kFreeBoxWidth, kFreeBoxHeight);
}

void LayoutCanvas::resetAllBoxes()
{
    for (int i = 1; i <= kGraphicFieldBoxes; ++i) {
        LayoutCanvasBox* b = fields_[size_t(i)];
        b->hide();
        b->setTwips(0, 0, kFreeBoxWidth, kFreeBoxHeight);
        b->clear();
        // Raised in turn, the field boxes end above every column box, a higher number above a
        // lower one.
        b->raise();
    }
    for (int j = 1; j <= kGraphicColumnBoxes; ++j) {
        LayoutCanvasBox* b = columns_[size_t(j)];
        b->hide();
        b->setTwips(0, 0, kFreeBoxWidth, kColumnBoxHeight);
    }
}

// The ends and the height are page positions in twips, turned into pixels when the page is next
// painted.
void LayoutCanvas::setGuideLine(bool visible, double x1, double x2, double y)
{
    guideVisible_ = visible;
    guideX1_ = x1;
    guideX2_ = x2;
    guideY_ = y;
    update();
}

void LayoutCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(QColor(210, 210, 210));
    // The grid every half centimetre: the running total of 283.5 twips
    // brought to a whole twip at each step, a half going to the even one.
    double total = 0;
    for (int i = 1; i <= 59; ++i) {
        // With the default rounding mode 283.5 becomes 284, and 284 + 283.5 = 567.5 becomes 568,
        // so the first lines fall on pixels 19 and 38.
        total = std::nearbyint(total + 283.5);
        const int y = ToPixels(total);
        p.drawLine(0, y, ToPixels(12195), y);
    }
    total = 0;
    for (int i = 1; i <= 41; ++i) {
        total = std::nearbyint(total + 283.5);
        const int x = ToPixels(total);
        p.drawLine(x, 0, x, ToPixels(kGraphicPageHeightTwips));
    }
    p.setPen(QColor(160, 160, 160));
    p.drawRect(0, 0, ToPixels(kGraphicPageWidthTwips), ToPixels(kGraphicPageHeightTwips));
    if (guideVisible_) {
        QPen pen(Qt::red);
        pen.setStyle(Qt::DashLine);
        p.setPen(pen);
        p.drawLine(ToPixels(guideX1_), ToPixels(guideY_), ToPixels(guideX2_), ToPixels(guideY_));
    }
}

// Starts a drag with the left button. The cursor left by the last hover decides: a sizing cursor
// starts a resize of the edge in dragEdge_, another one starts a move of a field box. A column box
// can be resized but not moved.
void LayoutCanvas::press(LayoutCanvasBox* box, double x, double y, Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    dragStartX_ = int(std::lround(x));
    dragStartY_ = int(std::lround(y));
    dragLastX_ = dragLastY_ = 0;
    const Qt::CursorShape shape = box->cursor().shape();
    const bool onEdge = shape == Qt::SizeVerCursor || shape == Qt::SizeHorCursor;
    if (box->kind() == LayoutCanvasBox::Kind::Field) {
        dragMoving_ = !onEdge;
        dragResizing_ = onEdge;
    } else if (shape == Qt::SizeHorCursor) {
        dragMoving_ = false;
        dragResizing_ = true;
    }
}

// Dropping the cursor matters as well: a stale sizing cursor would make the next press start a
// resize.
void LayoutCanvas::release(LayoutCanvasBox* box)
{
    dragMoving_ = false;
    dragResizing_ = false;
    box->unsetCursor();
}

void LayoutCanvas::move(LayoutCanvasBox* box, double x, double y)
{
    if (box->kind() == LayoutCanvasBox::Kind::Field)
        moveField(box, x, y);
    else
        moveColumn(box, x);
}

// Serves hovering, moving and resizing of a selected field box; a box that is not highlighted
// ignores the pointer, even with a press under way.
void LayoutCanvas::moveField(LayoutCanvasBox* box, double x, double y)
{
    if (!box->highlighted())
        return;
    double left = box->leftTwips(), top = box->topTwips(), width = box->widthTwips(), height = box->heightTwips();

    // The edge under the pointer (the left and right ones win in a corner).
    if (!dragMoving_) {
        // Later tests override earlier ones: at x = 30, y = 30 the top is found first and then
        // replaced by the left edge. When nothing is found dragEdge_ keeps its value, so a resize
        // goes on although a quick pointer has left the band.
        char found = 0;
        if (y < kEdgeZone)
            found = 'n';
        if (std::fabs(y - height) < kEdgeZone)
            found = 's';
        if (x < kEdgeZone)
            found = 'o';
        if (std::fabs(x - width) < kEdgeZone)
            found = 'e';
        if (found) {
            dragEdge_ = found;
            box->setCursor(found == 'n' || found == 's' ? Qt::SizeVerCursor : Qt::SizeHorCursor);
        } else {
            box->unsetCursor();
        }
    }

    // Moving: the point grabbed stays under the pointer, the box on the page.
    if (dragMoving_) {
        // The pointer position is relative to the box, which follows it, so the difference is the
        // step since the last move: grabbed at 150 and now at 180, the box goes 30 twips to the
        // right.
        left += x - dragStartX_;
        top += y - dragStartY_;
        if (left < 0)
            left = 0;
        if (top < 0)
            top = 0;
        if (left + width > kGraphicPageWidthTwips)
            left = kGraphicPageWidthTwips - width;
        if (top + height > kGraphicPageHeightTwips)
            top = kGraphicPageHeightTwips - height;
        box->setCursor(Qt::ArrowCursor);
    }

    // A box that has crossed the page border ends its resize.
    if (left < 0 || top < 0 || left + width > kGraphicPageWidthTwips || top + height > kGraphicPageHeightTwips)
        dragResizing_ = false;

    // The border test above looks at the position before this step, so a resize that oversteps the
    // page is stopped on the following move and needs a new press.
    if (dragResizing_) {
        const int rx = int(std::lround(x)), ry = int(std::lround(y));
        switch (dragEdge_) {
        case 's':
            if (ry != dragLastY_) {
                // Measured from the top of the box, the pointer position is itself the new height.
                if (y >= 0)
                    height = y;
                dragLastY_ = ry;
            }
            break;
        case 'n':
            if (ry != dragLastY_) {
                // The top follows the pointer and the height gives way, so the bottom stays: top
                // 1500, height 600 and y = -30 give 1470 and 630, the bottom still at 2100.
                top += y;
                if (height - y >= 0)
                    height -= y;
                dragLastY_ = ry;
            }
            break;
        case 'e':
            if (rx != dragLastX_) {
                if (x >= 0)
                    width = x;
                dragLastX_ = rx;
            }
            break;
        case 'o':
            if (rx != dragLastX_) {
                left += x;
                if (width - x >= 0)
                    width -= x;
                dragLastX_ = rx;
            }
            break;
        default:
            break;
        }
    }
    // Runs on a plain hover as well, with unchanged values, so fieldBoxChanged does not prove that
    // anything moved.
    box->setTwips(left, top, width, height);
    if (box->highlighted())
        emit fieldBoxChanged(box->index());
}

void LayoutCanvas::moveColumn(LayoutCanvasBox* box, double x)
{
    // The caption is the selection mark of a column box, so changing that text would switch
    // resizing off.
    if (box->text() != QLatin1String("X"))
        return;
    const double width = box->widthTwips();
    if (x < kEdgeZone || std::fabs(x - width) < kEdgeZone) {
        // On a column narrow enough for both bands to overlap, the right border wins.
        dragEdge_ = std::fabs(x - width) < kEdgeZone ? 'e' : 'o';
        box->setCursor(Qt::SizeHorCursor);
    } else {
        box->unsetCursor();
    }
    if (box->leftTwips() < 0)
        dragResizing_ = false;

    const int j = box->index();
    int neighbour = 0;
    if (dragResizing_) {
        const int rx = int(std::lround(x));
        // Without a limit function all column boxes count. The limit stops the last body column
        // from pushing an unused box beyond it; the neighbour on the left needs no such test.
        const int limit = columnLimit_ ? std::min(columnLimit_(), kGraphicColumnBoxes) : kGraphicColumnBoxes;
        if (dragEdge_ == 'e' && rx != dragLastX_) {
            const double d = std::round(x - width);
            LayoutCanvasBox* next = j + 1 <= limit ? columns_[size_t(j + 1)] : nullptr;
            const bool columnFits = width + d >= kNarrowestColumn;
            const bool nextFits = !next || next->widthTwips() - d >= kNarrowestColumn;
            // Both columns must stay at least the minimum width, or neither changes. With a width
            // of 1500 and x = 1530, d is 30: the column grows to 1530, the next one starts 30
            // later and is 30 narrower, so its right border stays.
            if (columnFits && nextFits) {
                box->setTwips(box->leftTwips(), box->topTwips(), width + d, box->heightTwips());
                if (next) {
                    next->setTwips(next->leftTwips() + d, next->topTwips(), next->widthTwips() - d,
                                   next->heightTwips());
                    neighbour = j + 1;
                }
            }
            dragLastX_ = rx;
        } else if (dragEdge_ == 'o' && rx != dragLastX_) {
            LayoutCanvasBox* previous = j > 1 ? columns_[size_t(j - 1)] : nullptr;
            const bool columnFits = width - x >= kNarrowestColumn;
            const bool previousFits = !previous || previous->widthTwips() + x >= kNarrowestColumn;
            // A negative x widens the column to the left: x = -30 moves its left border back by
            // 30, adds 30 to its width and takes 30 from the previous column.
            if (columnFits && previousFits) {
                box->setTwips(box->leftTwips() + x, box->topTwips(), width - x, box->heightTwips());
                if (previous) {
                    previous->setTwips(previous->leftTwips(), previous->topTwips(), previous->widthTwips() + x,
                                       previous->heightTwips());
                    neighbour = j - 1;
                }
            }
            dragLastX_ = rx;
        }
    }
    // Sent for each move over the selected column, with neighbour 0 unless a second box was
    // changed in this step.
    emit columnBoxChanged(j, neighbour);
}
