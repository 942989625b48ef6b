// The refresh's rows read through an SQLite connection's own handle (sqlite3*, which the
// Qt SQLite driver hands out for this purpose): program and DATUM stay UTF-8 bytes until
// a group starts, instead of becoming UTF-16 strings and variants for every sample.
#pragma once

#include "statistics/RefreshRows.h"
#include "statistics/RefreshStatement.h"

#include <QSqlDatabase>
#include <memory>

namespace qm::stats {

// The executed statement's rows; nullptr when the connection is not an open SQLite one.
// Throws TStatementNotUnderstood with SQLite's text when the statement cannot be
// compiled, qm::Error for any other failure.
std::unique_ptr<TRefreshRows> openSqliteRefreshRows(const QSqlDatabase& database,
                                                    const TRefreshStatement& statement);

} // namespace qm::stats
