/*
 * Keeps a red label hidden or shown by comparing the four controls, held by reference, with the
 * selection of the last shown result. Every control change and every call of ResultShown,
 * NoResultShown or OperationFailed runs compareWithShown again. A stored failure reason wins over
 * that comparison and stays until the next ResultShown or NoResultShown clears it.
 */
#include "app/OutdatedResultMark.h"

#include "app/ProgramList.h"

#include <QDateEdit>
#include <QListWidget>
#include <QSpinBox>

TOutdatedResultMark::TOutdatedResultMark(const QListWidget& programs, const QDateEdit& firstDay,
                                         const QDateEdit& lastDay, const QSpinBox& minimum, QWidget* parent)
    : QLabel(parent), m_programs(programs), m_firstDay(firstDay), m_lastDay(lastDay), m_minimum(minimum)
{
    setObjectName(QStringLiteral("lblOutdatedResult"));
    setWordWrap(true);
    QPalette warning = palette();
    warning.setColor(QPalette::WindowText, QColor(0xa0, 0, 0));
    setPalette(warning);
    // Starts hidden; with no shown selection and no failure, compareWithShown would keep it hidden
    // anyway.
    hide();
    connect(&programs, &QListWidget::itemChanged, this, &TOutdatedResultMark::compareWithShown);
    connect(&firstDay, &QDateEdit::dateChanged, this, &TOutdatedResultMark::compareWithShown);
    connect(&lastDay, &QDateEdit::dateChanged, this, &TOutdatedResultMark::compareWithShown);
    connect(&minimum, &QSpinBox::valueChanged, this, &TOutdatedResultMark::compareWithShown);
}

qm::stats::TStatisticsSelection TOutdatedResultMark::CurrentSelection() const
{
    return {qm::stats::checkedPrograms(m_programs), m_firstDay.date(), m_lastDay.date(), m_minimum.value()};
}

void TOutdatedResultMark::ResultShown(const qm::stats::TStatisticsSelection& selection)
{
    m_shown = selection;
    m_failure.reset();
    compareWithShown();
}

void TOutdatedResultMark::NoResultShown()
{
    m_shown.reset();
    m_failure.reset();
    compareWithShown();
}

void TOutdatedResultMark::OperationFailed(const QString& reason)
{
    m_failure = reason;
    compareWithShown();
}

void TOutdatedResultMark::compareWithShown()
{
    // A failure shows even when no result was ever shown or the selection still matches.
    if (m_failure) {
        setText(QStringLiteral("Inaktuellt: ") + *m_failure);
        setToolTip(QStringLiteral("Raderna som visas hör till den senaste åtgärden som lyckades."));
        show();
        return;
    }
    setText(QStringLiteral("Inaktuellt: urvalet har ändrats"));
    setToolTip(QStringLiteral("Raderna som visas hör till ett tidigare urval. Tryck Uppdatera."));
    // After NoResultShown, no change of the controls can show the mark, because there is nothing
    // to compare against.
    setVisible(m_shown && *m_shown != CurrentSelection());
}
