/*
 * Shows the program's messages as a read-only, bold, white-on-dark log. add stamps each message
 * with the current time and appends it, or queues it while the log is held. release writes its own
 * message first, stamped with the time of hold, then the queued lines in their order. Once its
 * timer runs, tLimpaMemoTimer checks every 5 s and empties the view once it reaches kTrimLines
 * visible lines.
 */
#include "app/EventLog.h"

#include "core/DesignName.h"
#include "core/TimeText.h"

#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

EventLog::EventLog(QWidget *parent)
    : QPlainTextEdit(parent)
    , m_trimTimer(new QTimer(this))
{
    named(this, QStringLiteral("Memo1"));
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, QColor(65, 71, 81));
    pal.setColor(QPalette::Text, Qt::white);
    setPalette(pal);
    QFont f = font();
    f.setBold(true);
    setFont(f);

    m_trimTimer->setObjectName(QStringLiteral("tLimpaMemo"));
    m_trimTimer->setInterval(5000);
    connect(m_trimTimer, &QTimer::timeout, this, &EventLog::tLimpaMemoTimer);
}

void EventLog::add(const QString &message)
{
    const QString line = TimeText::now() + QStringLiteral(" - ") + message;
    if (m_held) {
        // Bounded as the view is: what a trim would have emptied goes.
        if (m_waiting.size() >= kTrimLines)
            m_waiting.clear();
        m_waiting.append(line);
        return;
    }
    appendPlainText(line);
}

void EventLog::hold()
{
    // A second hold keeps the time of the first.
    if (m_held)
        return;
    m_held = true;
    m_heldAt = TimeText::now();
}

void EventLog::release(const QString &message)
{
    // Without a hold, release does nothing and its message is not shown.
    if (!m_held)
        return;
    m_held = false;
    appendPlainText(m_heldAt + QStringLiteral(" - ") + message);
    for (const QString &line : std::as_const(m_waiting))
        appendPlainText(line);
    m_waiting.clear();
}

int EventLog::visibleLineCount() const
{
    // A Qt document always has one block, even when empty; this check keeps it from counting as a
    // line or an entry.
    if (document()->isEmpty())
        return 0;
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        // A block with no layout yet, or with zero laid-out lines, counts as one line.
        lines += (layout && layout->lineCount() > 0) ? layout->lineCount() : 1;
    }
    return lines;
}

QStringList EventLog::messages() const
{
    QStringList result;
    if (document()->isEmpty())
        return result;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        result.append(block.text().mid(11)); // after "hh:mm:ss - "
    return result;
}

void EventLog::tLimpaMemoTimer()
{
    // The check counts wrapped lines, so fewer than 300 entries can already trigger the clear.
    if (visibleLineCount() >= kTrimLines)
        clear();
}
