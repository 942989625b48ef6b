/*
 * Writes and reads the customer info entry, a UTF-8 text of key=value lines ending in CR LF.
 * InfoWriter escapes each value so that no line holds a break or control character.
 * parseCustomerInfo splits the text at '\n', drops a trailing '\r', unescapes the value and hands
 * key and value to InfoReader, which sets the matching TCustomerInfo field. A line that cannot be
 * read adds a numbered Swedish problem and reading goes on, so one bad line loses only that line.
 * customerInfoOf and storedCustomerInfo build the info from a statistics result.
 */
#include "statistics/CustomerInfo.h"

#include "platform/RegionalSettings.h"
#include "statistics/LicenseCapacity.h"
#include "statistics/ResultMail.h"

#include <QStringConverter>
#include <algorithm>
#include <optional>

namespace qm::stats {

namespace {

// Written under the key "format"; the reader passes it by, as it does any key it does not know.
const QByteArray formatVersion = "1";
// A fixed ISO day form for first and last, independent of the regional settings.
const QString dayForm = QStringLiteral("yyyy-MM-dd");

QString escaped(const QString& value)
{
    QString text;
    text.reserve(value.size());
    for (const QChar c : value) {
        // A backslash is doubled so the reader can tell it from an escape: "a\b" becomes "a\\b". A
        // tab (0x09) becomes "\x09" and DEL becomes "\x7f".
        if (c == u'\\')
            text += QStringLiteral("\\\\");
        else if (c == u'\r')
            text += QStringLiteral("\\r");
        else if (c == u'\n')
            text += QStringLiteral("\\n");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            text += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            text += c;
    }
    return text;
}

// The value of an escaped text; nothing when an escape is incomplete or unknown.
std::optional<QString> unescaped(QStringView text)
{
    QString value;
    value.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\') {
            value += text[i];
            continue;
        }
        // A backslash at the very end has nothing to escape.
        if (++i == text.size())
            return std::nullopt;
        switch (text[i].unicode()) {
        case u'\\':
            value += u'\\';
            break;
        case u'r':
            value += u'\r';
            break;
        case u'n':
            value += u'\n';
            break;
        case u'x': {
            // Exactly two hex digits must follow. Near the end, mid gives fewer and the size check
            // refuses them: "\x4" fails, while "\x1F" gives U+001F.
            const QStringView digits = text.mid(i + 1, 2);
            const auto isHexDigit = [](QChar c) {
                return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
            };
            if (digits.size() != 2 || !std::all_of(digits.begin(), digits.end(), isHexDigit))
                return std::nullopt;
            value += QChar(digits.toInt(nullptr, 16));
            // i now points at the second digit, and the loop's ++i steps past it.
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return value;
}

class InfoWriter
{
public:
    // The key is written as given, without escaping, and each value goes on a line of its own.
    void add(const char* key, const QString& value)
    {
        m_text += QString::fromLatin1(key) + u'=' + escaped(value) + QStringLiteral("\r\n");
    }
    // UTF-8, the encoding parseCustomerInfo requires.
    QByteArray bytes() const { return m_text.toUtf8(); }

private:
    QString m_text;
};

// Applies one line's key and value to the info; the reason when the value does not read.
class InfoReader
{
public:
    explicit InfoReader(TCustomerInfo& info) : m_info(info) {}

    // Keys it does not know, format among them, are ignored. A repeated key overwrites the earlier
    // value, except program, which appends each value in order. Keys without a check take the
    // value as it stands.
    std::optional<QString> apply(QStringView key, const QString& value)
    {
        if (key == u"customer")
            m_info.customer = value;
        else if (key == u"written")
            return readWritten(value);
        else if (key == u"version")
            m_info.version = value;
        else if (key == u"date_form")
            m_info.dateForm = value;
        else if (key == u"data_provider")
            m_info.dataProvider = value;
        else if (key == u"first")
            return readDay(value, m_info.selection.firstDay);
        else if (key == u"last")
            return readDay(value, m_info.selection.lastDay);
        else if (key == u"minimum")
            return readMinimum(value);
        else if (key == u"program")
            m_info.selection.programs += value;
        else if (key == u"capacity")
            return readCapacity(value);
        return std::nullopt;
    }

private:
    std::optional<QString> readWritten(const QString& value)
    {
        // The ISO date-time is kept in UTC whatever offset it was written with.
        const QDateTime written = QDateTime::fromString(value, Qt::ISODate);
        if (!written.isValid())
            return QStringLiteral("tidpunkten är ingen tid");
        m_info.written = written.toUTC();
        return std::nullopt;
    }

    static std::optional<QString> readDay(const QString& value, QDate& day)
    {
        // day is overwritten even when the text is not a date, so a bad first or last leaves an
        // invalid date rather than the earlier value.
        day = QDate::fromString(value, dayForm);
        if (!day.isValid())
            return QStringLiteral("datumet är inget datum");
        return std::nullopt;
    }

    std::optional<QString> readMinimum(const QString& value)
    {
        bool ok = false;
        const int minimum = value.toInt(&ok);
        // Zero, a negative number or text that is not a number is refused, and the minimum keeps
        // its value.
        if (!ok || minimum < 1)
            return QStringLiteral("minsta antalet är inget heltal från 1");
        m_info.selection.minimum = minimum;
        return std::nullopt;
    }

    std::optional<QString> readCapacity(const QString& value)
    {
        // The form is "licences;program", split at the first ';', so a program name may hold ';':
        // "5;a;b" gives 5 for "a;b". With no ';', the separator check refuses the line.
        const qsizetype separator = value.indexOf(u';');
        const std::optional<int> licences = licenceCount(value.left(separator));
        if (separator < 0 || !licences)
            return QStringLiteral("antalet licenser är inget heltal från 1");
        m_info.capacities.insert(value.mid(separator + 1), *licences);
        return std::nullopt;
    }

    TCustomerInfo& m_info;
};

QString problemOnLine(qsizetype line, const QString& reason)
{
    // The line number given is counted from 1.
    return QStringLiteral("Rad %1 i %2 kan inte läsas: %3.").arg(line).arg(customerInfoEntryName(), reason);
}

} // namespace

QString customerInfoEntryName()
{
    return QStringLiteral("kundinfo.txt");
}

TCustomerInfo customerInfoOf(const TStatisticsResult& result, const QString& customer,
                             const TCapacities& capacities)
{
    // The date form comes from the regional settings at the time the info is built.
    const qm::platform::RegionalSettings regional;
    TCustomerInfo info;
    info.customer = customer;
    info.written = QDateTime::currentDateTimeUtc();
    info.version = QStringLiteral(QM_VERSION);
    info.dateForm = regional.shortDateFormat() + u' ' + regional.longTimeFormat();
    info.capacities = capacities;
    // Only a result from the database carries a data provider and a selection; other origins leave
    // them at their defaults.
    if (const auto* database = std::get_if<TDatabaseOrigin>(&result.origin)) {
        info.dataProvider = database->dataProvider;
        info.selection = database->selection;
    }
    return info;
}

TCustomerInfo storedCustomerInfo(const TStatisticsResult& result, const QString& customer,
                                 const TCapacities& capacities)
{
    const TLicenceOwner owner = licenceOwnerOf(result.origin);
    // The stored numbers come first, and the given capacities override them for the same program.
    TCapacities owned = storedCapacities(owner, overviewPrograms(result.rows));
    owned.insert(capacities);
    if (!customer.isEmpty())
        return customerInfoOf(result, customer, owned);
    // A customer's rows written again stay that customer's.
    const auto* identity = std::get_if<TCustomerIdentity>(&owner);
    // With no customer given, the rows' own customer is used when the origin names one, else the
    // stored customer name.
    return customerInfoOf(result, identity ? identity->customer : storedCustomerName(), owned);
}

QByteArray customerInfoText(const TCustomerInfo& info)
{
    InfoWriter writer;
    writer.add("format", QString::fromLatin1(formatVersion));
    writer.add("customer", info.customer);
    // written, first and last are left out when invalid, and the reader then leaves those fields
    // unset.
    if (info.written.isValid())
        writer.add("written", info.written.toUTC().toString(Qt::ISODate));
    writer.add("version", info.version);
    writer.add("date_form", info.dateForm);
    writer.add("data_provider", info.dataProvider);
    if (info.selection.firstDay.isValid())
        writer.add("first", info.selection.firstDay.toString(dayForm));
    if (info.selection.lastDay.isValid())
        writer.add("last", info.selection.lastDay.toString(dayForm));
    writer.add("minimum", QString::number(info.selection.minimum));
    for (const QString& program : info.selection.programs)
        writer.add("program", program);
    QStringList programs = info.capacities.keys();
    // Capacities are sorted by code point, so the same numbers always give the same bytes.
    // Programs keep the selection's order.
    std::sort(programs.begin(), programs.end(), codePointLess);
    for (const QString& program : programs)
        writer.add("capacity", QString::number(info.capacities.value(program)) + u';' + program);
    return writer.bytes();
}

TCustomerInfoReading parseCustomerInfo(QByteArrayView text)
{
    TCustomerInfoReading reading;
    // The size is checked before decoding, so an oversized entry is never decoded at all.
    if (text.size() > maximumCustomerInfoSize) {
        reading.problems += QStringLiteral("%1 är större än %2 byte och lästes inte.")
                                .arg(customerInfoEntryName())
                                .arg(maximumCustomerInfoSize);
        return reading;
    }
    auto decode = QStringDecoder(QStringDecoder::Utf8);
    const QString decoded = decode(text);
    // Any invalid UTF-8 refuses the whole text, not just the lines it occurs in.
    if (decode.hasError()) {
        reading.problems += QStringLiteral("%1 är inte UTF-8 och lästes inte.").arg(customerInfoEntryName());
        return reading;
    }
    InfoReader reader(reading.info);
    const QList<QStringView> lines = QStringView(decoded).split(u'\n');
    for (qsizetype index = 0; index < lines.size(); ++index) {
        QStringView line = lines[index];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const qsizetype equals = line.indexOf(u'=');
        // With no '=', indexOf gives -1 and mid(0) unescapes the whole line; the equals check
        // below then discards that result.
        const std::optional<QString> value = unescaped(line.mid(equals + 1));
        std::optional<QString> problem;
        // equals of 0 means an empty key, which is refused like a missing '='.
        if (equals <= 0)
            problem = QStringLiteral("raden har inget \"=\"");
        else if (!value)
            problem = QStringLiteral("värdet har en ofullständig \"\\\"");
        else
            problem = reader.apply(line.left(equals), *value);
        if (problem)
            reading.problems += problemOnLine(index + 1, *problem);
    }
    return reading;
}

} // namespace qm::stats
