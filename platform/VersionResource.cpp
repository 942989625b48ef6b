/*
 * Parses and builds version-information blocks. parseNode walks the tree recursively and checks
 * each declared length against the enclosing node's end; at the first damaged child it drops that
 * child and all its later siblings. buildVersionInfo works bottom-up: node() takes children
 * already written, so strings form a table, the table forms StringFileInfo, and both info nodes
 * become children of the root, whose value is the fixed file info.
 */
#include "platform/VersionResource.h"

#include "platform/ElfSections.h"
#include "platform/LittleEndianBytes.h"
#include "platform/PeResources.h"

#include <QList>
#include <algorithm>

namespace qm::platform {

namespace {

constexpr qsizetype NodeHeaderSize = 6; // length, value length, type
constexpr quint16 TextType = 1;
// Real blocks nest four levels deep (root, StringFileInfo, table, string); deeper ones
// are damaged and would only cost stack.
constexpr int DeepestNode = 8;

constexpr quint32 FixedInfoSignature = 0xFEEF04BD;
constexpr quint32 FixedInfoStructVersion = 0x00010000;
constexpr quint32 FixedInfoFlagsMask = 0x3F;
constexpr quint32 FixedInfoApplication = 1; // VFT_APP

// Rounds up to a multiple of 4: 5 becomes (5+3)&~3 = 8, and 8 stays 8.
qsizetype alignedTo4(qsizetype offset)
{
    return (offset + 3) & ~qsizetype(3);
}

// Parses the node at `at` (offsets from the block's start, which alignment counts from).
// Returns the node's end (its declared length), or nothing when the node is damaged.
std::optional<qsizetype> parseNode(QByteArrayView block, qsizetype at, qsizetype end, int depth,
                                   VersionNode& node)
{
    if (depth > DeepestNode || end - at < NodeHeaderSize)
        return std::nullopt;
    const qsizetype length = readLE16(block, at);
    const qsizetype valueLength = readLE16(block, at + 2);
    // A length below the header size could not advance the walk, and one past end would reach
    // beyond the parent, so either marks the node damaged.
    if (length < NodeHeaderSize || length > end - at)
        return std::nullopt;
    const qsizetype nodeEnd = at + length;
    node.isText = readLE16(block, at + 4) == TextType;

    qsizetype keyEnd = at + NodeHeaderSize;
    // The key is zero-terminated UTF-16. The scan steps two bytes at a time and fails when no
    // terminator fits before the node's end.
    while (keyEnd + 2 <= nodeEnd && readLE16(block, keyEnd) != 0)
        keyEnd += 2;
    if (keyEnd + 2 > nodeEnd)
        return std::nullopt;
    node.key = QString::fromUtf16(reinterpret_cast<const char16_t*>(block.data() + at + NodeHeaderSize),
                                  (keyEnd - at - NodeHeaderSize) / 2);

    // Some writers count a text value in bytes instead of characters: clamping to the
    // node keeps both readable.
    const qsizetype valueAt = qMin(alignedTo4(keyEnd + 2), nodeEnd);
    // For a text node valueLength counts UTF-16 units, so 4 means 8 bytes; a binary node's value
    // length is already in bytes.
    const qsizetype valueBytes = node.isText ? valueLength * 2 : valueLength;
    node.value = block.sliced(valueAt, qMin(valueBytes, nodeEnd - valueAt)).toByteArray();

    for (qsizetype child = alignedTo4(valueAt + valueBytes); child < nodeEnd;) {
        VersionNode childNode;
        const std::optional<qsizetype> childEnd = parseNode(block, child, nodeEnd, depth + 1, childNode);
        if (!childEnd)
            break;
        node.children.push_back(std::move(childNode));
        child = alignedTo4(*childEnd);
    }
    return nodeEnd;
}

// ---- writing

void padTo4(QByteArray& out)
{
    // Padding is counted from the start of out; this matches block alignment because each parent
    // places its children at 4-byte boundaries.
    while (out.size() % 4 != 0)
        out.append('\0');
}

void appendUtf16(QByteArray& out, const QString& text)
{
    for (const QChar character : text)
        appendLE16(out, character.unicode());
    appendLE16(out, 0);
}

// A node of the block; children arrive already written and are placed at 4-byte
// boundaries. The length excludes the padding after the last part, as the system's
// resource compiler writes it.
QByteArray node(const QString& key, const QByteArray& value, quint16 valueLength, bool isText,
                const std::vector<QByteArray>& children = {})
{
    QByteArray out;
    appendLE16(out, 0);
    appendLE16(out, valueLength);
    appendLE16(out, isText ? TextType : 0);
    appendUtf16(out, key);
    padTo4(out);
    out.append(value);
    for (const QByteArray& child : children) {
        padTo4(out);
        out.append(child);
    }
    qToLittleEndian(quint16(out.size()), out.data());
    return out;
}

QByteArray textNode(const QString& key, const QString& text)
{
    QByteArray value;
    appendUtf16(value, text);
    // The value length counts characters plus the terminating zero: "1.0" gives 4, while the value
    // holds 8 bytes.
    return node(key, value, quint16(text.size() + 1), true);
}

quint32 highWord(const std::array<quint16, 4>& numbers)
{
    // Packs two numbers as high and low halves: {2, 0, 0, 15} gives 0x00020000 here and 0x0000000F
    // from lowWord.
    return quint32(numbers[0]) << 16 | numbers[1];
}

quint32 lowWord(const std::array<quint16, 4>& numbers)
{
    return quint32(numbers[2]) << 16 | numbers[3];
}

QByteArray fixedFileInfo(const VersionInfoContent& content)
{
    QByteArray out;
    // Thirteen 32-bit fields (52 bytes): the signature, the structure version, the file and
    // product versions, the flags mask, two zeros, the application file type and three zeros.
    for (const quint32 field :
         {FixedInfoSignature, FixedInfoStructVersion, highWord(content.fileVersion),
          lowWord(content.fileVersion), highWord(content.productVersion), lowWord(content.productVersion),
          FixedInfoFlagsMask, 0u, 0u, FixedInfoApplication, 0u, 0u, 0u})
        appendLE32(out, field);
    return out;
}

QString translationKey(quint16 language, quint16 codePage)
{
    // Gives four uppercase hex digits each for language and code page: language 0x0409 with code
    // page 1200 (0x04B0) gives "040904B0".
    return QStringLiteral("%1%2")
        .arg(language, 4, 16, QLatin1Char('0'))
        .arg(codePage, 4, 16, QLatin1Char('0'))
        .toUpper();
}

} // namespace

std::optional<VersionNode> parseVersionInfo(QByteArrayView block)
{
    VersionNode root;
    if (!parseNode(block, 0, block.size(), 0, root))
        return std::nullopt;
    return root;
}

const VersionNode* findVersionNode(const VersionNode& root, QStringView path)
{
    const VersionNode* node = &root;
    // Empty parts are skipped, so leading or doubled backslashes change nothing, and a lone
    // backslash leaves the root itself.
    for (const QStringView key : path.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        const auto& children = node->children;
        const auto found = std::find_if(children.begin(), children.end(), [&](const VersionNode& child) {
            return child.key.compare(key, Qt::CaseInsensitive) == 0;
        });
        if (found == children.end())
            return nullptr;
        node = &*found;
    }
    return node;
}

QString versionText(const VersionNode& node)
{
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(node.value.constData()), node.value.size() / 2);
    // Stops at the first zero unit, which drops the terminator and any padding counted into the
    // value; an odd trailing byte is already lost to the division above.
    const qsizetype end = text.indexOf(QChar(0));
    return end < 0 ? text : text.left(end);
}

