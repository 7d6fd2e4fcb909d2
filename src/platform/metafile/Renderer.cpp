/*
 * Turns the records' drawing calls into QPainter calls. Each call maps logical geometry to device
 * space through the DeviceContext's current transform, charges the shared Budget, brings the
 * painter's clip in line with the context's clip, and fills or strokes with a pen and brush built
 * from the context's state. Between beginPath() and endPath(), shapes are collected in m_path
 * instead of drawn, and the path calls then fill, stroke, clip or widen that collected path. The
 * constructor's two painter save levels belong to the Renderer: applyClip() restores and re-saves
 * the inner one, and the destructor pops both.
 */
#include "platform/metafile/Renderer.h"

#include "platform/rtf/RtfCodePage.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace metafile {

namespace {
Qt::FillRule fillRule(int mode)
{
    // Every mode other than WINDING fills even-odd.
    return mode == gdi::WINDING ? Qt::WindingFill : Qt::OddEvenFill;
}

double degrees(double radians)
{
    return radians * 180 / std::numbers::pi;
}
} // namespace

Renderer::Renderer(QPainter& painter, DeviceContext& dc, const QTransform& deviceToTarget, Budget& budget)
    : m_painter(painter), m_dc(dc), m_deviceToTarget(deviceToTarget * painter.transform()), m_budget(budget)
{
    // The square root of the absolute determinant is the transform's mean scale: scaling by 0.2 on
    // both axes gives a determinant of 0.04 and a scale of 0.2.
    m_targetScale = std::sqrt(std::abs(m_deviceToTarget.determinant()));
    m_painter.save();
    m_painter.save(); // the level applyClip goes back to when the clip changes
    m_painter.setTransform(m_deviceToTarget);
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

Renderer::~Renderer()
{
    m_painter.restore();
    m_painter.restore();
}

// Goes through the context's current transform, so the result changes whenever the window or
// viewport changes.
QPainterPath Renderer::toDevice(const QPainterPath& logical) const
{
    return m_dc.toDevice().map(logical);
}

QPainterPath Renderer::toDevice(const QRectF& logical) const
{
    QPainterPath p;
    p.addRect(logical);
    return toDevice(p);
}

QPainterPath Renderer::pathOf(const QPolygonF& poly, bool closed) const
{
    QPainterPath p;
    if (poly.isEmpty())
        return p;
    p.moveTo(poly.first());
    for (qsizetype i = 1; i < poly.size(); ++i)
        p.lineTo(poly[i]);
    if (closed)
        p.closeSubpath();
    return p;
}

// The painter has no way to widen a clip once it is set, so a changed clip restores the inner save
// level, which drops the old clip, transform and composition mode, saves it again and sets the
// transform before intersecting the new clip. An unchanged clip returns early.
void Renderer::applyClip()
{
    const std::optional<QPainterPath>& clip = m_dc.state().clip;
    if (m_clipApplied && clip == m_appliedClip)
        return;
    m_painter.restore();
    m_painter.save();
    m_painter.setTransform(m_deviceToTarget);
    if (clip)
        m_painter.setClipPath(*clip, Qt::IntersectClip);
    m_appliedClip = clip;
    m_clipApplied = true;
}

void Renderer::blend(QPainter::CompositionMode mode)
{
    // Printers and PDF have no blend modes: there the source is simply painted over.
    const QPaintEngine* engine = m_painter.paintEngine();
    // Any mode the engine cannot blend falls back to source-over.
    if (mode != QPainter::CompositionMode_SourceOver && !(engine && engine->hasFeature(QPaintEngine::BlendModes)))
        mode = QPainter::CompositionMode_SourceOver;
    if (m_painter.compositionMode() != mode)
        m_painter.setCompositionMode(mode);
}

// R2_NOT and R2_XORPEN both become the difference mode, and together with ropColor's white this
// inverts what is already drawn.
void Renderer::setRop2()
{
    // Composition modes stand for the raster operations where the device has them.
    switch (m_dc.state().rop2) {
    case 6:
    case 7: blend(QPainter::CompositionMode_Difference); break; // R2_NOT, R2_XORPEN
    case 9: blend(QPainter::CompositionMode_Multiply); break;   // R2_MASKPEN
    case 15: blend(QPainter::CompositionMode_Lighten); break;   // R2_MERGEPEN
    default: blend(QPainter::CompositionMode_SourceOver); break;
    }
}

static QColor ropColor(int rop2, QColor c)
{
    switch (rop2) {
    case 1: return Qt::black;  // R2_BLACK
    case 16: return Qt::white; // R2_WHITE
    case 6: return Qt::white;  // R2_NOT: inverts through the difference mode
    default: return c;
    }
}

// Builds the QPen from the pen's style, width and the raster op, with widths in device units.
QPen Renderer::devicePen() const
{
    const Pen& p = m_dc.state().pen;
    // The low four bits are the dash style; the end cap and join are read from the higher bit
    // groups below.
    const int style = p.style & 0xf;
    if (style == gdi::PS_NULL || m_dc.state().rop2 == 11) // R2_NOP
        return Qt::NoPen;
    QPen pen(ropColor(m_dc.state().rop2, p.color));
    // The pen width is scaled by the x scale only, so it does not follow a stretched y axis.
    const double width = p.width * m_dc.scaleX();
    // GDI draws at least one device pixel. Thinner lines are drawn a screen pixel wide (a 96th
    // of an inch), so that a printer's much smaller pixels do not make them vanish on paper.
    const double dpi = m_painter.device() ? m_painter.device()->logicalDpiX() : 96;
    // At 600 dpi the thinnest line is 6.25 device pixels, the same 1/96 inch as one pixel at 96
    // dpi.
    const double thinnest = std::max(1.0, dpi / 96);
    // A pen wider than any page stands for a file's nonsense: it is drawn as wide as a page.
    constexpr double Widest = 1e5;
    // A width that is not finite, a zero scale or a width thinner than the floor all give a
    // cosmetic pen, which keeps its width in pixels whatever the transform.
    if (!std::isfinite(width) || !(m_targetScale > 0) || width * m_targetScale < thinnest) {
        pen.setWidthF(thinnest);
        pen.setCosmetic(true);
    } else if (width * m_targetScale > Widest) {
        pen.setWidthF(Widest);
        pen.setCosmetic(true);
    } else {
        pen.setWidthF(width);
    }
    switch (style) {
    case gdi::PS_DASH: pen.setStyle(Qt::DashLine); break;
    case gdi::PS_DOT:
    case gdi::PS_ALTERNATE: pen.setStyle(Qt::DotLine); break;
    case gdi::PS_DASHDOT: pen.setStyle(Qt::DashDotLine); break;
    case gdi::PS_DASHDOTDOT: pen.setStyle(Qt::DashDotDotLine); break;
    default: pen.setStyle(Qt::SolidLine); break;
    }
    switch (p.style & 0xf00) {
    case 0x100: pen.setCapStyle(Qt::SquareCap); break;
    case 0x200: pen.setCapStyle(Qt::FlatCap); break;
    default: pen.setCapStyle(Qt::RoundCap); break;
    }
    switch (p.style & 0xf000) {
    case 0x1000: pen.setJoinStyle(Qt::BevelJoin); break;
    case 0x2000: pen.setJoinStyle(Qt::MiterJoin); break;
    default: pen.setJoinStyle(Qt::RoundJoin); break;
    }
    return pen;
}

// Builds the QBrush from the brush's style, hatch, pattern and color under the raster op.
QBrush Renderer::deviceBrush() const
{
    const Brush& b = m_dc.state().brush;
    const int rop2 = m_dc.state().rop2;
    if (rop2 == 11)
        return Qt::NoBrush;
    switch (b.style) {
    case gdi::BS_NULL: return Qt::NoBrush;
    case gdi::BS_HATCHED: {
        static constexpr Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                     Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        // A hatch index outside 0 to 5 draws as a solid brush.
        const Qt::BrushStyle s = b.hatch >= 0 && b.hatch < 6 ? hatches[b.hatch] : Qt::SolidPattern;
        return QBrush(ropColor(rop2, b.color), s);
    }
    case gdi::BS_PATTERN:
    case gdi::BS_DIBPATTERN:
    case gdi::BS_DIBPATTERNPT:
        // A pattern brush with no decoded image falls back to its plain color.
        if (!b.pattern.isNull())
            return QBrush(b.pattern);
        return QBrush(ropColor(rop2, b.color));
    default: return QBrush(ropColor(rop2, b.color));
    }
}

// The shared path for drawing a device-space shape: charges one unit per path element, sets the
// clip and the raster op, then fills before stroking so the outline stays on top.
void Renderer::fillDevice(const QPainterPath& device, bool fill, bool stroke)
{
    if (!m_budget.spend(device.elementCount()))
        return;
    applyClip();
    setRop2();
    QPainterPath shape = device;
    shape.setFillRule(fillRule(m_dc.state().polyFillMode));
    if (fill) {
        const QBrush brush = deviceBrush();
        if (brush.style() != Qt::NoBrush) {
            // An opaque background shows between the hatch lines, so the background color is laid
            // down before the hatch.
            if (m_dc.state().brush.style == gdi::BS_HATCHED && m_dc.state().bkMode == gdi::OPAQUE)
                m_painter.fillPath(shape, m_dc.state().bkColor);
            m_painter.fillPath(shape, brush);
        }
    }
    if (stroke) {
        const QPen pen = devicePen();
        if (pen.style() != Qt::NoPen)
            m_painter.strokePath(shape, pen);
    }
    // Goes back to source-over so later calls that do not set a raster op are not blended.
    blend(QPainter::CompositionMode_SourceOver);
}

// Fills an area already in device space with a brush it is given, with no raster op and no pen.
void Renderer::fillArea(const QPainterPath& deviceArea, const QBrush& brush)
{
    if (!m_budget.spend(deviceArea.elementCount()))
        return;
    applyClip();
    m_painter.fillPath(deviceArea, brush);
}

// Adds a shape to the recorded path. When a figure is open, the shape's first element, its move to
// the current position, is dropped so the new lines continue that figure instead of starting a new
// one.
void Renderer::appendToPath(const QPainterPath& device, bool continueFigure)
{
    if (continueFigure && m_path.elementCount() > 0 && device.elementCount() > 0) {
        // Joins the open figure: skip the shape's own move to the current position.
        for (int i = 1; i < device.elementCount(); ++i) {
            const QPainterPath::Element e = device.elementAt(i);
            if (e.type == QPainterPath::LineToElement) {
                m_path.lineTo(e);
            } else if (e.type == QPainterPath::CurveToElement && i + 2 < device.elementCount()) {
                m_path.cubicTo(e, device.elementAt(i + 1), device.elementAt(i + 2));
                i += 2;
            } else if (e.type == QPainterPath::MoveToElement) {
                m_path.moveTo(e);
            }
        }
        return;
    }
    m_path.addPath(device);
}

// Inside a path bracket the shape is only recorded, as a new figure, and nothing is drawn.
void Renderer::closedShape(const QPainterPath& logical)
{
    const QPainterPath device = toDevice(logical);
    if (m_recording) {
        m_budget.spend(device.elementCount());
        m_path.addPath(device);
        return;
    }
    fillDevice(device, true, true);
}

void Renderer::openShape(const QPainterPath& logical)
{
    const QPainterPath device = toDevice(logical);
    if (m_recording) {
        m_budget.spend(device.elementCount());
        m_path.addPath(device);
        return;
    }
    fillDevice(device, false, true);
}

// Only the current position changes unless a path is being recorded; then a new figure starts at
// the device-space point.
void Renderer::moveTo(QPointF p)
{
    m_dc.state().position = p;
    if (m_recording)
        m_path.moveTo(m_dc.toDevice().map(p));
}

void Renderer::lineTo(QPointF p)
{
    polylineTo(QPolygonF{p});
}

// Draws from the current position through each point and leaves the current position at the last
// point. Empty input draws nothing and keeps the position.
void Renderer::polylineTo(const QPolygonF& logical)
{
    if (logical.isEmpty())
        return;
    QPolygonF all;
    all.reserve(logical.size() + 1);
    all << m_dc.state().position << logical;
    m_dc.state().position = logical.last();
    const QPainterPath device = toDevice(pathOf(all, false));
    if (m_recording) {
        m_budget.spend(device.elementCount());
        appendToPath(device, true);
        return;
    }
    fillDevice(device, false, true);
}

// Points are taken three at a time: control, control, end. With 7 points, two curves are built
// (points 0 to 2 and 3 to 5), the seventh is ignored, and the position moves to point 5, the end
// of the last whole curve.
void Renderer::polyBezierTo(const QPolygonF& logical)
{
    QPainterPath p;
    p.moveTo(m_dc.state().position);
    for (qsizetype i = 0; i + 2 < logical.size(); i += 3)
        p.cubicTo(logical[i], logical[i + 1], logical[i + 2]);
    if (logical.size() >= 3)
        m_dc.state().position = logical[(logical.size() / 3) * 3 - 1];
    const QPainterPath device = toDevice(p);
    if (m_recording) {
        m_budget.spend(device.elementCount());
        appendToPath(device, true);
        return;
    }
    fillDevice(device, false, true);
}

// The first point is the start; then threes as in polyBezierTo, and a trailing incomplete group is
// dropped.
void Renderer::polyBezier(const QPolygonF& logical)
{
    if (logical.isEmpty())
        return;
    QPainterPath p;
    p.moveTo(logical.first());
    for (qsizetype i = 1; i + 2 < logical.size(); i += 3)
        p.cubicTo(logical[i], logical[i + 1], logical[i + 2]);
    openShape(p);
}

// The start and end points only give directions from the center: each becomes the parametric angle
// where its ray meets the ellipse.
void Renderer::arc(const QRectF& box, QPointF start, QPointF end, ArcKind kind)
{
    const QRectF r = box.normalized();
    if (r.width() <= 0 || r.height() <= 0)
        return;
    const QPointF c = r.center();
    const double rx = r.width() / 2, ry = r.height() / 2;
    // QPainterPath's angles are parametric on the ellipse, counterclockwise on a y-down plane.
    auto angle = [&](QPointF p) { return degrees(std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx)); };
    const double a0 = angle(start);
    double sweep = angle(end) - a0;
    // The sweep is forced into the arc direction. With start at 0 degrees and end at 90 degrees,
    // counterclockwise gives 90 and clockwise gives 90 - 360 = -270. Equal points give a full
    // turn, 360 or -360.
    if (m_dc.state().arcClockwise) {
        while (sweep >= 0)
            sweep -= 360;
    } else {
        while (sweep <= 0)
            sweep += 360;
    }
    QPainterPath p;
    switch (kind) {
    // A pie runs from the center out along the arc and closes back to the center.
    case ArcKind::Pie:
        p.moveTo(c);
        p.arcTo(r, a0, sweep);
        p.closeSubpath();
        closedShape(p);
        return;
    // A chord closes with a straight line between the arc's two ends.
    case ArcKind::Chord:
        p.arcMoveTo(r, a0);
        p.arcTo(r, a0, sweep);
        p.closeSubpath();
        closedShape(p);
        return;
    case ArcKind::Arc:
        p.arcMoveTo(r, a0);
        p.arcTo(r, a0, sweep);
        openShape(p);
        return;
    // ArcTo starts with a line from the current position to the arc's start and leaves the
    // position at the arc's end.
    case ArcKind::ArcTo: {
        p.moveTo(m_dc.state().position);
        p.arcTo(r, a0, sweep);
        m_dc.state().position = p.currentPosition();
        const QPainterPath device = toDevice(p);
        if (m_recording) {
            appendToPath(device, true);
            return;
        }
        fillDevice(device, false, true);
        return;
    }
    }
}

