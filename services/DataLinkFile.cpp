/*
 * Reads, checks, rewrites and writes data link files. readDataLinkBytes reads a file with a size
 * cap, parse checks the bytes for encoding, an [oledb] section and a Provider line, and keeps only
 * the properties parsed from that line. connectionString puts Provider first again, and serialize
 * encodes the result as UTF-16LE with a byte-order mark for write. ReadDataLinkConnectionString
 * reads the Provider line on its own and turns every failure into an empty provider.
 */
#include "services/DataLinkFile.h"

#include "platform/Error.h"
#include "platform/FileReplacement.h"
#include "platform/IniFile.h"
#include "platform/SmallFile.h"

#include <QFile>

using qm::platform::OleDbConnectionString;

namespace {

// Data link files are a few hundred bytes; anything this large is not one.
constexpr qint64 maximumDataLinkSize = 1024 * 1024;

const QString commentLine = QStringLiteral("; Everything after this line is an OLE DB initstring");

QString fromUtf8(const char* text)
{
    return QString::fromUtf8(text);
}

// The raw value of the "Provider" line of section "oledb" (names compared without
// regard to case, the first one wins, as the INI reader does), or nothing.
std::optional<QString> providerLineValue(const QString& text)
{
    // Only a section header sets this, so Provider lines before [oledb] or in another section are
    // ignored, and the next header after [oledb] ends the search. Lines are trimmed, so a CRLF
    // file's carriage return never reaches the value.
    bool inSection = false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            if (inSection)
                return std::nullopt;
            inSection = line.compare(u"[oledb]", Qt::CaseInsensitive) == 0;
            continue;
        }
        // equals > 0 skips lines with no key, such as "=x". For "Provider = SQLOLEDB;Data
        // Source=x" the key trims to Provider and the value is the whole rest of the line,
        // "SQLOLEDB;Data Source=x".
        const qsizetype equals = line.indexOf(u'=');
        if (inSection && equals > 0 &&
            line.left(equals).trimmed().compare(u"Provider", Qt::CaseInsensitive) == 0)
            return line.mid(equals + 1).trimmed().toString();
    }
    return std::nullopt;
}

bool hasOledbSection(const QString& text)
{
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.trimmed().compare(u"[oledb]", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray readDataLinkBytes(const QString& fileName)
{
    const qm::platform::SmallFile file = qm::platform::readSmallFile(fileName, maximumDataLinkSize);
    // A file over the cap and a file that cannot be read get separate messages; both throw.
    if (file.status == qm::platform::SmallFile::TooLarge)
        throw qm::Error(fromUtf8("Filen \"%1\" är för stor för att vara en datalänk.").arg(fileName));
    if (file.status != qm::platform::SmallFile::Read)
        throw qm::Error(fromUtf8("Datalänken \"%1\" kan inte läsas: %2").arg(fileName, file.reason));
    return file.bytes;
}

} // namespace

TDataLinkFile TDataLinkFile::parse(const QByteArray& bytes)
{
    TDataLinkFile dataLink;
    if (bytes.isEmpty())
        return dataLink;
    if (bytes.size() > maximumDataLinkSize)
        throw qm::Error(fromUtf8("Filen är för stor för att vara en datalänk."));
    // Bytes that hold a NUL but start with no UTF-16 byte-order mark are refused before decoding.
    const bool byteOrderMark = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (!byteOrderMark && bytes.contains('\0'))
        throw qm::Error(fromUtf8("Filen är ingen läsbar datalänk: UTF-16-text utan byte-order-märke."));
    const QString text = qm::platform::decodeIniText(bytes);
    if (!hasOledbSection(text))
        throw qm::Error(fromUtf8("Filen är ingen datalänk: avsnittet [oledb] saknas."));
    const std::optional<QString> value = providerLineValue(text);
    if (!value)
        throw qm::Error(fromUtf8("Datalänken saknar raden \"Provider=\" i avsnittet [oledb]."));
    // Only the Provider line's value is kept, parsed as a connection string with "Provider=" put
    // back in front; the section's other lines are dropped.
    dataLink.m_properties = OleDbConnectionString::parse(QStringLiteral("Provider=") + *value);
    return dataLink;
}

TDataLinkFile TDataLinkFile::read(const QString& fileName)
{
    return parse(readDataLinkBytes(fileName));
}

QString TDataLinkFile::connectionString() const
{
    // The file's one line must begin with "Provider=", wherever the property stood.
    OleDbConnectionString ordered;
    ordered.setValue(QStringLiteral("Provider"), m_properties.value(u"Provider"));
    for (const qm::platform::OleDbProperty& property : m_properties.properties()) {
        if (property.key.compare(u"Provider", Qt::CaseInsensitive) != 0)
            ordered.setValue(property.key, property.value);
    }
    return ordered.toString();
}

QByteArray TDataLinkFile::serialize() const
{
    const QString text = QStringLiteral("[oledb]\r\n") + commentLine + QStringLiteral("\r\n") +
                         connectionString() + QStringLiteral("\r\n");
    // Each QChar is written as its low byte, then its high byte, after the FF FE mark: 'P'
    // (0x0050) becomes 0x50 0x00.
    QByteArray bytes("\xFF\xFE");
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

void TDataLinkFile::write(const QString& fileName) const
{
    try {
        qm::platform::writeFileReplacing(fileName, serialize(),
                                         QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    } catch (const qm::Error& error) {
        // The file name is added to the writer's own message, so the caller's error says which
        // data link failed.
        throw qm::Error(fromUtf8("Datalänken \"%1\" kan inte sparas: %2").arg(fileName, error.message()));
    }
}

QString ReadDataLinkConnectionString(const QString& fileName)
{
    QString value;
    try {
        const QByteArray bytes = readDataLinkBytes(fileName);
        // Unlike parse, there is no [oledb] check beyond what providerLineValue does, and no
        // property parsing: the value is taken as it stands.
        value = providerLineValue(qm::platform::decodeIniText(bytes)).value_or(QString());
    } catch (const qm::Error&) {
        // An unreadable data link gives an empty provider; connecting then fails with
        // the connection's own message.
    }
    return QStringLiteral("Provider=") + value;
}
