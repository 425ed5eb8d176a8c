#pragma once

#include <QObject>

class QPlainTextEdit;
class QWidget;

// Time marks in a recording's comment editor: inserts the mark of a moment
// at the cursor, and turns a double-click on a mark into a request to seek
// the player there.
class CommentMarks final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CommentMarks)

public:
    explicit CommentMarks(QPlainTextEdit *editor, QObject *parent = nullptr);

    // Inserts the mark of milliseconds at the cursor and gives the editor
    // the focus, so that the supervisor types the note right after it.
    void insert(qint64 milliseconds);

Q_SIGNALS:
    void seekRequested(qint64 milliseconds);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPlainTextEdit *m_editor;
    // Kept apart: the filter also sees the viewport's events while the editor
    // is being destroyed, when the editor can no longer be asked for it.
    QWidget *m_viewport;
};
