#pragma once

#include <QList>
#include <QRect>

// Where the wallboard's tiles go: the grid of columns and rows that makes
// the tiles as large as possible in the area while keeping them wider than
// tall. The grid is centred; the tiles are all of one size, in number order
// row by row, and never leave the area nor overlap.
struct TileGrid
{
    // A tile is at most this tall for its width.
    static constexpr double kMaxHeightToWidth = 0.8;

    int columns = 0;
    int rows = 0;
    QSize tile;
    QList<QRect> rects;

    static TileGrid layOut(int count, const QRect &area, int gap);
};
