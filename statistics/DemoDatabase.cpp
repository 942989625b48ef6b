/*
 * Generates the demo SQLite database by computing every sample from a fixed-seed generator and
 * writing it into a file beside the target, which is renamed into place only once it is filled and
 * indexed. createDemoDatabase builds the partial path and hands it to fillDatabaseOnce, which owns
 * the single named connection. fillDatabase creates the table, inserts every row in one
 * transaction through insertSamples and adds the indexes last. insertSamples walks programs, then
 * days, then minutes, drawing from one DemoRandom, so the loop order fixes each row's value.
 * installDemoDataLink then points a data link at the finished file and makes it the default
 * provider.
 */
#include "statistics/DemoDatabase.h"

#include "platform/Error.h"
#include "platform/Folders.h"
#include "services/DataLinkFile.h"
#include "services/QuellmarTools.h"
#include "services/SettingsTable.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <array>
#include <cmath>

namespace qm::stats {

namespace {

// One fixed connection name, so a run must remove its connection before another run can add it
// again under the same name.
const QString generatorConnectionName = QStringLiteral("DemoDatabaseGenerator");

// Quellmar programs that log their users; beyond these, numbered ones.
const std::array<const char*, 6> programNames{"QMEKONOMI", "QMKASSA", "QMLAGER",
                                              "QMLON",     "QMORDER", "QMPERSONAL"};

// A small deterministic generator (SplitMix64): the same shape gives the same rows on
// every system, unlike the standard library's distributions.
class DemoRandom
{
public:
    double next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        // The top 53 bits divided by 2^53 give a value from 0 up to but not including 1.
        return double((z ^ (z >> 31)) >> 11) / double(1ULL << 53);
    }

private:
    // A fixed starting state, so each new DemoRandom repeats the same sequence from its first
    // call.
    std::uint64_t m_state = 20240331;
};

QString programName(int index)
{
    if (index < int(programNames.size()))
        return QString::fromLatin1(programNames[size_t(index)]);
    // Past the named list the index is numbered from one and zero-padded: index 6, the seventh
    // program, gives QMPROGRAM007.
    return QStringLiteral("QMPROGRAM%1").arg(index + 1, 3, 10, QLatin1Char('0'));
}

struct OpeningHours
{
    int firstMinute;
    int lastMinute; // exclusive
};

OpeningHours openingHours(const QDate& day)
{
    switch (day.dayOfWeek()) {
    case Qt::Saturday:
        return {9 * 60, 14 * 60};
    case Qt::Sunday:
        // The empty range makes the minute loop in insertSamples run zero times, so Sundays get no
        // rows.
        return {0, 0};
    default:
        // From 06:00 up to 20:00; at the default 15 minutes that is 56 samples a weekday, against
        // 20 for Saturday's 09:00 to 14:00.
        return {6 * 60, 20 * 60};
    }
}

// Users over the working day: a morning and an afternoon peak, a dip at lunch.
double dayCurve(int minute)
{
    const double hour = minute / 60.0;
    const auto bump = [hour](double centre, double width) {
        return std::exp(-std::pow((hour - centre) / width, 2));
    };
    // At 10:00 the morning bump is 1 and the lunch dip nearly 0, giving about 1.0; at 12:12 the
    // larger bump is about 0.23, so 0.15 + 0.85 × 0.23 − 0.25 ≈ 0.10.
    return 0.15 + 0.85 * std::max(bump(10.0, 1.8), bump(14.5, 1.9)) - 0.25 * bump(12.2, 0.5);
}

int usersAt(int program, const QDate& day, int minute, const TDemoShape& shape, DemoRandom& random)
{
    // Evaluated as (17 * program) % 40 + 8, so sizes run from 8 to 47: program 0 has 8, program 3
    // has 51 % 40 + 8 = 19.
    const double seats = 8 + 17 * program % 40;                           // size of the program's user base
    // A day 365 days after firstDay is scaled by 1.3.
    const double growth = 1.0 + 0.3 * shape.firstDay.daysTo(day) / 365.0; // more users year by year
    const double saturday = day.dayOfWeek() == Qt::Saturday ? 0.3 : 1.0;
    // Noise between 0.75 and 1.25; each call advances the generator shared by all rows.
    const double noise = 0.75 + 0.5 * random.next();
    return int(std::lround(seats * growth * saturday * dayCurve(minute) * noise));
}

void execute(QSqlQuery& query, const QString& statement)
{
    if (!query.exec(statement))
        throw qm::Error(query.lastError().text());
}

void insertSamples(QSqlDatabase& db, const TDemoShape& shape)
{
    QSqlQuery insert(db);
    if (!insert.prepare(
            QStringLiteral("INSERT INTO LICENSELOGG (SITEIDTYP, DATUM, USERSJUSTNU) VALUES (?, ?, ?)")))
        throw qm::Error(insert.lastError().text());
    DemoRandom random;
    for (int program = 0; program < shape.programCount; ++program) {
        const QString name = programName(program);
        for (int dayIndex = 0; dayIndex < shape.dayCount; ++dayIndex) {
            const QDate day = shape.firstDay.addDays(dayIndex);
            const QString date = day.toString(Qt::ISODate);
            const OpeningHours hours = openingHours(day);
            for (int minute = hours.firstMinute; minute < hours.lastMinute;
                 minute += shape.minutesBetweenSamples) {
                insert.bindValue(0, name);
                insert.bindValue(1, QStringLiteral("%1 %2:%3:00")
                                        .arg(date)
                                        .arg(minute / 60, 2, 10, QLatin1Char('0'))
                                        .arg(minute % 60, 2, 10, QLatin1Char('0')));
                // One random draw per row, so reordering the loops or adding a draw changes every
                // later value.
                insert.bindValue(2, usersAt(program, day, minute, shape, random));
                if (!insert.exec())
                    throw qm::Error(insert.lastError().text());
            }
        }
    }
}

void fillDatabase(const QString& fileName, const TDemoShape& shape)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), generatorConnectionName);
    db.setDatabaseName(fileName);
    if (!db.open())
        throw qm::Error(db.lastError().text());
    QSqlQuery query(db);
    // No journal and no syncing: the partial file of a failed run is deleted, and only a finished
    // file is renamed into place.
    execute(query, QStringLiteral("PRAGMA journal_mode = OFF"));
    execute(query, QStringLiteral("PRAGMA synchronous = OFF"));
    execute(query, QStringLiteral(
                       "CREATE TABLE LICENSELOGG (SITEIDTYP VARCHAR(20) NOT NULL, DATUM DATETIME NOT NULL, "
                       "USERSJUSTNU INTEGER NOT NULL)"));
    // All inserts share one transaction; the indexes are built after the commit, so they are not
    // updated row by row.
    db.transaction();
    insertSamples(db, shape);
    if (!db.commit())
        throw qm::Error(db.lastError().text());
    execute(query,
            QStringLiteral("CREATE INDEX LICENSELOGG_SITEIDTYP_DATUM ON LICENSELOGG (SITEIDTYP, DATUM)"));
    // As a site's table has it: the first and the last sample are found without a scan.
    execute(query, QStringLiteral("CREATE INDEX LICENSELOGG_DATUM ON LICENSELOGG (DATUM)"));
}

