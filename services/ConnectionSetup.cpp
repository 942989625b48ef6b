/*
 * Prepares the global ConnectionString and DBConnection before the database is opened.
 * SetupConnection settles the data link file when the string has no provider and copies catalogue,
 * server, user and password out of the string. Unless integrated security is used, it fetches
 * missing credentials from the QUELLMARUSER table over a temporary connection, decodes them with
 * CredentialDecoder, and writes all four values back, quoted. GetConnectionValue and
 * SetConnectionValue read and rewrite one key's value, quoted or plain, and FindFiles searches a
 * folder tree for data link files.
 */
#include "services/ConnectionSetup.h"

#include "platform/AnsiCodePage.h"
#include "platform/DatabaseDriver.h"
#include "platform/Error.h"
#include "platform/OleDbConnectionString.h"
#include "services/BusyCursorPause.h"
#include "services/DataLinkFile.h"
#include "services/MessageDialogs.h"
#include "services/QuellmarTools.h"
#include "services/SettingsTable.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <optional>

// Set from outside; while it is null, decoded throws and fetchCredentials falls back to the
// credentials in the settings.
TCredentialDecoder* CredentialDecoder = nullptr;

namespace {

TDataProviderChooser* dataProviderChooser = nullptr;

const QString separator = QStringLiteral(";");
const QString credentialConnectionName = QStringLiteral("QMCredentialFetch");

QString fromUtf8(const char* text)
{
    return QString::fromUtf8(text);
}

// True when every character is a space or control code (32 or below), so an empty name or password
// also counts as blank and starts the fetch.
bool isBlank(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() > 32)
            return false;
    }
    return true;
}

bool connectionStringContains(const char* upperCaseText)
{
    // The string is upper-cased with the system locale, so callers must pass upper-case text; the
    // match is a plain substring anywhere in the string.
    return QLocale::system().toUpper(ConnectionString).contains(QLatin1String(upperCaseText));
}

bool usesIntegratedSecurity()
{
    return connectionStringContains("INTEGRATED SECURITY=SSPI");
}

bool isFile(const QString& path)
{
    return QFileInfo(path).isFile();
}

QString chooseDataProvider(const QString& valueName)
{
    // Without a chooser the current file's bare name is returned, so settleDataProvider tries that
    // same name inside DataLinksDir.
    if (!dataProviderChooser)
        return FileNamePart(DataProviderFile);
    const TBusyCursorPause notBusyWhileShown;
    return dataProviderChooser->Choose(valueName);
}

// Finds the data link to use: the current one, the same name in DataLinksDir, the only
// one there is, or the user's choice.
void settleDataProvider()
{
    // The stored name is tried first as given, then inside DataLinksDir; a folder tree holding
    // exactly one .udl file is taken without asking, and that choice is saved as the default.
    if (!isFile(DataProviderFile) && isFile(DataLinksDir + DataProviderFile))
        DataProviderFile = DataLinksDir + DataProviderFile;
    if (!isFile(DataProviderFile)) {
        const QStringList found = FindFiles(DataLinksDir, QStringLiteral("*.udl"));
        if (found.size() == 1) {
            DataProviderFile = found.first();
            WriteSetting(QmSettings::DefaultDataProvider, DataProviderFile);
        }
    }
    if (!isFile(DataProviderFile)) {
        ShowWarning(fromUtf8("Kunde inte hitta den angivna DataProvider-filen \"") + DataProviderFile +
                    fromUtf8("\"!\rKontrollera att filen finns i den aktuella katalogen och försök igen!\r\r"
                             "Välj databasanslutning i nästa dialog"));
        // The chosen name is joined to DataLinksDir and its connection string is read at once
        // below.
        DataProviderFile =
            DataLinksDir + chooseDataProvider(QString::fromLatin1(QmSettings::DefaultDataProvider.name));
    }
    ConnectionString = ReadDataLinkConnectionString(DataProviderFile);
}

