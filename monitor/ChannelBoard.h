#pragma once

#include "core/Channels.h"

#include <QWidget>
#include <array>

class ChannelRow;
class FramePacer;

// The 40 rows in four columns of ten under the header "Nº Nome Status Tempo".
class ChannelBoard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChannelBoard)

public:
    static constexpr int kRowsPerColumn = 10;

    explicit ChannelBoard(QWidget *parent = nullptr);

    ChannelRow *row(int channel) const { return m_rows.at(channel - 1); }

Q_SIGNALS:
    void rowDoubleClicked(int channel);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Paints the window the board is shown in once a frame at most.
    FramePacer *m_pacer;
    std::array<ChannelRow *, Channels::kCount> m_rows {};
};
