// The statistics text of a data file: one line per table row, each field's text followed
// by the separator "¤", every line ending in CR LF, in the writing system's 8-bit code
// page. Files travel between systems, so the reader takes what Windows systems write as
// well as its own: a UTF-8 or UTF-16 byte-order mark is honoured, any line break ends a
// line, and a field that does not convert gets its default (0 users, day 0 of the date
// scale) rather than failing the file. Both directions are linear in the number of rows.
#pragma once

#include "statistics/StatisticsSelection.h"
#include "statistics/VirtualTable.h"
#include "platform/AnsiCodePage.h"
#include "platform/RegionalSettings.h"

#include <QByteArray>
#include <QList>
#include <optional>

namespace qm::stats {

inline constexpr QChar statisticsFieldSeparator = u'\u00A4';

// The regional settings and the 8-bit code page that a text is read with; the user's own
// unless a caller names others (a file from a system of another language).
struct TStatisticsTextFormat
{
    qm::platform::RegionalSettings regional;
    QByteArray codePage;

    static TStatisticsTextFormat forLocale(const QLocale& locale = QLocale::system());
};

// Every row of the table, first row first, every field in definition order in the text
// form the table gives it (the user's regional settings), encoded in the code page.
QByteArray statisticsTextOf(const TVirtualTable& table,
                            const QByteArray& codePage = qm::platform::ansiCodePageName());

// The rows of a text in file order (the reverse of the order the table ends up in).
// Never fails: unreadable fields take their defaults.
QList<TStatisticsGroup>
parseStatisticsText(QByteArrayView bytes,
                    const TStatisticsTextFormat& format = TStatisticsTextFormat::forLocale());

// The pieces of the reader, apart for tests and the fuzz target.
QString decodeStatisticsText(QByteArrayView bytes, const QByteArray& codePage);
// Field `index` of a line, with blanks and control characters removed at both ends;
// empty when the line has no such field.
QStringView statisticsField(QStringView line, int index);
// A decimal integer with an optional sign, or hexadecimal after "$" or "0x".
std::optional<int> parseStatisticsInteger(QStringView text);

// Empties the table and inserts the rows one by one, each in front of the one before.
void fillStatisticsTable(TVirtualTable& table, const QList<TStatisticsGroup>& rows);

} // namespace qm::stats
