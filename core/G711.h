#pragma once

#include <QtGlobal>

// G.711 expansion to 16-bit linear samples through 256-entry tables built
// once; the recorder codes its audio as A-law, some tools write µ-law. The
// compressions are the inverses of the expansions: a decoded code encodes
// back to itself (µ-law's negative zero, 0x7F, comes back as 0xFF).
namespace G711 {

quint8 linearToAlaw(qint16 sample);
// µ-law with the usual bias of 0x84; magnitudes above 32635 are clipped.
quint8 linearToMulaw(qint16 sample);

qint16 alawToLinear(quint8 code);
qint16 ulawToLinear(quint8 code);

// Expands count codes into out (count samples).
void decodeAlaw(const quint8 *codes, qsizetype count, qint16 *out);
void decodeUlaw(const quint8 *codes, qsizetype count, qint16 *out);

} // namespace G711
