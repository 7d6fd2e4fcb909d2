#pragma once
// The drawing state a metafile's records change: the objects it made, the ones selected,
// colours and modes, the coordinate transform and the clip, with SaveDC/RestoreDC.
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <QVector>

#include <optional>
#include <variant>
#include <vector>

namespace metafile {

// GDI's constants as the records carry them.
namespace gdi {
enum MapMode {
    MM_TEXT = 1,
    MM_LOMETRIC,
    MM_HIMETRIC,
    MM_LOENGLISH,
    MM_HIENGLISH,
    MM_TWIPS,
    MM_ISOTROPIC,
    MM_ANISOTROPIC
};
enum PenStyle {
    PS_SOLID = 0,
    PS_DASH,
    PS_DOT,
    PS_DASHDOT,
    PS_DASHDOTDOT,
    PS_NULL,
    PS_INSIDEFRAME,
    PS_USERSTYLE,
    PS_ALTERNATE
};
enum BrushStyle { BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2, BS_PATTERN = 3, BS_DIBPATTERN = 5, BS_DIBPATTERNPT = 6 };
enum BkMode { TRANSPARENT = 1, OPAQUE = 2 };
enum PolyFill { ALTERNATE = 1, WINDING = 2 };
enum TextAlign { TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6, TA_BOTTOM = 8, TA_BASELINE = 24, TA_RTLREADING = 256 };
enum ExtTextOptions { ETO_OPAQUE = 2, ETO_CLIPPED = 4, ETO_GLYPH_INDEX = 0x10, ETO_PDY = 0x2000 };
enum RegionMode { RGN_AND = 1, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY };
constexpr int SYMBOL_CHARSET = 2;
} // namespace gdi

QColor colorRef(quint32 colorref);
// Millimetres per logical unit of the fixed mapping modes and of MM_TEXT at 96 to the
// inch; 0 for the modes whose scale comes from the window and viewport.
double millimetresPerUnit(int mode);

struct Pen {
    int style = gdi::PS_SOLID; // with the end-cap and join bits
    double width = 0;          // in logical units; 0 is the thinnest line the device draws
    QColor color = Qt::black;
};

struct Brush {
    int style = gdi::BS_SOLID;
    QColor color = Qt::white;
    int hatch = 0;
    QImage pattern; // BS_DIBPATTERN and BS_PATTERN
};

struct Font {
    double height = 0; // logical units; negative is the character height, positive the cell's
    double width = 0;
    int escapement = 0; // tenths of a degree, counterclockwise
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charset = 1;
    QString face;
};

struct Palette {
    QVector<QColor> colors;
};

// A region as device-space area.
struct Region {
    QPainterPath area;
};

using Object = std::variant<std::monostate, Pen, Brush, Font, Palette, Region>;

// The state SaveDC keeps.
struct DcState {
    Pen pen;
    Brush brush;
    Font font;
    QColor textColor = Qt::black;
    QColor bkColor = Qt::white;
    int bkMode = gdi::OPAQUE;
    int polyFillMode = gdi::ALTERNATE;
    int rop2 = 13; // R2_COPYPEN
    int textAlign = 0;
    int stretchMode = 1;
    double charExtra = 0;
    bool arcClockwise = false; // EMF's SetArcDirection; GDI's default is counterclockwise
    QVector<QColor> palette;   // the selected palette, for bitmaps that index it

    int mapMode = gdi::MM_TEXT;
    QPointF windowOrg{0, 0};
    QSizeF windowExt{1, 1};
    QPointF viewportOrg{0, 0};
    QSizeF viewportExt{1, 1};
    QTransform world;    // EMF's world transform, before the page transform
    QTransform toDevice; // world, then window to viewport: rebuilt when any part changes

    QPointF position;                 // the current position, logical
    std::optional<QPainterPath> clip; // device space; none is the whole picture
};

class DeviceContext {
public:
    // deviceUnitsPerMm: how many device units a millimetre is, for the fixed mapping modes.
    explicit DeviceContext(QSizeF deviceUnitsPerMm = {1, 1}) : m_unitsPerMm(deviceUnitsPerMm) { rebuild(); }

    DcState& state() { return m_state; }
    const DcState& state() const { return m_state; }

    void setMapMode(int mode);
    void setWindowOrg(QPointF p);
    void setWindowExt(QSizeF s);
    void setViewportOrg(QPointF p);
    void setViewportExt(QSizeF s);
    void setWorld(const QTransform& t);
    // Rebuilds the one transform from logical to device units.
    void rebuild();
    const QTransform& toDevice() const { return m_state.toDevice; }
    // The device length of a logical length along x (for pen widths and font heights).
    double scaleX() const;
    double scaleY() const;

    void save();
    // GDI's RestoreDC: a negative level counts back from the newest saved state, a positive
    // one names a saved state; false when there is no such state.
    bool restore(int level);

    // Clipping in device space.
    void intersectClip(const QPainterPath& deviceArea);
    void excludeClip(const QPainterPath& deviceArea);
    void combineClip(const std::optional<QPainterPath>& deviceArea, int mode);
    // The whole picture, for clip operations that start from "everything".
    void setBounds(const QRectF& deviceBounds) { m_bounds = deviceBounds; }

    // Object tables. WMF fills the lowest free slot; EMF names the slot.
    void setTableSize(int size);
    int addObject(Object object); // WMF: -1 when the table is full
    void setObject(quint32 index, Object object);
    void deleteObject(quint32 index);
    const Object* object(quint32 index) const;
    // Selects a made object or (EMF, high bit set) a stock object.
    void select(quint32 index);

private:
    QSizeF m_unitsPerMm;
    QRectF m_bounds{-1e7, -1e7, 2e7, 2e7};
    DcState m_state;
    std::vector<DcState> m_saved;
    std::vector<Object> m_objects;
};

} // namespace metafile
