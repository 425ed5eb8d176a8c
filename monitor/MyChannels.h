#pragma once

#include "monitor/ChannelSubset.h"

#include <QObject>
#include <array>

class BoardSummary;
class ChannelBoard;
class QLabel;
class QLineEdit;
class QMenu;
class QWidget;

// "Meus canais": the supervisor's own channels, the optional value
// MeusCanais. Unlike the design's settings it counts at once, when its
// editor's editing ends: the board dims the rows of other channels (their
// texts and lamps are kept, only drawn faded), lbResumoMeus counts the
// subset, and the alarms' chime and notifications ask contains(). A board
// row's context menu adds or removes its channel.
class MyChannels final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyChannels)

public:
    // How much of the row's own background is laid over a dimmed row.
    static constexpr qreal kDimming = 0.5;

    MyChannels(ChannelBoard *board, BoardSummary *summary, QObject *parent = nullptr);

    const ChannelSubset &subset() const { return m_subset; }
    bool contains(int channel) const { return m_subset.contains(channel); }

    // The field edMeusCanais with its caption, example and the reason of a
    // refusal, added to group's layout.
    void buildEditor(QWidget *group);
    QLineEdit *edMeusCanais() const { return m_editor; }
    QLabel *reasonLabel() const { return m_reason; }

    // The status bar's second summary; hidden while the subset is all 40.
    QLabel *buildSummaryLabel(QWidget *parent);
    QLabel *lbResumoMeus() const { return m_summaryLabel; }
    // "Meus canais (8) — Em ligação: 2 · Livres: 6 · ..."
    QString summaryText() const;
    // The five counts over the subset, in BoardSummary::Category's order.
    std::array<int, 5> counts() const;

    // Reads MeusCanais apart from the start-up sequence: a store that cannot
    // be read, or a text that does not read, leaves all 40 and ends nothing.
    void load();

    // What the end of editing does with the field's text: a text that reads
    // is stored (when it differs) and takes effect; one that does not stays
    // in the field with its reason and reaches neither the store nor the
    // board. Returns whether the text was taken.
    bool commit(const QString &text);

    // The row's context menu: "Incluir em meus canais" or "Remover de meus
    // canais" (disabled for the subset's last channel).
    QMenu *rowMenu(int channel, QWidget *parent);

Q_SIGNALS:
    void changed(const ChannelSubset &subset);

private:
    void apply(const ChannelSubset &subset);
    void showReason(const QString &reason);
    void updateSummary();
    void storeAndApply(const ChannelSubset &subset, const QString &text);

    ChannelBoard *m_board;
    BoardSummary *m_summary;
    ChannelSubset m_subset;
    QString m_storedText;
    QLineEdit *m_editor = nullptr;
    QLabel *m_reason = nullptr;
    QLabel *m_summaryLabel = nullptr;
    QList<QWidget *> m_dimmers;
};
