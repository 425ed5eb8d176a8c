#pragma once

// The recorder's channels: 40 in all, served by two recorders of 20 each.
// Channel 1..20 is channel 1..20 of server 1; 21..40 is 1..20 of server 2.
namespace Channels {

inline constexpr int kCount = 40;
inline constexpr int kPerServer = 20;

// The server (1 or 2) that records a channel.
constexpr int serverOf(int channel)
{
    return channel <= kPerServer ? 1 : 2;
}

// The number the server itself gives the channel.
constexpr int serverChannel(int channel)
{
    return channel <= kPerServer ? channel : channel - kPerServer;
}

// The first of a server's channels.
constexpr int firstOf(int server)
{
    return server == 1 ? 1 : kPerServer + 1;
}

} // namespace Channels
