/*
 * Turns a statistics command's command line into a StatisticsInput, loads the statistics it names,
 * and runs the command around them. runStatisticsCommand drives three steps in order: expand the
 * arguments, parse them, then do the work; parse errors become usage errors and the others become
 * failures. StatisticsInputOptions::parse picks one of two sources: a data file named by --read,
 * loaded through onDataFile, or a database request, for which loadStatistics reads the password
 * file only at load time. The other helpers parse shared option values and report how a file's
 * dates were read.
 */
#include "StatisticsInput.h"

#include "Commands.h"
#include "services/QuellmarTools.h"
#include "statistics/DateForms.h"
#include "statistics/LicenseCapacity.h"
#include "statistics/StatisticsDataFile.h"
#include "statistics/StatisticsSelection.h"

#include <QFile>
#include <algorithm>

namespace qmtool {

namespace {

QDate parseDay(const QString& text, const char* option)
{
    // The fixed format refuses other layouts and impossible days, and each failure becomes an
    // error that names the option.
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        throw qm::Error(
            QStringLiteral("--%1 expects a date YYYY-MM-DD, not '%2'").arg(QLatin1String(option), text));
    return day;
}

int parseMinimum(const QString& text)
{
    bool ok = false;
    const int minimum = text.toInt(&ok);
    // Both bounds are inclusive, and text that is not a whole number fails toInt and gets the same
    // message.
    if (!ok || minimum < qm::stats::lowestMinimumUsers || minimum > qm::stats::highestMinimumUsers)
        throw qm::Error(QStringLiteral("--min expects a whole number from %1 to %2, not '%3'")
                            .arg(qm::stats::lowestMinimumUsers)
                            .arg(qm::stats::highestMinimumUsers)
                            .arg(text));
    return minimum;
}

// The password comes from a file, never from the command line, where other users of
// the system could read it.
QString readPassword(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw qm::Error(
            QStringLiteral("cannot read the password file %1: %2").arg(fileName, file.errorString()));
    // Only the first line counts: "secret\r\n" loses two characters and "secret\n" one, both
    // leaving secret. A line with no ending is taken whole, an empty file gives an empty password,
    // and any other whitespace stays part of the password.
    const QByteArray line = file.readLine();
    return QString::fromUtf8(line.endsWith('\n') ? line.chopped(line.endsWith("\r\n") ? 2 : 1) : line);
}

QString parseDateForm(const QString& key)
{
    // The accepted keys are those of the date forms the regional settings offer, so the list in
    // the message shows what this system accepts.
    const QStringList keys = qm::stats::dateFormKeys(qm::stats::dateForms(qm::platform::RegionalSettings()));
    if (!keys.contains(key))
        throw qm::Error(QStringLiteral("--date-form expects one of %1, not '%2'")
                            .arg(keys.join(QStringLiteral(", ")), printable(key)));
    return key;
}

void warnAboutDates(const qm::stats::TStatisticsResult& result, const char* command)
{
    // Only a result loaded from a data file can carry a date warning; a result with any other
    // origin prints nothing.
    const auto* file = std::get_if<qm::stats::TCustomerFileOrigin>(&result.origin);
    if (!file || file->dateWarning.isEmpty())
        return;
    QTextStream err(stderr);
    err.setEncoding(QStringConverter::Utf8);
    err << "qmtool " << command << ": " << printableMessage(file->dateWarning) << '\n';
}

} // namespace

const char StatisticsInputOptions::usage[] =
    "  --udl FILE            the data link file of the database\n"
    "  --user U              user name, used when the data link carries none\n"
    "  --password-file F     file whose first line is the password\n"
    "  --from, --to          first and last day (default: the whole range of the samples)\n"
    "  --program ID          a program to include, repeatable (default: all programs)\n"
    "  --min N               minimum peak shown, 1 to 1000 (default 1)\n"
    "  --read FILE.qmz       the rows of a statistics data file instead; no database\n"
    "  --date-form FORM      with --read: the form of the file's dates (default: the one that\n"
    "                        fits them; a warning tells when several fit or some do not):\n"
    "                        local, iso, de, da, fi, gb, au, nl, us or local-loose\n";

StatisticsInputOptions::StatisticsInputOptions()
    : m_udl(QStringLiteral("udl"), QString(), QStringLiteral("FILE")),
      m_user(QStringLiteral("user"), QString(), QStringLiteral("U")),
      m_passwordFile(QStringLiteral("password-file"), QString(), QStringLiteral("F")),
      m_from(QStringLiteral("from"), QString(), QStringLiteral("YYYY-MM-DD")),
      m_to(QStringLiteral("to"), QString(), QStringLiteral("YYYY-MM-DD")),
      m_program(QStringLiteral("program"), QString(), QStringLiteral("ID")),
      m_minimum(QStringLiteral("min"), QString(), QStringLiteral("N")),
      m_read(QStringLiteral("read"), QString(), QStringLiteral("FILE.qmz")),
      m_dateForm(QStringLiteral("date-form"), QString(), QStringLiteral("FORM"))
{}

void StatisticsInputOptions::addTo(QCommandLineParser& parser) const
{
    parser.addOptions(
        {m_udl, m_user, m_passwordFile, m_from, m_to, m_program, m_minimum, m_read, m_dateForm});
}

StatisticsInput StatisticsInputOptions::parse(const QCommandLineParser& parser) const
{
    StatisticsInput input;
    if (parser.isSet(m_read)) {
        // Every database option counts here, --to included, so --to with an address is refused
        // together with --read as well.
        const bool withDatabase =
            anyIsSet(parser, {m_udl, m_user, m_passwordFile, m_from, m_to, m_program, m_minimum});
        // values().size() catches --read given twice, where value() alone would show only the last
        // one.
        if (withDatabase || parser.values(m_read).size() != 1 || parser.value(m_read).isEmpty())
            throw qm::Error(QStringLiteral("--read takes one FILE.qmz and no other option of a database"));
        input.readFile = parser.value(m_read);
        if (parser.isSet(m_dateForm))
            input.dateForm = parseDateForm(parser.value(m_dateForm));
        return input;
    }
    if (parser.isSet(m_dateForm))
        throw qm::Error(QStringLiteral("--date-form goes with --read only"));
    if (!parser.isSet(m_udl))
        throw qm::Error(QStringLiteral("--udl FILE is required"));
    input.request.dataLink = parser.value(m_udl);
    input.request.userName = parser.value(m_user);
    input.passwordFile = parser.value(m_passwordFile);
    if (parser.isSet(m_from))
        input.request.firstDay = parseDay(parser.value(m_from), "from");
    // Each --to value is sorted by '@': addresses collect in toAddresses and dates set lastDay.
    // When several dates are given, the last one wins.
    for (const QString& value : parser.values(m_to)) {
        if (value.contains(u'@'))
            input.toAddresses << value;
        else
            input.request.lastDay = parseDay(value, "to");
    }
    const qm::stats::TStatisticsRequest& days = input.request;
    // The order check runs only when both days were given; a single day is accepted as it is.
    if (days.firstDay.isValid() && days.lastDay.isValid() && days.firstDay > days.lastDay)
        throw qm::Error(QStringLiteral("--from %1 is later than --to %2")
                            .arg(days.firstDay.toString(Qt::ISODate), days.lastDay.toString(Qt::ISODate)));
    input.request.programs = parser.values(m_program);
    if (parser.isSet(m_minimum))
        input.request.minimum = parseMinimum(parser.value(m_minimum));
    return input;
}

qm::stats::TStatisticsResult loadStatistics(StatisticsInput input, const char* command)
{
    if (!input.readFile.isEmpty()) {
        qm::stats::TStatisticsResult result;
        onDataFile("read", input.readFile, [&](qm::archive::TZLBArchive& archive) {
            result = qm::stats::loadCustomerFile(archive, input.readFile, input.dateForm);
        });
        warnAboutDates(result, command);
        return result;
    }
    // Only the database path calls InitPaths, before the request; a data file is read without it.
    InitPaths();
    // input is a copy, so the password read here lives only in this call's request and never
    // reaches the caller's StatisticsInput.
    if (!input.passwordFile.isEmpty())
        input.request.password = readPassword(input.passwordFile);
    return qm::stats::requestStatistics(input.request);
}

// "ID=N": identifiers may hold '=' themselves, numbers cannot.
qm::stats::TCapacities parseCapacities(const QStringList& values)
{
    qm::stats::TCapacities capacities;
    for (const QString& value : values) {
        // lastIndexOf takes the last '=', so "a=b=3" gives the ID a=b and the count 3. With no
        // '=', equals is -1, licences stays empty and the value is refused.
        const qsizetype equals = value.lastIndexOf(u'=');
        const std::optional<int> licences =
            equals < 0 ? std::nullopt : qm::stats::licenceCount(value.mid(equals + 1));
        if (!licences)
            throw qm::Error(
                QStringLiteral("--capacity expects ID=N, N a whole number of at least 1, not '%1'")
                    .arg(value));
        capacities.insert(value.left(equals), *licences);
    }
    return capacities;
}

bool isHelp(const QStringList& args)
{
    // Checks the raw arguments before any expansion or parsing, so help is shown even when the
    // rest would fail.
    return args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"));
}

bool anyIsSet(const QCommandLineParser& parser, const QList<QCommandLineOption>& options)
{
    return std::any_of(options.cbegin(), options.cend(),
                       [&](const QCommandLineOption& option) { return parser.isSet(option); });
}

void parseOptions(QCommandLineParser& parser, const char* name, const QStringList& args)
{
    // QCommandLineParser takes the first element as the program's name, so one is put in front; an
    // unknown option or a missing value fails here.
    if (!parser.parse(QStringList{QStringLiteral("qmtool ") + QLatin1String(name)} + args))
        throw qm::Error(parser.errorText());
    // Every argument must belong to an option; a stray word is refused, and the message names the
    // first one.
    if (!parser.positionalArguments().isEmpty())
        throw qm::Error(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
}

int runStatisticsCommand(const char* name, const QString& usage, const QStringList& args,
                         const StatisticsCommandSteps& steps)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    if (isHelp(args)) {
        out << usage;
        return Success;
    }
    // An empty message means the cause was already reported, so only the failure status is
    // returned.
    const auto fail = [&err, name](const qm::Error& error) {
        if (!error.message().isEmpty())
            err << "qmtool " << name << ": " << printableMessage(error.message()) << '\n';
        return Failure;
    };
    // Without an expand step, the arguments go on unchanged.
    QStringList expanded = args;
    try {
        if (steps.expand)
            expanded = steps.expand(args);
    } catch (const qm::Error& error) {
        return fail(error);
    }
    try {
        steps.parse(expanded);
    } catch (const qm::Error& error) {
        // Unlike fail, a parse error is always printed, followed by the whole usage.
        err << "qmtool " << name << ": " << printableMessage(error.message()) << '\n' << usage;
        return UsageError;
    }
    try {
        steps.work(out);
    } catch (const qm::Error& error) {
        return fail(error);
    }
    return Success;
}

} // namespace qmtool
