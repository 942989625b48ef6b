/*
 * Serves the overview's two tables as Qt table models that build cell texts only on request, row
 * by row, through the render helpers. TPeriodPeakModel holds a list of peaks, and SetPeaks
 * replaces it whole with a model reset. TSizingModel keeps the overview days together with the
 * sizing computed from them and the capacities. Its setData computes one row again from
 * m_days[row], so the rows of the days and of the sizing must stay in the same order. Both models
 * compute their column titles once, at construction, through overviewColumnTitle.
 */
#include "app/OverviewModels.h"

#include "render/OverviewTexts.h"
#include "statistics/LicenseCapacity.h"

namespace {

using qm::render::TSizingColumn;

constexpr qsizetype longestOneLineTitle = 12;
// The first two period columns and the first sizing column hold text and align left; every later
// column holds a number and aligns right.
constexpr int periodTextColumns = 2;
constexpr int sizingTextColumns = 1;

QStringList columnTitles(const QStringList& titles)
{
    QStringList shown;
    for (const QString& title : titles)
        shown << overviewColumnTitle(title);
    return shown;
}

QVariant alignment(int column, int textColumns)
{
    return QVariant::fromValue(column < textColumns ? Qt::AlignLeft | Qt::AlignVCenter
                                                    : Qt::AlignRight | Qt::AlignVCenter);
}

// Only horizontal headers get titles; any other orientation or an out-of-range section gives an
// empty variant.
QVariant titleOf(const QStringList& titles, int section, Qt::Orientation orientation, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= titles.size())
        return {};
    if (role == Qt::DisplayRole)
        return titles[section];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

// A figure known only with a licence number sorts below every number without it.
QVariant optionalSortValue(const std::optional<int>& number)
{
    // -1 puts a missing figure below every number of 0 or more.
    return number.value_or(-1);
}

} // namespace

// A long title on two lines, broken at the space nearest its middle.
QString overviewColumnTitle(const QString& title)
{
    if (title.size() <= longestOneLineTitle)
        return title;
    const qsizetype middle = title.size() / 2;
    const qsizetype before = title.lastIndexOf(u' ', middle);
    const qsizetype after = title.indexOf(u' ', middle);
    // Takes the nearer space, and the one before on a tie. For "Ab cdefgh ijk" (13 characters) the
    // middle is 6, before is 2 (4 away) and after is 9 (3 away), so the result is "Ab
    // cdefgh\nijk".
    const qsizetype space = before < 0 || (after >= 0 && after - middle < middle - before) ? after : before;
    // A long title without a space stays on one line.
    return space < 0 ? title : QString(title).replace(space, 1, u'\n');
}

TPeriodPeakModel::TPeriodPeakModel(QObject* parent)
    : QAbstractTableModel(parent), m_titles(columnTitles(qm::render::periodPeakTitles()))
{}

void TPeriodPeakModel::SetPeaks(QList<qm::stats::TPeriodPeak> peaks)
{
    beginResetModel();
    m_peaks = std::move(peaks);
    endResetModel();
}

int TPeriodPeakModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_peaks.size());
}

int TPeriodPeakModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_titles.size());
}

QVariant TPeriodPeakModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    // The whole row's texts are built for each cell asked; value() gives an empty text for a
    // column past the list's end.
    if (role == Qt::DisplayRole)
        return qm::render::periodPeakCells(m_peaks[index.row()]).value(index.column());
    if (role == Qt::TextAlignmentRole)
        return alignment(index.column(), periodTextColumns);
    return {};
}

QVariant TPeriodPeakModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return titleOf(m_titles, section, orientation, role);
}

TSizingModel::TSizingModel(TProgramColour colour, QObject* parent)
    : QAbstractTableModel(parent), m_colour(std::move(colour)),
      m_titles(columnTitles(qm::render::sizingTitles()))
{}

void TSizingModel::ColoursChanged()
{
    // With no rows there is no valid range 0..-1 to announce.
    if (!m_sizing.isEmpty())
        emit headerDataChanged(Qt::Vertical, 0, int(m_sizing.size()) - 1);
}

void TSizingModel::SetOverview(const qm::stats::TOverviewDays& days, const qm::stats::TCapacities& capacities)
{
    beginResetModel();
    // The days are kept so setData can compute a single row again without the whole overview.
    m_days = days;
    m_sizing = qm::stats::programSizing(days, capacities);
    endResetModel();
}

int TSizingModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_sizing.size());
}

int TSizingModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_titles.size());
}

QVariant TSizingModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return qm::render::sizingCells(m_sizing[row]).value(column);
    case Qt::EditRole:
        // Only the licences column gives an edit value, its shown text, so the editor opens with
        // what the cell shows.
        return column == qm::render::scCapacity ? qm::render::sizingCells(m_sizing[row]).value(column)
                                                : QVariant();
    case Qt::TextAlignmentRole:
        return alignment(column, sizingTextColumns);
    case SortRole:
        return sortValue(row, column);
    default:
        return {};
    }
}

QVariant TSizingModel::sortValue(int row, int column) const
{
    const qm::stats::TProgramSizing& sizing = m_sizing[row];
    // A column outside the enum falls through to the empty variant below.
    switch (TSizingColumn(column)) {
    case qm::render::scProgram:
        return sizing.program;
    case qm::render::scDays:
        return sizing.days;
    case qm::render::scHighest:
        return sizing.highest;
    case qm::render::scP95:
        return sizing.p95;
    case qm::render::scP90:
        return sizing.p90;
    case qm::render::scMedian:
        return sizing.median;
    case qm::render::scCapacity:
        return optionalSortValue(sizing.capacity);
    case qm::render::scDaysAtCapacity:
        return optionalSortValue(sizing.daysAtCapacity);
    case qm::render::scPeakPercent:
        return optionalSortValue(sizing.peakPercent);
    }
    return {};
}

QVariant TSizingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The tooltip is checked first, because titleOf answers only the display and alignment roles.
    if (orientation == Qt::Horizontal && section == qm::render::scCapacity && role == Qt::ToolTipRole)
        return QStringLiteral("Antal licenser som ägs; skriv in talet, töm rutan för inget");
    if (orientation == Qt::Horizontal)
        return titleOf(m_titles, section, orientation, role);
    // Vertical sections are rows: the program's name, plus its colour from the callback as the
    // decoration.
    if (section < 0 || section >= m_sizing.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_sizing[section].program;
    if (role == Qt::DecorationRole)
        return m_colour(m_sizing[section].program);
    return {};
}

Qt::ItemFlags TSizingModel::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    return index.column() == qm::render::scCapacity ? flags | Qt::ItemIsEditable : flags;
}

bool TSizingModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || index.column() != qm::render::scCapacity ||
        !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    const QString text = value.toString();
    const std::optional<int> licences = qm::stats::licenceCount(text);
    // Text of spaces only, for which licenceCount finds no number, passes as emptied.
    if (!licences && !text.trimmed().isEmpty())
        return false;
    const int row = index.row();
    // Recomputes the row from its own days with only the typed number, which relies on m_days and
    // m_sizing sharing row order.
    m_sizing[row] = qm::stats::programSizing(m_days[row], licences);
    // The whole row is announced, since the other figures of the row are computed again along with
    // the number.
    emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
    // Emitted after the row is replaced, so a listener that reads Sizing() already sees the new
    // figures.
    emit CapacityEdited(m_sizing[row].program, licences);
    return true;
}
