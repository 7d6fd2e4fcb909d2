/*
 * Converts between twips and pixels using the primary screen's logical resolution. The resolution
 * is read again on every call, so a change of screen or scale applies at once.
 */
#include "platform/system/Twips.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {
double dpiX()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Before any screen exists, 96 dpi is used: 1440 twips then make 96 pixels, and 15 twips make
    // one.
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}
double dpiY()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}
} // namespace

namespace Twips {
double toPixelsX(double twips)
{
    return twips * dpiX() / PerInch;
}
double toPixelsY(double twips)
{
    return twips * dpiY() / PerInch;
}
double fromPixelsX(double pixels)
{
    return pixels * PerInch / dpiX();
}
double fromPixelsY(double pixels)
{
    return pixels * PerInch / dpiY();
}
QRect toPixelRect(double left, double top, double width, double height)
{
    // Each value is rounded on its own. For example, at 96 dpi a width of 1000 twips is 66.67
    // pixels and becomes 67.
    return QRect(int(std::lround(toPixelsX(left))), int(std::lround(toPixelsY(top))),
                 int(std::lround(toPixelsX(width))), int(std::lround(toPixelsY(height))));
}
} // namespace Twips