// Draws a string with its own transform: the painter is set to a plain translation and rotation at
// the reference point, so the glyphs stay upright in pixels and are not stretched by an uneven
// logical-to-target scale.
void Renderer::text(QPointF reference, const QString& string, const std::vector<double>& dx, int options,
                    const std::optional<QRectF>& rect)
{
    // One unit for each character, plus one, is charged before any work is done.
    if (!m_budget.spend(string.size() + 1))
        return;
    DcState& s = m_dc.state();
    const QTransform toTarget = m_dc.toDevice() * m_deviceToTarget;
    const bool updateCp = s.textAlign & gdi::TA_UPDATECP;
    if (updateCp)
        reference = s.position;

    applyClip();
    if (rect && (options & gdi::ETO_OPAQUE))
        m_painter.fillPath(toDevice(*rect), s.bkColor);

    // Device-space sizes: a font's height and the advances are logical lengths.
    const double sy = std::hypot(toTarget.m21(), toTarget.m22());
    const double sx = std::hypot(toTarget.m11(), toTarget.m12());
    const Font& f = s.font;
    double cell = std::abs(f.height) * sy;
    // A height of zero takes a 12-unit cell.
    if (cell <= 0)
        cell = 12 * sy;
    // Text far larger than any page is not drawn: nothing of it would show but its cost.
    if (!(cell > 0.01) || !std::isfinite(cell) || cell > 20000)
        return;

    QString shown = string;
    QString family = f.face.isEmpty() ? QStringLiteral("Arial") : f.face;
    if (family.startsWith(u"Symbol", Qt::CaseInsensitive)) {
        // The Symbol font's bytes are Greek letters and signs of Unicode by now (or its private
        // code points, mapped here); a font of this machine that has them draws them.
        for (QChar& c : shown) {
            // Code points from U+F020 to U+F0FF lose their 0xF000 offset and go through the Symbol
            // table.
            if (c.unicode() >= 0xF020 && c.unicode() <= 0xF0FF)
                c = QChar(RtfCodePage::symbolCharacter(static_cast<unsigned char>(c.unicode() - 0xF000)));
        }
        family = QStringLiteral("DejaVu Serif");
    } else if (family.startsWith(u"Wingdings", Qt::CaseInsensitive)) {
        // Its numbers in circles, as Word's drawings use them, are Unicode's.
        for (QChar& c : shown) {
            const char16_t u = c.unicode();
            if (u == 0xF080)
                c = QChar(0x24EA);
            else if (u >= 0xF081 && u <= 0xF08A)
                c = QChar(0x2460 + (u - 0xF081));
            else if (u == 0xF08B)
                c = QChar(0x24FF);
            else if (u >= 0xF08C && u <= 0xF095)
                c = QChar(0x2776 + (u - 0xF08C));
        }
        family = QStringLiteral("DejaVu Sans");
    }
    QFont font(family);
    // A weight of zero counts as normal (400), and any other value is clamped to 1..1000.
    font.setWeight(QFont::Weight(std::clamp(f.weight == 0 ? 400 : f.weight, 1, 1000)));
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    const double dpi = m_painter.device() ? m_painter.device()->logicalDpiY() : 96;
    // Converts pixels to points at the device's resolution: 20 pixels at 96 dpi is 15 points.
    auto setPixels = [&](double px) { font.setPointSizeF(std::max(px, 0.01) * 72.0 / dpi); };
    setPixels(cell);
    // For example, a 20-pixel cell whose font measures 23 pixels from ascent to descent is reset
    // to 20 * 20 / 23 ≈ 17.4 pixels, so that the cell comes out about 20 pixels tall.
    if (f.height > 0) {
        // A positive height is the cell's, ascent plus descent: scale the size to it.
        const QFontMetricsF m(font, m_painter.device());
        if (m.ascent() + m.descent() > 0)
            setPixels(cell * cell / (m.ascent() + m.descent()));
    }
    const QFontMetricsF metrics(font, m_painter.device());

    // The text's direction on the device: the logical x axis turned by the escapement.
    const QPointF axis = toTarget.map(QPointF(1, 0)) - toTarget.map(QPointF(0, 0));
    double angle = degrees(std::atan2(axis.y(), axis.x()));
    if (axis.x() < 0)
        angle = degrees(std::atan2(-axis.y(), -axis.x())); // a mirrored x axis keeps text readable
    // The escapement is in tenths of a degree, counterclockwise. Subtracting it turns the text
    // counterclockwise on a y-down device.
    angle -= f.escapement / 10.0;

    // Advances in target pixels.
    std::vector<double> advances;
    advances.reserve(std::size_t(shown.size()));
    double total = 0;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        double a;
        // Given advances replace the font's widths for the characters they cover; the characters
        // after them use the font's advance plus the extra character spacing.
        if (std::size_t(i) < dx.size())
            a = dx[std::size_t(i)] * sx;
        else
            a = metrics.horizontalAdvance(shown[i]) + s.charExtra * sx;
        advances.push_back(a);
        total += a;
    }

    double x = 0;
    // The center flag holds the right flag's bit, so it is tested by equality first; the baseline
    // and bottom flags below share bits in the same way.
    if ((s.textAlign & gdi::TA_CENTER) == gdi::TA_CENTER)
        x = -total / 2;
    else if (s.textAlign & gdi::TA_RIGHT)
        x = -total;
    double y = 0;
    if ((s.textAlign & gdi::TA_BASELINE) == gdi::TA_BASELINE)
        y = 0;
    else if (s.textAlign & gdi::TA_BOTTOM)
        y = -metrics.descent();
    else
        y = metrics.ascent();

    m_painter.save();
    if (rect && (options & gdi::ETO_CLIPPED))
        m_painter.setClipPath(toDevice(*rect), Qt::IntersectClip);
    const QPointF origin = toTarget.map(reference);
    QTransform t;
    t.translate(origin.x(), origin.y());
    t.rotate(angle);
    m_painter.setTransform(t);
    m_painter.setFont(font);
    // An opaque background behind the text is painted here only when the ETO_OPAQUE rectangle was
    // not already filled.
    if (s.bkMode == gdi::OPAQUE && !(options & gdi::ETO_OPAQUE))
        m_painter.fillRect(QRectF(x, y - metrics.ascent(), total, metrics.height()), s.bkColor);
    m_painter.setPen(s.textColor);
    if (dx.empty()) {
        m_painter.drawText(QPointF(x, y), shown);
    } else {
        // Each character is placed at its own advance. A surrogate pair is drawn as one piece and
        // takes both advances, and spaces are skipped but still move x.
        for (qsizetype i = 0; i < shown.size(); ++i) {
            QString piece(shown[i]);
            if (shown[i].isHighSurrogate() && i + 1 < shown.size()) {
                piece += shown[i + 1];
                m_painter.drawText(QPointF(x, y), piece);
                x += advances[std::size_t(i)] + advances[std::size_t(i + 1)];
                ++i;
                continue;
            }
            if (!shown[i].isSpace())
                m_painter.drawText(QPointF(x, y), piece);
            x += advances[std::size_t(i)];
        }
    }
    m_painter.restore();

    // Turns the pixel advance back into logical units and moves the current position along x,
    // backwards when the x axis is mirrored.
    if (updateCp && sx > 0) {
        const double logicalAdvance = total / sx;
        s.position += QPointF(logicalAdvance * (axis.x() < 0 ? -1 : 1), 0);
    }
}

