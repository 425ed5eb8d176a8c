#pragma once

#include <QNetworkProxy>
#include <QString>

namespace TestSupport {

// For its scope, a SOCKS proxy for the whole application, as a desktop's
// proxy settings may set one, at an address where nothing listens: a socket
// that asks for it cannot bind or send. The proxy before comes back after.
class DeadProxy final
{
public:
    DeadProxy()
        : m_before(QNetworkProxy::applicationProxy())
    {
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), 1));
    }
    ~DeadProxy() { QNetworkProxy::setApplicationProxy(m_before); }
    Q_DISABLE_COPY_MOVE(DeadProxy)

private:
    QNetworkProxy m_before;
};

} // namespace TestSupport
