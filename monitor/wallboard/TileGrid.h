#pragma once

#include <QList>
#include <QRect>

// Where the wallboard's tiles go: the grid of columns and rows that makes
// the tiles as large as possible in the area while keeping them wider than
// tall. A tile's three lines stack, so "large" is the largest tile of the
// tile's own proportions (kReadWidthToHeight) that fits a cell: a long
// flat cell is no larger than its height allows. The chosen grid's tiles
// then take the cell's whole width and as much of its height as keeps them
// wider than tall. The grid is centred; the tiles are all of one size, in
// number order row by row, and never leave the area nor overlap.
struct TileGrid
{
    // A tile is at most this tall for its width.
    static constexpr double kMaxHeightToWidth = 0.8;
    // The proportions the tile's texts are laid out for.
    static constexpr double kReadWidthToHeight = 1.6;

    // The width of the largest tile of those proportions inside a cell.
    static int score(const QSize &cell);

    int columns = 0;
    int rows = 0;
    QSize tile;
    QList<QRect> rects;

    static TileGrid layOut(int count, const QRect &area, int gap);
};
