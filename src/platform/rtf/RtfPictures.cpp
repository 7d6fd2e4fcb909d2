#include "platform/rtf/RtfReaderPrivate.h"

#include <QImage>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <algorithm>

// Pictures: PNG and JPEG data in \pict groups, shown at their \picwgoal/\pichgoal
// size; other formats are read past.

namespace rtf {

void Reader::picture(Kw kw, int p)
{
    const Destination dest = state().destination;
    switch (kw) {
    case Kw::PngBlip:
        if (dest == Destination::Picture)
            blip_ = Blip::Png;
        break;
    case Kw::JpegBlip:
        if (dest == Destination::Picture)
            blip_ = Blip::Jpeg;
        break;
    case Kw::OtherBlip:
        if (dest == Destination::Picture)
            blip_ = Blip::Other;
        break;
    case Kw::PicW: picW_ = p; break;
    case Kw::PicH: picH_ = p; break;
    case Kw::PicWGoal: picWGoal_ = std::clamp(p, 0, MaxTwips); break;
    case Kw::PicHGoal: picHGoal_ = std::clamp(p, 0, MaxTwips); break;
    case Kw::PicScaleX: picScaleX_ = p; break;
    case Kw::PicScaleY: picScaleY_ = p; break;
    default: break;
    }
}

void Reader::pictureData(QByteArrayView data, bool binary)
{
    if (blip_ == Blip::Other)
        return; // a format we don't show: its data is not kept
    if (binary)
        pictureBinary_ = true;
    pictureData_.append(data);
}

void Reader::finishPicture()
{
    const Blip blip = blip_;
    QByteArray data = std::move(pictureData_);
    pictureData_.clear();
    blip_ = Blip::None;
    if (blip != Blip::Png && blip != Blip::Jpeg)
        return;
    const Destination where = state().destination;
    if ((where != Destination::Body && where != Destination::Shell) || state().chars.hidden)
        return;
    // Hex digits, with blanks between them, unless the data came through \bin.
    QImage image;
    image.loadFromData(pictureBinary_ ? data : QByteArray::fromHex(data), blip == Blip::Png ? "PNG" : "JPEG");
    pictureBinary_ = false;
    if (image.isNull())
        return;
    const QUrl name(QStringLiteral("rtfimage:%1").arg(++images_));
    document_.addResource(QTextDocument::ImageResource, name, image);
    // The size shown: \picwgoal/\pichgoal in twips, else the picture's own, scaled.
    double width = picWGoal_ > 0 ? picWGoal_ / TwipsPerUnit : image.width();
    double height = picHGoal_ > 0 ? picHGoal_ / TwipsPerUnit : image.height();
    width *= std::clamp(picScaleX_, 1, 1000) / 100.0;
    height *= std::clamp(picScaleY_, 1, 1000) / 100.0;
    QTextImageFormat format;
    format.merge(currentCharFormat());
    format.setName(name.toString());
    format.setWidth(width);
    format.setHeight(height);
    prepareText();
    flushBytes();
    out_.appendImage(format);
}

} // namespace rtf
