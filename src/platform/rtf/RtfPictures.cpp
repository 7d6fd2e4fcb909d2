#include "platform/rtf/RtfReaderPrivate.h"

#include "platform/pictures/Picture.h"
#include "platform/pictures/PictureFormat.h"

#include <QImage>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <algorithm>

// Pictures: the data of \pict groups of every kind, kept in the document with what it
// takes to draw them (bitmaps decoded, metafiles and QuickDraw pictures parsed for
// drawing as vectors), at their \picwgoal/\pichgoal size, cropped and scaled. A picture
// that cannot be drawn keeps its place and size as a placeholder. An \object shows its
// \result picture at the object's size; its \objdata is never read.

namespace rtf {

namespace {

// Descriptions longer than this are cut.
constexpr int MaxPropertyLength = 4096;
// Sizes asked for up to a hundred times the largest page are kept as given.
constexpr int MaxGoal = 100 * MaxTwips;

} // namespace

void Reader::picture(Kw kw, int p)
{
    const Destination dest = state().destination;
    const auto setBlip = [&](Blip b) {
        if (dest == Destination::Picture)
            blip_ = b;
    };
    switch (kw) {
    case Kw::PngBlip: setBlip(Blip::Png); break;
    case Kw::JpegBlip: setBlip(Blip::Jpeg); break;
    case Kw::EmfBlip: setBlip(Blip::Emf); break;
    case Kw::WMetafile:
        setBlip(Blip::Wmf);
        wmfMapMode_ = p > 0 ? p : 1;
        break;
    case Kw::MacPict: setBlip(Blip::MacPict); break;
    case Kw::DiBitmap: setBlip(Blip::Dib); break;
    case Kw::WBitmap: setBlip(Blip::DeviceBitmap); break;
    case Kw::OtherBlip: setBlip(Blip::Other); break;
    case Kw::PicW: picW_ = p; break;
    case Kw::PicH: picH_ = p; break;
    // Goals beyond the largest page are kept: the picture may be scaled down to fit one.
    case Kw::PicWGoal: picWGoal_ = std::clamp(p, 0, MaxGoal); break;
    case Kw::PicHGoal: picHGoal_ = std::clamp(p, 0, MaxGoal); break;
    case Kw::PicScaleX: picScaleX_ = p; break;
    case Kw::PicScaleY: picScaleY_ = p; break;
    case Kw::PicCropL: cropL_ = std::clamp(p, -MaxGoal, MaxGoal); break;
    case Kw::PicCropT: cropT_ = std::clamp(p, -MaxGoal, MaxGoal); break;
    case Kw::PicCropR: cropR_ = std::clamp(p, -MaxGoal, MaxGoal); break;
    case Kw::PicCropB: cropB_ = std::clamp(p, -MaxGoal, MaxGoal); break;
    case Kw::WbmBitsPixel: bitsPerPixel_ = p; break;
    case Kw::WbmPlanes: planes_ = p; break;
    case Kw::WbmWidthBytes: widthBytes_ = p; break;
    case Kw::ObjW: objW_ = std::clamp(p, 0, MaxGoal); break;
    case Kw::ObjH: objH_ = std::clamp(p, 0, MaxGoal); break;
    case Kw::ObjScaleX: objScaleX_ = p; break;
    case Kw::ObjScaleY: objScaleY_ = p; break;
    default: break;
    }
}

void Reader::pictureData(QByteArrayView data, bool binary)
{
    if (blip_ == Blip::Other)
        return; // a format we don't draw: its data is not kept
    if (binary)
        pictureBinary_ = true;
    pictureData_.append(data);
}

void Reader::pictureProperty(QByteArrayView bytes)
{
    RtfCodePage::Decoder& decoder = decoderFor(state().chars.font);
    QString text;
    if (decoder.isSingleByte()) {
        for (char b : bytes)
            if (const char16_t ch = decoder.table()[static_cast<unsigned char>(b)])
                text += QChar(ch);
    } else {
        text = decoder.decode(bytes);
    }
    pictureProperty(text);
}

void Reader::pictureProperty(QStringView text)
{
    QString& to = state().destination == Destination::PropertyName ? propertyName_ : propertyValue_;
    if (to.size() < MaxPropertyLength)
        to += text.left(MaxPropertyLength - to.size());
}

void Reader::endOfPictureProperty()
{
    const QString name = propertyName_.trimmed();
    if (state().shapeProperty) {
        // A shape's line: whether it has one, its width in EMUs, its colour as 0xBBGGRR.
        bool ok = false;
        const qlonglong value = propertyValue_.trimmed().toLongLong(&ok);
        if (name == QLatin1String("fLine") && ok)
            shapeLine_ = value != 0;
        else if (name == QLatin1String("lineWidth") && ok)
            shapeLineWidth_ = int(std::clamp<qlonglong>(value, 0, 12700 * 72));
        else if (name == QLatin1String("lineColor") && ok)
            shapeLineColor_ = QColor(int(value & 0xff), int((value >> 8) & 0xff), int((value >> 16) & 0xff));
        propertyValue_.clear();
        return;
    }
    if (name == QLatin1String("wzDescription"))
        pictureDescription_ = propertyValue_;
    else if (name == QLatin1String("wzName"))
        pictureName_ = propertyValue_;
    propertyValue_.clear();
}

void Reader::finishPicture()
{
    const Blip blip = blip_;
    QByteArray data = std::move(pictureData_);
    pictureData_.clear();
    blip_ = Blip::None;
    const bool binary = pictureBinary_;
    pictureBinary_ = false;
    const Destination where = state().destination;
    if ((where != Destination::Body && where != Destination::Shell) || state().chars.hidden)
        return;

    pictures::Source source;
    switch (blip) {
    case Blip::Png: source.kind = pictures::Kind::Png; break;
    case Blip::Jpeg: source.kind = pictures::Kind::Jpeg; break;
    case Blip::Emf: source.kind = pictures::Kind::Emf; break;
    case Blip::Wmf: source.kind = pictures::Kind::Wmf; break;
    case Blip::MacPict: source.kind = pictures::Kind::MacPict; break;
    case Blip::Dib: source.kind = pictures::Kind::Dib; break;
    case Blip::DeviceBitmap: source.kind = pictures::Kind::DeviceBitmap; break;
    case Blip::None:
    case Blip::Other: source.kind = pictures::Kind::Unknown; break;
    }
    // Hex digits, with blanks between them, unless the data came through \bin.
    source.bytes = binary ? std::move(data) : QByteArray::fromHex(data);
    source.wmfMapMode = wmfMapMode_;
    source.picW = picW_;
    source.picH = picH_;
    source.bitsPerPixel = bitsPerPixel_;
    source.planes = planes_;
    source.widthBytes = widthBytes_;
    const std::optional<pictures::Decoded> decoded =
        source.kind == pictures::Kind::Unknown ? std::nullopt : pictures::decode(source);

    // The picture's own size in twips: its extent, else what the file declares for it,
    // else an inch square.
    QSizeF natural = decoded ? decoded->naturalSize() * 20.0 : pictures::declaredSizeTwips(source);
    if (natural.width() <= 0 || natural.height() <= 0)
        natural = QSizeF(1440, 1440);
    // The size asked for, less what is cropped off, scaled.
    const double goalW = picWGoal_ > 0 ? picWGoal_ : std::min<double>(natural.width(), MaxGoal);
    const double goalH = picHGoal_ > 0 ? picHGoal_ : std::min<double>(natural.height(), MaxGoal);
    QRectF crop(0, 0, 1, 1);
    double shownW = goalW, shownH = goalH;
    if (goalW - cropL_ - cropR_ > 0) {
        shownW = goalW - cropL_ - cropR_;
        crop.setLeft(cropL_ / goalW);
        crop.setWidth(shownW / goalW);
    }
    if (goalH - cropT_ - cropB_ > 0) {
        shownH = goalH - cropT_ - cropB_;
        crop.setTop(cropT_ / goalH);
        crop.setHeight(shownH / goalH);
    }
    shownW *= std::clamp(picScaleX_, 1, 1000) / 100.0;
    shownH *= std::clamp(picScaleY_, 1, 1000) / 100.0;
    // An object's result fills the object.
    if (state().object && objW_ > 0 && objH_ > 0) {
        shownW = objW_ * (std::clamp(objScaleX_, 1, 1000) / 100.0);
        shownH = objH_ * (std::clamp(objScaleY_, 1, 1000) / 100.0);
    }

    // A picture larger than the largest page is shown as large as it, in its proportions.
    const double over = std::max(shownW, shownH) / MaxTwips;
    if (over > 1) {
        shownW /= over;
        shownH /= over;
    }

    QTextImageFormat format;
    format.merge(currentCharFormat());
    const QUrl name(QStringLiteral("rtfimage:%1").arg(++images_));
    format.setName(name.toString());
    format.setWidth(std::clamp(shownW, 1.0, double(MaxTwips)) / TwipsPerUnit);
    format.setHeight(std::clamp(shownH, 1.0, double(MaxTwips)) / TwipsPerUnit);
    if (crop != QRectF(0, 0, 1, 1))
        format.setProperty(pictures::CropProperty, crop);
    const QString description = !pictureDescription_.isEmpty() ? pictureDescription_ : pictureName_;
    if (!description.isEmpty())
        format.setProperty(pictures::AlternativeTextProperty, description);
    if (!decoded) {
        format.setProperty(pictures::PlaceholderProperty, true);
    } else if (!decoded->vectors.isNull()) {
        format.setProperty(pictures::VectorProperty, true);
        pictures::addVectorResource(*outDocument_, name, decoded->vectors);
    } else {
        outDocument_->addResource(QTextDocument::ImageResource, name, decoded->image);
    }
    placeImage(format);
}

void Reader::placeImage(QTextImageFormat& format)
{
    prepareText();
    flushBytes();
    out_->appendImage(format);
}

void Reader::endOfObject()
{
    // An object without a result still shows where it stands, at its size.
    if (objectHasResult_ || objW_ <= 0 || objH_ <= 0)
        return;
    const Destination where = state().destination;
    if ((where != Destination::Body && where != Destination::Shell) || state().chars.hidden)
        return;
    QTextImageFormat format;
    format.merge(currentCharFormat());
    format.setName(QStringLiteral("rtfimage:%1").arg(++images_));
    format.setWidth(std::min(objW_ * (std::clamp(objScaleX_, 1, 1000) / 100.0), double(MaxTwips)) / TwipsPerUnit);
    format.setHeight(std::min(objH_ * (std::clamp(objScaleY_, 1, 1000) / 100.0), double(MaxTwips)) / TwipsPerUnit);
    format.setProperty(pictures::PlaceholderProperty, true);
    placeImage(format);
}

} // namespace rtf
