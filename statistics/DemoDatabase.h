// The embedded default's database: an SQLite file with a LICENSELOGG of several
// programs sampled over years of working days, generated deterministically (the same
// shape always gives the same rows), so nothing large is kept in the repository. The
// benchmarks generate their large databases with the same code.
#pragma once

#include <QDate>
#include <QString>

namespace qm::stats {

struct TDemoShape
{
    int programCount = 6;
    QDate firstDay{2022, 1, 3};
    int dayCount = 3 * 365;
    // Samples are taken this often during opening hours (weekdays 06:00 to 20:00,
    // Saturdays 09:00 to 14:00; none on Sundays).
    int minutesBetweenSamples = 15;
};

// Writes a new database file with the shape's samples, an index on program and moment
// and one on the moment, replacing `fileName` only once it is complete. Throws qm::Error on failure.
void createDemoDatabase(const QString& fileName, const TDemoShape& shape = {});

// Writes the data link `name`.udl into DataLinksDir, pointing at the database file, and
// stores it as the default data provider of the current settings branch (InitPaths
// must have run). Returns the data link's path. Throws qm::Error on failure.
QString installDemoDataLink(const QString& databaseFile, const QString& name);

} // namespace qm::stats
