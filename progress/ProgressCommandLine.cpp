/*
 * Builds and reads the progress program's key=value arguments from one table, keys.
 * ProgressCommandLine puts each key's prefix in front of its value. ReadProgressArguments matches
 * each argument against the table and passes the rest to apply, which sets the field.
 */
#include "progress/ProgressCommandLine.h"

#include <array>

namespace {

enum class Key
{
    Caption,
    Status,
    BitmapSize,
    ClientWindow
};

struct KeyName
{
    Key key;
    QLatin1String name;
};

// In the order in which an argument is matched against them.
constexpr std::array<KeyName, 4> keys{{
    {Key::Caption, QLatin1String("CAPTION=")},
    {Key::Status, QLatin1String("STATUS=")},
    {Key::BitmapSize, QLatin1String("BITMAPSIZE=")},
    {Key::ClientWindow, QLatin1String("CLIENTHWND=")},
}};

QLatin1String nameOf(Key key)
{
    return keys[std::size_t(key)].name;
}

void apply(Key key, const QString& value, TProgressArguments* into)
{
    switch (key) {
    case Key::Caption:
        into->CaptionText = value;
        break;
    case Key::Status:
        into->StatusText = value;
        break;
    case Key::BitmapSize:
        // A running window has no use for it; the key is only recognised.
        break;
    case Key::ClientWindow: {
        bool ok = false;
        const quint64 window = value.toULongLong(&ok, 10);
        // A value that is not a plain decimal number, such as "0x1F", sets the window to 0 instead
        // of keeping the earlier value.
        into->ClientWindow = ok ? window : 0;
        break;
    }
    }
}

} // namespace

QStringList ProgressCommandLine(const QString& caption, const QString& status, qint64 bitmapSize,
                                quint64 clientWindow)
{
    return {nameOf(Key::Caption) + caption,
            nameOf(Key::Status) + status,
            nameOf(Key::BitmapSize) + QString::number(bitmapSize),
            QStringLiteral("VER=102"),
            nameOf(Key::ClientWindow) + QString::number(clientWindow),
            QStringLiteral("CLIENTPROC=0")};
}

void ReadProgressArguments(const QStringList& arguments, TProgressArguments* into)
{
    for (const QString& argument : arguments) {
        for (const KeyName& key : keys) {
            if (argument.contains(key.name, Qt::CaseInsensitive)) {
                apply(key.key, argument.mid(key.name.size()), into);
                break;
            }
        }
    }
}
