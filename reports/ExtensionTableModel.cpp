/*
 * Presents the per-extension figures as a read-only six-column table, for views and for the report
 * document, which reads it through index and data. setRows replaces every row inside a model
 * reset. data formats counts and durations through ReportText, and its switch follows the same
 * column order as titles.
 */
#include "reports/ExtensionTableModel.h"

#include "reports/ReportText.h"

ExtensionTableModel::ExtensionTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

QStringList ExtensionTableModel::titles()
{
    return { QStringLiteral("Ramal"),         QStringLiteral("Ligações"),
             QStringLiteral("Não atendidas"), QStringLiteral("Tempo total"),
             QStringLiteral("Média"),         QStringLiteral("Mais longa") };
}

void ExtensionTableModel::setRows(const QList<ExtensionFigures> &rows)
{
    // A reset is used because the whole list is replaced, and attached views must drop their old
    // indexes.
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

int ExtensionTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ExtensionTableModel::columnCount(const QModelIndex &parent) const
{
    // Six matches the titles list and the cases in data, so changing one of the three means
    // changing all of them.
    return parent.isValid() ? 0 : 6;
}

QVariant ExtensionTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(index.column() == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                       : Qt::AlignRight | Qt::AlignVCenter);
    // Accessible text gets the same formatted string as the display text.
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    const ExtensionFigures &e = m_rows.at(index.row());
    switch (index.column()) {
    case 0:
        return e.extension;
    case 1:
        return ReportText::count(e.figures.calls);
    case 2:
        return ReportText::count(e.figures.unanswered);
    case 3:
        return ReportText::duration(e.figures.totalSeconds);
    case 4:
        return ReportText::duration(e.figures.averageSeconds());
    case 5:
        return ReportText::duration(e.figures.longestSeconds);
    default:
        return {};
    }
}

QVariant ExtensionTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    // value gives an empty string for a section beyond the titles instead of reading out of range.
    return titles().value(section);
}
