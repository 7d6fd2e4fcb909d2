/*
 * Puts the printer object on a Qt printer through a single QPainter on the device. beginDocument
 * opens the painter on the first Print or NewPage, and EndDoc closes it. Lengths pass between
 * units through inches at the device's logical resolution. The first failure is kept in failure_,
 * and beginDocument then refuses, so later Print and NewPage calls do nothing and EndDoc returns
 * at once.
 */
#include "platform/printing/Printer.h"

#include <QFontMetricsF>
#include <QPrinter>

#include <cmath>

int GetDeviceCaps(const DeviceContext& hdc, int index)
{
    switch (index) {
    // The resolutions are rounded to the nearest whole number of pixels per inch.
    case DeviceCaps::LogPixelsX: return int(std::lround(hdc.dpiX));
    case DeviceCaps::LogPixelsY: return int(std::lround(hdc.dpiY));
    case DeviceCaps::PhysicalOffsetX: return hdc.physicalOffsetX;
    case DeviceCaps::PhysicalOffsetY: return hdc.physicalOffsetY;
    default: return 0;
    }
}

namespace {

// How many of a unit make an inch; pixels are the device's.
double unitsPerInch(int scale, double dpi)
{
    switch (scale) {
    case ScaleUnit::Points: return 72.0;
    case ScaleUnit::Pixels: return dpi;
    case ScaleUnit::Inches: return 1.0;
    case ScaleUnit::Millimeters: return 25.4;
    case ScaleUnit::Centimeters: return 2.54;
    case ScaleUnit::Twips:
    // Any unknown unit is treated as twips, the default scale mode.
    default: return 1440.0;
    }
}

double convert(double value, int fromScale, int toScale, double dpi)
{
    // A device with no resolution gives 0 rather than dividing by a zero pixel unit.
    if (dpi <= 0)
        return 0;
    // Goes through inches: 300 pixels at 600 dpi is 0.5 inch, times 1440, which gives 720 twips.
    return value / unitsPerInch(fromScale, dpi) * unitsPerInch(toScale, dpi);
}

} // namespace

Printer::Printer(QPrinter& device) : device_(device) {}

Printer::~Printer()
{
    if (painter_.isActive())
        painter_.end();
}

void Printer::fail()
{
    // Only the first failure is kept; later ones leave it as it was.
    if (!failure_)
        failure_ = Failure{FailureNumber::PrinterError, QStringLiteral("Printer error"), {}, 0};
}

bool Printer::beginDocument()
{
    if (failure_)
        return false;
    // A second call keeps the open document and does not reset the line position.
    if (documentOpen_)
        return true;
    if (!painter_.begin(&device_)) {
        fail();
        return false;
    }
    documentOpen_ = true;
    currentY_ = 0;
    return true;
}

void Printer::Print(const QString& line)
{
    if (!beginDocument())
        return;
    // The metrics are taken for the device, so ascent and line spacing come in device pixels.
    const QFontMetricsF metrics(painter_.font(), &device_);
    // The baseline sits one ascent below currentY_, which puts the line's top at the current
    // position.
    painter_.drawText(QPointF(0, currentY_ + metrics.ascent()), line);
    currentY_ += metrics.lineSpacing();
}

void Printer::setScaleMode(int mode)
{
    scaleMode_ = mode;
}

DeviceContext Printer::hdc() const
{
    DeviceContext dc;
    dc.painter = &painter_;
    dc.dpiX = device_.logicalDpiX();
    dc.dpiY = device_.logicalDpiY();
    const QRectF paper = device_.paperRect(QPrinter::DevicePixel);
    const QRectF page = device_.pageRect(QPrinter::DevicePixel);
    // The printable area's corner less the paper's gives the unprintable margin on each axis.
    dc.physicalOffsetX = int(std::lround(page.left() - paper.left()));
    dc.physicalOffsetY = int(std::lround(page.top() - paper.top()));
    return dc;
}

double Printer::ScaleX(double value, int fromScale, int toScale) const
{
    return convert(value, fromScale, toScale, device_.logicalDpiX());
}

double Printer::ScaleY(double value, int fromScale, int toScale) const
{
    return convert(value, fromScale, toScale, device_.logicalDpiY());
}

double Printer::Width() const
{
    // The whole sheet, always in twips whatever the scale mode is.
    return ScaleX(device_.paperRect(QPrinter::DevicePixel).width(), ScaleUnit::Pixels, ScaleUnit::Twips);
}

double Printer::Height() const
{
    return ScaleY(device_.paperRect(QPrinter::DevicePixel).height(), ScaleUnit::Pixels, ScaleUnit::Twips);
}

double Printer::ScaleWidth() const
{
    return ScaleX(device_.pageRect(QPrinter::DevicePixel).width(), ScaleUnit::Pixels, scaleMode_);
}

double Printer::ScaleHeight() const
{
    return ScaleY(device_.pageRect(QPrinter::DevicePixel).height(), ScaleUnit::Pixels, scaleMode_);
}

void Printer::NewPage()
{
    if (!beginDocument())
        return;
    // A failed page break is recorded, and the line position still goes back to the top.
    if (!device_.newPage())
        fail();
    currentY_ = 0;
}

void Printer::EndDoc()
{
    if (failure_ || !documentOpen_)
        return;
    // Cleared before ending, so a later EndDoc returns at once even when ending fails.
    documentOpen_ = false;
    if (!painter_.end())
        fail();
}
