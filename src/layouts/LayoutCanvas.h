#pragma once
// The page of the visual layout editor: an A4 sheet in twips (shown at 15
// twips a pixel) with a light grey grid, the field boxes LKK 1..300 and the
// body column boxes LRR 1..20. The mouse selects boxes, moves and resizes
// field boxes and resizes column boxes (the neighbour of an inner border
// gives or takes what the column takes or gives); every step is announced
// so that the window writes the box back, in centimetres, into its panel
// and its model.
//
// Positions are page positions: the page scrolls inside the window's view
// port, and a box's top is measured from the top of the sheet.
#include <QLabel>
#include <QWidget>
#include <functional>
#include <vector>

class LayoutCanvas;

// One box of the page. Field boxes are white (light yellow while selected);
// column boxes light red, the selected one captioned "X".
class LayoutCanvasBox : public QLabel {
    Q_OBJECT
public:
    enum class Kind { Field, Column };
    LayoutCanvasBox(Kind kind, int index, LayoutCanvas* canvas);

    Kind kind() const { return kind_; }
    int index() const { return index_; }

    double leftTwips() const { return left_; }
    double topTwips() const { return top_; }
    double widthTwips() const { return width_; }
    double heightTwips() const { return height_; }
    void setTwips(double left, double top, double width, double height);

    // Field boxes: the light yellow background of the selection.
    void setHighlighted(bool on);
    bool highlighted() const { return highlighted_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void restyle();
    Kind kind_;
    int index_;
    LayoutCanvas* canvas_;
    double left_ = 0, top_ = 0, width_ = 2265, height_ = 285;
    bool highlighted_ = false;
    bool pressedInside_ = false;
};

class LayoutCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr double kTwipsPerPixel = 15.0;
    // A free field box: left 0, 2265 x 285 twips.
    static constexpr double kFreeBoxWidth = 2265.0;
    static constexpr double kFreeBoxHeight = 285.0;
    static constexpr double kColumnBoxHeight = 283.0;

    explicit LayoutCanvas(QWidget* parent = nullptr);

    LayoutCanvasBox* fieldBox(int i) const { return fields_[size_t(i)]; }     // 1..300
    LayoutCanvasBox* columnBox(int j) const { return columns_[size_t(j)]; }   // 1..20

    // White background on every field box, no caption on any column box.
    void clearSelection();
    // Puts a field box back to a free box (hidden, left 0, 2265 x 285,
    // `top` kept unless given).
    void resetFieldBox(int i);
    void resetAllBoxes();

    // The red dotted guide under the body columns.
    void setGuideLine(bool visible, double x1 = 0, double x2 = 0, double y = 0);
    bool guideLineVisible() const { return guideVisible_; }

    // The number of body columns the neighbour rule may touch ("Colonne:").
    void setColumnLimit(std::function<int()> limit) { columnLimit_ = std::move(limit); }

    static int ToPixels(double twips);

signals:
    void fieldClicked(int index);
    void columnClicked(int index);
    // A field box was hovered, moved or resized: write it back.
    void fieldBoxChanged(int index);
    // A column box was hovered or resized (`neighbour` 0 when no other
    // column changed).
    void columnBoxChanged(int index, int neighbour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class LayoutCanvasBox;
    void press(LayoutCanvasBox* box, double x, double y, Qt::MouseButton button);
    void move(LayoutCanvasBox* box, double x, double y);
    void release(LayoutCanvasBox* box);
    void moveField(LayoutCanvasBox* box, double x, double y);
    void moveColumn(LayoutCanvasBox* box, double x);

    std::vector<LayoutCanvasBox*> fields_;
    std::vector<LayoutCanvasBox*> columns_;
    std::function<int()> columnLimit_;

    // The drag state, shared by every box.
    int dragStartX_ = 0, dragStartY_ = 0;
    bool dragMoving_ = false;
    bool dragResizing_ = false;
    char dragEdge_ = 0;  // 'n' top, 's' bottom, 'o' left, 'e' right
    int dragLastX_ = 0, dragLastY_ = 0;

    bool guideVisible_ = false;
    double guideX1_ = 0, guideX2_ = 0, guideY_ = 0;
};
