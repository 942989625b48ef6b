// The mark beside "Antal poster" that says the rows shown are outdated, and why: it
// appears as soon as the programs, the dates or the minimum differ from those of the
// last refresh and goes when they match again or the next refresh shows their rows; and
// it names a failed connect, refresh or file read, which left the rows of the last
// operation that succeeded on screen, until the next result is shown.
#pragma once

#include "statistics/StatisticsSelection.h"

#include <QLabel>
#include <optional>

class QDateEdit;
class QListWidget;
class QSpinBox;

class TOutdatedResultMark : public QLabel
{
    Q_OBJECT

public:
    TOutdatedResultMark(const QListWidget& programs, const QDateEdit& firstDay, const QDateEdit& lastDay,
                        const QSpinBox& minimum, QWidget* parent = nullptr);

    // The selection as the controls show it now.
    qm::stats::TStatisticsSelection CurrentSelection() const;
    // The rows shown come from this selection.
    void ResultShown(const qm::stats::TStatisticsSelection& selection);
    // The rows shown come from no selection (none yet, or a customer's file).
    void NoResultShown();
    // The last operation failed for this reason ("uppdateringen misslyckades").
    void OperationFailed(const QString& reason);

private:
    void compareWithShown();

    const QListWidget& m_programs;
    const QDateEdit& m_firstDay;
    const QDateEdit& m_lastDay;
    const QSpinBox& m_minimum;
    std::optional<qm::stats::TStatisticsSelection> m_shown;
    std::optional<QString> m_failure;
};
