#include "tools/sim/AudioTone.h"

#include "core/G711.h"
#include "core/WaveHeader.h"

#include <cmath>

namespace AudioTone {

QByteArray waveClip(int channel, qint64 firstSample, int sampleCount)
{
    // Room for the header, which the recordings' own header writer fills in.
    QByteArray bytes(WaveHeader::kSize, '\0');
    bytes.reserve(44 + sampleCount);

    // 400 ms of tone, 200 ms of silence; the pitch rises with the channel.
    const double frequency = 300.0 + 20.0 * channel;
    for (int i = 0; i < sampleCount; ++i) {
        const qint64 n = firstSample + i;
        const bool on = (n % (kSampleRate * 6 / 10)) < kSampleRate * 4 / 10;
        const double value
            = on ? 8000.0 * std::sin(2.0 * M_PI * frequency * double(n) / kSampleRate) : 0.0;
        bytes.append(char(G711::linearToAlaw(qint16(value))));
    }
    return WaveHeader::repaired(bytes);
}

} // namespace AudioTone
