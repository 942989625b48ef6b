#include "statistics/CustomerLedger.h"

#include "platform/RegionalSettings.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <tuple>

namespace qm::stats {

namespace {

// Keeps the first of each run of days that fall together. (The iterator form, as the
// range form does not compile with clang 14 over this standard library.)
template <typename Days> void keepFirstOfEachDay(Days& days)
{
    days.erase(
        std::unique(days.begin(), days.end(), [](const auto& a, const auto& b) { return a.day == b.day; }),
        days.end());
}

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

// The text in memory of its own. A file's strings lie among the short-lived buffers it is
// read into; one that the ledger kept would hold their space, as the days would (DayStore).
QString ownCopy(const QString& text)
{
    return QString(text.constData(), text.size());
}

// Days in one of the ledger's blocks: some megabytes, the days of dozens of files.
constexpr std::size_t blockDays = 1 << 20;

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

std::span<const TCustomerLedger::DayPeak> TCustomerLedger::DayStore::keep(std::span<const DayPeak> days)
{
    if (m_blocks.empty() || m_blocks.back().size - m_blocks.back().used < days.size()) {
        const std::size_t size = std::max(days.size(), blockDays);
        m_blocks.push_back({std::make_unique_for_overwrite<DayPeak[]>(size), size, 0});
    }
    Block& block = m_blocks.back();
    DayPeak* const kept = block.days.get() + block.used;
    std::ranges::copy(days, kept);
    block.used += days.size();
    return {kept, days.size()};
}

// Each program's days in the file, ascending, one per day: of the rows of one day (a file
// may hold more than one), the highest peak, at its earliest moment.
QList<std::pair<QString, std::vector<TCustomerLedger::DayPeak>>>
TCustomerLedger::daysByProgram(const QList<TDailyPeak>& rows)
{
    QList<std::pair<QString, std::vector<DayPeak>>> programs;
    QHash<QString, qsizetype> slotOf;
    for (const TDailyPeak& row : rows) {
        qsizetype slot = slotOf.value(row.program, -1);
        if (slot < 0) {
            slot = programs.size();
            slotOf.insert(row.program, slot);
            programs.append({row.program, {}});
        }
        programs[slot].second.push_back(
            {int(row.stamp.date().toJulianDay()), row.stamp.time().msecsSinceStartOfDay(), row.peak});
    }
    for (auto& [program, days] : programs) {
        if (std::ranges::adjacent_find(
                days, [](const DayPeak& a, const DayPeak& b) { return a.day >= b.day; }) == days.end())
            continue;
        std::ranges::sort(days, [](const DayPeak& a, const DayPeak& b) {
            return std::tuple(a.day, -qint64(a.peak), a.time) < std::tuple(b.day, -qint64(b.peak), b.time);
        });
        keepFirstOfEachDay(days);
    }
    return programs;
}

void TCustomerLedger::add(const TCustomerFile& file)
{
    const int index = int(m_fileTimes.size());
    m_fileTimes.append(writtenTime(file));
    Customer& customer = m_customers[ownCopy(customerOfFile(file))];
    for (const auto& [program, days] : daysByProgram(file.rows))
        customer.programs[ownCopy(program)].append({m_days.keep(days), index});
    if (file.info && !file.info->capacities.isEmpty())
        customer.capacities.append({index, file.info->capacities});
}

bool TCustomerLedger::newer(int file, int than) const
{
    // Of two files written at the same moment the one added later counts as newer.
    return std::pair(m_fileTimes[file], file) > std::pair(m_fileTimes[than], than);
}

// One peak per day, ascending: for a day several files hold, the newest file's.
std::vector<TCustomerLedger::DayPeak> TCustomerLedger::mergedDays(QList<FileDays> files) const
{
    if (files.size() == 1)
        return {files.first().days.begin(), files.first().days.end()};
    std::ranges::sort(files, [this](const FileDays& a, const FileDays& b) { return newer(a.file, b.file); });
    std::vector<DayPeak> days;
    for (const FileDays& file : files)
        days.insert(days.end(), file.days.begin(), file.days.end());
    // Stable: of the days that fall together, the newest file's comes first and stays.
    std::ranges::stable_sort(days, [](const DayPeak& a, const DayPeak& b) { return a.day < b.day; });
    keepFirstOfEachDay(days);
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
                                                std::span<const DayPeak> days,
                                                const TCapacities& capacities) const
{
    TCustomerProgramRow row;
    row.customer = customer;
    row.first = QDate::fromJulianDay(days.front().day);
    row.last = QDate::fromJulianDay(days.back().day);
    const auto capacity = capacities.constFind(program);
    row.sizing =
        dailyPeaksSizing(program, peaksOf(days.begin(), days.end()),
                         capacity == capacities.cend() ? std::nullopt : std::optional<int>(*capacity));
    const int recentStart = days.back().day - trendWindowDays + 1;
    const int earlierStart = recentStart - trendWindowDays;
    const auto dayFrom = [&days](int day) {
        return std::ranges::lower_bound(days, day, std::less{}, &DayPeak::day);
    };
    const auto earlier = dayFrom(earlierStart);
    const auto recent = dayFrom(recentStart);
    if (earlier != recent) {
        QList<int> before = peaksOf(earlier, recent);
        QList<int> after = peaksOf(recent, days.end());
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
            rows.append(programRow(name, program, mergedDays(customer.programs.value(program)), capacities));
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
        for (const DayPeak& day : mergedDays(found->programs.value(program)))
            rows.append({program,
                         qm::platform::naiveDateTime(QDate::fromJulianDay(day.day),
                                                     QTime::fromMSecsSinceStartOfDay(day.time)),
                         day.peak});
    }
    return rows;
}

} // namespace qm::stats