void fillDatabaseOnce(const QString& fileName, const TDemoShape& shape)
{
    try {
        fillDatabase(fileName, shape);
    } catch (...) {
        // The connection is removed only after fillDatabase has returned and its QSqlDatabase
        // handle is out of scope, and on both paths, so the next run can reuse the name.
        QSqlDatabase::removeDatabase(generatorConnectionName);
        throw;
    }
    QSqlDatabase::removeDatabase(generatorConnectionName);
}

} // namespace

void createDemoDatabase(const QString& fileName, const TDemoShape& shape)
{
    const QFileInfo target(fileName);
    QString error;
    if (!qm::platform::makeFolderPath(target.absolutePath(), &error))
        throw qm::Error(error);
    // Built beside the target and renamed into place, so a broken run never leaves a
    // half-filled database that a later run would take for complete.
    const QString partial = target.absoluteFilePath() + QStringLiteral(".partial");
    // A .partial file left by an earlier broken run is cleared first.
    QFile::remove(partial);
    try {
        fillDatabaseOnce(partial, shape);
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    // QFile::rename does not replace an existing file, so the old target is removed first.
    QFile::remove(target.absoluteFilePath());
    if (!QFile::rename(partial, target.absoluteFilePath()))
        throw qm::Error(QStringLiteral("Kunde inte skapa demodatabasen \"%1\"").arg(fileName));
}

QString installDemoDataLink(const QString& databaseFile, const QString& name)
{
    QString error;
    if (!qm::platform::makeFolderPath(DataLinksDir, &error))
        throw qm::Error(error);
    TDataLinkFile dataLink;
    dataLink.properties().setValue(QStringLiteral("Provider"), QStringLiteral("SQLite"));
    // The absolute path keeps the link pointing at the same file whatever the working directory
    // when it is opened.
    dataLink.properties().setValue(QStringLiteral("Data Source"), QFileInfo(databaseFile).absoluteFilePath());
    const QString path = DataLinksDir + name + QStringLiteral(".udl");
    dataLink.write(path);
    QString failure;
    if (!WriteSetting(QmSettings::DefaultDataProvider, path, &failure))
        throw qm::Error(QString::fromUtf8("Standardleverantören kunde inte sparas: %1").arg(failure));
    return path;
}

} // namespace qm::stats
