/*
 * Keeps the table's rows, field definitions and cursor, and turns field values to and from text.
 * TField holds a table and a column index: its reads go through value(), which picks the pending
 * row while inserting and the current row otherwise, and its writes go through assign(), which
 * only a pending row accepts. Each change to rows or fields sends a reset or an insert or remove
 * pair of signals unless controls are disabled, and then goes through noteChange, which folds
 * changes into one queued changed signal.
 */
#include "statistics/VirtualTable.h"

#include "platform/Error.h"
#include "platform/RegionalSettings.h"
#include "statistics/DateTimeValue.h"

namespace {

using qm::platform::RegionalSettings;

// A null value gives empty text for every type; integers use plain decimal digits whatever the
// regional settings, while dates take the regional form.
QString textOf(const QVariant& value, TFieldType type, const RegionalSettings& regional)
{
    if (value.isNull())
        return {};
    switch (type) {
    case ftInteger:
        return QString::number(value.toInt());
    case ftDateTime:
        return regional.dateTimeToText(value.toDateTime());
    case ftString:
        break;
    }
    return value.toString();
}

// Surrounding blanks are dropped first, so " 42 " gives 42; blank text is refused as well, so
// callers that allow empty fields must test for it before calling.
int integerOf(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw qm::Error(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

QDateTime dateTimeOf(const QString& text, const RegionalSettings& regional)
{
    const std::optional<QDateTime> value = regional.textToDateTime(text);
    if (!value)
        throw qm::Error(QStringLiteral("'%1' is not a valid date and time").arg(text));
    return *value;
}

// The value a text takes in a field of the given definition; empty text empties a field
// of any other type.
QVariant valueOfText(const QString& text, const TFieldDef& def, const RegionalSettings& regional)
{
    // Text fields never become null: empty text stays empty text, and a positive Size cuts the
    // rest, so with Size 3 "abcdef" is stored as "abc".
    if (def.DataType == ftString)
        return def.Size > 0 ? text.left(def.Size) : text;
    // Blank text clears a number or date field instead of failing its conversion.
    if (text.trimmed().isEmpty())
        return {};
    if (def.DataType == ftInteger)
        return integerOf(text);
    return dateTimeOf(text, regional);
}

} // namespace

const TFieldDef& TField::Def() const
{
    return m_table->m_defs[m_index];
}

bool TField::IsNull() const
{
    return value().isNull();
}

QString TField::AsString() const
{
    return textOf(value(), Def().DataType, m_table->m_regional);
}

int TField::AsInteger() const
{
    if (IsNull())
        return 0;
    // A text field holding "12" reads as 12; one holding "abc" throws from integerOf.
    return Def().DataType == ftInteger ? value().toInt() : integerOf(AsString());
}

QDateTime TField::AsDateTime() const
{
    if (IsNull())
        return qm::datetime::fromDays(0);
    // A field of another type is read back through the regional date form, so it must hold a date
    // written in the user's settings.
    return Def().DataType == ftDateTime ? value().toDateTime() : dateTimeOf(AsString(), m_table->m_regional);
}

void TField::SetAsString(const QString& value)
{
    // Going through valueOfText cuts, clears or converts the text as the field's type needs, and a
    // failed conversion throws before the pending row changes.
    assign(valueOfText(value, Def(), m_table->m_regional));
}

void TField::SetAsInteger(int value)
{
    // Other field types take the number as decimal text, so a date field accepts it only if the
    // regional settings read that text as a date.
    if (Def().DataType == ftInteger)
        assign(value);
    else
        SetAsString(QString::number(value));
}

void TField::SetAsDateTime(const QDateTime& value)
{
    if (Def().DataType == ftDateTime)
        assign(qm::datetime::naive(value));
    else
        SetAsString(m_table->m_regional.dateTimeToText(value));
}

const QVariant& TField::value() const
{
    // A static null lets the method return a reference even when there is no current row.
    static const QVariant null;
    const TVirtualTable& table = *m_table;
    table.checkActive();
    // During an insert the pending row takes the place of the current one, so fields read back
    // what was just set.
    if (table.m_inserting)
        return table.m_pending[m_index];
    if (table.m_current < 0)
        return null;
    return table.m_rows[size_t(table.m_current)][m_index];
}

void TField::assign(const QVariant& value)
{
    m_table->checkActive();
    // Existing rows cannot be edited through fields; only a row between Insert and Post takes
    // values.
    if (!m_table->m_inserting)
        throw qm::Error(QStringLiteral("Dataset not in edit or insert mode"));
    m_table->m_pending[m_index] = value;
}

TVirtualTable::TVirtualTable(QObject* owner) : QObject(owner) {}

void TVirtualTable::AddFieldDef(const QString& name, TFieldType type, int size, bool required)
{
    beginReset();
    // The size is kept only for text fields; a size given for a number or date field is dropped.
    m_defs.append({name, type, type == ftString ? size : 0, required});
    // Each row, and a pending one, gets an empty value at the end, so every row stays as long as
    // the definitions.
    for (Row& row : m_rows)
        row.append(QVariant());
    if (m_inserting)
        m_pending.append(QVariant());
    endReset();
}

void TVirtualTable::DeleteField(const QString& name)
{
    // The lookup comes before beginReset, so an unknown name throws without leaving views in an
    // unfinished reset.
    const int index = fieldIndex(name);
    beginReset();
    m_defs.removeAt(index);
    for (Row& row : m_rows)
        row.removeAt(index);
    if (m_inserting)
        m_pending.removeAt(index);
    endReset();
}

int TVirtualTable::FindField(const QString& name) const
{
    // An exact match wins, so fields whose names differ only in letter case stay apart.
    for (int i = 0; i < FieldCount(); ++i) {
        if (m_defs[i].Name == name)
            return i;
    }
    for (int i = 0; i < FieldCount(); ++i) {
        if (m_defs[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TVirtualTable::fieldIndex(const QString& name) const
{
    const int index = FindField(name);
    if (index < 0)
        throw qm::Error(QStringLiteral("Field '%1' not found").arg(name));
    return index;
}

TField TVirtualTable::FieldByName(const QString& name)
{
    return TField(*this, fieldIndex(name));
}

TField TVirtualTable::Fields(int index)
{
    if (index < 0 || index >= FieldCount())
        throw qm::Error(QStringLiteral("List index out of bounds (%1)").arg(index));
    return TField(*this, index);
}

void TVirtualTable::Open()
{
    // Opening an open table keeps its rows and cursor.
    if (m_active)
        return;
    m_active = true;
    m_current = -1;
    m_eof = true;
    noteChange();
}

void TVirtualTable::Close()
{
    removeAllRows();
    m_active = false;
}

void TVirtualTable::Clear()
{
    removeAllRows();
}

void TVirtualTable::Insert()
{
    checkActive();
    // Posting first means that a pending row lacking a required value makes Insert throw before
    // any new row starts.
    Post();
    m_pending = Row(FieldCount());
    m_inserting = true;
}

void TVirtualTable::Post()
{
    checkActive();
    if (!m_inserting)
        return;
    for (int i = 0; i < FieldCount(); ++i) {
        // When a required field is empty this throws and the row stays pending, so the caller can
        // fill it and Post again.
        if (m_defs[i].Required && m_pending[i].isNull())
            throw qm::Error(QStringLiteral("Field '%1' must have a value").arg(m_defs[i].Name));
    }
    insertPending();
}

void TVirtualTable::First()
{
    checkActive();
    Post();
    m_current = m_rows.empty() ? -1 : 0;
    m_eof = m_rows.empty();
}

void TVirtualTable::Next()
{
    checkActive();
    Post();
    // At the last row the cursor stays put and only Eof is set, so that row remains readable.
    if (m_current + 1 < RecordCount())
        ++m_current;
    else
        m_eof = true;
}

void TVirtualTable::DisableControls()
{
    // Only the outermost call opens a reset: two DisableControls and two EnableControls give one
    // aboutToReset and one resetDone.
    if (m_controlsDisabled++ == 0)
        emit aboutToReset();
}

void TVirtualTable::EnableControls()
{
    // Further EnableControls calls with the count already at zero do nothing.
    if (m_controlsDisabled > 0 && --m_controlsDisabled == 0)
        emit resetDone();
}

QString TVirtualTable::DisplayText(int row, int field) const
{
    return textOf(Value(row, field), m_defs[field].DataType, m_regional);
}

void TVirtualTable::checkActive() const
{
    if (!m_active)
        throw qm::Error(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TVirtualTable::removeAllRows()
{
    m_inserting = false;
    m_pending.clear();
    m_current = -1;
    m_eof = true;
    // An empty table returns here, with no signals and no changed notification.
    if (m_rows.empty())
        return;
    if (viewsFollow())
        emit aboutToRemoveRows(0, RecordCount() - 1);
    m_rows.clear();
    if (viewsFollow())
        emit rowsRemoved();
    noteChange();
}

void TVirtualTable::insertPending()
{
    // The new row takes the current row's place and pushes it down: with rows A and B and B
    // current, inserting C gives A, C, B with C current. With no current row it goes first.
    const int position = m_current < 0 ? 0 : m_current;
    if (viewsFollow())
        emit aboutToInsertRow(position);
    m_rows.insert(m_rows.begin() + position, std::move(m_pending));
    m_pending.clear();
    m_inserting = false;
    m_current = position;
    m_eof = false;
    if (viewsFollow())
        emit rowInserted(position);
    noteChange();
}

void TVirtualTable::beginReset()
{
    if (viewsFollow())
        emit aboutToReset();
}

void TVirtualTable::endReset()
{
    if (viewsFollow())
        emit resetDone();
    noteChange();
}

void TVirtualTable::noteChange()
{
    // While a changed signal is queued, further changes join it; the flag clears just before the
    // emit, so a change made by a changed handler queues a new one.
    if (m_changeQueued)
        return;
    m_changeQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_changeQueued = false;
            emit changed();
        },
        Qt::QueuedConnection);
}
