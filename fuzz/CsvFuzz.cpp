// Any text as the fields of a CSV table: what the writer writes must read back, with the
// reading every spreadsheet shares (';' between fields, '"' quoting with doubled quotes,
// CRLF between lines), as exactly the fields it was given, and a field that would be
// taken for a formula with the documented apostrophe ahead. The first byte gives the
// number of columns; the rest, as UTF-8, holds the fields separated by NUL characters.
#include "statistics/OverviewCsv.h"

#include <QBuffer>
#include <cstdint>
#include <optional>

namespace {

// The fields of each line, or nothing when the text is no well-formed CSV.
std::optional<QList<QStringList>> readCsv(const QString& text)
{
    QList<QStringList> lines;
    QStringList fields;
    QString field;
    qsizetype at = 0;
    const auto endField = [&] {
        fields.append(field);
        field.clear();
    };
    while (at < text.size()) {
        if (text.at(at) == u'"') {
            for (++at;; ++at) {
                if (at >= text.size())
                    return std::nullopt;
                if (text.at(at) == u'"' && !(at + 1 < text.size() && text.at(at + 1) == u'"'))
                    break;
                if (text.at(at) == u'"')
                    ++at;
                field += text.at(at);
            }
            ++at;
        }
        for (; at < text.size() && text.at(at) != u';' && text.at(at) != u'\r'; ++at) {
            if (text.at(at) == u'"' || text.at(at) == u'\n')
                return std::nullopt;
            field += text.at(at);
        }
        if (at >= text.size())
            return std::nullopt; // every line ends with CRLF
        endField();
        if (text.at(at) == u'\r') {
            if (!(at + 1 < text.size() && text.at(at + 1) == u'\n'))
                return std::nullopt;
            lines.append(fields);
            fields.clear();
            ++at;
        }
        ++at;
    }
    return lines;
}

QString asWritten(const QString& field)
{
    const bool formula = !field.isEmpty() && QStringLiteral("=+-@\t\r").contains(field.front());
    return formula ? u'\'' + field : field;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype columns = 1 + data[0] % 8;
    const QStringList fields =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)).split(QChar(0));
    const QStringList header = fields.mid(0, columns);
    const qm::stats::TCsvTable table{header, (fields.size() - header.size()) / columns, [&](qsizetype row) {
                                         return fields.mid(columns * (row + 1), columns);
                                     }};

    const QString text = qm::stats::csvLines(table, QStringLiteral("\r\n"));
    const std::optional<QList<QStringList>> lines = readCsv(text);
    if (!lines || lines->size() != 1 + table.rowCount)
        __builtin_trap();
    for (qsizetype line = 0; line < lines->size(); ++line) {
        const QStringList given = line == 0 ? header : table.row(line - 1);
        if (lines->at(line).size() != given.size())
            __builtin_trap();
        for (qsizetype column = 0; column < given.size(); ++column) {
            if (lines->at(line).at(column) != asWritten(given.at(column)))
                __builtin_trap();
        }
    }

    QBuffer file;
    file.open(QIODevice::WriteOnly);
    qm::stats::writeCsv(file, table);
    if (file.data() != "\xEF\xBB\xBF" + text.toUtf8())
        __builtin_trap();
    return 0;
}