void Renderer::bitmap(const QImage& image, const QRectF& source, const QRectF& destination, quint32 op)
{
    // An operation that does not read the source, or a missing image, only paints the brush or a
    // constant.
    if (!rop::usesSource(op) || image.isNull()) {
        patBlt(destination, op);
        return;
    }
    if (source.width() == 0 || source.height() == 0 || destination.width() == 0 || destination.height() == 0)
        return;
    // Decoded pixels cost one unit per 256: a 512 × 512 image costs 1 + 1024 = 1025 units.
    if (!m_budget.spend(1 + qint64(image.width()) * image.height() / 256))
        return;
    applyClip();
    // From the source rectangle's pixels to the logical destination, then on to the target.
    const QTransform toLogical =
        QTransform::fromTranslate(-source.x(), -source.y()) *
        QTransform::fromScale(destination.width() / source.width(), destination.height() / source.height()) *
        QTransform::fromTranslate(destination.x(), destination.y());
    m_painter.save();
    m_painter.setTransform(toLogical * m_dc.toDevice() * m_deviceToTarget);
    const QRectF shown(QPointF(0, 0), image.size());
    // Only the part of the source rectangle that lies inside the image is drawn.
    const QRectF part = source.intersected(shown);
    QImage img = image;
    // Raster ops that invert the source work on this local copy, not on the caller's image.
    switch (op) {
    case rop::SRCAND: blend(QPainter::CompositionMode_Multiply); break;
    case rop::SRCPAINT: blend(QPainter::CompositionMode_Lighten); break;
    case rop::SRCINVERT: blend(QPainter::CompositionMode_Difference); break;
    case rop::NOTSRCCOPY: img.invertPixels(); break;
    case rop::MERGEPAINT:
        img.invertPixels();
        blend(QPainter::CompositionMode_Lighten);
        break;
    case rop::NOTSRCERASE:
        img.invertPixels();
        blend(QPainter::CompositionMode_Multiply);
        break;
    default: break;
    }
    if (!part.isEmpty())
        m_painter.drawImage(part, img, part);
    m_painter.restore();
}

