#pragma once

#include <QList>
#include <QtGlobal>

// The outline of a recording for its waveform: the loudest sample magnitude
// (0 to 32768) of each of columns equal slices of interleaved 16-bit PCM.
namespace WavePeaks {

QList<quint16> compute(const qint16 *samples, qint64 frames, int channels, int columns);

} // namespace WavePeaks
