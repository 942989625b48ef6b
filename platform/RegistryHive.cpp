#include "platform/RegistryHive.h"

#include "platform/Folders.h"

#include <QFile>
#include <QLockFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <vector>

namespace qm::platform {

namespace {

struct HiveValue
{
    QString name;
    QString text;
};

struct HiveKey
{
    QString path;
    std::vector<HiveValue> values;
};

using Hive = std::vector<HiveKey>;

const QString hiveHeader =
    QStringLiteral("; Quellmar settings hive. Written by the program; edit with care.\n");

// Escapes keep every key path, name and value on one line, and keep '=' and a leading
// '[' out of names so that a value line never reads as a key line.
QString escape(const QString& text, bool isName)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case 0:
            out += QStringLiteral("\\0");
            break;
        case '=':
            out += isName ? QStringLiteral("\\e") : QStringLiteral("=");
            break;
        case '[':
            out += isName ? QStringLiteral("\\b") : QStringLiteral("[");
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::optional<QString> unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
        switch (text[i].unicode()) {
        case '\\':
            out += u'\\';
            break;
        case 'n':
            out += u'\n';
            break;
        case 'r':
            out += u'\r';
            break;
        case '0':
            out += QChar(0);
            break;
        case 'e':
            out += u'=';
            break;
        case 'b':
            out += u'[';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

HiveKey* findKey(Hive& hive, const QString& path)
{
    for (HiveKey& key : hive) {
        if (key.path.compare(path, Qt::CaseInsensitive) == 0)
            return &key;
    }
    return nullptr;
}

HiveValue* findValue(HiveKey& key, const QString& name)
{
    for (HiveValue& value : key.values) {
        if (value.name.compare(name, Qt::CaseInsensitive) == 0)
            return &value;
    }
    return nullptr;
}

// Parses a hive's text; nothing when any line is not of the hive's own form.
std::optional<Hive> parseHive(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    Hive hive;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const auto path = unescape(line.mid(1, line.size() - 2));
            if (!path)
                return std::nullopt;
            if (!findKey(hive, *path))
                hive.push_back({*path, {}});
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0 || hive.empty())
            return std::nullopt;
        const auto name = unescape(line.left(equals));
        const auto value = unescape(line.mid(equals + 1));
        if (!name || !value)
            return std::nullopt;
        HiveKey& key = hive.back();
        if (HiveValue* existing = findValue(key, *name))
            existing->text = *value;
        else
            key.values.push_back({*name, *value});
    }
    return hive;
}

QByteArray serializeHive(const Hive& hive)
{
    QString text = hiveHeader;
    for (const HiveKey& key : hive) {
        text += u'[' + escape(key.path, false) + QStringLiteral("]\n");
        for (const HiveValue& value : key.values)
            text += escape(value.name, true) + u'=' + escape(value.text, false) + u'\n';
    }
    return text.toUtf8();
}

// Reads the hive file: an absent file is an empty hive; an unreadable or damaged one is
// nothing.
std::optional<Hive> loadHive(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return Hive{};
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parseHive(file.readAll());
}

} // namespace

QString hiveFilePath(RegistryRoot root)
{
    const QString folder = root == RegistryRoot::CurrentUser ? userConfigFolder() : machineConfigFolder();
    return folder + QStringLiteral("/Quellmar/registry.ini");
}

std::optional<QString> readHiveValue(RegistryRoot root, const QString& keyPath, const QString& valueName)
{
    std::optional<Hive> hive = loadHive(hiveFilePath(root));
    if (!hive)
        return std::nullopt;
    HiveKey* key = findKey(*hive, keyPath);
    if (!key)
        return std::nullopt;
    const HiveValue* value = findValue(*key, valueName);
    if (!value)
        return std::nullopt;
    return value->text;
}

bool writeHiveValue(RegistryRoot root, const QString& keyPath, const QString& valueName, const QString& value,
                    QString* error)
{
    const QString path = hiveFilePath(root);
    if (!makeFolderPath(path.left(path.lastIndexOf(u'/')), error))
        return false;

    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(10000)) {
        if (error)
            *error = QStringLiteral("The settings hive %1 is locked by another program").arg(path);
        return false;
    }
    std::optional<Hive> hive = loadHive(path);
    if (!hive) {
        if (error)
            *error = QStringLiteral("The settings hive %1 cannot be read or is damaged").arg(path);
        return false;
    }
    HiveKey* key = findKey(*hive, keyPath);
    if (!key) {
        hive->push_back({keyPath, {}});
        key = &hive->back();
    }
    if (HiveValue* existing = findValue(*key, valueName))
        existing->text = value;
    else
        key->values.push_back({valueName, value});

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(serializeHive(*hive)) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace qm::platform
