// Data link files (".udl") as the system's data link editor writes them: UTF-16LE with a
// byte-order mark, a section "[oledb]", a comment line and one line "Provider=..." that
// holds the whole OLE DB initialisation string. Files written on Windows read unchanged,
// and properties that nobody here looks at survive an edit.
#pragma once

#include "platform/OleDbConnectionString.h"

#include <QByteArray>
#include <QString>

class TDataLinkFile
{
public:
    // An empty file (as "Lägg till..." creates one) is an empty data link. Throws
    // qm::Error for anything else that is not a data link.
    static TDataLinkFile parse(const QByteArray& bytes);
    // Throws qm::Error when the file cannot be read or is not a data link.
    static TDataLinkFile read(const QString& fileName);

    qm::platform::OleDbConnectionString& properties() { return m_properties; }
    const qm::platform::OleDbConnectionString& properties() const { return m_properties; }

    // "Provider=..." followed by the other properties, as a connection string.
    QString connectionString() const;
    QByteArray serialize() const;
    // Replaces the file in one step, readable by its owner only (it may hold a
    // password). Throws qm::Error when it cannot be written.
    void write(const QString& fileName) const;

private:
    qm::platform::OleDbConnectionString m_properties;
};

// "Provider=" followed by the whole value of the file's "Provider" line, exactly as it
// stands; just "Provider=" when the file is missing or holds no such line. Unlike the
// 255-character INI reader it never cuts the string, so no property is lost or shortened.
QString ReadDataLinkConnectionString(const QString& fileName);
