// An in-memory data set: typed field definitions, rows, a current row, Insert and Post,
// and the notifications through which views follow it. Rows exist only while the table
// is open; closing it discards them.
//
// A new row goes in front of the current one, and filling the table means inserting in
// front of the first row again and again, so the rows live in a deque: inserting at
// either end costs O(1) however many rows there are.
#pragma once

#include "platform/RegionalSettings.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <deque>

enum TFieldType
{
    ftString,
    ftInteger,
    ftDateTime
};

struct TFieldDef
{
    QString Name;
    TFieldType DataType = ftString;
    int Size = 0; // characters of a text field; 0 for other types
    bool Required = false;
};

class TVirtualTable;

// One field of the current row, or of the row being inserted. Text is the common form:
// every field reads and takes text, a text field reads and takes the other types too. An
// empty field reads as empty text, 0 or day 0 of the date scale.
class TField
{
public:
    const TFieldDef& Def() const;
    bool IsNull() const;

    QString AsString() const;
    int AsInteger() const;
    QDateTime AsDateTime() const;

    void SetAsString(const QString& value);
    void SetAsInteger(int value);
    void SetAsDateTime(const QDateTime& value);

private:
    friend class TVirtualTable;
    TField(TVirtualTable& table, int index) : m_table(&table), m_index(index) {}
    const QVariant& value() const;
    void assign(const QVariant& value);

    TVirtualTable* m_table;
    int m_index;
};

class TVirtualTable : public QObject
{
    Q_OBJECT

public:
    explicit TVirtualTable(QObject* owner = nullptr);

    // Field definitions. Changing them keeps the rows: a new field is empty in every
    // row, a deleted one takes its values along.
    void AddFieldDef(const QString& name, TFieldType type, int size = 0, bool required = false);
    void DeleteField(const QString& name);
    const QList<TFieldDef>& FieldDefs() const { return m_defs; }
    int FieldCount() const { return int(m_defs.size()); }
    // Names compare without regard to letter case, as the toolkit's field lookup does;
    // -1 when there is no such field.
    int FindField(const QString& name) const;
    // Throws qm::Error when there is no such field.
    TField FieldByName(const QString& name);
    TField Fields(int index);

    void Open();
    void Close();
    bool Active() const { return m_active; }
    void Clear();

    // Starts a new row in front of the current one (posting a pending one first); its
    // fields take values until Post adds it and makes it the current row.
    void Insert();
    void Post();
    bool Inserting() const { return m_inserting; }

    void First();
    void Next();
    bool Eof() const { return m_eof; }
    int RecordCount() const { return int(m_rows.size()); }

    // The state in which the owner supplies stored settings; the owner's change handling
    // leaves the table open meanwhile.
    void BeginLoad() { m_loading = true; }
    void EndLoad() { m_loading = false; }
    bool Loading() const { return m_loading; }

    // While controls are disabled the views are not told of each change; enabling them
    // again resets the views once. Nested calls count.
    void DisableControls();
    void EnableControls();

    // What views read: row 0 is the first row; the current row does not move.
    QVariant Value(int row, int field) const { return m_rows[size_t(row)][field]; }
    QString DisplayText(int row, int field) const;

signals:
    // Fine-grained notifications, in the order a QAbstractItemModel needs them.
    void aboutToInsertRow(int row);
    void rowInserted(int row);
    void aboutToRemoveRows(int first, int last);
    void rowsRemoved();
    void aboutToReset();
    void resetDone();
    // Any change of rows or fields, at most once per turn of the event loop, for views
    // that rebuild as a whole.
    void changed();

private:
    friend class TField;
    using Row = QList<QVariant>;

    void checkActive() const;
    int fieldIndex(const QString& name) const;
    void removeAllRows();
    void insertPending();
    void beginReset();
    void endReset();
    bool viewsFollow() const { return m_controlsDisabled == 0; }
    void noteChange();

    QList<TFieldDef> m_defs;
    std::deque<Row> m_rows;
    Row m_pending;
    int m_current = -1;
    bool m_eof = true;
    bool m_active = false;
    bool m_inserting = false;
    bool m_loading = false;
    bool m_changeQueued = false;
    int m_controlsDisabled = 0;
    // The user's regional settings give dates their text form.
    qm::platform::RegionalSettings m_regional;
};
