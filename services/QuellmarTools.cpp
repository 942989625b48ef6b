/*
 * Defines the shared folder, settings and connection state, and the functions that fill and use
 * it. InitPaths must run first: it fills the folders and RegistryBranch, and every settings key
 * path is built from that branch. ReadSetting and WriteSetting lay the current user's hive over
 * the machine's hive. They rest on ReadRegistryString and WriteRegistryString, and the text of the
 * latest write failure is left in LastRegistryError for callers to report.
 */
#include "services/QuellmarTools.h"

#include "platform/Error.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "services/ProgressClient.h"

QString StartDir;
QString RegistryBranch;
QString WindowsDir;
QString SystemDir;
QString DataLinksDir;
QString LastRegistryError;

QString DataProviderFile;
QString ConnectionString;
TDBConnection DBConnection;

namespace {

const QString settingsRoot = QStringLiteral("SOFTWARE\\Quellmar\\");
// A fixed key outside any start folder's branch, so refused machine-wide writes from every start
// folder are recorded in the same place.
const QString writeErrorMarkerKey = QStringLiteral("SOFTWARE\\Quellmar\\ERROR_WRITING_TO_LOCAL_MACHINE");

// The registry's limits on key paths, value names and value texts.
constexpr qsizetype maximumRegistryText = 1024;
// The Windows INI reader returns at most this many characters.
constexpr qsizetype maximumIniValue = 255;

// Appends "/" only when it is missing: "/tmp" gives "/tmp/", and "/tmp/" stays as it is.
QString withTrailingSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// Turns an empty folder from the platform into a qm::Error carrying the given text, so InitPaths
// stops at the first folder it cannot determine.
QString requiredFolder(const QString& folder, const char* failure)
{
    if (folder.isEmpty())
        throw qm::Error(QString::fromLatin1(failure));
    return withTrailingSlash(folder);
}

// True when every character is a space or a control character (code 32 or below); an empty text
// counts as blank.
bool isBlank(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() > 32)
            return false;
    }
    return true;
}

// Example: branch "_opt_QM_Stat\" and section "DataProvider" give
// "SOFTWARE\Quellmar\_opt_QM_Stat\DataProvider", so the result depends on InitPaths having set
// RegistryBranch.
QString settingKeyPath(const QString& section)
{
    return settingsRoot + RegistryBranch + section;
}

} // namespace

QString RegistryBranchFor(const QString& startDir)
{
    // Trace for "C:/QM/": the trailing slash goes, giving "C:/QM"; slashes become underscores,
    // giving "C:_QM"; the colon is dropped and a backslash added, giving "C_QM\".
    QString branch = startDir.endsWith(u'/') ? startDir.chopped(1) : startDir;
    branch.replace(u' ', u'_').replace(u'/', u'_').replace(u'\\', u'_').remove(u':');
    return branch + u'\\';
}

void InitPaths()
{
    // StartDir comes first because the branch is made from it; a throw from a later folder leaves
    // the folders after it with their earlier values.
    StartDir = requiredFolder(qm::platform::currentDirectory(), "Unable to get Current path");
    RegistryBranch = RegistryBranchFor(StartDir);
    WindowsDir = requiredFolder(qm::platform::systemDataFolder(), "Unable to get Windows path");
    SystemDir = requiredFolder(qm::platform::systemLibraryFolder(), "Unable to get System32 path");
    // No qm::Error is raised for this folder, unlike the three above.
    DataLinksDir = withTrailingSlash(qm::platform::userDataFolder()) + QStringLiteral("Quellmar/Data Links/");
    ConnectionString.clear();
    // The progress program's path is forgotten too, so the next progress display looks for the
    // program again.
    ResetProgressAppPath();
}

QString GetTempFolder()
{
    const QString folder = qm::platform::privateTempFolder();
    if (folder.isEmpty())
        throw qm::Error(QStringLiteral("Unable to generate temporary path"));
    return withTrailingSlash(folder);
}

QString ReadIniString(const QString& fileName, const QString& section, const QString& key)
{
    // A text longer than 255 characters is cut to its first 255.
    return qm::platform::readIniValue(fileName, section, key).left(maximumIniValue);
}

QString ReadRegistryString(THKey root, const QString& keyPath, const QString& valueName)
{
    const std::optional<QString> value = qm::platform::readHiveValue(root, keyPath, valueName);
    // A longer value does not fit the reader's buffer and fails the query; the text ends
    // at its first zero character, as a registry string does.
    if (!value || value->size() > maximumRegistryText)
        return {};
    // Example: a stored "abc" followed by a zero character and "def" is read as "abc".
    const qsizetype zero = value->indexOf(QChar(0));
    return zero < 0 ? *value : value->left(zero);
}

bool WriteRegistryString(THKey root, const QString& keyPath, const QString& valueName, const QString& value)
{
    // Keys are created with the ordinary modes: a machine-wide key is never made
    // writable for every account.
    QString error;
    if (qm::platform::writeHiveValue(root, keyPath, valueName, value, &error))
        return true;
    // Only the first 1024 characters of the system's text are kept.
    LastRegistryError = error.left(maximumRegistryText);
    return false;
}

QString ReadSetting(const QString& section, const QString& name)
{
    const QString keyPath = settingKeyPath(section);
    // The user's hive is asked first. A value that is missing or blank there falls through to the
    // machine's hive, and a value blank in both gives "ERROR".
    for (THKey root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        const QString value = ReadRegistryString(root, keyPath, name);
        if (!isBlank(value))
            return value;
    }
    return QStringLiteral("ERROR");
}

bool WriteSetting(const QString& section, const QString& name, const QString& value, QString* failure)
{
    const QString keyPath = settingKeyPath(section);
    const bool userWritten = WriteRegistryString(HKEY_CURRENT_USER, keyPath, name, value);
    // The user write's reason is saved here because the machine write that follows overwrites
    // LastRegistryError.
    const QString userFailure = userWritten ? QString() : LastRegistryError;
    const bool machineWritten = WriteRegistryString(HKEY_LOCAL_MACHINE, keyPath, name, value);
    // When only the user's hive took the value, the machine's refusal is written as the ErrorMsg
    // value under the marker key in the user's hive.
    if (userWritten && !machineWritten)
        WriteRegistryString(HKEY_CURRENT_USER, writeErrorMarkerKey, QStringLiteral("ErrorMsg"),
                            LastRegistryError);
    // Either hive taking the value counts as success, and *failure is then left untouched.
    if (userWritten || machineWritten)
        return true;
    if (failure)
        *failure = qm::platform::hiveFilePath(HKEY_CURRENT_USER) + QStringLiteral(": ") + userFailure +
                   QStringLiteral("; ") + qm::platform::hiveFilePath(HKEY_LOCAL_MACHINE) +
                   QStringLiteral(": ") + LastRegistryError;
    return false;
}
