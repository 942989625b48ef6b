// qmtool stats: "Anslut till databasen" and "Uppdatera" without a window, printing the
// statistics table's rows in table order.
#include "Commands.h"
#include "statistics/QMVirtualTable.h"
#include "statistics/StatisticsDataFile.h"
#include "statistics/StatisticsReport.h"
#include "statistics/StatisticsSelection.h"
#include "platform/Error.h"
#include "services/QuellmarTools.h"

#include <QCommandLineParser>
#include <QFile>
#include <QTextStream>

namespace {

const char usage[] = "Usage: qmtool stats --udl FILE [--user U] [--password-file F] [--from YYYY-MM-DD]\n"
                     "                    [--to YYYY-MM-DD] [--program ID]... [--min N] [--write FILE.qmz]\n"
                     "       qmtool stats --read FILE.qmz\n"
                     "Connects through the data link FILE as \"Anslut till databasen\" does and prints the\n"
                     "statistics of \"Uppdatera\": each program's peak per calendar day, one line\n"
                     "SITEIDTYP\u00A4DATUM\u00A4USERSJUSTNU\u00A4 per row in table order (UTF-8, DATUM as\n"
                     "yyyy-MM-dd HH:mm:ss, the time left out at midnight).\n"
                     "  --udl FILE            the data link file of the database\n"
                     "  --user U              user name, used when the data link carries none\n"
                     "  --password-file F     file whose first line is the password\n"
                     "  --from, --to          first and last day (default: the whole range of the samples)\n"
                     "  --program ID          a program to include, repeatable (default: all programs)\n"
                     "  --min N               minimum peak shown, 1 to 1000 (default 1)\n"
                     "  --write FILE.qmz      write the rows as a statistics data file instead of printing\n"
                     "                        them (replacing any file there; text in the system's locale)\n"
                     "  --read FILE.qmz       print the rows of a statistics data file; no database\n";

struct ParsedRequest
{
    qm::stats::TStatisticsRequest request;
    QString passwordFile;
    QString writeFile;
    QString readFile;
};

QDate parseDay(const QString& text, const char* option)
{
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
    if (!ok || minimum < qm::stats::lowestMinimumUsers || minimum > qm::stats::highestMinimumUsers)
        throw qm::Error(QStringLiteral("--min expects a whole number from %1 to %2, not '%3'")
                            .arg(qm::stats::lowestMinimumUsers)
                            .arg(qm::stats::highestMinimumUsers)
                            .arg(text));
    return minimum;
}

// Throws qm::Error for a usage error.
ParsedRequest parseArguments(const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption udl(QStringLiteral("udl"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption user(QStringLiteral("user"), QString(), QStringLiteral("U"));
    const QCommandLineOption passwordFile(QStringLiteral("password-file"), QString(), QStringLiteral("F"));
    const QCommandLineOption from(QStringLiteral("from"), QString(), QStringLiteral("YYYY-MM-DD"));
    const QCommandLineOption to(QStringLiteral("to"), QString(), QStringLiteral("YYYY-MM-DD"));
    const QCommandLineOption program(QStringLiteral("program"), QString(), QStringLiteral("ID"));
    const QCommandLineOption minimum(QStringLiteral("min"), QString(), QStringLiteral("N"));
    const QCommandLineOption write(QStringLiteral("write"), QString(), QStringLiteral("FILE.qmz"));
    const QCommandLineOption read(QStringLiteral("read"), QString(), QStringLiteral("FILE.qmz"));
    parser.addOptions({udl, user, passwordFile, from, to, program, minimum, write, read});
    if (!parser.parse(QStringList{QStringLiteral("qmtool stats")} + args))
        throw qm::Error(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        throw qm::Error(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    ParsedRequest parsed;
    if (parser.isSet(read)) {
        if (parser.optionNames().size() > 1 || parser.value(read).isEmpty())
            throw qm::Error(QStringLiteral("--read takes one FILE.qmz and no other option"));
        parsed.readFile = parser.value(read);
        return parsed;
    }
    if (!parser.isSet(udl))
        throw qm::Error(QStringLiteral("--udl FILE is required"));
    parsed.writeFile = parser.value(write);
    parsed.request.dataLink = parser.value(udl);
    parsed.request.userName = parser.value(user);
    parsed.passwordFile = parser.value(passwordFile);
    if (parser.isSet(from))
        parsed.request.firstDay = parseDay(parser.value(from), "from");
    if (parser.isSet(to))
        parsed.request.lastDay = parseDay(parser.value(to), "to");
    parsed.request.programs = parser.values(program);
    if (parser.isSet(minimum))
        parsed.request.minimum = parseMinimum(parser.value(minimum));
    return parsed;
}

// The password comes from a file, never from the command line, where other users of
// the system could read it.
QString readPassword(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw qm::Error(
            QStringLiteral("cannot read the password file %1: %2").arg(fileName, file.errorString()));
    const QByteArray line = file.readLine();
    return QString::fromUtf8(line.endsWith('\n') ? line.chopped(line.endsWith("\r\n") ? 2 : 1) : line);
}

QString datumText(const QDateTime& datum)
{
    return datum.toString(datum.time() == QTime(0, 0) ? QStringLiteral("yyyy-MM-dd")
                                                      : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void printRows(TVirtualTable& table, QTextStream& out)
{
    const QChar separator(u'\u00A4');
    for (table.First(); !table.Eof(); table.Next()) {
        out << table.FieldByName(QStringLiteral("SITEIDTYP")).AsString() << separator
            << datumText(table.FieldByName(QStringLiteral("DATUM")).AsDateTime()) << separator
            << table.FieldByName(QStringLiteral("USERSJUSTNU")).AsInteger() << separator << '\n';
    }
}

// Runs one step on a data file, naming the file in its error: the archive's texts name none.
template <typename Step> void onDataFile(const char* verb, const QString& fileName, Step step)
{
    try {
        qm::archive::TZLBArchive archive;
        step(archive);
    } catch (const qm::Error& error) {
        throw qm::Error(
            QStringLiteral("cannot %1 %2: %3").arg(QLatin1String(verb), fileName, error.message()));
    }
}

bool isHelp(const QStringList& args)
{
    return args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"));
}

} // namespace

int qmtool::runStats(const QStringList& args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    if (isHelp(args)) {
        out << usage;
        return Success;
    }
    ParsedRequest parsed;
    try {
        parsed = parseArguments(args);
    } catch (const qm::Error& error) {
        err << "qmtool stats: " << error.message() << '\n' << usage;
        return UsageError;
    }
    try {
        TQMVirtualTable table;
        qm::stats::defineStatisticsTable(table);
        if (!parsed.readFile.isEmpty()) {
            onDataFile("read", parsed.readFile, [&](qm::archive::TZLBArchive& archive) {
                qm::stats::loadStatisticsTable(archive, parsed.readFile, table);
            });
            printRows(table, out);
            return Success;
        }
        InitPaths();
        if (!parsed.passwordFile.isEmpty())
            parsed.request.password = readPassword(parsed.passwordFile);
        qm::stats::produceStatistics(parsed.request, table);
        if (parsed.writeFile.isEmpty())
            printRows(table, out);
        else
            onDataFile("write", parsed.writeFile, [&](qm::archive::TZLBArchive& archive) {
                qm::stats::saveStatisticsTable(archive, table, parsed.writeFile);
            });
    } catch (const qm::Error& error) {
        // An empty message: the connection set-up has already said why.
        if (!error.message().isEmpty())
            err << "qmtool stats: " << error.message() << '\n';
        return Failure;
    }
    return Success;
}
