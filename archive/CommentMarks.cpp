/*
 * Inserts time marks into a comment editor. An event filter, installed at construction on the
 * editor's viewport, turns a double-click on a mark into seekRequested with the mark's
 * milliseconds.
 */
#include "archive/CommentMarks.h"

#include "archive/TimeMark.h"

#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>

CommentMarks::CommentMarks(QPlainTextEdit *editor, QObject *parent)
    : QObject(parent)
    , m_editor(editor)
    , m_viewport(editor->viewport())
{
    // Mouse events reach the viewport rather than the editor itself, so the filter must sit there.
    m_viewport->installEventFilter(this);
}

void CommentMarks::insert(qint64 milliseconds)
{
    m_editor->insertPlainText(TimeMark::text(milliseconds));
    m_editor->activateWindow();
    m_editor->setFocus(Qt::OtherFocusReason);
}

bool CommentMarks::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick && watched == m_viewport) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QTextCursor cursor = m_editor->cursorForPosition(mouse->position().toPoint());
        // Marks never span lines: the block holding the click is enough.
        const QTextBlock block = cursor.block();
        // The click's offset within its line is the cursor's document position minus where the
        // block starts.
        if (const auto at = TimeMark::at(block.text(), cursor.position() - block.position()))
            Q_EMIT seekRequested(*at);
    }
    // The event is always passed on, so the editor still handles the double-click as usual.
    return QObject::eventFilter(watched, event);
}
