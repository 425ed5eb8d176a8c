/*
 * Serves an AccessLogIndex as a read-only table in which each row is a place, read from disk and
 * parsed only when a view asks for it, with up to 512 parsed rows cached. setIndex swaps the index
 * inside a model reset and empties the cache, because cached rows belong to the old places.
 * cellText and title give the same text to the view and to other callers.
 */
#include "audit/AccessLogModel.h"

#include <QDateTime>

AccessLogModel::AccessLogModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void AccessLogModel::setIndex(AccessLogIndex index)
{
    beginResetModel();
    m_index = std::move(index);
    m_cache.clear();
    endResetModel();
}

AccessEntry AccessLogModel::entry(int row) const
{
    if (row < 0 || row >= m_index.places().size())
        return {};
    if (const AccessEntry *cached = m_cache.object(row))
        return *cached;
    auto *e = new AccessEntry(AccessEntry::parse(m_index.readLine(m_index.places().at(row))));
    // QCache takes ownership on insert and may delete the object then or later, so the copy
    // returned is taken before inserting.
    const AccessEntry copy = *e;
    m_cache.insert(row, e);
    return copy;
}

QString AccessLogModel::title(int column)
{
    switch (column) {
    case Quando:
        return QStringLiteral("Quando");
    case Acao:
        return QStringLiteral("Ação");
    case Alvo:
        return QStringLiteral("Alvo");
    case Usuario:
        return QStringLiteral("Usuário");
    case UsuarioSo:
        return QStringLiteral("Login");
    case Maquina:
        return QStringLiteral("Máquina");
    case Resultado:
        return QStringLiteral("Resultado");
    case Detalhe:
        return QStringLiteral("Detalhe");
    }
    return {};
}

QString AccessLogModel::cellText(const AccessEntry &e, int column)
{
    switch (column) {
    case Quando: {
        // An ISO time with milliseconds is shown as day/month/year and time; text that does not
        // parse is shown as written.
        const QDateTime when = QDateTime::fromString(e.quando, Qt::ISODateWithMs);
        return when.isValid() ? when.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : e.quando;
    }
    case Acao:
        return e.acao;
    case Alvo:
        return e.alvo;
    case Usuario:
        return e.usuario;
    case UsuarioSo:
        return e.usuarioSo;
    case Maquina:
        return e.maquina;
    case Resultado:
        return e.resultado;
    case Detalhe:
        return e.detalheText();
    }
    return {};
}

int AccessLogModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_index.places().size());
}

int AccessLogModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Count;
}

QVariant AccessLogModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const AccessEntry e = entry(index.row());
    // The tooltip of the Quando column is the raw ISO time, the exact form.
    if (role == Qt::ToolTipRole && index.column() == Quando)
        return e.quando;
    return cellText(e, index.column());
}

QVariant AccessLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return title(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
