#pragma once

#include <QObject>
#include <functional>

class QAction;
class QMenu;
class QPoint;
class QTableView;

// The result grid's right-click menu. Each entry runs the very handler of
// the button or gesture it stands for; the two without one (copy the row,
// open the recording's folder) are given by the page as well.
class GridOptionsMenu final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GridOptionsMenu)

public:
    struct Handlers
    {
        std::function<void()> play; // DBGrid6DblClick
        std::function<void()> copyRow;
        std::function<void()> verify; // Button6Click
        std::function<void()> openFolder;
        std::function<void()> exportTxt; // Button10Click
    };

    GridOptionsMenu(QTableView *grid, Handlers handlers);

    QMenu *menu() const { return m_menu; }
    QAction *action(const QString &objectName) const;

    // A right-click at pos (viewport coordinates): on a row, that row becomes
    // current and the menu opens; elsewhere nothing happens. Returns whether
    // it opened.
    bool openAt(const QPoint &pos);

private:
    QTableView *m_grid;
    QMenu *m_menu;
};
