// The bytes of a data link file as Windows writes it, made independently of the code
// under test: UTF-16LE with a byte-order mark, "[oledb]", the comment line and the
// initialisation string.
#pragma once

#include <QByteArray>
#include <QString>

inline QByteArray utf16leBytes(const QString& text, bool byteOrderMark = true)
{
    QByteArray bytes = byteOrderMark ? QByteArray("\xFF\xFE") : QByteArray();
    for (QChar c : text)
        bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
}

inline QByteArray windowsDataLinkBytes(const QString& initString)
{
    return utf16leBytes(
        QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n") + initString +
        QStringLiteral("\r\n"));
}
