/*
 * Builds the grid's right-click menu of named actions wired to the page's handlers. The menu opens
 * on the row under the pointer whenever the grid asks for a custom context menu.
 */
#include "archive/GridOptionsMenu.h"

#include "core/DesignName.h"

#include <QAction>
#include <QMenu>
#include <QTableView>

GridOptionsMenu::GridOptionsMenu(QTableView *grid, Handlers handlers)
    : QObject(grid)
    , m_grid(grid)
    , m_menu(new QMenu(grid))
{
    named(m_menu, QStringLiteral("PopupMenuGrid"));
    auto add = [this](const char *name, const QString &text, std::function<void()> handler) {
        QAction *a = m_menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        // The handler is moved into the slot. An empty handler makes its entry do nothing rather
        // than throw.
        connect(a, &QAction::triggered, this, [handler = std::move(handler)] {
            if (handler)
                handler();
        });
    };
    add("Reproduzir1", QStringLiteral("Reproduzir"), std::move(handlers.play));
    add("CopiarLinha1", QStringLiteral("Copiar linha"), std::move(handlers.copyRow));
    m_menu->addSeparator();
    add("VerificaArquivo1", QStringLiteral("Verifica Arquivo"), std::move(handlers.verify));
    add("AbrirPasta1", QStringLiteral("Abrir pasta da gravação"), std::move(handlers.openFolder));
    m_menu->addSeparator();
    add("ExportaTxt1", QStringLiteral("Exporta txt"), std::move(handlers.exportTxt));

    // Without CustomContextMenu the grid never emits customContextMenuRequested.
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { openAt(pos); });
}

QAction *GridOptionsMenu::action(const QString &objectName) const
{
    // Entries are looked up by object name, such as "Reproduzir1"; an unknown name yields null.
    return m_menu->findChild<QAction *>(objectName);
}

bool GridOptionsMenu::openAt(const QPoint &pos)
{
    const QModelIndex index = m_grid->indexAt(pos);
    if (!index.isValid())
        return false;
    // Making the clicked row current first means any entry then acts on that row.
    m_grid->setCurrentIndex(index);
    // pos is in viewport coordinates, so it is mapped to the screen from the viewport, not from
    // the grid.
    m_menu->popup(m_grid->viewport()->mapToGlobal(pos));
    return true;
}
