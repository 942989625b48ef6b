// The statistics text of a data file: one line per row, the program, the moment and the
// peak in the table's text forms, each followed by the separator "¤", every line ending in CR LF, in the
// writing system's 8-bit code page. Files travel between systems, so the reader takes what Windows systems
// write as well as its own: a UTF-8 or UTF-16 byte-order mark is honoured, any line break ends a line, and a
// field that does not convert gets its default (0 users, day 0 of the date scale) rather than failing the
// file. Both directions are linear in the number of rows. A text beyond the reader's limits is refused before
// any row is made of it, so a small hostile file cannot make the reader take memory out of proportion to the
// rows it gives.
#pragma once

#include "platform/AnsiCodePage.h"
#include "platform/RegionalSettings.h"
#include "statistics/StatisticsResult.h"

#include <QByteArray>
#include <QList>
#include <optional>

namespace qm::stats {

inline constexpr QChar statisticsFieldSeparator = u'\u00A4';

// The reader's limits. A real text holds one short line per program and day: a million
// lines cover a thousand programs over years, and stay well below the size limit.
inline constexpr qint64 maximumStatisticsTextSize = 64 * 1024 * 1024; // bytes
inline constexpr qsizetype maximumStatisticsLineCount = 1'000'000;
inline constexpr qsizetype maximumStatisticsLineLength = 1024; // characters

// The limits a text is read with, and so written with: these unless a test names smaller.
struct TStatisticsTextLimits
{
    qint64 size = maximumStatisticsTextSize;
    qsizetype lineCount = maximumStatisticsLineCount;
    qsizetype lineLength = maximumStatisticsLineLength;
};

// Throws qm::Error with the reason when a text of `size` bytes is beyond the size limit.
void checkStatisticsTextSize(qint64 size, const TStatisticsTextLimits& limits = {});

// The regional settings and the 8-bit code page that a text is read with; the user's own
// unless a caller names others (a file from a system of another language).
struct TStatisticsTextFormat
{
    qm::platform::RegionalSettings regional;
    QByteArray codePage;
    QString dateForm = {}; // the key of the form dates are read in (DateForms.h); empty: found from the dates
    TStatisticsTextLimits limits = {};

    static TStatisticsTextFormat forLocale(const QLocale& locale = QLocale::system());
};

// Every row, first row first, its moment in the user's regional settings, encoded in the
// code page; a text the code page cannot hold as it is, in UTF-8 after a byte-order mark.
// A text the reader would refuse under `limits` is refused here, with the reader's reason. Throws qm::Error
// naming the identifier when a program's identifier holds what the reader would take as the text's structure
// (a line break, the separator, blanks or control characters at its ends).
QByteArray statisticsTextOf(const QList<TDailyPeak>& rows,
                            const QByteArray& codePage = qm::platform::ansiCodePageName(),
                            const TStatisticsTextLimits& limits = {});

// The rows of a text in file order (the reverse of the order the table ends up in), with
// the warning of how their dates were read (DateForms.h), empty when that is certain.
// Dates are read in the form the file's writer used, whatever the reader's regional
// settings. Unreadable fields take their defaults; throws qm::Error with the reason when
// the text is beyond the limits above or cannot be decoded, or names no known date form.
struct TStatisticsText
{
    QList<TDailyPeak> rows;
    QString dateWarning;
};
TStatisticsText readStatisticsText(QByteArrayView bytes,
                                   const TStatisticsTextFormat& format = TStatisticsTextFormat::forLocale());
// The rows alone.
QList<TDailyPeak>
parseStatisticsText(QByteArrayView bytes,
                    const TStatisticsTextFormat& format = TStatisticsTextFormat::forLocale());

// The pieces of the reader, apart for tests and the fuzz target. Decoding throws
// qm::Error when the bytes give no text at all.
QString decodeStatisticsText(QByteArrayView bytes, const QByteArray& codePage,
                             const TStatisticsTextLimits& limits = {});
// Field `index` of a line, with blanks and control characters removed at both ends;
// empty when the line has no such field.
QStringView statisticsField(QStringView line, int index);
// A decimal integer with an optional sign, or hexadecimal after "$" or "0x".
std::optional<int> parseStatisticsInteger(QStringView text);

} // namespace qm::stats
