#pragma once

#include "monitor/ChannelState.h"

#include <QObject>
#include <array>

class ChannelMonitor;

// The summary line under the board. Every channel sits in exactly one
// category, so the five counts always add up to 40. The category is read
// from what colours the row, in this order:
//  - Desabilitado: the status is "Desabilitado", whatever its timers do;
//  - TempoExcedido: the status is "Gravando", the maximum-time alarm is on,
//    the duration is at or above MaxCallTime and the lamp takes part in the
//    red blink (a lamp still in its panel colour never blinks);
//  - EmLigacao: any other "Gravando";
//  - Ocioso: the status is "Aguardando" and the idle blink runs;
//  - Livre: any other channel ("Aguardando" without the idle blink).
// It follows the monitor's channelChanged, the same signal that repaints a
// row, so the line never lags the rows nor polls on its own.
class BoardSummary final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoardSummary)

public:
    enum class Category { EmLigacao, Livre, TempoExcedido, Ocioso, Desabilitado };
    enum class Alarm { OverTime, Idle };
    static constexpr int kCategories = 5;

    struct Inputs
    {
        bool maxAlarm = false;
        int maxCallTime = 0; // seconds since midnight
        bool idleBlinking = false;
    };

    static Category classify(const ChannelState &state, const Inputs &inputs);

    // Without a monitor the caller feeds update() itself.
    explicit BoardSummary(ChannelMonitor *monitor = nullptr, QObject *parent = nullptr);

    Category category(int channel) const { return m_categories.at(channel - 1); }
    int count(Category category) const;
    // "Em ligação: 12 · Livres: 25 · Tempo excedido: 3 · Ociosos: 4 · Desabilitados: 1"
    QString text() const;

    void update(int channel, Category category);

Q_SIGNALS:
    void changed();
    // The first turn to red in a call, or to yellow in an idle spell. An
    // idle spell lasts until the channel is next seen in a call.
    void alarmRaised(int channel, BoardSummary::Alarm alarm);

private:
    void channelChanged(int channel);

    ChannelMonitor *m_monitor;
    std::array<Category, 40> m_categories;
    std::array<bool, 40> m_overTimeRaised {};
    std::array<bool, 40> m_idleRaised {};
};
