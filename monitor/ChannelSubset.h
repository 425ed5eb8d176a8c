#pragma once

#include "core/Channels.h"

#include <QString>
#include <bitset>
#include <optional>

// The supervisor's own channels ("Meus canais"): a set of channel numbers
// written as ranges and single numbers, "1-10,15,22-24". Empty text means all
// 40. Blanks may stand anywhere; a number outside 1..40, a reversed range or
// any other text is refused with a reason the editor shows.
class ChannelSubset final
{
public:
    struct Parsed;

    // All 40 channels.
    ChannelSubset();

    static Parsed parse(const QString &text);

    bool contains(int channel) const;
    bool isAll() const { return m_channels.all(); }
    bool isEmpty() const { return m_channels.none(); }
    int count() const { return int(m_channels.count()); }

    ChannelSubset with(int channel) const;
    ChannelSubset without(int channel) const;

    // The shortest text of ranges and numbers, "1-10,15"; empty for all 40.
    QString text() const;

    bool operator==(const ChannelSubset &other) const = default;

private:
    std::bitset<Channels::kCount> m_channels;
};

struct ChannelSubset::Parsed
{
    std::optional<ChannelSubset> subset;
    QString reason; // why the text was refused; empty when it was read
};
