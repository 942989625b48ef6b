/*
 * Finds the data of the first resource of a given numeric type in a Windows PE image held in
 * memory. peResource checks the "MZ" start, then readHeaders follows the offset at 0x3C to the
 * "PE" signature, reads the section count and takes the resource directory's RVA from the optional
 * header. firstResource maps that RVA to a file offset through the section table, walks the
 * resource tree by type id, then by first name and first language, and slices the data entry's
 * bytes. readHeaders must succeed before firstResource, since fileOffset relies on its check of
 * the section table.
 */
#include "platform/PeResources.h"

#include "platform/LittleEndianBytes.h"

namespace qm::platform {

namespace {

// PE/COFF layout: the resource directory is data directory index 2, and a resource entry offset
// with HighBit set names a subdirectory rather than a data entry.
constexpr qsizetype PeOffsetAt = 0x3C;
constexpr qsizetype CoffHeaderSize = 20;
constexpr qsizetype SectionCountAt = 2;
constexpr qsizetype OptionalHeaderSizeAt = 16;
constexpr quint16 Pe32Magic = 0x10B;
constexpr quint16 Pe32PlusMagic = 0x20B;
constexpr qsizetype Pe32DirectoriesAt = 96;
constexpr qsizetype Pe32PlusDirectoriesAt = 112;
constexpr qsizetype ResourceDirectoryIndex = 2;
constexpr qsizetype DirectoryEntrySize = 8;
constexpr qsizetype SectionHeaderSize = 40;
constexpr qsizetype ResourceTableSize = 16;
constexpr qsizetype ResourceEntrySize = 8;
constexpr qsizetype ResourceDataEntrySize = 16;
constexpr quint32 HighBit = 0x80000000u;

class PeImage
{
public:
    explicit PeImage(QByteArrayView image) : m_image(image) {}

    bool readHeaders()
    {
        const std::optional<quint32> peAt = u32(PeOffsetAt);
        // The has() check covers the signature and the whole 20-byte COFF header, so the two
        // 16-bit reads below stay inside the image.
        if (!peAt || !has(*peAt, 4 + CoffHeaderSize) ||
            m_image.sliced(*peAt, 4) != QByteArrayView("PE\0\0", 4))
            return false;
        const qsizetype coff = qsizetype(*peAt) + 4;
        m_sectionCount = readLE16(m_image, coff + SectionCountAt);
        const quint16 optionalSize = readLE16(m_image, coff + OptionalHeaderSizeAt);
        const qsizetype optional = coff + CoffHeaderSize;
        // Example: PE at 0x80 puts the COFF header at 0x84 and the optional header at 0x98; with
        // an optional size of 0xF0 the section table starts at 0x188.
        m_sectionTable = optional + optionalSize;
        return readResourceDirectory(optional, optionalSize) &&
               has(m_sectionTable, qsizetype(m_sectionCount) * SectionHeaderSize);
    }

    std::optional<QByteArrayView> firstResource(quint32 typeId) const
    {
        const std::optional<qsizetype> root = fileOffset(m_resourceRva);
        if (!root)
            return std::nullopt;
        std::optional<quint32> entry = findEntry(*root, 0, typeId, true);
        // After the type level, each step takes the first entry of the name and then the language
        // level; after two steps the offset must point to a data entry (high bit clear), else
        // nothing is returned.
        for (int level = 0; level < 2 && entry && (*entry & HighBit); ++level)
            entry = findEntry(*root, *entry & ~HighBit, 0, false);
        if (!entry || (*entry & HighBit))
            return std::nullopt;
        return dataOf(*root + *entry);
    }

private:
    bool has(qsizetype at, qsizetype count) const
    {
        // Written as at <= size - count so that at + count cannot overflow: with size 100 and
        // count 4, at 96 passes and at 97 fails.
        return at >= 0 && count >= 0 && at <= m_image.size() - count;
    }
    std::optional<quint32> u32(qsizetype at) const
    {
        return has(at, 4) ? std::optional<quint32>(readLE32(m_image, at)) : std::nullopt;
    }

