#include "archive/WaveRepair.h"

#include "archive/HeaderRepair.h"

namespace WaveRepair {

void repairFile(const QString &path)
{
    HeaderRepair(path).writeHeader();
}

} // namespace WaveRepair
