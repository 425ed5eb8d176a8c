#include "tests/support/Ports.h"

#include <QFile>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QUdpSocket>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace TestSupport {

namespace {

struct Range
{
    int first;
    int last;
};

// The ports that bind(0) and connect() never hand out.
Range outsideEphemeral()
{
    int low = 32768;
    int high = 60999;
    QFile f(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (f.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> words = f.readAll().simplified().split(' ');
        if (words.size() == 2) {
            low = words.at(0).toInt();
            high = words.at(1).toInt();
        }
    }
    if (low > 12000)
        return { 10000, low - 1 };
    return { high + 1, 65535 };
}

// Claims port among the test processes of this network namespace: the
// claim's socket, -1 when another process holds it. Kept open, the socket
// keeps the claim until the process ends.
int claim(quint16 port)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = "vorlan-test-udp-port-" + QByteArray::number(port);
    std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

quint16 freePort()
{
    const Range range = outsideEphemeral();
    const int span = range.last - range.first + 1;
    int offset = int(QRandomGenerator::global()->bounded(span));
    for (int tries = 0; tries < 2000; ++tries, offset = (offset + 1) % span) {
        const auto port = quint16(range.first + offset);
        const int claimed = claim(port);
        if (claimed < 0)
            continue;
        QUdpSocket probe;
        if (probe.bind(QHostAddress(QHostAddress::AnyIPv4), port))
            return port;
        ::close(claimed);
    }
    return 0;
}

} // namespace TestSupport
