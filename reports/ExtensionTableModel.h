#pragma once

#include "reports/ReportData.h"

#include <QAbstractTableModel>

// The per-extension table: "Ramal", "Ligações", "Não atendidas", "Tempo
// total", "Média", "Mais longa", one row per extension in the report's order.
class ExtensionTableModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit ExtensionTableModel(QObject *parent = nullptr);

    static QStringList titles();
    void setRows(const QList<ExtensionFigures> &rows);
    const ExtensionFigures &row(int row) const { return m_rows.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QList<ExtensionFigures> m_rows;
};
