#include "platform/rtf/RtfReaderPrivate.h"

#include <algorithm>

// Destinations: where a group's text goes. The font, colour and style tables of the
// header are read here; groups that are not part of the body are skipped whole.

namespace rtf {

void Reader::destination(Kw kw)
{
    GroupState& s = state();
    switch (kw) {
    case Kw::FontTbl:
        s.destination = Destination::FontTable;
        fontNumber_ = -1;
        break;
    case Kw::ColorTbl:
        s.destination = Destination::ColorTable;
        colors_.clear();
        red_ = green_ = blue_ = 0;
        colorGiven_ = false;
        break;
    case Kw::StyleSheet: s.destination = Destination::StyleSheet; break;
    case Kw::Pict:
        s.destination = Destination::Picture;
        blip_ = Blip::None;
        pictureData_.clear();
        pictureBinary_ = false;
        picW_ = picH_ = picWGoal_ = picHGoal_ = 0;
        picScaleX_ = picScaleY_ = 100;
        cropL_ = cropT_ = cropR_ = cropB_ = 0;
        wmfMapMode_ = 1;
        bitsPerPixel_ = planes_ = 1;
        widthBytes_ = 0;
        pictureDescription_.clear();
        pictureName_.clear();
        break;
    case Kw::ShpPict:
        s.destination = Destination::Shell;
        shapePictureRead_ = true;
        break;
    case Kw::NonShpPict:
        // The same picture again for readers without shapes: read only when it stands alone.
        if (shapePictureRead_ || (s.destination != Destination::Body && s.destination != Destination::Shell))
            skipDepth_ = 1;
        else
            s.destination = Destination::Shell;
        shapePictureRead_ = false;
        break;
    case Kw::Object:
        s.destination = Destination::Shell;
        s.object = true;
        objW_ = objH_ = 0;
        objScaleX_ = objScaleY_ = 100;
        objectHasResult_ = false;
        break;
    case Kw::PicProp:
        if (s.destination == Destination::Picture)
            s.destination = Destination::PictureProperties;
        else
            skipDepth_ = 1;
        break;
    case Kw::ShapeProperty:
        // A shape's own properties are read for its line; others elsewhere are not.
        if (s.shape && s.destination == Destination::Shell) {
            s.destination = Destination::PictureProperties;
            s.shapeProperty = true;
        } else if (s.destination != Destination::PictureProperties) {
            skipDepth_ = 1;
        }
        break;
    case Kw::PropertyName:
    case Kw::PropertyValue:
        if (s.destination != Destination::PictureProperties) {
            skipDepth_ = 1;
            break;
        }
        s.destination = kw == Kw::PropertyName ? Destination::PropertyName : Destination::PropertyValue;
        (kw == Kw::PropertyName ? propertyName_ : propertyValue_).clear();
        break;
    case Kw::Header:
    case Kw::HeaderL:
    case Kw::HeaderR:
    case Kw::HeaderF:
    case Kw::Footer:
    case Kw::FooterL:
    case Kw::FooterR:
    case Kw::FooterF: beginStory(kw); break;
    case Kw::SkipDest: skipDepth_ = 1; break;
    case Kw::ShellDest: s.destination = Destination::Shell; break;
    case Kw::Shape:
        // A shape has a line unless it says otherwise.
        s.destination = Destination::Shell;
        s.shape = true;
        shapeLine_ = true;
        shapeLineWidth_ = 9525;
        shapeLineColor_.reset();
        break;
    case Kw::BodyDest:
        if (s.destination == Destination::Body || s.destination == Destination::Shell) {
            s.destination = Destination::Body;
            if (s.object)
                objectHasResult_ = true;
        }
        break;
    case Kw::ShapeText:
        // A text box stands where its shape is anchored, in paragraphs of its own; with
        // a line, they are framed together (richdoc::TextBoxProperty). One in another
        // takes the outer one's frame.
        if (s.destination == Destination::Body || s.destination == Destination::Shell) {
            s.destination = Destination::Body;
            if (!out_->paragraphIsEmpty())
                paragraphBreak();
            if (s.shape && shapeLine_ && s.textBox == 0) {
                s.textBox = ++textBoxes_;
                // EMUs, 12700 to a point, 20 twips to a point; at least the thinnest line.
                textBoxLine_ = ParaBorder{std::clamp(shapeLineWidth_ / 635, 5, 1440), 0, richdoc::BorderLine::Solid};
                textBoxColor_ = shapeLineColor_.value_or(QColor(Qt::black));
            }
        }
        break;
    default: break;
    }
}

void Reader::colorTable(Kw kw, int p)
{
    if (state().destination != Destination::ColorTable)
        return;
    const int v = std::clamp(p, 0, 255);
    (kw == Kw::Red ? red_ : kw == Kw::Green ? green_ : blue_) = v;
    colorGiven_ = true;
}

void Reader::fontTableText(QByteArrayView bytes)
{
    for (char b : bytes)
        fontTableByte(static_cast<unsigned char>(b));
}

void Reader::fontTableByte(unsigned char byte)
{
    if (fontNumber_ < 0 || fontNameDone_)
        return;
    if (byte == ';') {
        finishFontEntry();
        return;
    }
    if (fontName_.size() < 256)
        fontName_.append(static_cast<char>(byte));
}

QString Reader::fontNameDecoded()
{
    // The name's bytes are in the font's own code page; a symbol font's name is in
    // Western letters, not its pictures.
    const int codePage = fontCodePage_.value_or(documentCodePage_);
    RtfCodePage::Decoder decoder(codePage == RtfCodePage::Symbol ? RtfCodePage::Western : codePage);
    QString name = decoder.decode(fontName_);
    fontName_.clear();
    return name;
}

void Reader::finishFontEntry()
{
    fontNameDone_ = true;
    fontNameText_ += fontNameDecoded();
    Font& font = fonts_[fontNumber_];
    font.name = fontNameText_.trimmed();
    fontNameText_.clear();
    font.codePage = fontCodePage_;
    if (font.codePage == RtfCodePage::Symbol)
        font.codePage = RtfCodePage::forSymbolFont(font.name);
    charFormatsChanged(); // formats made before the table may name this font
}

void Reader::colorTableText(QByteArrayView bytes)
{
    for (char b : bytes) {
        if (b != ';')
            continue;
        if (colors_.size() < 65536) {
            colors_.push_back(colorGiven_ ? std::optional<QColor>(QColor(red_, green_, blue_)) : std::nullopt);
        }
        red_ = green_ = blue_ = 0;
        colorGiven_ = false;
    }
    charFormatsChanged();
}

} // namespace rtf
