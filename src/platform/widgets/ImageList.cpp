/*
 * Added images are scaled, masked on one colour and kept as icons read back by position from 1.
 */
#include "platform/widgets/ImageList.h"

#include <QBitmap>
#include <QPixmap>

ImageList::ImageList(QSize imageSize, QColor maskColor) : size_(imageSize), mask_(maskColor) {}

void ImageList::add(const QImage& image)
{
    QPixmap pixmap = QPixmap::fromImage(image.scaled(size_));
    pixmap.setMask(pixmap.createMaskFromColor(mask_, Qt::MaskInColor));
    images_.push_back(QIcon(pixmap));
}

QIcon ImageList::icon(int index) const
{
    // Zero, a negative position or one past the end gives a null icon.
    if (index < 1 || index > count())
        return {};
    return images_[index - 1];
}
