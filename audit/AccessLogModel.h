#pragma once

#include "audit/AccessLogIndex.h"

#include <QAbstractTableModel>
#include <QCache>

// The entries of a scan, newest first, for tbAcessos. Only the places of the
// lines are held; a row is read from its file when a view asks for it, and
// a few hundred stay cached.
class AccessLogModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Quando, Acao, Alvo, Usuario, UsuarioSo, Maquina, Resultado, Detalhe, Count };

    explicit AccessLogModel(QObject *parent = nullptr);

    void setIndex(AccessLogIndex index);
    const AccessLogIndex &logIndex() const { return m_index; }
    AccessEntry entry(int row) const;
    // The text of a cell, as shown and exported.
    static QString cellText(const AccessEntry &entry, int column);
    static QString title(int column);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    AccessLogIndex m_index;
    mutable QCache<int, AccessEntry> m_cache { 512 };
};
