/*
 * Turns the scheduling options of qmtool stats into effects on the request and the mail.
 * withConfigurationFiles splices a configuration file's lines into the argument list before
 * parsing. ScheduleOptions registers its options on the shared parser, and read then turns a
 * relative period into the request's days and gathers the mail settings. readPeriod must run after
 * the input options are parsed, because it refuses a request whose days --from or --to already
 * set. sendMail runs after the statistics are loaded and hands the stored recipients and the given
 * customer to the unattended mail sender.
 */
#include "ScheduleOptions.h"

#include "archive/ZLIBArchive.h"
#include "mail/AFQuickMail.h"
#include "platform/Error.h"
#include "platform/SmallFile.h"
#include "statistics/RelativePeriod.h"

namespace qmtool {

namespace {

const QString configOption = QStringLiteral("--config");

// A configuration is a few lines; a file far larger is no configuration.
constexpr qint64 maximumConfigurationSize = 64 * 1024;

// Only a regular file of sane size is read, as the settings hives are: a FIFO or a
// device named by mistake fails at once instead of blocking or filling memory.
QStringList configurationArguments(const QString& fileName)
{
    // Any status other than Read becomes one error that carries the reader's reason.
    const qm::platform::SmallFile file = qm::platform::readSmallFile(fileName, maximumConfigurationSize);
    if (file.status != qm::platform::SmallFile::Read)
        throw qm::Error(
            QStringLiteral("cannot read the configuration file %1: %2").arg(fileName, file.reason));
    QStringList arguments;
    // Lines are split on '\n' only; a '\r' left by CRLF endings is removed by trimmed() below.
    for (const QString& line : QString::fromUtf8(file.bytes).split(u'\n')) {
        const QString setting = line.trimmed();
        if (setting.isEmpty() || setting.startsWith(u'#'))
            continue;
        // With no '=', equals is -1 and left(-1) returns the whole setting, so "last-month"
        // becomes --last-month alone; "customer = North" becomes --customer and North, with both
        // sides trimmed.
        const qsizetype equals = setting.indexOf(u'=');
        arguments << QStringLiteral("--") + setting.left(equals).trimmed();
        if (equals >= 0)
            arguments << setting.mid(equals + 1).trimmed();
    }
    return arguments;
}

// Today in the local time zone. QM_TODAY (YYYY-MM-DD) fixes it for tests only, so they
// can stand on a year boundary; a schedule never sets it.
QDate today()
{
    const QString fixed = qEnvironmentVariable("QM_TODAY");
    if (fixed.isEmpty())
        return QDate::currentDate();
    const QDate day = QDate::fromString(fixed, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        throw qm::Error(QStringLiteral("QM_TODAY expects a date YYYY-MM-DD, not '%1'").arg(fixed));
    return day;
}

int parseDayCount(const QString& text)
{
    bool ok = false;
    // toInt fails on empty text, on fractions such as 2.5 and on values beyond int; these, like 0
    // and negatives, are all refused.
    const int days = text.toInt(&ok);
    if (!ok || days < 1)
        throw qm::Error(
            QStringLiteral("--last-days expects a whole number of at least 1, not '%1'").arg(text));
    return days;
}

} // namespace

QStringList withConfigurationFiles(const QStringList& args)
{
    QStringList expanded;
    for (qsizetype i = 0; i < args.size(); ++i) {
        // Both "--config=FILE" and "--config FILE" are accepted; in the first form, mid skips the
        // option name and its '='. A file's lines are appended as they stand, so a config line
        // inside a file is not expanded again. Arguments after --config come after the file's, and
        // the parser's value() returns the last value given.
        if (args[i].startsWith(configOption + u'='))
            expanded << configurationArguments(args[i].mid(configOption.size() + 1));
        else if (args[i] != configOption)
            expanded << args[i];
        else if (++i < args.size())
            expanded << configurationArguments(args[i]);
        else
            throw qm::Error(QStringLiteral("--config expects a FILE"));
    }
    return expanded;
}

const char ScheduleOptions::usage[] =
    "  --last-month          the calendar month before today's (instead of --from/--to)\n"
    "  --last-week           the ISO week, Monday to Sunday, before today's\n"
    "  --last-days N         the N whole days before today\n"
    "  --mail                send the rows as \"Skicka resultat till Quellmar...\" does, through\n"
    "                        sendmail -t ($QM_SENDMAIL, else /usr/sbin/sendmail) without a window\n"
    "  --to ADDRESS          with --mail: a recipient (default: the setting Mail/VendorMailbox)\n"
    "  --customer NAME       with --mail or --write: the site's name, in the data file and, for\n"
    "                        a mail, its file name and closing line (default: the setting\n"
    "                        Mail/CustomerName)\n";

// Options given a value name (N, NAME) take a value; the other three are switches.
ScheduleOptions::ScheduleOptions()
    : m_lastMonthOption(QStringLiteral("last-month")), m_lastWeekOption(QStringLiteral("last-week")),
      m_lastDaysOption(QStringLiteral("last-days"), QString(), QStringLiteral("N")),
      m_mailOption(QStringLiteral("mail")),
      m_customerOption(QStringLiteral("customer"), QString(), QStringLiteral("NAME"))
{}

QList<QCommandLineOption> ScheduleOptions::options() const
{
    // This is the one list that both addTo and isUsed use, so an option added here is both
    // registered and counted.
    return {m_lastMonthOption, m_lastWeekOption, m_lastDaysOption, m_mailOption, m_customerOption};
}

void ScheduleOptions::addTo(QCommandLineParser& parser) const
{
    parser.addOptions(options());
}

bool ScheduleOptions::isUsed(const QCommandLineParser& parser) const
{
    return anyIsSet(parser, options());
}

void ScheduleOptions::read(const QCommandLineParser& parser, qm::stats::TStatisticsRequest& request,
                           const QStringList& toAddresses)
{
    readPeriod(parser, request);
    readMail(parser, toAddresses);
}

void ScheduleOptions::readPeriod(const QCommandLineParser& parser,
                                 qm::stats::TStatisticsRequest& request) const
{
    // Summing the three flags as integers counts how many periods were asked for: none leaves the
    // request alone, and two or more throw.
    const bool lastMonth = parser.isSet(m_lastMonthOption);
    const bool lastWeek = parser.isSet(m_lastWeekOption);
    const bool lastDays = parser.isSet(m_lastDaysOption);
    if (lastMonth + lastWeek + lastDays == 0)
        return;
    if (lastMonth + lastWeek + lastDays > 1)
        throw qm::Error(QStringLiteral("--last-month, --last-week and --last-days exclude each other"));
    // By now the input options have filled firstDay and lastDay from --from and --to. Only a --to
    // that holds a date sets lastDay, so --to with mail addresses can still go with a relative
    // period.
    if (!request.firstDay.isNull() || !request.lastDay.isNull())
        throw qm::Error(QStringLiteral("a relative period cannot be combined with --from or --to"));
    const QDate day = today();
    // parseDayCount runs only in the --last-days branch, so N is checked only when that option was
    // given.
    const qm::stats::TDayRange period =
        lastMonth  ? qm::stats::lastMonth(day)
        : lastWeek ? qm::stats::lastWeek(day)
                   : qm::stats::lastDays(day, parseDayCount(parser.value(m_lastDaysOption)));
    request.firstDay = period.firstDay;
    request.lastDay = period.lastDay;
}

void ScheduleOptions::readMail(const QCommandLineParser& parser, const QStringList& toAddresses)
{
    m_mail = parser.isSet(m_mailOption);
    m_recipients = toAddresses;
    // value() is empty when --customer is absent; trimming also turns a name made only of blanks
    // into empty, which the next check rejects as a missing NAME.
    m_customer = parser.value(m_customerOption).trimmed();
    // m_recipients is used only by sendMail, which runs only with --mail, so recipients without
    // --mail are refused.
    if (!m_mail && !m_recipients.isEmpty())
        throw qm::Error(QStringLiteral("addresses given with --to go with --mail"));
    if (parser.isSet(m_customerOption) && m_customer.isEmpty())
        throw qm::Error(QStringLiteral("--customer expects a NAME"));
    qm::stats::checkCustomerName(m_customer);
}

void ScheduleOptions::sendMail(const qm::stats::TStatisticsResult& result,
                               const qm::stats::TCustomerInfo& info) const
{
    // A mail goes only with a refresh (--read takes no mail option).
    qm::stats::TResultMailOptions options = qm::stats::resultMailOptions(result);
    // The options built from the result are kept, but recipients and customer are replaced: the
    // recipients come from --to and may be empty, and the customer comes from info rather than
    // from --customer directly.
    options.recipients = m_recipients;
    options.customer = info.customer;
    TAFQuickMail mail;
    qm::archive::TZLBArchive archive;
    try {
        qm::stats::sendResultMailUnattended(mail, archive, result.rows, info, options);
    } catch (const qm::Error& error) {
        // The cause's text is kept behind a prefix saying that no mail went out.
        throw qm::Error(QStringLiteral("the mail was not sent: ") + error.message());
    }
}

} // namespace qmtool
