// libFuzzer target: any bytes through the metafile renderer, read as a Windows metafile and
// as an enhanced metafile, and whatever parses drawn into a small image. It must return, in
// bounded time, without touching memory it does not own.
#include "GuiApplication.h"
#include "platform/metafile/Metafile.h"

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The mapping mode RTF would give comes from the input's length, so every mode is tried.
    metafile::Hints hints;
    hints.wmfMapMode = int(size % 8) + 1;
    hints.extentHiMetric = QSizeF(2540, 1270);
    for (const metafile::Format format : {metafile::Format::Wmf, metafile::Format::Emf}) {
        const std::optional<metafile::Picture> picture = metafile::Picture::parse(bytes, format, hints);
        if (!picture)
            continue;
        const QSizeF natural = picture->naturalSize();
        if (!(natural.width() >= 0) || !(natural.height() >= 0))
            std::abort(); // a size that is negative or not a number
        QImage image(48, 32, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        picture->draw(painter, QRectF(2, 2, 44, 28));
    }
    return 0;
}