void fillDBConnection()
{
    // A key the string lacks leaves an empty field; SetupConnection later treats a blank user or
    // password as missing.
    DBConnection.Databasename =
        GetConnectionValue(ConnectionString, QStringLiteral("Initial Catalog="), separator);
    DBConnection.ServerName = GetConnectionValue(ConnectionString, QStringLiteral("Data Source="), separator);
    DBConnection.Username = GetConnectionValue(ConnectionString, QStringLiteral("User ID="), separator);
    DBConnection.Password = GetConnectionValue(ConnectionString, QStringLiteral("Password="), separator);
}

void writeBackDBConnection()
{
    // Values are written back quoted; a key that is absent is appended only when its value is not
    // empty.
    SetConnectionValue(ConnectionString, QStringLiteral("Initial Catalog="), separator,
                       DBConnection.Databasename);
    SetConnectionValue(ConnectionString, QStringLiteral("Data Source="), separator, DBConnection.ServerName);
    SetConnectionValue(ConnectionString, QStringLiteral("User ID="), separator, DBConnection.Username);
    SetConnectionValue(ConnectionString, QStringLiteral("Password="), separator, DBConnection.Password);
}

QString decoded(const QString& stored)
{
    if (!CredentialDecoder)
        throw qm::Error(fromUtf8("Det finns ingen avkodare för inloggningsuppgifterna."));
    // The stored text is converted to the ANSI code page for the decoder, and the decoder's result
    // is converted back.
    return qm::platform::fromAnsi(CredentialDecoder->Decode(qm::platform::toAnsi(stored)));
}

// The temporary connection of the credential fetch: whatever happens, an open
// transaction is rolled back and the connection is closed and removed.
class TCredentialConnection
{
public:
    TCredentialConnection(const QString& provider, const QString& userName, const QString& password,
                          qm::platform::ConnectDeadline& deadline)
    {
        // Catalogue and server come from DBConnection, so fillDBConnection must have run first;
        // the provider is the one read from the main connection string.
        const QString place =
            QStringLiteral(";Initial Catalog=") + qm::platform::quoteOleDbValue(DBConnection.Databasename) +
            QStringLiteral(";Data Source=") + qm::platform::quoteOleDbValue(DBConnection.ServerName);
        try {
            // Integrated security is tried first; if opening throws, the given user name and
            // password are tried against the same deadline, and a second failure leaves the
            // constructor by exception.
            m_database = qm::platform::openDatabase(
                credentialConnectionName,
                QStringLiteral("Provider=") + provider +
                    QStringLiteral(";Integrated Security=SSPI;Persist Security Info=False") + place,
                deadline);
        } catch (const qm::Error&) {
            m_database = qm::platform::openDatabase(
                credentialConnectionName,
                QStringLiteral("Provider=") + provider + QStringLiteral(";Password=") +
                    qm::platform::quoteOleDbValue(password) +
                    QStringLiteral(";Persist Security Info=True;User ID=") +
                    qm::platform::quoteOleDbValue(userName) + place,
                deadline);
        }
        // The read happens inside a transaction that release always rolls back, so the fetch never
        // commits anything.
        m_inTransaction = m_database.transaction();
        if (!m_inTransaction) {
            // No destructor runs for a half-built object: the open connection is
            // released here, or it would stay connected until the next fetch.
            const QString failure = m_database.lastError().text();
            release();
            throw qm::Error(failure);
        }
    }

    ~TCredentialConnection() { release(); }

    TCredentialConnection(const TCredentialConnection&) = delete;
    TCredentialConnection& operator=(const TCredentialConnection&) = delete;

