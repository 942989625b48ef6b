#include "statistics/QMVirtualTable.h"

#include <algorithm>
#include <optional>

namespace {

// The column list is read without parsing: items are taken literally, no more than this
// many of them.
constexpr int maximumColumnItems = 50;

const QString wideColumn = QStringLiteral("SOPInstanceUID");
constexpr int wideColumnSize = 255;
constexpr int columnSize = 64;

// Upper case one character at a time: a full case mapping may lengthen the text ("ß"
// becomes "SS"), and positions found in the upper-cased text must be positions in the
// original.
QString upperSameLength(const QString& text)
{
    QString upper = text;
    for (QChar& c : upper)
        c = c.toUpper();
    return upper;
}

// Removes blanks and control characters at both ends.
QString trimmedItem(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= u' ')
        ++first;
    while (last > first && text[last - 1].unicode() <= u' ')
        --last;
    return text.sliced(first, last - first);
}

// The text between the first SELECT (and the one character after it) and the next FROM,
// in the letter case as written.
std::optional<QString> columnList(const QString& statement)
{
    static const QString select = QStringLiteral("SELECT");
    static const QString from = QStringLiteral("FROM");
    const qsizetype selectAt = upperSameLength(statement).indexOf(select);
    if (selectAt < 0)
        return std::nullopt;
    const QString rest = statement.mid(selectAt + select.size() + 1);
    const qsizetype fromAt = upperSameLength(rest).indexOf(from);
    if (fromAt < 0)
        return std::nullopt;
    return rest.left(fromAt);
}

} // namespace

TQMVirtualTable::TQMVirtualTable(QObject* owner) : TVirtualTable(owner) {}

void TQMVirtualTable::SetSQL(const QStringList& lines)
{
    m_sql = lines;
    SQLChanged();
}

void TQMVirtualTable::SQLChanged()
{
    if (!Loading())
        Close();
    const std::optional<QString> columns = columnList(m_sql.join(QStringLiteral("\r\n")));
    if (!columns)
        return;
    // A field survives when its name occurs anywhere in the list, so DAT survives DATUM.
    for (int i = FieldCount() - 1; i >= 0; --i) {
        const QString name = FieldDefs()[i].Name;
        if (!columns->contains(name))
            DeleteField(name);
    }
    const QStringList pieces = columns->split(u',');
    for (int i = 0; i < maximumColumnItems && i < pieces.size(); ++i) {
        const QString item = trimmedItem(pieces[i]);
        if (item.isEmpty())
            break;
        const bool defined = std::any_of(FieldDefs().cbegin(), FieldDefs().cend(),
                                         [&](const TFieldDef& def) { return def.Name == item; });
        if (!defined)
            AddFieldDef(item, ftString, item == wideColumn ? wideColumnSize : columnSize);
    }
}
