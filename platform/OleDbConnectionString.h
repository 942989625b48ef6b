// The grammar of OLE DB initialisation strings, as data link files hold them:
// "key=value" pairs separated by ";". A value that holds ";", begins with a quote or
// has surrounding blanks is enclosed in double quotes (or single quotes when it holds
// double quotes and no single ones), with the enclosing quote doubled inside; "=" in a
// key is doubled. Keys compare case-insensitively and keep their order, so a string can
// be edited and written back without losing properties nobody looks at.
#pragma once

#include <QList>
#include <QString>

namespace qm::platform {

struct OleDbProperty
{
    QString key;
    QString value;
};

class OleDbConnectionString
{
public:
    OleDbConnectionString() = default;
    // Throws qm::Error for an unterminated quoted value or text after a closing quote.
    static OleDbConnectionString parse(QStringView text);

    // The first property of that name wins, as in the connection set-up's lookups.
    bool contains(QStringView key) const;
    QString value(QStringView key) const;
    // Replaces the first property of that name, or appends one.
    void setValue(const QString& key, const QString& value);
    void remove(QStringView key);

    const QList<OleDbProperty>& properties() const { return m_properties; }
    QString toString() const;

private:
    qsizetype indexOf(QStringView key) const;

    QList<OleDbProperty> m_properties;
};

// The value as it must stand after "key=": quoted when it would otherwise end early or
// lose blanks.
QString quoteOleDbValue(const QString& value);

// Reads the value that starts at `from` in `text`: a quoted value up to its closing
// quote (unescaped), else up to `separator` or the end. *end receives the position just
// after the value. Throws qm::Error for an unterminated quote.
QString readOleDbValue(QStringView text, qsizetype from, QStringView separator, qsizetype* end = nullptr);

} // namespace qm::platform
