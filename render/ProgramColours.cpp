#include "render/ProgramColours.h"

#include "statistics/StatisticsOverview.h"

#include <algorithm>

namespace qm::render {

namespace {

// FNV-1a over the identifier's UTF-8: the same place on every run and every machine.
quint32 identifierHash(const QString& program)
{
    quint32 hash = 2166136261u;
    for (const char byte : program.toUtf8()) {
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    return hash;
}

} // namespace

const QList<QColor>& programPalette()
{
    // Each colour the farthest (in CIELAB) from those before it among the colours of
    // lightness 25 to 70 and chroma of at least 30, so any two differ by a colour
    // distance of 23 or more and none fades into the white page.
    static const QList<QColor> palette = [] {
        const QRgb values[] = {
            0x1f77b4, 0xff0000, 0x00bb00, 0x0000ff, 0xff33bb, 0x554400, 0x44bb99, 0xff8888, 0x442299,
            0xdd9900, 0x771144, 0xdd11ff, 0xcc88cc, 0x881100, 0x006600, 0xff0066, 0xaaaa55, 0x7788ff,
            0xdd77ff, 0xff7733, 0x0055ff, 0x443366, 0x006655, 0xbb7744, 0x991188, 0x66bb55, 0x33aabb,
            0x995555, 0x7711cc, 0xdd4488, 0x88aa00, 0xee4444, 0x224411, 0x668855, 0x7755aa, 0x997700,
            0x77aaff, 0xcc22cc, 0x667700, 0x991133, 0x0055bb, 0xbbaa00,
        };
        QList<QColor> colours;
        for (const QRgb value : values)
            colours.append(QColor::fromRgb(value));
        return colours;
    }();
    return palette;
}

QHash<QString, QColor> programColours(const QStringList& programs)
{
    QStringList ordered = programs;
    std::sort(ordered.begin(), ordered.end(), stats::codePointLess);
    ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
    const QList<QColor>& palette = programPalette();
    const qsizetype size = palette.size();
    QList<bool> taken(size, false);
    QHash<QString, QColor> colours;
    for (qsizetype index = 0; index < ordered.size(); ++index) {
        if (index % size == 0)
            taken.fill(false); // every place is taken: the next round starts over
        qsizetype place = identifierHash(ordered[index]) % size;
        while (taken[place])
            place = (place + 1) % size;
        taken[place] = true;
        colours.insert(ordered[index], palette[place]);
    }
    return colours;
}

} // namespace qm::render
