// One colour per program wherever it is drawn: the chart, its legend, the sizing table
// and the printed report. A program's colour follows from its identifier, so it stays the
// same whichever programs are selected; two programs of the same set never share one
// while the palette lasts.
#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QStringList>

namespace qm::render {

// Clearly different colours, dark enough for thin lines on white paper.
const QList<QColor>& programPalette();

// The programs' colours: each its identifier's own place in the palette, unless a program
// before it (by code point) has taken that place; then the next free place after it. The
// set should be the same for every selection (the connection's whole program list), so
// a program keeps its colour when others are left out. Beyond the palette's size colours
// repeat.
QHash<QString, QColor> programColours(const QStringList& programs);

} // namespace qm::render
