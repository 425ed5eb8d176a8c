/*
 * Tries every column count from 1 to count, takes rows by rounding up, and sizes cells from the
 * area less the gaps. It keeps the grid with the best score, breaking ties by the larger tile
 * area. Then it centres that grid and places the rects row by row. Example: 40 tiles in 1000x600
 * with gap 10 at 8 columns gives 5 rows and cells of 116x112, so the score is min(116,
 * floor(179.2)) = 116.
 */
#include "monitor/wallboard/TileGrid.h"

#include <algorithm>
#include <cmath>

int TileGrid::score(const QSize &cell)
{
    // Example: a 200x100 cell scores min(200, floor(160)) = 160, because a 1.6:1 tile 100 high is
    // only 160 wide.
    return std::min(cell.width(), int(std::floor(cell.height() * kReadWidthToHeight)));
}

TileGrid TileGrid::layOut(int count, const QRect &area, int gap)
{
    TileGrid best;
    if (count <= 0 || area.isEmpty())
        return best;
    qint64 bestScore = -1;
    qint64 bestArea = -1;
    for (int columns = 1; columns <= count; ++columns) {
        // Rounds up: 40 tiles in 6 columns need 7 rows.
        const int rows = (count + columns - 1) / columns;
        // A grid with a whole empty row is never larger than a smaller one.
        if (columns > 1 && (rows - 1) * columns >= count)
            continue;
        const int width = (area.width() - (columns - 1) * gap) / columns;
        const int cellHeight = (area.height() - (rows - 1) * gap) / rows;
        // A width under 2 leaves no height that is still below the width.
        if (width < 2 || cellHeight < 1)
            continue;
        // Both limits keep the tile strictly wider than tall: width 100 gives min(99, 80) = 80.
        const int tallest = std::min(width - 1, int(std::floor(width * kMaxHeightToWidth)));
        const int height = std::min(cellHeight, std::max(1, tallest));
        const qint64 size = qint64(width) * height;
        const int fit = score(QSize(width, cellHeight));
        // The score is taken on the whole cell height, not the clipped tile height.
        if (fit > bestScore || (fit == bestScore && size > bestArea)) {
            bestScore = fit;
            bestArea = size;
            best.columns = columns;
            best.rows = rows;
            best.tile = QSize(width, height);
        }
    }
    // When no column count fits, the result has zero columns and no rects.
    if (bestScore < 0)
        return best;
    const int gridWidth = best.columns * best.tile.width() + (best.columns - 1) * gap;
    const int gridHeight = best.rows * best.tile.height() + (best.rows - 1) * gap;
    // Integer halving of the leftover space can put the extra pixel on the right or bottom.
    const int left = area.left() + (area.width() - gridWidth) / 2;
    const int top = area.top() + (area.height() - gridHeight) / 2;
    best.rects.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int column = i % best.columns;
        const int row = i / best.columns;
        best.rects.append(QRect(left + column * (best.tile.width() + gap),
                                top + row * (best.tile.height() + gap), best.tile.width(),
                                best.tile.height()));
    }
    return best;
}
