#include "statistics/LicenseCapacity.h"

#include "services/SettingsTable.h"

namespace qm::stats {

namespace {

QString capacitySection()
{
    return QString::fromLatin1(QmSettings::LicenseCapacitySection);
}

} // namespace

std::optional<int> licenceCount(const QString& text)
{
    bool ok = false;
    const int licences = text.trimmed().toInt(&ok);
    if (!ok || licences < 1)
        return std::nullopt;
    return licences;
}

QString capacityValueName(const QString& program)
{
    return QStringLiteral("Program_") + QString::fromLatin1(program.toUtf8().toHex().toUpper());
}

std::optional<int> storedCapacity(const QString& program)
{
    return licenceCount(ReadSetting(capacitySection(), capacityValueName(program)));
}

void storeCapacity(const QString& program, std::optional<int> licences)
{
    // An empty value reads as stored nowhere.
    const QString value = licences && *licences >= 1 ? QString::number(*licences) : QString();
    WriteSetting(capacitySection(), capacityValueName(program), value);
}

TCapacities storedCapacities(const QStringList& programs)
{
    TCapacities capacities;
    for (const QString& program : programs) {
        if (const std::optional<int> licences = storedCapacity(program))
            capacities.insert(program, *licences);
    }
    return capacities;
}

} // namespace qm::stats