std::optional<std::pair<quint16, quint16>> firstTranslation(const VersionNode& root)
{
    const VersionNode* translation = findVersionNode(root, u"\\VarFileInfo\\Translation");
    if (!translation || translation->value.size() < 4)
        return std::nullopt;
    return std::pair{readLE16(translation->value, 0), readLE16(translation->value, 2)};
}

std::array<quint16, 4> versionNumbers(QStringView text)
{
    std::array<quint16, 4> numbers{};
    // A dot anywhere wins; otherwise commas separate. Only the first four parts count, and
    // toUShort gives 0 for a part that is not a number or exceeds 65535, so "1.2" yields {1, 2, 0,
    // 0}.
    const QChar separator = text.contains(QLatin1Char('.')) ? QLatin1Char('.') : QLatin1Char(',');
    const auto parts = text.split(separator);
    for (qsizetype index = 0; index < qMin<qsizetype>(parts.size(), 4); ++index)
        numbers[size_t(index)] = parts[index].trimmed().toUShort();
    return numbers;
}

QByteArray buildVersionInfo(const VersionInfoContent& content)
{
    std::vector<QByteArray> strings;
    for (const auto& [name, value] : content.strings)
        strings.push_back(textNode(name, value));
    // The same language and code page pair names this table and fills the Translation list below,
    // so firstTranslation leads a reader to this table.
    const QByteArray table = node(translationKey(content.language, content.codePage), {}, 0, true, strings);
    const QByteArray stringFileInfo = node(QStringLiteral("StringFileInfo"), {}, 0, true, {table});

    QByteArray translation;
    appendLE16(translation, content.language);
    appendLE16(translation, content.codePage);
    const QByteArray var =
        node(QStringLiteral("Translation"), translation, quint16(translation.size()), false);
    const QByteArray varFileInfo = node(QStringLiteral("VarFileInfo"), {}, 0, true, {var});

    const QByteArray fixed = fixedFileInfo(content);
    return node(QStringLiteral("VS_VERSION_INFO"), fixed, quint16(fixed.size()), false,
                {stringFileInfo, varFileInfo});
}

QByteArrayView versionInfoOfImage(QByteArrayView image)
{
    std::optional<QByteArrayView> block;
    // ELF is checked first. An image that is neither, or whose lookup finds nothing, yields an
    // empty view.
    if (isElfImage(image))
        block = elfSection(image, VersionSectionName);
    else if (isPeImage(image))
        block = peResource(image, PeResourceTypeVersion);
    return block.value_or(QByteArrayView());
}

} // namespace qm::platform