    // QMUSERNAME and QMPASSWORD of the first row of the credential table.
    std::pair<QString, QString> storedCredentials() const
    {
        // Columns are found by name in the first row only; any further rows are ignored.
        QSqlQuery query(m_database);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT * FROM QUELLMARUSER")))
            throw qm::Error(query.lastError().text());
        if (!query.next())
            throw qm::Error(fromUtf8("Tabellen QUELLMARUSER är tom."));
        return {columnText(query, "QMUSERNAME"), columnText(query, "QMPASSWORD")};
    }

private:
    void release()
    {
        if (m_inTransaction)
            m_database.rollback();
        // The handle is dropped before closeDatabase, so this object holds no copy of the named
        // connection while it is closed.
        m_database = QSqlDatabase();
        qm::platform::closeDatabase(credentialConnectionName);
    }

    static QString columnText(const QSqlQuery& query, const char* column)
    {
        const QVariant value = query.value(QString::fromLatin1(column));
        // An invalid value means the result has no column of that name.
        if (!value.isValid())
            throw qm::Error(fromUtf8("Kolumnen %1 saknas i QUELLMARUSER.").arg(QLatin1String(column)));
        return value.toString();
    }

    QSqlDatabase m_database;
    bool m_inTransaction = false;
};

void fetchCredentials(const QString& userName, const QString& password,
                      qm::platform::ConnectDeadline& deadline)
{
    try {
        const QString provider = GetConnectionValue(ConnectionString, QStringLiteral("Provider="), separator);
        std::pair<QString, QString> stored;
        {
            // The inner scope ends the connection (rollback, close, removal) before the values are
            // decoded.
            const TCredentialConnection connection(provider, userName, password, deadline);
            stored = connection.storedCredentials();
        }
        // Both values are replaced, even when only one of them was blank.
        DBConnection.Username = decoded(stored.first);
        DBConnection.Password = decoded(stored.second);
    } catch (const qm::Error&) {
        // A failed fetch is no reason to stop: the fallback credentials of the settings
        // are used, without a message.
        DBConnection.Username = ReadSetting(QmSettings::FallbackUserName);
        DBConnection.Password = ReadSetting(QmSettings::FallbackPassword);
    }
}

qsizetype plainValueEnd(const QString& text, qsizetype from, const QString& separator)
{
    // For "abc;def" from 0 this gives 3; with no separator left it is the text's length.
    const qsizetype stop = text.indexOf(separator, from);
    return stop < 0 ? text.size() : stop;
}

// The value's end: after its closing quote, else at the separator or the string's end.
// An unterminated quote is taken as plain text.
qsizetype valueEnd(const QString& text, qsizetype from, const QString& separator)
{
    qsizetype end = 0;
    try {
        // readOleDbValue reports where the value ended through its last argument; the value itself
        // is discarded.
        qm::platform::readOleDbValue(text, from, separator, &end);
    } catch (const qm::Error&) {
        end = plainValueEnd(text, from, separator);
    }
    return end;
}

void scanFolder(const QString& folder, const QString& pattern, QStringList& found)
{
    try {
        // Depth-first: subfolders listed before the first file entry are scanned, and at that file
        // entry this folder's matches are added; if any matched, this folder's scan stops. Errors
        // are reported per folder, so a failing subfolder leaves its parent's scan running with
        // what was found.
        const QDir dir(folder);
        // A missing folder is skipped silently; an existing but unreadable one is reported.
        if (!dir.exists())
            return;
        if (!dir.isReadable())
            throw qm::Error(fromUtf8("Mappen \"%1\" kan inte läsas.").arg(folder));
        const QDir::Filters everything =
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        for (const QFileInfo& entry : dir.entryInfoList(everything, QDir::Unsorted)) {
            // A link to a folder is not followed (a link back up would never end the
            // scan), but it is still a folder entry: it must not stand in for a file and
            // end the folder's scan before the subfolders after it.
            if (entry.isDir()) {
                if (!entry.isSymLink())
                    scanFolder(folder + u'/' + entry.fileName(), pattern, found);
                continue;
            }
            // The pattern is matched against every entry, folders included, so a folder whose name
            // fits is added too.
            const QStringList matches = dir.entryList({pattern}, everything, QDir::Unsorted);
            for (const QString& name : matches)
                found.append(folder + u'/' + name);
            if (!matches.isEmpty())
                return;
        }
    } catch (const qm::Error& error) {
        ShowError(fromUtf8("Det gick inte att skanna efter filer!\r\r") + error.message());
    }
}

} // namespace

