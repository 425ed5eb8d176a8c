#pragma once

// Whether a MySQL client error code means the server dropped the connection
// under the statement, so that one reconnection and retry is worth it.
namespace ConnectionLoss {

inline bool isLost(unsigned code)
{
    // 2006 "server has gone away", 2013 "lost connection during query", and
    // over TLS 2026, the channel broken under the statement.
    return code == 2006 || code == 2013 || code == 2026;
}

} // namespace ConnectionLoss
