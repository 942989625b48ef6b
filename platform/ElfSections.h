// Sections of ELF images (32 and 64 bit, little-endian), found by name through the
// section header table. Every offset and size is checked against the image first.
#pragma once

#include <QByteArrayView>
#include <optional>

namespace qm::platform {

bool isElfImage(QByteArrayView image);

// The contents of the named section; nothing when the image is no such ELF image, has no
// section of that name (or only one without contents), or its tables point outside it.
std::optional<QByteArrayView> elfSection(QByteArrayView image, QByteArrayView name);

} // namespace qm::platform
