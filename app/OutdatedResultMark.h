// The mark beside "Antal poster" that says the rows shown no longer match the selection:
// it appears as soon as the programs, the dates or the minimum differ from those of the
// last refresh and goes when they match again or the next refresh shows their rows.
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

private:
    void compareWithShown();

    const QListWidget& m_programs;
    const QDateEdit& m_firstDay;
    const QDateEdit& m_lastDay;
    const QSpinBox& m_minimum;
    std::optional<qm::stats::TStatisticsSelection> m_shown;
};
