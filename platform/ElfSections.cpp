/*
 * Returns the bytes of a named section of a little-endian ELF image. elfSection checks the
 * identification bytes and picks the 32- or 64-bit layout by the class byte. ElfImage then reads
 * the section table's place, entry size, entry count and names-section index from the file header,
 * and refuses a table that does not fit in the image. find walks the headers in order and returns
 * the first section that matches by name, has contents and lies wholly inside the image.
 */
#include "platform/ElfSections.h"

#include "platform/LittleEndianBytes.h"

namespace qm::platform {

namespace {

constexpr qsizetype IdentSize = 16;
constexpr qsizetype ClassAt = 4;
constexpr qsizetype DataAt = 5;
constexpr char Class32 = 1;
constexpr char Class64 = 2;
constexpr char LittleEndian = 1;
constexpr quint32 NoBitsSection = 8; // SHT_NOBITS: occupies no bytes in the file

// Where the fields of the file header and of a section header lie in each class.
struct ElfLayout
{
    qsizetype fileHeaderSize;
    qsizetype sectionTableOffsetAt;
    qsizetype sectionHeaderSizeAt;
    qsizetype sectionCountAt;
    qsizetype namesSectionAt;
    qsizetype sectionHeaderSize;
    qsizetype sectionOffsetAt;
    qsizetype sectionSizeAt;
    bool wide; // offsets and sizes are 64-bit
};

// Offsets of the ELF header's section table fields, and of a section header's offset and size
// fields, as the ELF standard places them for each class.
constexpr ElfLayout Layout32{52, 0x20, 0x2E, 0x30, 0x32, 40, 16, 20, false};
constexpr ElfLayout Layout64{64, 0x28, 0x3A, 0x3C, 0x3E, 64, 24, 32, true};

struct Section
{
    quint32 nameOffset;
    quint32 type;
    quint64 offset;
    quint64 size;
};

class ElfImage
{
public:
    ElfImage(QByteArrayView image, const ElfLayout& layout) : m_image(image), m_layout(layout) {}

    bool readHeader()
    {
        if (m_image.size() < m_layout.fileHeaderSize)
            return false;
        m_tableOffset = word(m_layout.sectionTableOffsetAt);
        m_entrySize = readLE16(m_image, m_layout.sectionHeaderSizeAt);
        m_count = readLE16(m_image, m_layout.sectionCountAt);
        m_namesIndex = readLE16(m_image, m_layout.namesSectionAt);
        const quint64 imageSize = quint64(m_image.size());
        // Dividing avoids overflowing count times entry size. For example, with a 1000-byte image,
        // a table at 900 and 64-byte entries, at most 1 header fits, so every header section()
        // reads lies inside the image. An entry size of at least the layout's size keeps the
        // divisor above zero.
        return m_entrySize >= quint64(m_layout.sectionHeaderSize) && m_tableOffset <= imageSize &&
               m_count <= (imageSize - m_tableOffset) / m_entrySize && m_namesIndex < m_count;
    }

    std::optional<QByteArrayView> find(QByteArrayView name) const
    {
        const std::optional<QByteArrayView> names = contents(section(m_namesIndex));
        if (!names)
            return std::nullopt;
        for (quint64 index = 0; index < m_count; ++index) {
            const Section candidate = section(index);
            // The first match wins, and later sections of the same name are ignored.
            if (candidate.type != NoBitsSection && nameAt(*names, candidate.nameOffset) == name)
                return contents(candidate);
        }
        return std::nullopt;
    }

private:
    quint64 word(qsizetype at) const { return m_layout.wide ? readLE64(m_image, at) : readLE32(m_image, at); }

    Section section(quint64 index) const
    {
        // This cannot overflow or reach past the image, because readHeader bounded index times
        // entry size.
        const qsizetype at = qsizetype(m_tableOffset + index * m_entrySize);
        return {readLE32(m_image, at), readLE32(m_image, at + 4), word(at + m_layout.sectionOffsetAt),
                word(at + m_layout.sectionSizeAt)};
    }

    std::optional<QByteArrayView> contents(const Section& section) const
    {
        const quint64 imageSize = quint64(m_image.size());
        // Size is checked against the room left rather than offset plus size, so a huge offset
        // cannot wrap around.
        if (section.offset > imageSize || section.size > imageSize - section.offset)
            return std::nullopt;
        return m_image.sliced(qsizetype(section.offset), qsizetype(section.size));
    }

    static QByteArrayView nameAt(QByteArrayView names, quint32 offset)
    {
        // An offset outside the names, or a name without a terminator, gives an empty view, which
        // never matches because elfSection rejects empty names.
        if (offset >= quint64(names.size()))
            return {};
        const QByteArrayView rest = names.sliced(offset);
        const qsizetype end = rest.indexOf('\0');
        return end < 0 ? QByteArrayView() : rest.first(end);
    }

    QByteArrayView m_image;
    // This refers to Layout32 or Layout64, which last for the whole program.
    const ElfLayout& m_layout;
    quint64 m_tableOffset = 0;
    quint64 m_entrySize = 0;
    quint64 m_count = 0;
    quint64 m_namesIndex = 0;
};

} // namespace

bool isElfImage(QByteArrayView image)
{
    return image.size() >= IdentSize &&
           image.startsWith("\x7f"
                            "ELF") &&
           (image[ClassAt] == Class32 || image[ClassAt] == Class64) && image[DataAt] == LittleEndian;
}

std::optional<QByteArrayView> elfSection(QByteArrayView image, QByteArrayView name)
{
    if (!isElfImage(image) || name.isEmpty())
        return std::nullopt;
    // isElfImage has already ensured the class byte is one of the two known classes.
    ElfImage elf(image, image[ClassAt] == Class64 ? Layout64 : Layout32);
    if (!elf.readHeader())
        return std::nullopt;
    return elf.find(name);
}

} // namespace qm::platform