void Renderer::patBlt(const QRectF& destination, quint32 op)
{
    if (!m_budget.spend(1))
        return;
    // The destination is normalized first, so a rectangle given with a negative width or height
    // still covers its area.
    const QPainterPath area = toDevice(destination.normalized());
    applyClip();
    // The save and restore around the fill undo any blend mode set for this operation.
    m_painter.save();
    switch (op) {
    case rop::BLACKNESS: m_painter.fillPath(area, Qt::black); break;
    case rop::WHITENESS: m_painter.fillPath(area, Qt::white); break;
    case rop::DSTINVERT:
        blend(QPainter::CompositionMode_Difference);
        m_painter.fillPath(area, Qt::white);
        break;
    case rop::PATINVERT:
        blend(QPainter::CompositionMode_Difference);
        m_painter.fillPath(area, deviceBrush());
        break;
    case rop::NOP: break;
    default: m_painter.fillPath(area, deviceBrush()); break; // PATCOPY and the rest that paint the brush
    }
    m_painter.restore();
}

void Renderer::setPixel(QPointF p, QColor c)
{
    if (!m_budget.spend(1))
        return;
    applyClip();
    const QPointF d = m_dc.toDevice().map(p);
    // A pixel is one painter pixel wide, or one device unit where that is wider: at a target scale
    // of 0.2 it is 5 device units, and at a scale of 4 it is 1 device unit, which is 4 painter
    // pixels.
    const double side = 1 / std::max(m_targetScale, 1e-9);
    m_painter.fillRect(QRectF(d, QSizeF(std::max(side, 1.0), std::max(side, 1.0))), c);
}

