#pragma once

#include <QImage>

namespace ilvo {

inline constexpr int kTrayPictureSide = 32;
inline constexpr int kTrayPictureBytes = kTrayPictureSide * kTrayPictureSide * 4;

// The 32 × 32 RGBA application icon, scaled from the station icon. The build
// tool that makes the tray's picture uses it too.
inline QImage applicationIconImage(const QImage &stationIcon)
{
    if (stationIcon.isNull())
        return {};
    return stationIcon.convertToFormat(QImage::Format_RGBA8888)
        .scaled(
            kTrayPictureSide, kTrayPictureSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The station icon as the tray shows it, applicationIconImage() of it made when
// the player was built (tools/packer/traypicture.cpp), so that start-up decodes
// no picture.
extern const unsigned char kTrayPictureRgba[kTrayPictureBytes];

// The picture above as an image; it shares the array, which lives for the run.
QImage trayPicture();

} // namespace ilvo
