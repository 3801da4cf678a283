#pragma once

#include <QIcon>
#include <QImage>

namespace ilvo {

// The windows' icon made from the station's picture: the picture halved again
// and again, from at most 256 px down to 16 px. A null picture gives a null icon.
QIcon windowIcon(const QImage &picture);

} // namespace ilvo
