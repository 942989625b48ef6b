/*
 * Reads a refresh statement's rows directly through the SQLite C interface when the connection is
 * SQLite. The constructor prepares, binds and takes the first step. group() steps through the
 * remaining rows and hands each row's raw text to the grouper. openSqliteRefreshRows returns null
 * for any other connection.
 */
#include "statistics/SqliteRefreshRows.h"

#include "platform/Error.h"
#include "statistics/LicenseLogDates.h"

#include <QSqlDriver>
#include <sqlite3.h>

namespace qm::stats {

namespace {

sqlite3* sqliteHandle(const QSqlDatabase& database)
{
    if (!database.isOpen() || !database.driver())
        return nullptr;
    const QVariant handle = database.driver()->handle();
    // Only a handle tagged sqlite3* is used; any other driver's handle is rejected rather than
    // cast.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

class SqliteRefreshRows final : public TRefreshRows
{
public:
    SqliteRefreshRows(sqlite3* db, const TRefreshStatement& statement) : m_db(db)
    {
        const QByteArray text = statement.text.toUtf8();
        sqlite3_stmt* prepared = nullptr;
        const int status = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &prepared, nullptr);
        m_statement.reset(prepared);
        // SQLite reports what it cannot compile (syntax, an unknown function, a missing
        // table) as SQLITE_ERROR while preparing.
        if (status == SQLITE_ERROR)
            throw TStatementNotUnderstood(errorText());
        if (status != SQLITE_OK)
            fail();
        for (int i = 0; i < int(statement.bindings.size()); ++i) {
            // SQLite numbers its placeholders from 1, hence i + 1.
            if (bind(i + 1, statement.bindings[i]) != SQLITE_OK)
                fail();
        }
        // Executed like QSqlQuery::exec: a missing table shows here, before the caller
        // lets go of the previous result.
        m_status = sqlite3_step(m_statement.get());
        if (m_status != SQLITE_ROW && m_status != SQLITE_DONE)
            fail();
    }

    void group(int minimum, const TSampleGrouper::Sink& sink) override
    {
        TSampleGrouper grouper(minimum, sink);
        // The rows come ordered by program: its text is decoded once per program.
        QByteArray programBytes;
        QString program;
        // m_status carries the constructor's step result into this loop, so the first row read is
        // the one that step already fetched.
        for (; m_status == SQLITE_ROW; m_status = sqlite3_step(m_statement.get())) {
            const QByteArrayView bytes = columnText(ProgramColumn);
            // program.isNull() forces a decode on the first row, where an empty program text would
            // otherwise equal the still-empty programBytes.
            if (bytes != programBytes || program.isNull()) {
                programBytes = bytes.toByteArray();
                program = QString::fromUtf8(programBytes);
            }
            const QByteArrayView datum = columnText(DatumColumn);
            // The lambda copies the view, which stays valid only because the grouper calls it
            // inside this add, before the next step.
            grouper.add(program, datumDayOfUtf8(datum), sqlite3_column_int64(m_statement.get(), UsersColumn),
                        [datum] { return datumFromUtf8(datum); });
        }
        // A loop ending on anything but SQLITE_DONE throws before finish, so the last group is not
        // passed on.
        if (m_status != SQLITE_DONE)
            fail();
        grouper.finish();
    }

private:
    // Numbers as numbers: SQLite orders every number before every text.
    int bind(int position, const QVariant& value)
    {
        // Only int values bind as integers, and the minimum is one of them. Every other value is
        // bound as its text, which SQLITE_TRANSIENT makes SQLite copy before the local array goes
        // away.
        if (value.metaType() == QMetaType::fromType<int>())
            return sqlite3_bind_int(m_statement.get(), position, value.toInt());
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text(m_statement.get(), position, text.constData(), int(text.size()),
                                 SQLITE_TRANSIENT);
    }

    // Valid until the next step.
    QByteArrayView columnText(int column) const
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement.get(), column));
        // A NULL column reads as an empty view, not a null pointer.
        return text ? QByteArrayView(text, sqlite3_column_bytes(m_statement.get(), column))
                    : QByteArrayView("");
    }

    QString errorText() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }
    [[noreturn]] void fail() const { throw qm::Error(errorText()); }

    sqlite3* m_db;
    // Finalized on every path, a failing constructor's included.
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> m_statement{nullptr, sqlite3_finalize};
    int m_status = SQLITE_DONE;
};

} // namespace

std::unique_ptr<TRefreshRows> openSqliteRefreshRows(const QSqlDatabase& database,
                                                    const TRefreshStatement& statement)
{
    sqlite3* db = sqliteHandle(database);
    if (!db)
        return nullptr;
    return std::make_unique<SqliteRefreshRows>(db, statement);
}

} // namespace qm::stats
