#pragma once

#include "settings/linetable.h"

#include <QAbstractTableModel>

class TLineRules;

// The line table as the grid sees it: one row per table row, one column per
// grid column, the table's cursor as the current row. Edits go through the
// edit gate and the row rules, so that the grid takes and applies them
// exactly as every front-end does.
class TLinesModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Vertical header data: true on the table's current row.
    static constexpr int CurrentRowRole = Qt::UserRole + 1;
    // setData with text as typed into a cell, which the edit gate reads as
    // the column's editor does (Qt::EditRole: a value an editor made).
    static constexpr int TypedTextRole = Qt::UserRole + 2;

    TLinesModel(TLineTable &table, TLineRules &rules, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    TLineField FieldOf(int column) const;
    int ColumnOf(TLineField field) const; // -1 for a field without a column
    static bool IsCheckBox(TLineField field);

    // The row rules the model edits through, for its cell editors to ask the edit gate.
    const TLineRules &Rules() const { return m_rules; }

private:
    void CurrentChanged(int row);

    TLineTable &m_table;
    TLineRules &m_rules;
    QList<TLineField> m_columns;
    int m_rows = 0; // the rows the views have been told of
    int m_current = -1;
};
