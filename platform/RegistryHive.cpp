#include "platform/RegistryHive.h"

#include "platform/Error.h"
#include "platform/FileReplacement.h"
#include "platform/Folders.h"
#include "platform/SmallFile.h"

#include <QHash>
#include <QLockFile>
#include <QStringDecoder>
#include <QStringList>
#include <vector>

namespace qm::platform {

namespace {

// A hive as its lines, so that a rewrite changes only the line of the value it writes
// and keeps comments, blank lines and the hive's line ends; beside them the keys and
// values the lines hold, each with the line it stands on. Keys and values are also
// indexed by their case-folded names, so that reading a hive takes time in proportion to
// its size, however many values one key holds.
struct HiveValue
{
    QString name;
    QString text;
    qsizetype line;
};

struct HiveKey
{
    QString path;
    std::vector<HiveValue> values;
    QHash<QString, std::size_t> valueIndex;
    qsizetype lastLine; // where a new value of the key goes after
};

struct Hive
{
    QStringList lines;
    bool crlf = false;
    std::vector<HiveKey> keys;
    QHash<QString, std::size_t> keyIndex;
};

// Settings are a few lines each; a larger file is not a hive of ours.
constexpr qint64 maximumHiveSize = 4 * 1024 * 1024;

const QString hiveHeader =
    QStringLiteral("; Quellmar settings hive. Written by the program; edit with care.");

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

// Key and value names compare without case, as the registry's do.
QString indexName(const QString& name)
{
    return name.toCaseFolded();
}

HiveKey* findKey(Hive& hive, const QString& path)
{
    const auto found = hive.keyIndex.constFind(indexName(path));
    return found == hive.keyIndex.cend() ? nullptr : &hive.keys[*found];
}

HiveKey& addKey(Hive& hive, const QString& path, qsizetype line)
{
    hive.keyIndex.insert(indexName(path), hive.keys.size());
    return hive.keys.emplace_back(HiveKey{path, {}, {}, line});
}

HiveValue* findValue(HiveKey& key, const QString& name)
{
    const auto found = key.valueIndex.constFind(indexName(name));
    return found == key.valueIndex.cend() ? nullptr : &key.values[*found];
}

// Sets the value, or adds it to the key when the key has none of its name.
void putValue(HiveKey& key, const HiveValue& value)
{
    if (HiveValue* existing = findValue(key, value.name)) {
        *existing = value;
        return;
    }
    key.valueIndex.insert(indexName(value.name), key.values.size());
    key.values.push_back(value);
}

QString valueLine(const QString& name, const QString& text)
{
    return escape(name, true) + u'=' + escape(text, false);
}

// Parses a hive's text, with LF or CR LF line ends; nothing when any line is not of the
// hive's own form. A key that appears twice is one key, and the later value wins.
std::optional<Hive> parseHive(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    Hive hive;
    const qsizetype firstBreak = text.indexOf(u'\n');
    hive.crlf = firstBreak > 0 && text[firstBreak - 1] == u'\r';
    hive.lines = text.split(u'\n');
    if (text.isEmpty() || text.endsWith(u'\n'))
        hive.lines.removeLast();
    HiveKey* key = nullptr;
    for (qsizetype index = 0; index < hive.lines.size(); ++index) {
        QString& line = hive.lines[index];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const auto path = unescape(QStringView(line).mid(1, line.size() - 2));
            if (!path)
                return std::nullopt;
            key = findKey(hive, *path);
            if (!key)
                key = &addKey(hive, *path, index);
            key->lastLine = index;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0 || !key)
            return std::nullopt;
        const auto name = unescape(QStringView(line).left(equals));
        const auto value = unescape(QStringView(line).mid(equals + 1));
        if (!name || !value)
            return std::nullopt;
        putValue(*key, {*name, *value, index});
        key->lastLine = index;
    }
    return hive;
}

// Every line index from `from` on moves one down, as a line is inserted there.
void shiftLines(Hive& hive, qsizetype from)
{
    for (HiveKey& key : hive.keys) {
        if (key.lastLine >= from)
            ++key.lastLine;
        for (HiveValue& value : key.values) {
            if (value.line >= from)
                ++value.line;
        }
    }
}

void setValue(Hive& hive, const QString& keyPath, const QString& valueName, const QString& text)
{
    if (hive.lines.isEmpty())
        hive.lines.append(hiveHeader);
    HiveKey* key = findKey(hive, keyPath);
    if (!key) {
        hive.lines.append(u'[' + escape(keyPath, false) + u']');
        key = &addKey(hive, keyPath, hive.lines.size() - 1);
    }
    if (HiveValue* existing = findValue(*key, valueName)) {
        hive.lines[existing->line] = valueLine(valueName, text);
        return;
    }
    const qsizetype at = key->lastLine + 1;
    shiftLines(hive, at);
    hive.lines.insert(at, valueLine(valueName, text));
    putValue(*key, {valueName, text, at});
    key->lastLine = at;
}

QByteArray serializeHive(const Hive& hive)
{
    const QString lineEnd = hive.crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    return (hive.lines.join(lineEnd) + lineEnd).toUtf8();
}

// Reads the hive file: an absent file is an empty hive. Anything but a readable regular
// file of a hive's size, or a damaged one, is nothing.
std::optional<Hive> loadHive(const QString& path, QString* reason = nullptr)
{
    const SmallFile file = readSmallFile(path, maximumHiveSize);
    if (file.status == SmallFile::Missing)
        return Hive{};
    if (file.status != SmallFile::Read) {
        if (reason)
            *reason = file.reason;
        return std::nullopt;
    }
    std::optional<Hive> hive = parseHive(file.bytes);
    if (!hive && reason)
        *reason = QStringLiteral("damaged");
    return hive;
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
            *error =
                lock.error() == QLockFile::LockFailedError
                    ? QStringLiteral("The settings hive %1 is locked by another program").arg(path)
                    : QStringLiteral("The settings hive %1 cannot be locked: no lock file can be written "
                                     "beside it")
                          .arg(path);
        return false;
    }
    QString reason;
    std::optional<Hive> hive = loadHive(path, &reason);
    if (!hive) {
        if (error)
            *error = QStringLiteral("The settings hive cannot be read (%1)").arg(reason);
        return false;
    }
    setValue(*hive, keyPath, valueName, value);

    try {
        writeFileReplacing(path, serializeHive(*hive));
    } catch (const Error& failure) {
        if (error)
            *error = failure.message();
        return false;
    }
    return true;
}

} // namespace qm::platform
