#include "windows/windowicon.h"

#include <QPixmap>
#include <algorithm>

namespace ilvo {

namespace {

constexpr int kLargestSide = 256;
constexpr int kSmallestSide = 16;

QImage halved(const QImage &image)
{
    return image.scaled(image.size() / 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

QIcon windowIcon(const QImage &picture)
{
    // On X11 every size of the icon goes to the window manager as raw pixels
    // when a window is shown. The station's 512 px original alone is a megabyte,
    // and sending it held up the main window, and with it the page's first
    // requests, by tens of milliseconds. Taskbars and switchers ask for far less.
    QIcon icon;
    if (picture.isNull())
        return icon;
    QImage image = picture;
    while (std::max(image.width(), image.height()) > kLargestSide)
        image = halved(image);
    for (;;) {
        icon.addPixmap(QPixmap::fromImage(image));
        if (std::min(image.width(), image.height()) < 2 * kSmallestSide)
            break;
        image = halved(image);
    }
    return icon;
}

} // namespace ilvo
