#pragma once

#include <QByteArray>

class QIODevice;

// The 44-byte A-law WAVE header of the recordings, as the recorder writes
// it; WaveFile parses what it describes.
namespace WaveHeader {

inline constexpr int kSize = 44;

// Writes the header of an empty file at the device's current position.
void MontaWave(QIODevice &device, int channels, int bitsPerSample, int samplesPerSecond);

// The header for a file of length bytes (at least 44, under 4 GiB):
// 8 kHz, mono, 8 bits.
QByteArray header(qint64 length);

// Rewrites the first 44 bytes of content with the header sized for it.
QByteArray repaired(QByteArray content);

} // namespace WaveHeader
