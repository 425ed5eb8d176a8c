/*
 * Builds the board of forty ChannelRow widgets in a grid, with a bold header above each column of
 * rows. The rows' double-clicks are forwarded as the board's rowDoubleClicked. Headers and rows
 * get the same column widths because both are laid out through ChannelRow::addColumns. Showing the
 * board hands its window to the frame pacer.
 */
#include "monitor/ChannelBoard.h"

#include "core/DesignName.h"
#include "monitor/ChannelRow.h"
#include "monitor/FramePacer.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace {
QWidget *makeHeader(QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto title = [header](const QString &text) {
        // The titles are bold because addColumns measures titles in bold, which keeps the header's
        // widths equal to the rows'.
        auto *label = new QLabel(text, header);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        return label;
    };
    ChannelRow::addColumns(new QHBoxLayout(header), title(QStringLiteral("Nº")),
                           title(QStringLiteral("Nome")), title(QStringLiteral("Status")),
                           title(QStringLiteral("Tempo")));
    return header;
}
} // namespace

ChannelBoard::ChannelBoard(QWidget *parent)
    : QWidget(parent)
    , m_pacer(new FramePacer(this))
{
    named(this, QStringLiteral("ChannelBoard"));
    // Forty rows share the window's width: a slightly smaller font leaves
    // the names room.
    QFont small = font();
    // A font set in pixels reports a point size of -1 and keeps its size.
    if (small.pointSizeF() > 0)
        small.setPointSizeF(small.pointSizeF() * 0.9);
    setFont(small);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(1);
    for (int n = 1; n <= Channels::kCount; ++n) {
        auto *row = new ChannelRow(n, this);
        m_rows.at(n - 1) = row;
        // Grid row 0 holds the headers, so channel n goes to row 1 + (n-1) % 10 and column (n-1) /
        // 10. Channel 23 lands in row 3, column 2.
        grid->addWidget(row, 1 + (n - 1) % kRowsPerColumn, (n - 1) / kRowsPerColumn);
        connect(row, &ChannelRow::doubleClicked, this, &ChannelBoard::rowDoubleClicked);
    }
    // Forty channels at ten per column give four headers.
    const int columns = Channels::kCount / kRowsPerColumn;
    for (int column = 0; column < columns; ++column) {
        QWidget *header = makeHeader(this);
        // The rows' frame insets their columns; the titles move in as far.
        const QMargins margins = header->layout()->contentsMargins();
        // Every row uses the same frame shape, so the first row's frame width stands for all of
        // them.
        const int frame = m_rows.front()->frameWidth();
        header->layout()->setContentsMargins(margins.left() + frame, margins.top(),
                                             margins.right() + frame, margins.bottom());
        grid->addWidget(header, 0, column);
    }
}

void ChannelBoard::showEvent(QShowEvent *event)
{
    // The window is looked up at show time, once the board has been placed in it.
    m_pacer->pace(window());
    QWidget::showEvent(event);
}
