#pragma once
// "Disponi finestre": the places of the working windows arranged in cascade.
#include <QPoint>
#include <QSize>
#include <vector>

// The top-left corners of windows of the given sizes (back to front) laid in
// cascade in an area of `area`: each one `step` pixels right of and below the
// one before it, starting from the top-left corner. The windows keep their
// sizes; when the next window would reach past the right or the bottom edge,
// the cascade starts again from the corner. A window larger than the area is
// placed in the corner.
std::vector<QPoint> CascadePositions(const std::vector<QSize>& sizes, const QSize& area, int step);
