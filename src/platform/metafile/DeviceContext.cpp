/*
 * Holds the drawing state that metafile records change and turns it into device coordinates. The
 * mapping setters store one part of the state and call rebuild, so toDevice always reflects the
 * latest map mode, window, viewport and world transform. save and restore copy whole DcState
 * values, transform and clip included, so nothing needs rebuilding after a restore. Objects live
 * in one table that WMF fills at the lowest free slot and EMF fills by index; select copies a pen,
 * brush, font or region into the current state. Clip operations work in device space, and m_bounds
 * stands in for "everything" when no clip is set.
 */
#include "platform/metafile/DeviceContext.h"

#include <cmath>

namespace metafile {

namespace {
// The deepest SaveDC nesting kept; deeper saves are ignored like a full stack.
constexpr std::size_t MaxSavedStates = 1024;
// The largest object table a file may ask for.
constexpr int MaxObjects = 65535;

bool finiteTransform(const QTransform& t)
{
    return std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m21()) && std::isfinite(t.m22()) &&
           std::isfinite(t.dx()) && std::isfinite(t.dy());
}
} // namespace

// Example: MM_TWIPS gives 25.4 / 1440, about 0.0176 mm per unit. Unknown modes and the isotropic
// and anisotropic modes give 0.
double millimetresPerUnit(int mode)
{
    switch (mode) {
    case gdi::MM_LOMETRIC: return 0.1;
    case gdi::MM_HIMETRIC: return 0.01;
    case gdi::MM_LOENGLISH: return 0.254;
    case gdi::MM_HIENGLISH: return 0.0254;
    case gdi::MM_TWIPS: return 25.4 / 1440;
    case gdi::MM_TEXT: return 25.4 / 96;
    default: return 0;
    }
}

// A COLORREF holds red in the low byte, then green, then blue. For example, 0x000080FF gives red
// 255, green 128 and blue 0. The top byte is ignored.
QColor colorRef(quint32 c)
{
    return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
}

void DeviceContext::setMapMode(int mode)
{
    // Values outside MM_TEXT..MM_ANISOTROPIC leave the mode and the transform unchanged.
    if (mode < gdi::MM_TEXT || mode > gdi::MM_ANISOTROPIC)
        return;
    m_state.mapMode = mode;
    rebuild();
}

void DeviceContext::setWindowOrg(QPointF p)
{
    m_state.windowOrg = p;
    rebuild();
}

void DeviceContext::setWindowExt(QSizeF s)
{
    // Only the scalable modes take an extent; a zero one would divide by zero.
    if (s.width() == 0 || s.height() == 0)
        return;
    m_state.windowExt = s;
    rebuild();
}

void DeviceContext::setViewportOrg(QPointF p)
{
    m_state.viewportOrg = p;
    rebuild();
}

void DeviceContext::setViewportExt(QSizeF s)
{
    if (s.width() == 0 || s.height() == 0)
        return;
    m_state.viewportExt = s;
    rebuild();
}

void DeviceContext::setWorld(const QTransform& t)
{
    // A non-finite or singular world transform is dropped, so toDevice keeps the last accepted
    // one.
    if (!finiteTransform(t) || !t.isInvertible())
        return;
    m_state.world = t;
    rebuild();
}