// Combining two paths costs work that grows with both sizes. For example, a 100-element area over
// a 300-element clip charges 400 × 4 = 1600 units, and any pair that totals more than 20000
// elements is refused.
bool Renderer::chargeClip(const QPainterPath& area)
{
    constexpr qint64 MaxClipElements = 20000;
    const qint64 current = m_dc.state().clip ? m_dc.state().clip->elementCount() : 0;
    const qint64 work = area.elementCount() + current;
    return work <= MaxClipElements && m_budget.spend(work * 4);
}

void Renderer::beginPath()
{
    m_path = QPainterPath();
    m_recording = true;
}

void Renderer::abortPath()
{
    m_path = QPainterPath();
    m_recording = false;
}

void Renderer::closeFigure()
{
    if (m_recording)
        m_path.closeSubpath();
}

// Ends the bracket, draws the recorded path, then clears it so it cannot be drawn twice.
void Renderer::fillPath()
{
    m_recording = false;
    fillDevice(m_path, true, false);
    m_path = QPainterPath();
}

void Renderer::strokePath()
{
    m_recording = false;
    fillDevice(m_path, false, true);
    m_path = QPainterPath();
}

void Renderer::strokeAndFillPath()
{
    m_recording = false;
    fillDevice(m_path, true, true);
    m_path = QPainterPath();
}

// When chargeClip refuses the area, the clip stays as it was, but the recorded path is still
// discarded.
void Renderer::selectClipPath(int mode)
{
    m_recording = false;
    QPainterPath area = m_path;
    area.setFillRule(fillRule(m_dc.state().polyFillMode));
    if (chargeClip(area))
        m_dc.combineClip(area, mode);
    m_path = QPainterPath();
}

void Renderer::flattenPath()
{
    // Curves stay curves: drawing them flat would only lose precision.
}

void Renderer::widenPath()
{
    QPainterPathStroker stroker;
    // The stroke is as wide as the pen in device units, and at least 0.001 so that a zero-width
    // pen still gives an area.
    stroker.setWidth(std::max(m_dc.state().pen.width * m_dc.scaleX(), 1e-3));
    m_path = stroker.createStroke(m_path);
}

} // namespace metafile
