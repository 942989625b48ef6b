// The statistics table: an in-memory table whose columns a select statement describes.
// Each change of SQL drops the field definitions that the statement's column list does
// not name and adds a text field for every listed column that has none yet; definitions
// that the list names keep their types.
#pragma once

#include "statistics/VirtualTable.h"

#include <QStringList>

class TQMVirtualTable : public TVirtualTable
{
    Q_OBJECT

public:
    explicit TQMVirtualTable(QObject* owner = nullptr);

    const QStringList& SQL() const { return m_sql; }
    // Every assignment is one change, even when the lines stay the same.
    void SetSQL(const QStringList& lines);

private:
    void SQLChanged();

    QStringList m_sql;
};