void DeviceContext::rebuild()
{
    DcState& s = m_state;
    double sx = 1, sy = 1;
    // Example for anisotropic: windowExt 1000×1000 and viewportExt 500×-250 give sx 0.5 and sy
    // -0.25. Isotropic turns these into 0.25 and -0.25.
    switch (s.mapMode) {
    case gdi::MM_TEXT: break;
    case gdi::MM_ISOTROPIC:
    case gdi::MM_ANISOTROPIC:
        sx = s.viewportExt.width() / s.windowExt.width();
        sy = s.viewportExt.height() / s.windowExt.height();
        if (s.mapMode == gdi::MM_ISOTROPIC) {
            // The smaller scale both ways, each keeping its direction.
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        break;
    default: {
        // Example: MM_LOMETRIC with 4 device units per mm gives sx 0.4 and sy -0.4.
        const double mm = millimetresPerUnit(s.mapMode);
        sx = mm * m_unitsPerMm.width();
        sy = -mm * m_unitsPerMm.height(); // y grows upwards
        break;
    }
    }
    // This maps windowOrg onto viewportOrg. For example, windowOrg (100, 0) with sx 0.25 and
    // viewportOrg 0 gives dx = -25.
    const QTransform page(sx, 0, 0, sy, s.viewportOrg.x() - s.windowOrg.x() * sx,
                          s.viewportOrg.y() - s.windowOrg.y() * sy);
    // Qt composes left to right, so a point goes through the world transform first and then
    // through the page mapping.
    s.toDevice = s.world * page;
}

double DeviceContext::scaleX() const
{
    const QTransform& t = m_state.toDevice;
    // This is the device length of a logical unit vector along x, so it stays correct under
    // rotation and shear.
    return std::hypot(t.m11(), t.m12());
}

double DeviceContext::scaleY() const
{
    const QTransform& t = m_state.toDevice;
    return std::hypot(t.m21(), t.m22());
}

void DeviceContext::save()
{
    if (m_saved.size() < MaxSavedStates)
        m_saved.push_back(m_state);
}

bool DeviceContext::restore(int level)
{
    // Example with 3 saved states: level -1 keeps 2 and restores the newest state; level 1 keeps 0
    // and restores the oldest one. Level 0 or level -4 gives keep -1, so the call fails and the
    // state is unchanged.
    const auto count = qsizetype(m_saved.size());
    qsizetype keep; // how many saved states remain after restoring
    if (level < 0)
        keep = count + level;
    else
        keep = level - 1;
    if (keep < 0 || keep >= count)
        return false;
    m_state = m_saved[std::size_t(keep)];
    m_saved.resize(std::size_t(keep));
    return true;
}

void DeviceContext::intersectClip(const QPainterPath& area)
{
    m_state.clip = m_state.clip ? m_state.clip->intersected(area) : area;
}

void DeviceContext::excludeClip(const QPainterPath& area)
{
    QPainterPath all;
    all.addRect(m_bounds);
    m_state.clip = (m_state.clip ? *m_state.clip : all).subtracted(area);
}

void DeviceContext::combineClip(const std::optional<QPainterPath>& area, int mode)
{
    QPainterPath all;
    all.addRect(m_bounds);
    // With no clip set, the current area is the whole bounds rectangle.
    const QPainterPath current = m_state.clip ? *m_state.clip : all;
    if (mode == gdi::RGN_COPY) {
        // RGN_COPY with no region clears the clip back to the whole picture.
        m_state.clip = area;
        return;
    }
    if (!area)
        return; // other modes need a region
    switch (mode) {
    case gdi::RGN_AND: m_state.clip = current.intersected(*area); break;
    case gdi::RGN_OR: m_state.clip = current.united(*area); break;
    // XOR is computed as the union minus the overlap.
    case gdi::RGN_XOR: m_state.clip = current.united(*area).subtracted(current.intersected(*area)); break;
    case gdi::RGN_DIFF: m_state.clip = current.subtracted(*area); break;
    default: break;
    }
}

void DeviceContext::setTableSize(int size)
{
    // A negative size gives an empty table; every slot starts as monostate, which marks it free.
    m_objects.assign(std::size_t(std::clamp(size, 0, MaxObjects)), Object{});
}

int DeviceContext::addObject(Object object)
{
    // The scan is linear, so the first free slot gets the object even when later slots are in use.
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        if (std::holds_alternative<std::monostate>(m_objects[i])) {
            m_objects[i] = std::move(object);
            return int(i);
        }
    }
    // A table the header made too small: grow it as GDI's player does, up to the limit.
    if (m_objects.size() < std::size_t(MaxObjects)) {
        m_objects.push_back(std::move(object));
        return int(m_objects.size() - 1);
    }
    return -1;
}

void DeviceContext::setObject(quint32 index, Object object)
{
    if (index >= quint32(MaxObjects))
        return;
    // Growing the table to reach a named slot leaves the slots in between free.
    if (index >= m_objects.size())
        m_objects.resize(index + 1);
    m_objects[index] = std::move(object);
}

void DeviceContext::deleteObject(quint32 index)
{
    if (index < m_objects.size())
        m_objects[index] = std::monostate{};
}

const Object* DeviceContext::object(quint32 index) const
{
    return index < m_objects.size() ? &m_objects[index] : nullptr;
}

void DeviceContext::select(quint32 index)
{
    if (index & 0x80000000u) {
        // Stock objects.
        auto brush = [](int style, QColor c) {
            Brush b;
            b.style = style;
            b.color = c;
            return b;
        };
        auto pen = [](int style, QColor c) {
            Pen p;
            p.style = style;
            p.color = c;
            return p;
        };
        // Stock numbers that are not listed, such as 9 and 15, leave the state unchanged.
        switch (index & 0x7fffffffu) {
        case 0: m_state.brush = brush(gdi::BS_SOLID, Qt::white); break;
        case 1: m_state.brush = brush(gdi::BS_SOLID, QColor(192, 192, 192)); break;
        case 2: m_state.brush = brush(gdi::BS_SOLID, QColor(128, 128, 128)); break;
        case 3: m_state.brush = brush(gdi::BS_SOLID, QColor(64, 64, 64)); break;
        case 4: m_state.brush = brush(gdi::BS_SOLID, Qt::black); break;
        case 5: m_state.brush = brush(gdi::BS_NULL, Qt::black); break;
        case 6: m_state.pen = pen(gdi::PS_SOLID, Qt::white); break;
        case 7: m_state.pen = pen(gdi::PS_SOLID, Qt::black); break;
        case 8: m_state.pen = pen(gdi::PS_NULL, Qt::black); break;
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 16:
        // Each of these stock fonts resets the font to the default Font.
        case 17: m_state.font = Font{}; break;
        case 18: m_state.brush = brush(gdi::BS_SOLID, Qt::white); break;
        case 19: m_state.pen = pen(gdi::PS_SOLID, Qt::black); break;
        default: break;
        }
        return;
    }
    const Object* o = object(index);
    if (!o)
        return;
    // Palettes and free slots have no branch here, so selecting them changes nothing.
    if (auto p = std::get_if<Pen>(o))
        m_state.pen = *p;
    else if (auto b = std::get_if<Brush>(o))
        m_state.brush = *b;
    else if (auto f = std::get_if<Font>(o))
        m_state.font = *f;
    else if (auto r = std::get_if<Region>(o))
        m_state.clip = r->area; // selecting a region sets the clip to it
}

} // namespace metafile