void SetDataProviderChooser(TDataProviderChooser* chooser)
{
    dataProviderChooser = chooser;
}

QString FileNamePart(const QString& path)
{
    // Both separators are checked; with neither, -1 + 1 gives 0 and the whole path is returned.
    // For "C:\Links/a.udl" the result is "a.udl".
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(slash + 1);
}

QString GetConnectionValue(const QString& connectionString, const QString& key, const QString& separator)
{
    // The first occurrence of the key is used, matched case-sensitively, so the key must be
    // spelled as it appears in the string.
    const qsizetype found = connectionString.indexOf(key);
    if (found < 0)
        return {};
    const qsizetype from = found + key.size();
    try {
        // A quoted value is unquoted; if readOleDbValue rejects it, the raw text up to the
        // separator is returned instead.
        return qm::platform::readOleDbValue(connectionString, from, separator);
    } catch (const qm::Error&) {
        return connectionString.mid(from, plainValueEnd(connectionString, from, separator) - from);
    }
}

void SetConnectionValue(QString& connectionString, const QString& key, const QString& separator,
                        const QString& value)
{
    const qsizetype found = connectionString.indexOf(key);
    if (found >= 0) {
        const qsizetype from = found + key.size();
        // Only the old value's text is replaced, keeping the key and everything after it:
        // "A=1;B=2" with key "A=" and value "3" becomes "A=" + quoteOleDbValue("3") + ";B=2".
        const qsizetype end = valueEnd(connectionString, from, separator);
        connectionString =
            connectionString.left(from) + qm::platform::quoteOleDbValue(value) + connectionString.mid(end);
    } else if (!value.isEmpty()) {
        // Appended with a leading semicolon even when the string is empty.
        connectionString += u';' + key + qm::platform::quoteOleDbValue(value);
    }
}

QStringList FindFiles(const QString& folder, const QString& pattern)
{
    QStringList found;
    // A trailing '/' is dropped so joined paths get no double slash; a trailing backslash is kept.
    scanFolder(folder.endsWith(u'/') ? folder.chopped(1) : folder, pattern, found);
    return found;
}

bool SetupConnection(const QString& userName, const QString& password,
                     qm::platform::ConnectDeadline& deadline)
{
    try {
        // Without a provider in the string the data link file supplies one, which may show a
        // warning and the chooser.
        if (!connectionStringContains("PROVIDER="))
            settleDataProvider();
        fillDBConnection();
        if (!usesIntegratedSecurity()) {
            // The fetch's own strings carry no time-out: the data link's governs.
            deadline.start(ConnectionString);
            if (isBlank(DBConnection.Username) || isBlank(DBConnection.Password))
                fetchCredentials(userName, password, deadline);
            // The final values, whether fetched, decoded or taken from settings, are written into
            // ConnectionString; with integrated security the string stays as it was.
            writeBackDBConnection();
        }
        return true;
    } catch (const qm::Error& error) {
        // fetchCredentials handles its own qm::Error, so errors reaching here come from other
        // steps such as settling and reading the data link.
        ShowError(fromUtf8("Det gick inte att hämta användarnamn och lösenord till databasen!\r\r") +
                  error.message());
        return false;
    }
}

bool SetupConnection(const QString& userName, const QString& password)
{
    // A fresh deadline for callers that have none; it is started only when integrated security is
    // not used.
    qm::platform::ConnectDeadline deadline;
    return SetupConnection(userName, password, deadline);
}
