/*
 * Computes column widths for the current font. One shared factor scales every design width up to
 * fit, and columns without a design width use the default.
 */
#include "archive/ColumnFit.h"

#include <algorithm>
#include <cmath>

namespace ColumnFit {

QList<int> widths(const QList<Column> &columns, int defaultWidth)
{
    // Starts at 1, so design widths never shrink. For example, a design of 100 that needs 130 sets
    // the factor to 1.3.
    double scale = 1.0;
    for (const Column &c : columns) {
        if (c.design > 0)
            scale = std::max(scale, double(c.needed) / c.design);
    }
    QList<int> result;
    result.reserve(columns.size());
    for (const Column &c : columns) {
        const int base = c.design > 0 ? int(std::ceil(c.design * scale)) : defaultWidth;
        result.append(std::max(base, c.needed));
    }
    return result;
}

} // namespace ColumnFit
