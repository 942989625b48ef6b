// Every setting of the tool in one table: its section, its name and the value it has
// while stored nowhere. A setting without a default reads as "ERROR" then, as
// ReadSetting returns it.
#pragma once

#include "services/QuellmarTools.h"

struct TSettingKey
{
    const char* section;
    const char* name;
    const char* defaultValue;
};

namespace QmSettings {

// The default data link file: a full path or a name inside DataLinksDir.
inline constexpr TSettingKey DefaultDataProvider{"DataProvider", "DefaultDataProvider", nullptr};
// The credentials the connection set-up falls back to when the credential table cannot
// give any. Their defaults are the values the product has always used.
inline constexpr TSettingKey FallbackUserName{"Database", "FallbackUserName", "dbgast"};
inline constexpr TSettingKey FallbackPassword{"Database", "FallbackPassword", "vakt"};

// The site's licences owned: one value per data provider and program identifier, its name
// made from both (statistics/LicenseCapacity.h), so the section has no fixed names; also
// the earlier versions' one value per program and which data provider took those over.
inline constexpr const char* LicenseCapacitySection = "LicenseCapacity";
// The licences owned that the vendor typed for a customer's program, one value per
// customer and program (statistics/LicenseCapacity.h).
inline constexpr const char* CustomerCapacitySection = "CustomerCapacity";

} // namespace QmSettings

inline QString ReadSetting(const TSettingKey& key)
{
    const QString value = ReadSetting(QString::fromLatin1(key.section), QString::fromLatin1(key.name));
    if (key.defaultValue && value == QLatin1String("ERROR"))
        return QString::fromUtf8(key.defaultValue);
    return value;
}

inline bool WriteSetting(const TSettingKey& key, const QString& value, QString* failure = nullptr)
{
    return WriteSetting(QString::fromLatin1(key.section), QString::fromLatin1(key.name), value, failure);
}
