// Resources of Windows PE images (PE32 and PE32+), found through the resource directory:
// type, then name, then language. Every offset and size is checked against the image.
#pragma once

#include <QByteArrayView>
#include <optional>

namespace qm::platform {

inline constexpr quint32 PeResourceTypeVersion = 16; // RT_VERSION

bool isPeImage(QByteArrayView image);

// The data of the first resource (first name, first language) of a numbered type;
// nothing when the image has none or its tables point outside it.
std::optional<QByteArrayView> peResource(QByteArrayView image, quint32 typeId);

} // namespace qm::platform
