#pragma once

#include "core/WaveHeader.h"

#include <QString>

// The repair that puts the recordings' WAVE header (see WaveHeader) in
// front of a file whose header the player cannot read.
namespace WaveRepair {

using WaveHeader::header;
using WaveHeader::MontaWave;
using WaveHeader::repaired;

// Repairs the recording at path in place (see HeaderRepair); throws
// VorlanError when it is no recording, cannot be written or is still being
// recorded, leaving the file as it was.
void repairFile(const QString &path);

enum class Outcome {
    Repaired,
    NothingThere, // no file where the row points: nothing to say
};

// "Verifica Arquivo" for a row: repairs the recording the stored path names
// inside the recordings directory, either the stored path itself or, when
// that lies elsewhere, the location playback opens (RecordingLocation).
// Anything outside the directory, or not named ".wav", is refused with a
// VorlanError and left as it was.
Outcome repairRecording(const QString &storedPath, const QString &recordingsDirectory);

} // namespace WaveRepair
