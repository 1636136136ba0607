/*
 * Shows the line table to a Qt view as a grid and turns the table's signals into model
 * notifications. The model keeps its own row count and current row, and only the table's reset,
 * append and cursor signals change them, so views hear of each change once. Reads come straight
 * from the table. Every write from a view goes through TLineRules::Edit, so the grid's edits pass
 * the same gate and rules as the other front-ends.
 */
#include "lines/linesmodel.h"

#include "lines/linerules.h"

#include <algorithm>
#include <optional>

TLinesModel::TLinesModel(TLineTable &table, TLineRules &rules, QObject *parent)
    : QAbstractTableModel(parent), m_table(table), m_rules(rules),
      m_columns(TLineRules::GridColumns()), m_rows(table.RowCount()), m_current(table.RecNo())
{
    connect(&m_table, &TLineTable::TableReset, this, [this] {
        beginResetModel();
        m_rows = m_table.RowCount();
        m_current = m_table.RecNo();
        endResetModel();
    });
    // A row appended outside a walk (a walk announces its appends as one reset).
    connect(&m_table, &TLineTable::RowAppended, this, [this] {
        // Skips an append the views already know of, such as one a reset has covered: if m_rows is
        // 12 and the table still has 12 rows, nothing is announced.
        if (m_table.RowCount() <= m_rows)
            return;
        // Announces the rows from the old count to the new last row: going from 12 rows to 13
        // inserts row 12 alone.
        beginInsertRows(QModelIndex(), m_rows, m_table.RowCount() - 1);
        m_rows = m_table.RowCount();
        endInsertRows();
    });
    connect(&m_table, &TLineTable::FieldChanged, this, [this](int row, TLineField field) {
        const int column = ColumnOf(field);
        // Ignores fields that have no grid column and rows the views have not been told of.
        if (column >= 0 && row >= 0 && row < rowCount())
            emit dataChanged(index(row, column), index(row, column));
    });
    connect(&m_table, &TLineTable::RowsChanged, this, [this](int first, int last) {
        // Clips the range to the rows the views know; an empty or negative range sends nothing.
        last = std::min(last, rowCount() - 1);
        if (first >= 0 && first <= last)
            emit dataChanged(index(first, 0), index(last, columnCount() - 1));
    });
    connect(&m_table, &TLineTable::CurrentRowChanged, this, &TLinesModel::CurrentChanged);
}

int TLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TLinesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant TLinesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const TLineField field = FieldOf(index.column());
    const QVariant value = m_table.Value(index.row(), field);
    if (IsCheckBox(field)) {
        // Check boxes carry no text: only CheckStateRole answers, so the cell shows just the box.
        if (role == Qt::CheckStateRole)
            return value.toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return value.isNull() ? QString() : value.toString();
    return {};
}

bool TLinesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid())
        return false;
    const TLineField field = FieldOf(index.column());
    // Turns the role into an edit. A check box takes only CheckStateRole. A text cell takes
    // EditRole as a value an editor made, or TypedTextRole as text the gate reads as the column's
    // editor would. Any other role gives false.
    const auto input = [&]() -> std::optional<TEditInput> {
        if (IsCheckBox(field)) {
            if (role != Qt::CheckStateRole)
                return std::nullopt;
            return TEditInput::Made(value.toInt() == Qt::Checked);
        }
        if (role == Qt::EditRole)
            return TEditInput::Made(value);
        if (role == TypedTextRole)
            return TEditInput::Typed(value.toString());
        return std::nullopt;
    }();
    // The cell editors refuse what the gate refuses as it is typed; a value
    // that reaches the row by any other way is refused here.
    return input && m_rules.Edit(index.row(), field, *input).Accepted();
}

Qt::ItemFlags TLinesModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (IsCheckBox(FieldOf(index.column())))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant TLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // Compares with the table's cursor, not m_current, so the header follows the table.
        if (role == CurrentRowRole)
            return section == m_table.RecNo();
        return {};
    }
    if (role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return TLineRules::ColumnTitle(m_columns[section]).replace(u'~', u'\n');
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

TLineField TLinesModel::FieldOf(int column) const
{
    return m_columns.at(column);
}

int TLinesModel::ColumnOf(TLineField field) const
{
    return static_cast<int>(m_columns.indexOf(field));
}

bool TLinesModel::IsCheckBox(TLineField field)
{
    return TLineTable::FieldKind(field) == TFieldKind::Boolean;
}

void TLinesModel::CurrentChanged(int row)
{
    // Repaints the header of the row left and the row entered. A row out of range, such as -1, is
    // skipped, and an unchanged row repaints nothing.
    const int old = m_current;
    m_current = row;
    if (old == row)
        return;
    for (int section : {old, row})
        if (section >= 0 && section < rowCount())
            emit headerDataChanged(Qt::Vertical, section, section);
}
