// The version-information block of executable files (the VS_VERSIONINFO layout): a tree of
// nodes, each "length, value length, type, UTF-16 key, value, children" with every part
// aligned to 4 bytes from the block's start. The root's value is the fixed file info;
// its children are StringFileInfo (string tables named by language and code page, e.g.
// "041D04E4") and VarFileInfo (the "Translation" list of language and code page pairs).
//
// Our own programs carry the block in the ELF section VersionSectionName; Windows PE files
// carry it as their version resource. Parsing checks every length against the bytes it
// has, so a damaged block yields fewer nodes, never a read outside it.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace qm::platform {

inline constexpr char VersionSectionName[] = ".qmversion";

struct VersionNode
{
    QString key;
    bool isText = false; // the value is UTF-16 text
    QByteArray value;
    std::vector<VersionNode> children;
};

// The block's root node; nothing when the root itself is damaged. Damaged children are
// left out.
std::optional<VersionNode> parseVersionInfo(QByteArrayView block);

// The node at a path of keys below the root, written as the system's version query takes
// it: a single backslash is the root itself, "\\VarFileInfo\\Translation" (as a C++
// literal) the translation list, "\\StringFileInfo\\041d04e4\\FileVersion" a string.
// Keys compare ignoring case. Nullptr when there is no such node.
const VersionNode* findVersionNode(const VersionNode& root, QStringView path);

// A text value up to its terminating zero.
QString versionText(const VersionNode& node);

// The first (language, code page) pair of "\\VarFileInfo\\Translation".
std::optional<std::pair<quint16, quint16>> firstTranslation(const VersionNode& root);

// What the writer puts into a block.
struct VersionInfoContent
{
    std::array<quint16, 4> fileVersion{};
    std::array<quint16, 4> productVersion{};
    quint16 language = 0x0409;                        // U.S. English
    quint16 codePage = 1200;                          // UTF-16
    std::vector<std::pair<QString, QString>> strings; // name, value; in this order
};

// Splits "2.0.0.15" (or "2,0,0,15") into the four numbers of the fixed file info; parts
// that are missing or no number count as 0.
std::array<quint16, 4> versionNumbers(QStringView text);

QByteArray buildVersionInfo(const VersionInfoContent& content);

// The block carried by an executable image: its ELF section VersionSectionName, or the
// version resource of a PE image. Empty when the image has none.
QByteArrayView versionInfoOfImage(QByteArrayView image);

} // namespace qm::platform
