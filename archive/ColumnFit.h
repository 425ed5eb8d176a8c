#pragma once

#include <QList>

// Column widths for a font other than the one a design's pixel widths were
// drawn with: every design width is scaled by one factor, so that their
// proportions stay, just enough for each column to hold what it needs (its
// title, its widest value); a column without a design width keeps its
// default width, widened only when too narrow.
namespace ColumnFit {

struct Column
{
    int design = 0; // the design's width; 0 for the view's default
    int needed = 0; // the narrowest width that shows its title and values whole
};

QList<int> widths(const QList<Column> &columns, int defaultWidth);

} // namespace ColumnFit
