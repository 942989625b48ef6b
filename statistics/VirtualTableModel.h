// The read-only item model through which a grid shows a TVirtualTable: one column per
// field in definition order, titled with the field names, and the rows in table order.
// It follows the table's notifications row by row; while the table's controls are
// disabled it is in a reset, which a bulk fill uses to spare the views per-row work.
#pragma once

#include "statistics/VirtualTable.h"

#include <QAbstractTableModel>

class TVirtualTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TVirtualTableModel(TVirtualTable& table, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TVirtualTable& m_table;
};
