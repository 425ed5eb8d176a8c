#include "player/WavePeaks.h"

#include <algorithm>

namespace WavePeaks {

QList<quint16> compute(const qint16 *samples, qint64 frames, int channels, int columns)
{
    QList<quint16> peaks;
    if (!samples || frames <= 0 || channels <= 0 || columns <= 0)
        return peaks;
    peaks.resize(columns);
    const qint64 total = frames * channels;
    for (int c = 0; c < columns; ++c) {
        // Slice bounds in frames; a recording shorter than the width repeats samples.
        qint64 first = frames * c / columns;
        qint64 end = qMax(first + 1, frames * (c + 1) / columns);
        first *= channels;
        end = qMin(total, end * channels);
        // Separate lowest and highest: a loop the compiler turns into vector code.
        qint16 lowest = 0;
        qint16 highest = 0;
        for (qint64 i = first; i < end; ++i) {
            lowest = std::min(lowest, samples[i]);
            highest = std::max(highest, samples[i]);
        }
        peaks[c] = quint16(std::max(int(highest), -int(lowest)));
    }
    return peaks;
}

} // namespace WavePeaks
