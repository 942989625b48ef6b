// The options of qmtool stats that serve schedules: periods relative to today, the mail
// sent without a window, and a configuration file holding the site's options. Kept apart
// from the command's selection and output options.
#pragma once

#include "StatisticsInput.h"
#include "statistics/ConnectAndRefresh.h"
#include "statistics/ResultMail.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace qmtool {

// The command line with each "--config FILE" replaced by the options FILE holds, one a
// line: "NAME = VALUE" stands for --NAME VALUE, a NAME alone for the switch --NAME;
// blank lines and lines starting with '#' are skipped. Options after --config override
// the file's. Throws qm::Error when a file cannot be read.
QStringList withConfigurationFiles(const QStringList& args);

class ScheduleOptions
{
public:
    // The usage lines of the options, for the command's help text.
    static const char usage[];

    ScheduleOptions();
    void addTo(QCommandLineParser& parser) const;
    // Whether the command line holds any of these options.
    bool isUsed(const QCommandLineParser& parser) const;
    // Takes the options from a parsed command line: a relative period sets the request's
    // days, the input's --to addresses become the recipients. Throws qm::Error for a
    // usage error.
    void read(const QCommandLineParser& parser, qm::stats::TStatisticsRequest& request,
              const QStringList& toAddresses);

    bool mail() const { return m_mail; }
    // --customer NAME; empty when not given.
    const QString& customer() const { return m_customer; }
    bool customerIsSet(const QCommandLineParser& parser) const { return parser.isSet(m_customerOption); }
    // Sends the refresh's rows as the window's mail would, through sendmail, named by the
    // period of its selection and the info's customer. Throws qm::Error.
    void sendMail(const qm::stats::TStatisticsResult& result, const qm::stats::TCustomerInfo& info) const;

private:
    QList<QCommandLineOption> options() const;
    void readPeriod(const QCommandLineParser& parser, qm::stats::TStatisticsRequest& request) const;
    void readMail(const QCommandLineParser& parser, const QStringList& toAddresses);

    QCommandLineOption m_lastMonthOption, m_lastWeekOption, m_lastDaysOption, m_mailOption, m_customerOption;
    bool m_mail = false;
    QStringList m_recipients;
    QString m_customer;
};

} // namespace qmtool
