#include "tests/support/Ports.h"

#include <QHostAddress>
#include <QUdpSocket>

namespace TestSupport {

quint16 freePort()
{
    QUdpSocket probe;
    return probe.bind(QHostAddress(QHostAddress::AnyIPv4), 0) ? probe.localPort() : 0;
}

} // namespace TestSupport
