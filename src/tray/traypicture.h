#pragma once

#include <QImage>

namespace ilvo {

inline constexpr int kTrayPictureSide = 32;
inline constexpr int kTrayPictureBytes = kTrayPictureSide * kTrayPictureSide * 4;

// The station icon as the tray shows it, 32 × 32 RGBA, scaled when the player
// was built (tools/packer/traypicture.cpp), so that start-up decodes no picture.
extern const unsigned char kTrayPictureRgba[kTrayPictureBytes];

// The picture above as an image; it shares the array, which lives for the run.
QImage trayPicture();

} // namespace ilvo
