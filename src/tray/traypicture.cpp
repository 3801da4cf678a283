#include "tray/traypicture.h"

namespace ilvo {

QImage trayPicture()
{
    return QImage(kTrayPictureRgba, kTrayPictureSide, kTrayPictureSide, kTrayPictureSide * 4,
        QImage::Format_RGBA8888);
}

} // namespace ilvo
