#include "statistics/CustomerLedger.h"

#include "platform/RegionalSettings.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace qm::stats {

namespace {

// The name the unattended mail gives its attachment; the period is one of the labels of
// a relative period (a day, a week, a month or a span of days).
const QRegularExpression mailedFileName(
    QStringLiteral(
        R"(^qmconcurrentUsers-(.+)-(\d{4}-W\d{2}|\d{4}-\d{2}(?:-\d{2}(?:_\d{4}-\d{2}-\d{2})?)?)\.qmz$)"),
    QRegularExpression::CaseInsensitiveOption);

qint64 writtenTime(const TCustomerFile& file)
{
    if (file.info && file.info->written.isValid())
        return file.info->written.toMSecsSinceEpoch();
    return file.modified.toMSecsSinceEpoch();
}

QList<int> peaksOf(auto first, auto last)
{
    QList<int> peaks;
    peaks.reserve(last - first);
    for (auto day = first; day != last; ++day)
        peaks.append(day->peak);
    return peaks;
}

} // namespace

QStringList dataFilesOf(const QStringList& paths)
{
    QStringList files;
    for (const QString& path : paths) {
        if (!QFileInfo(path).isDir()) {
            files << path;
            continue;
        }
        QStringList below;
        QDirIterator found(path, {QStringLiteral("*.qmz")}, QDir::Files, QDirIterator::Subdirectories);
        while (found.hasNext())
            below << found.next();
        below.sort();
        files << below;
    }
    return files;
}

QString customerOfFile(const TCustomerFile& file)
{
    if (file.info && !file.info->customer.isEmpty())
        return file.info->customer;
    const QString name = QFileInfo(file.path).fileName();
    const QRegularExpressionMatch mailed = mailedFileName.match(name);
    return mailed.hasMatch() ? mailed.captured(1) : name;
}

void TCustomerLedger::add(const TCustomerFile& file)
{
    const int index = int(m_fileTimes.size());
    m_fileTimes.append(writtenTime(file));
    Customer& customer = m_customers[customerOfFile(file)];
    // A file lists each program's rows one after another: look a program up once per run.
    const QString* program = nullptr;
    QList<DayPeak>* days = nullptr;
    for (const TDailyPeak& row : file.rows) {
        if (!program || *program != row.program) {
            program = &row.program;
            days = &customer.programs[row.program];
        }
        days->append({int(row.stamp.date().toJulianDay()), row.peak, index});
    }
    if (file.info && !file.info->capacities.isEmpty())
        customer.capacities.append({index, file.info->capacities});
}

bool TCustomerLedger::newer(int file, int than) const
{
    // Of two files written at the same moment the one added later counts as newer.
    return std::pair(m_fileTimes[file], file) > std::pair(m_fileTimes[than], than);
}

// One peak per day, ascending: of the rows of one day, those of the newest file, their
// highest peak (a file may hold more than one row of a day).
QList<TCustomerLedger::DayPeak> TCustomerLedger::mergedDays(QList<DayPeak> days) const
{
    std::sort(days.begin(), days.end(), [this](const DayPeak& a, const DayPeak& b) {
        if (a.day != b.day)
            return a.day < b.day;
        if (a.file != b.file)
            return newer(a.file, b.file);
        return a.peak > b.peak;
    });
    const auto end = std::unique(days.begin(), days.end(),
                                 [](const DayPeak& a, const DayPeak& b) { return a.day == b.day; });
    days.erase(end, days.end());
    return days;
}

TCapacities TCustomerLedger::fileCapacities(const QString& customer) const
{
    const auto found = m_customers.constFind(customer);
    if (found == m_customers.cend() || found->capacities.isEmpty())
        return {};
    return std::max_element(found->capacities.cbegin(), found->capacities.cend(),
                            [this](const auto& a, const auto& b) { return newer(b.first, a.first); })
        ->second;
}

TCustomerProgramRow TCustomerLedger::programRow(const QString& customer, const QString& program,
                                                const QList<DayPeak>& days,
                                                const TCapacities& capacities) const
{
    TCustomerProgramRow row;
    row.customer = customer;
    row.first = QDate::fromJulianDay(days.first().day);
    row.last = QDate::fromJulianDay(days.last().day);
    const auto capacity = capacities.constFind(program);
    row.sizing =
        dailyPeaksSizing(program, peaksOf(days.cbegin(), days.cend()),
                         capacity == capacities.cend() ? std::nullopt : std::optional<int>(*capacity));
    const int recentStart = days.last().day - trendWindowDays + 1;
    const int earlierStart = recentStart - trendWindowDays;
    const auto dayFrom = [&days](int day) {
        return std::lower_bound(days.cbegin(), days.cend(), day,
                                [](const DayPeak& a, int d) { return a.day < d; });
    };
    const auto earlier = dayFrom(earlierStart);
    const auto recent = dayFrom(recentStart);
    if (earlier != recent) {
        QList<int> before = peaksOf(earlier, recent);
        QList<int> after = peaksOf(recent, days.cend());
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        const int p95Before = nearestRankPercentile(before, 95);
        if (p95Before > 0)
            row.trendPercent = percentRoundedHalfUp(nearestRankPercentile(after, 95), p95Before) - 100;
    }
    return row;
}

QList<TCustomerProgramRow> TCustomerLedger::rows(const TCustomerCapacities& vendorCapacities) const
{
    QStringList customers = m_customers.keys();
    std::sort(customers.begin(), customers.end(), codePointLess);
    QList<TCustomerProgramRow> rows;
    for (const QString& name : customers) {
        const Customer& customer = m_customers[name];
        TCapacities capacities = fileCapacities(name);
        capacities.insert(vendorCapacities.value(name));
        QStringList programs = customer.programs.keys();
        std::sort(programs.begin(), programs.end(), codePointLess);
        for (const QString& program : programs)
            rows.append(programRow(name, program, mergedDays(customer.programs[program]), capacities));
    }
    return rows;
}

QList<TDailyPeak> TCustomerLedger::customerRows(const QString& customer) const
{
    const auto found = m_customers.constFind(customer);
    if (found == m_customers.cend())
        return {};
    QStringList programs = found->programs.keys();
    std::sort(programs.begin(), programs.end(), codePointLess);
    QList<TDailyPeak> rows;
    for (const QString& program : programs) {
        for (const DayPeak& day : mergedDays(found->programs[program]))
            rows.append({program, qm::platform::naiveDateTime(QDate::fromJulianDay(day.day)), day.peak});
    }
    return rows;
}

} // namespace qm::stats
