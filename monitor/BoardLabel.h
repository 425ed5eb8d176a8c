#pragma once

#include <QLabel>
#include <QStaticText>

// A row's label on the board. Its text is laid out once and kept until the
// text, font or colour changes: a lamp's blink or a neighbour's change
// repaints the label without shaping the same text again. Plain text only,
// one line per line break, clipped to the label as QLabel does.
class BoardLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoardLabel)

public:
    explicit BoardLabel(const QString &text, QWidget *parent = nullptr);

    // A label fixed in size answers its size without measuring its text: a
    // new text still asks the row for a new layout, which then costs little.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStaticText m_laidOut;
    QString m_laidOutText;
    QFont m_laidOutFont;
};