    bool readResourceDirectory(qsizetype optional, qsizetype optionalSize)
    {
        if (!has(optional, 2) || optionalSize < 2)
            return false;
        const quint16 magic = readLE16(m_image, optional);
        if (magic != Pe32Magic && magic != Pe32PlusMagic)
            return false;
        const qsizetype directories = magic == Pe32Magic ? Pe32DirectoriesAt : Pe32PlusDirectoriesAt;
        const qsizetype resource = directories + ResourceDirectoryIndex * DirectoryEntrySize;
        // PE32 puts the data directories at 96 and PE32+ at 112, so the resource entry sits at 112
        // or 128; it must fit both the declared optional size and the image.
        if (resource + DirectoryEntrySize > optionalSize || !has(optional + resource, DirectoryEntrySize))
            return false;
        m_resourceRva = readLE32(m_image, optional + resource);
        return m_resourceRva != 0;
    }

    std::optional<qsizetype> fileOffset(quint32 rva) const
    {
        // No bounds checks here, since readHeaders has already checked that the whole section
        // table lies in the image.
        for (qsizetype index = 0; index < m_sectionCount; ++index) {
            const qsizetype header = m_sectionTable + index * SectionHeaderSize;
            const quint32 virtualAddress = readLE32(m_image, header + 12);
            const quint32 rawSize = readLE32(m_image, header + 16);
            const quint32 rawOffset = readLE32(m_image, header + 20);
            // Example: a section at virtual address 0x1000 with 0x200 raw bytes at offset 0x400
            // maps RVA 0x1080 to 0x480; subtracting first avoids overflowing virtualAddress +
            // rawSize.
            if (rva >= virtualAddress && rva - virtualAddress < rawSize)
                return qsizetype(rawOffset) + (rva - virtualAddress);
        }
        return std::nullopt;
    }

    // The offset field (relative to the resource root) of the table's entry with the
    // given id, or of its first entry when not looking by id.
    std::optional<quint32> findEntry(qsizetype root, quint32 table, quint32 id, bool byId) const
    {
        const qsizetype at = root + qsizetype(table);
        if (!has(at, ResourceTableSize))
            return std::nullopt;
        const qsizetype named = readLE16(m_image, at + 12);
        const qsizetype total = named + readLE16(m_image, at + 14);
        const qsizetype entries = at + ResourceTableSize;
        if (!has(entries, total * ResourceEntrySize))
            return std::nullopt;
        // Named entries precede id entries, so a search by id starts after the named count;
        // without an id the very first entry is taken.
        for (qsizetype index = byId ? named : 0; index < total; ++index) {
            const qsizetype entry = entries + index * ResourceEntrySize;
            if (!byId || readLE32(m_image, entry) == id)
                return readLE32(m_image, entry + 4);
        }
        return std::nullopt;
    }

    std::optional<QByteArrayView> dataOf(qsizetype dataEntry) const
    {
        if (!has(dataEntry, ResourceDataEntrySize))
            return std::nullopt;
        // A data entry holds the data's RVA and then its size; the mapped offset and size must
        // both fit in the image.
        const std::optional<qsizetype> at = fileOffset(readLE32(m_image, dataEntry));
        const qsizetype size = readLE32(m_image, dataEntry + 4);
        if (!at || !has(*at, size))
            return std::nullopt;
        return m_image.sliced(*at, size);
    }

    QByteArrayView m_image;
    qsizetype m_sectionCount = 0;
    qsizetype m_sectionTable = 0;
    quint32 m_resourceRva = 0;
};

} // namespace

bool isPeImage(QByteArrayView image)
{
    return image.startsWith("MZ");
}

std::optional<QByteArrayView> peResource(QByteArrayView image, quint32 typeId)
{
    if (!isPeImage(image))
        return std::nullopt;
    PeImage pe(image);
    if (!pe.readHeaders())
        return std::nullopt;
    return pe.firstResource(typeId);
}

} // namespace qm::platform
