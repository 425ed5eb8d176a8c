#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QTest>

namespace TestSupport {

// A path in dir that belongs to the running test function and data row
// alone, so that no row meets what an earlier one stored.
inline QString perTestPath(const QTemporaryDir &dir, const QString &suffix)
{
    return dir.filePath(QString::fromLatin1(QTest::currentTestFunction())
                        + QString::fromLatin1(QTest::currentDataTag()).remove(QLatin1Char(' '))
                        + suffix);
}

} // namespace TestSupport
