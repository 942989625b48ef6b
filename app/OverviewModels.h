// The "Översikt" tab's two tables as item models over the computed overview, so a view
// asks only for the cells it shows: a period of 40 programs' days (tens of thousands of
// rows) or a changed licence number costs one computation of the figures, never a cell
// widget per value. The texts are those of the printed report and the CSV files
// (OverviewTexts); numbers are right-aligned and sort as numbers under SortRole.
#pragma once

#include "statistics/StatisticsOverview.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <functional>
#include <optional>

// Both tables' titles, long ones on two lines, so the numbers' columns stay narrow.
QString overviewColumnTitle(const QString& title);

// Each program's peak per period.
class TPeriodPeakModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TPeriodPeakModel(QObject* parent = nullptr);

    void SetPeaks(QList<qm::stats::TPeriodPeak> peaks);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<qm::stats::TPeriodPeak> m_peaks;
    QStringList m_titles;
};

// The sizing figures, one row per program; the licences column is editable. Its rows
// carry the program as their vertical header too, with the program's colour, so a view
// can keep the name in view beside any column.
class TSizingModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Numbers as numbers, texts as texts, a missing figure below every number.
    static constexpr int SortRole = Qt::UserRole;
    using TProgramColour = std::function<QColor(const QString& program)>;

    explicit TSizingModel(TProgramColour colour, QObject* parent = nullptr);
    // The programs' colours changed: the row titles follow.
    void ColoursChanged();

    void SetOverview(const qm::stats::TOverviewDays& days, const qm::stats::TCapacities& capacities);
    const QList<qm::stats::TProgramSizing>& Sizing() const { return m_sizing; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A licence number typed into its column: emptied text forgets the number, a whole
    // number of at least 1 is taken, and any other text is refused (the cell keeps its
    // number). Only that program's row is computed again.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // A program's licence number was typed or emptied.
    void CapacityEdited(const QString& program, std::optional<int> licences);

private:
    QVariant sortValue(int row, int column) const;

    TProgramColour m_colour;
    qm::stats::TOverviewDays m_days;
    QList<qm::stats::TProgramSizing> m_sizing;
    QStringList m_titles;
};
