/*
 * Shows a TVirtualTable to item views as a flat, read-only grid whose rows and columns are the
 * table's rows and fields. The constructor maps each table signal to the matching begin or end
 * call, so the model's counts change only between those calls; while the table's controls are
 * disabled only the reset pair arrives.
 */
#include "statistics/VirtualTableModel.h"

TVirtualTableModel::TVirtualTableModel(TVirtualTable& table, QObject* parent)
    : QAbstractTableModel(parent), m_table(table)
{
    connect(&table, &TVirtualTable::aboutToInsertRow, this,
            [this](int row) { beginInsertRows({}, row, row); });
    connect(&table, &TVirtualTable::rowInserted, this, [this] { endInsertRows(); });
    connect(&table, &TVirtualTable::aboutToRemoveRows, this,
            [this](int first, int last) { beginRemoveRows({}, first, last); });
    connect(&table, &TVirtualTable::rowsRemoved, this, [this] { endRemoveRows(); });
    connect(&table, &TVirtualTable::aboutToReset, this, [this] { beginResetModel(); });
    connect(&table, &TVirtualTable::resetDone, this, [this] { endResetModel(); });
}

int TVirtualTableModel::rowCount(const QModelIndex& parent) const
{
    // Items have no children, so any valid parent has no rows.
    return parent.isValid() ? 0 : m_table.RecordCount();
}

int TVirtualTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_table.FieldCount();
}

QVariant TVirtualTableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_table.DisplayText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        // Numbers line up on the right, as in the toolkit's grid.
        if (m_table.FieldDefs()[index.column()].DataType == ftInteger)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant TVirtualTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_table.FieldCount())
        return m_table.FieldDefs()[section].Name;
    // Vertical headers and other roles fall back to the base class, which numbers rows from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}
