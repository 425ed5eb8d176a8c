#pragma once

#include "archive/CellStore.h"
#include "database/ResultStream.h"
#include "database/RowSlice.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSqlRecord>

// The result list of Pesquisa as the grid shows it. Rows are read on the
// database's thread and arrive here in slices (appendRows()), so the first
// screen shows while the rest arrives and the window stays responsive. They
// are kept in one flat compact list, so showing any row costs the same.
// Dates and times are shown in the fixed formats; any column is found by
// name.
class RecordingsModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit RecordingsModel(QObject *parent = nullptr);
    ~RecordingsModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Open means a search has produced a result list (possibly empty).
    bool isOpen() const;
    void closeList();
    // A new list with these columns and no rows yet; its rows follow through
    // appendRows() until completeList().
    void openList(const ResultHeader &header);
    void appendRows(const RowSlice &slice);
    // Every row is in.
    void completeList();
    // Open and every row in.
    bool isComplete() const;

    // The full list of a search that showed a first page: its rows replace
    // the page's without a reset, so the view keeps its current row and
    // scroll position, once as many have come (or the list is complete).
    void replaceList(const ResultHeader &header);

    QSqlRecord record() const;

    // For the walks over the whole list (the exports): throws VorlanError
    // while rows still arrive, as they would miss the rest.
    void fetchAllRows() const;

    // The value of the column called name (case and accents ignored) in row;
    // NULL for a row outside the list. Throws VorlanError for an unknown
    // column or a closed list.
    QVariant value(int row, const QString &name) const;
    // The column called name, found as value() finds it; throws the same.
    int column(const QString &name) const;
    // The value in row and column, as value() gives it.
    QVariant value(int row, int column) const;

    static QString displayText(const QVariant &value);
    // displayText() of the value in row and column, without the QVariant
    // in between for texts and dates; a null QString for NULL.
    QString displayText(int row, int column) const;

Q_SIGNALS:
    // completeList() was called.
    void listCompleted();

private:
    void setColumns(const ResultHeader &header);
    void store(CellStore &cells, const RowSlice &slice, qsizetype cell, int column) const;
    // Puts the replacing rows in place of the shown ones.
    void takeReplacement();
    QVariant cell(qsizetype index) const;
    void clearCells();

    int columnOf(const QString &name) const;

    // Asked name -> column; the same few names are asked for every row.
    mutable QHash<QString, int> m_columnOf;
    QSqlRecord m_record;
    // A QVariant per cell would take several times the memory of the
    // result itself on a large archive.
    CellStore m_cells;
    // The full list while it replaces a first page.
    CellStore m_incoming;
    bool m_replacing = false;
    // Per column: the type callers see, and how its cells are kept.
    QList<QMetaType> m_types;
    QList<ResultStream::Kind> m_kinds;
    int m_rows = 0;
    int m_columns = 0;
    bool m_complete = false;
    bool m_open = false;
};
