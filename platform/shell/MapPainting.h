#pragma once

#include <QImage>
#include <QRect>

namespace shell {

// The smallest rectangle that holds every pixel of the picture that is not wholly clear; an
// empty one for a picture with none. Where a picture draws within its frame: a map pin points
// its callout at it, and a marker is placed by its middle.
QRect opaqueExtent(const QImage& picture);

} // namespace shell
