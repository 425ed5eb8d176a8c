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

} // namespace WaveRepair
