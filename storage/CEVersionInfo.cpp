/*
 * Fills the fourteen version properties of TCEVersionInfo from an executable's version block.
 * GetInfo opens and maps a file, GetInfoFromImage finds the block in the image, and
 * GetInfoFromBlock parses it, reads the ten named strings from one string table through the
 * Properties table of member pointers, and then splits FileVersion into the last four. When the
 * file cannot be opened or the block cannot be parsed, every property is set to InfoNotAvailable,
 * while a missing string or table leaves its properties empty.
 */
#include "storage/CEVersionInfo.h"

#include "platform/VersionResource.h"

#include <QFile>

using qm::platform::VersionNode;

// Member pointers let one loop read or set every property; the four entries without a string name
// are filled only by splitFileVersion.
const std::array<TCEVersionInfo::Property, 14> TCEVersionInfo::Properties{{
    {"CompanyName", "CompanyName", &TCEVersionInfo::CompanyName},
    {"FileDescription", "FileDescription", &TCEVersionInfo::FileDescription},
    {"FileVersion", "FileVersion", &TCEVersionInfo::FileVersion},
    {"Internalname", "InternalName", &TCEVersionInfo::Internalname},
    {"LegalCopyright", "LegalCopyright", &TCEVersionInfo::LegalCopyright},
    {"LegalTradeMarks", "LegalTradeMarks", &TCEVersionInfo::LegalTradeMarks},
    {"OriginalFilename", "OriginalFilename", &TCEVersionInfo::OriginalFilename},
    {"ProductName", "ProductName", &TCEVersionInfo::ProductName},
    {"ProductVersion", "ProductVersion", &TCEVersionInfo::ProductVersion},
    {"Comments", "Comments", &TCEVersionInfo::Comments},
    {"MajorVersion", nullptr, &TCEVersionInfo::MajorVersion},
    {"MinorVersion", nullptr, &TCEVersionInfo::MinorVersion},
    {"Release", nullptr, &TCEVersionInfo::Release},
    {"Build", nullptr, &TCEVersionInfo::Build},
}};

namespace {

// The string table of the first translation. A block without a translation list is
// allowed to say nothing about its language, so its first string table is taken.
const VersionNode* stringTable(const VersionNode& root)
{
    if (const auto translation = qm::platform::firstTranslation(root)) {
        // Each half of the translation becomes four lowercase hex digits, so a translation of 0x1
        // and 0xab gives the key \StringFileInfo\000100ab; when no table has that key every string
        // comes out empty.
        const QString key = QStringLiteral("\\StringFileInfo\\%1%2")
                                .arg(translation->first, 4, 16, QLatin1Char('0'))
                                .arg(translation->second, 4, 16, QLatin1Char('0'));
        return qm::platform::findVersionNode(root, key);
    }
    const VersionNode* stringFileInfo = qm::platform::findVersionNode(root, u"\\StringFileInfo");
    if (!stringFileInfo || stringFileInfo->children.empty())
        return nullptr;
    return &stringFileInfo->children.front();
}

QString stringOf(const VersionNode* table, const char* name)
{
    if (!table)
        return QString();
    const VersionNode* node = qm::platform::findVersionNode(*table, QString::fromLatin1(name));
    return node ? qm::platform::versionText(*node) : QString();
}

// The text before the first separator, leaving the rest after it; empty, leaving the
// whole rest, when there is no separator.
QString takePart(QString& rest, QChar separator)
{
    const qsizetype at = rest.indexOf(separator);
    if (at < 0)
        return QString();
    const QString part = rest.left(at);
    rest = rest.mid(at + 1);
    return part;
}

} // namespace

TCEVersionInfo::TCEVersionInfo(QObject* AOwner) : QObject(AOwner)
{
    // Reads the file the running process was started from, through the Linux /proc filesystem.
    GetInfo(QStringLiteral("/proc/self/exe"));
}

void TCEVersionInfo::GetInfo(const QString& FName)
{
    QFile file(FName);
    if (!file.open(QIODevice::ReadOnly)) {
        setAll(InfoNotAvailable);
        return;
    }
    // Mapping spares reading a whole program to find a block of a few hundred bytes.
    if (const uchar* mapped = file.map(0, file.size()))
        GetInfoFromImage(QByteArrayView(mapped, file.size()));
    else
        GetInfoFromImage(file.readAll());
}

void TCEVersionInfo::GetInfoFromImage(QByteArrayView image)
{
    GetInfoFromBlock(qm::platform::versionInfoOfImage(image));
}

void TCEVersionInfo::GetInfoFromBlock(QByteArrayView block)
{
    const std::optional<VersionNode> root = qm::platform::parseVersionInfo(block);
    if (!root) {
        setAll(InfoNotAvailable);
        return;
    }
    const VersionNode* table = stringTable(*root);
    for (const Property& property : Properties) {
        if (property.stringName)
            this->*property.member = stringOf(table, property.stringName);
    }
    splitFileVersion();
}

void TCEVersionInfo::setAll(QLatin1String text)
{
    for (const Property& property : Properties)
        this->*property.member = text;
}

void TCEVersionInfo::splitFileVersion()
{
    // A dot wins over a comma when both occur.
    const QChar separator = FileVersion.contains(QLatin1Char('.'))   ? QLatin1Char('.')
                            : FileVersion.contains(QLatin1Char(',')) ? QLatin1Char(',')
                                                                     : QChar();
    if (separator.isNull()) {
        // A version with neither separator, an empty one included, gives InfoNotAvailable in all
        // four parts.
        MajorVersion = MinorVersion = Release = Build = InfoNotAvailable;
        return;
    }
    QString rest = FileVersion;
    MajorVersion = takePart(rest, separator);
    MinorVersion = takePart(rest, separator);
    Release = takePart(rest, separator);
    Build = rest;
}
