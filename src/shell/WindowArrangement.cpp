/*
 * Walks one running offset, used as both x and y, through the sizes.
 */
#include "shell/WindowArrangement.h"

std::vector<QPoint> CascadePositions(const std::vector<QSize>& sizes, const QSize& area, int step)
{
    std::vector<QPoint> positions;
    positions.reserve(sizes.size());
    step = step > 0 ? step : 1;
    int offset = 0;
    for (const QSize& size : sizes) {
        const bool fits = offset + size.width() <= area.width() && offset + size.height() <= area.height();
        // Area 100x100, step 30, windows 50x50: offsets 0, 30, then 60 + 50 passes 100, so 0
        // again.
        if (offset > 0 && !fits)
            offset = 0;
        positions.emplace_back(offset, offset);
        offset += step;
    }
    return positions;
}
