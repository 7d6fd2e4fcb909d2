#pragma once
// The QPainter end of playing a metafile: draws the records' shapes, text and bitmaps with the
// device context's state. Geometry arrives in logical units, goes to the metafile's device
// space through the device context's transform, and from there to the target through the
// painter's transform, so everything is drawn as vectors at the painter's own resolution.
#include "platform/metafile/DeviceContext.h"

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <optional>
#include <vector>

class QPainter;

namespace metafile {

// Raster operations of the bitmap records.
namespace rop {
constexpr quint32 SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
                  SRCERASE = 0x00440328, NOTSRCCOPY = 0x00330008, NOTSRCERASE = 0x001100A6, MERGECOPY = 0x00C000CA,
                  MERGEPAINT = 0x00BB0226, PATCOPY = 0x00F00021, PATPAINT = 0x00FB0A09, PATINVERT = 0x005A0049,
                  DSTINVERT = 0x00550009, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062, NOP = 0x00AA0029;
// Whether an operation reads the source bitmap (the middle byte's bits over S).
inline bool usesSource(quint32 op)
{
    const unsigned code = (op >> 16) & 0xff;
    return ((code >> 2) & 0x33) != (code & 0x33);
}
} // namespace rop

// How much work one draw may do: records, points, characters and decoded pixels all count.
class Budget {
public:
    explicit Budget(qint64 units) : m_left(units) {}
    bool spend(qint64 units)
    {
        m_left -= std::max<qint64>(units, 1);
        return m_left >= 0;
    }
    bool exhausted() const { return m_left < 0; }

private:
    qint64 m_left;
};

class Renderer {
public:
    // deviceToTarget: from the metafile's device space to the painter's coordinates.
    Renderer(QPainter& painter, DeviceContext& dc, const QTransform& deviceToTarget, Budget& budget);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    DeviceContext& dc() { return m_dc; }
    Budget& budget() { return m_budget; }

    // Shapes in logical units: closed ones fill with the brush and stroke with the pen.
    void closedShape(const QPainterPath& logical);
    void openShape(const QPainterPath& logical);
    void polyline(const QPolygonF& logical) { openShape(pathOf(logical, false)); }
    void polygon(const QPolygonF& logical) { closedShape(pathOf(logical, true)); }
    void moveTo(QPointF p);
    // LineTo/PolylineTo/PolyBezierTo: from the current position.
    void lineTo(QPointF p);
    void polylineTo(const QPolygonF& logical);
    void polyBezierTo(const QPolygonF& logical); // points in threes
    void polyBezier(const QPolygonF& logical);   // start point, then threes
    void fillArea(const QPainterPath& deviceArea, const QBrush& brush);
    // Arcs: the bounding box and the start and end points (radials), logical units.
    enum class ArcKind { Arc, Chord, Pie, ArcTo };
    void arc(const QRectF& box, QPointF start, QPointF end, ArcKind kind);

    // Text at a logical reference point (or the current position with TA_UPDATECP).
    // dx: the advance of each character in logical units (may be empty).
    void text(QPointF reference, const QString& text, const std::vector<double>& dx, int options,
              const std::optional<QRectF>& rect);

    // Bitmaps: source rectangle in the image's pixels to a logical rectangle, by a raster op.
    void bitmap(const QImage& image, const QRectF& source, const QRectF& destination, quint32 rop);
    // A raster operation without a source: PATCOPY, BLACKNESS, DSTINVERT...
    void patBlt(const QRectF& destination, quint32 rop);
    void setPixel(QPointF p, QColor c);

    // Paths.
    void beginPath();
    void endPath() { m_recording = false; }
    void abortPath();
    void closeFigure();
    void fillPath();
    void strokePath();
    void strokeAndFillPath();
    void selectClipPath(int mode);
    void flattenPath();
    void widenPath();

    // Charges a clip operation on area to the budget; false when it is too much work (path
    // operations cost the product of the two shapes' sizes) or the budget is spent.
    bool chargeClip(const QPainterPath& area);

    // The device-space path of a logical path through the current transform.
    QPainterPath toDevice(const QPainterPath& logical) const;
    QPainterPath toDevice(const QRectF& logical) const;
    QPainterPath pathOf(const QPolygonF& poly, bool closed) const;

private:
    void applyClip();
    QPen devicePen() const;
    QBrush deviceBrush() const;
    void fillDevice(const QPainterPath& device, bool fill, bool stroke);
    void setRop2();
    void blend(QPainter::CompositionMode mode);
    void appendToPath(const QPainterPath& device, bool continueFigure);

    QPainter& m_painter;
    DeviceContext& m_dc;
    QTransform m_deviceToTarget;
    Budget& m_budget;
    double m_targetScale = 1; // device units to painter pixels
    bool m_recording = false;
    QPainterPath m_path; // the path bracket's figures, device space
    std::optional<QPainterPath> m_appliedClip;
    bool m_clipApplied = false;
};

} // namespace metafile
