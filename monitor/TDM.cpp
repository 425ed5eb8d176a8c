/*
 * Builds four ChannelTimers per channel, all children of the TDM and named by prefix plus channel
 * number. Each timeout is forwarded as the matching TDM signal carrying its channel. The accessors
 * index the arrays by channel - 1, so channel must be 1..Channels::kCount; std::array::at throws
 * outside it.
 */
#include "monitor/TDM.h"

#include "monitor/ChannelTimer.h"

TDM::TDM(QObject *parent)
    : TDM(BootClock::Now(), parent)
{
}

TDM::TDM(BootClock::Now clock, QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("DM"));
    for (int n = 1; n <= Channels::kCount; ++n) {
        const QString number = QString::number(n);
        // tick is a pointer to one of the four signals, and n is captured by value, so each
        // connection keeps its own channel after the loop moves on.
        auto make = [&](const QString &prefix, int interval, void (TDM::*tick)(int)) {
            auto *timer = new ChannelTimer(prefix + number, interval, clock, this);
            connect(timer, &ChannelTimer::timeout, this, [this, tick, n] { (this->*tick)(n); });
            return timer;
        };
        m_tCanal.at(n - 1) = make(QStringLiteral("tCanal"), 1000, &TDM::tCanalTimer);
        m_tTempoOcioso.at(n - 1)
            = make(QStringLiteral("tTempoOciosoC"), 1000, &TDM::tTempoOciosoCTimer);
        m_tOcioso.at(n - 1) = make(QStringLiteral("tOciosoC"), 750, &TDM::tOciosoCTimer);
        m_tEstouro.at(n - 1) = make(QStringLiteral("tEstouroC"), 600, &TDM::tEstouroCTimer);
        // Only the maximum-time blink timers start here; the other three are left stopped.
        m_tEstouro.at(n - 1)->start();
    }
}

ChannelTimer *TDM::tCanal(int channel) const
{
    return m_tCanal.at(channel - 1);
}
ChannelTimer *TDM::tTempoOciosoC(int channel) const
{
    return m_tTempoOcioso.at(channel - 1);
}
ChannelTimer *TDM::tOciosoC(int channel) const
{
    return m_tOcioso.at(channel - 1);
}
ChannelTimer *TDM::tEstouroC(int channel) const
{
    return m_tEstouro.at(channel - 1);
}
